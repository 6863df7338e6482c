#include "common/raizes_confiaveis.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <sys/stat.h>

#include <mutex>
#include <stdexcept>

#include "common/configuracao.h"

namespace pedivia {

namespace {

struct LiberarRaizes {
    void operator()(X509_STORE* raizes) const { X509_STORE_free(raizes); }
};
using TRaizes = std::unique_ptr<X509_STORE, LiberarRaizes>;

// libcurl's built-in locations of the system's roots: a bundle file and a hashed folder.
struct TRaizesSistema {
    TRaizes Bundle;  // the bundle's certificates, parsed once
    std::string Pasta;
};

std::string LocalPadrao(CURLINFO informacao) {
    CURL* curl = curl_easy_init();
    if (!curl) throw std::runtime_error("Não foi possível criar o cliente HTTP");
    char* local = nullptr;
    curl_easy_getinfo(curl, informacao, &local);
    std::string texto = local ? local : "";
    curl_easy_cleanup(curl);
    return texto;
}

// Called under the lock of TRaizesConfiaveis::Atuais.
const TRaizesSistema& RaizesSistema() {
    static TRaizesSistema sistema;
    if (!sistema.Bundle) {
        TRaizes bundle(X509_STORE_new());
        if (!bundle) throw std::runtime_error("Sem memória para os certificados confiáveis");
        const std::string arquivo = LocalPadrao(CURLINFO_CAINFO);
        if (!arquivo.empty() && X509_STORE_load_file(bundle.get(), arquivo.c_str()) != 1)
            throw std::runtime_error("Não foi possível carregar os certificados confiáveis de " + arquivo);
        sistema.Pasta = LocalPadrao(CURLINFO_CAPATH);
        sistema.Bundle = std::move(bundle);
    }
    return sistema;
}

}  // namespace

bool TRaizesConfiaveis::TVersaoArquivo::operator==(const TVersaoArquivo& o) const {
    return Arquivo == o.Arquivo && No == o.No && Tamanho == o.Tamanho &&
           Modificacao.tv_sec == o.Modificacao.tv_sec && Modificacao.tv_nsec == o.Modificacao.tv_nsec;
}

TRaizesConfiaveis::TRaizesConfiaveis(X509_STORE* raizes, TVersaoArquivo versao)
    : FRaizes(raizes), FVersao(std::move(versao)) {}

TRaizesConfiaveis::~TRaizesConfiaveis() {
    X509_STORE_free(FRaizes);
}

void TRaizesConfiaveis::Instalar(SSL_CTX* contexto) const {
    SSL_CTX_set1_cert_store(contexto, FRaizes);
}

TRaizesConfiaveis::TVersaoArquivo TRaizesConfiaveis::Versao(const std::string& arquivo) {
    TVersaoArquivo versao{arquivo};
    struct stat info {};
    // A file that cannot be read is found out when it is loaded.
    if (!arquivo.empty() && ::stat(arquivo.c_str(), &info) == 0) {
        versao.No = info.st_ino;
        versao.Modificacao = info.st_mtim;
        versao.Tamanho = info.st_size;
    }
    return versao;
}

std::shared_ptr<const TRaizesConfiaveis> TRaizesConfiaveis::Carregar(TVersaoArquivo versao) {
    const TRaizesSistema& sistema = RaizesSistema();
    TRaizes raizes(X509_STORE_new());
    if (!raizes) throw std::runtime_error("Sem memória para os certificados confiáveis");
    // The system's certificates are shared with the bundle's store, not parsed again.
    STACK_OF(X509_OBJECT)* objetos = X509_STORE_get0_objects(sistema.Bundle.get());
    for (int i = 0; i < sk_X509_OBJECT_num(objetos); ++i)
        if (X509* certificado = X509_OBJECT_get0_X509(sk_X509_OBJECT_value(objetos, i)))
            X509_STORE_add_cert(raizes.get(), certificado);
    if (!versao.Arquivo.empty() && X509_STORE_load_file(raizes.get(), versao.Arquivo.c_str()) != 1)
        throw std::runtime_error("Não foi possível carregar os certificados confiáveis de " + versao.Arquivo);
    // The folder is looked into only for an issuer the loaded certificates lack.
    if (!sistema.Pasta.empty()) X509_STORE_load_path(raizes.get(), sistema.Pasta.c_str());
    // What libcurl sets on its own stores: trusted certificates first, and a trusted intermediate
    // certificate accepted as the end of a chain.
    X509_STORE_set_flags(raizes.get(), X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
    return std::shared_ptr<const TRaizesConfiaveis>(
        new TRaizesConfiaveis(raizes.release(), std::move(versao)));
}

std::shared_ptr<const TRaizesConfiaveis> TRaizesConfiaveis::Atuais() {
    static std::mutex trava;
    static std::shared_ptr<const TRaizesConfiaveis> atuais;
    TVersaoArquivo versao = Versao(Configuracao(TChaveConfiguracao::HttpCaFile));
    std::lock_guard<std::mutex> guarda(trava);
    if (!atuais || !(atuais->FVersao == versao)) atuais = Carregar(std::move(versao));
    return atuais;
}

}  // namespace pedivia
