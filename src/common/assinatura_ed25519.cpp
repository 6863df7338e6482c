#include "common/assinatura_ed25519.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/sha.h>

#include <memory>

namespace pedivia {

namespace {

struct TLiberarChave {
    void operator()(EVP_PKEY* chave) const { EVP_PKEY_free(chave); }
};
using TChave = std::unique_ptr<EVP_PKEY, TLiberarChave>;

struct TLiberarBio {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using TBio = std::unique_ptr<BIO, TLiberarBio>;

struct TLiberarContexto {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using TContexto = std::unique_ptr<EVP_MD_CTX, TLiberarContexto>;

struct TLiberarContextoChave {
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};

// OpenSSL's queue of errors is per thread; what one call leaves there must not show up in another's.
std::string ErroOpenSSL() {
    const unsigned long codigo = ERR_get_error();
    ERR_clear_error();
    if (codigo == 0) return "erro desconhecido do OpenSSL";
    char texto[256];
    ERR_error_string_n(codigo, texto, sizeof texto);
    return texto;
}

TBio Memoria(std::string_view texto) {
    TBio bio(BIO_new_mem_buf(texto.data(), static_cast<int>(texto.size())));
    if (!bio) throw std::runtime_error("sem memória para a chave");
    return bio;
}

std::string EmPem(EVP_PKEY* chave, bool privada) {
    TBio bio(BIO_new(BIO_s_mem()));
    if (!bio) throw std::runtime_error("sem memória para a chave");
    const int ok = privada ? PEM_write_bio_PrivateKey(bio.get(), chave, nullptr, nullptr, 0, nullptr, nullptr)
                           : PEM_write_bio_PUBKEY(bio.get(), chave);
    if (ok != 1) throw std::runtime_error("não foi possível escrever a chave: " + ErroOpenSSL());
    char* dados = nullptr;
    const long tamanho = BIO_get_mem_data(bio.get(), &dados);
    return std::string(dados, static_cast<size_t>(tamanho));
}

TChave LerChave(std::string_view pem, bool privada) {
    ERR_clear_error();
    TBio bio = Memoria(pem);
    TChave chave(privada ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                         : PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    const char* tipo = privada ? "privada" : "pública";
    if (!chave) {
        ERR_clear_error();
        throw EChaveInvalida(std::string("a chave ") + tipo + " não é uma chave PEM legível");
    }
    if (EVP_PKEY_get_id(chave.get()) != EVP_PKEY_ED25519)
        throw EChaveInvalida(std::string("a chave ") + tipo + " não é uma chave Ed25519");
    return chave;
}

}  // namespace

TParChavesEd25519 GerarChavesEd25519() {
    std::unique_ptr<EVP_PKEY_CTX, TLiberarContextoChave> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
    EVP_PKEY* gerada = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &gerada) != 1)
        throw std::runtime_error("não foi possível gerar o par de chaves: " + ErroOpenSSL());
    TChave chave(gerada);
    return {EmPem(chave.get(), true), EmPem(chave.get(), false)};
}

std::string ChavePublicaEd25519(std::string_view chavePrivadaPem) {
    return EmPem(LerChave(chavePrivadaPem, true).get(), false);
}

std::string AssinarEd25519(std::string_view dados, std::string_view chavePrivadaPem) {
    TChave chave = LerChave(chavePrivadaPem, true);
    TContexto ctx(EVP_MD_CTX_new());
    std::string assinatura(TamanhoAssinaturaEd25519, '\0');
    size_t tamanho = assinatura.size();
    // Ed25519 signs the message whole, in one call, with no separate digest.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, chave.get()) != 1 ||
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(assinatura.data()), &tamanho,
                       reinterpret_cast<const unsigned char*>(dados.data()), dados.size()) != 1)
        throw std::runtime_error("não foi possível assinar: " + ErroOpenSSL());
    assinatura.resize(tamanho);
    return assinatura;
}

bool VerificarAssinaturaEd25519(std::string_view dados, std::string_view assinatura,
                                std::string_view chavePublicaPem) {
    TChave chave = LerChave(chavePublicaPem, false);
    if (assinatura.size() != TamanhoAssinaturaEd25519) return false;
    TContexto ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, chave.get()) != 1)
        throw std::runtime_error("não foi possível verificar a assinatura: " + ErroOpenSSL());
    const int resultado = EVP_DigestVerify(
        ctx.get(), reinterpret_cast<const unsigned char*>(assinatura.data()), assinatura.size(),
        reinterpret_cast<const unsigned char*>(dados.data()), dados.size());
    ERR_clear_error();
    return resultado == 1;
}

std::string ImpressaoChaveEd25519(std::string_view chavePublicaPem) {
    TChave chave = LerChave(chavePublicaPem, false);
    unsigned char bruta[32];
    size_t tamanho = sizeof bruta;
    if (EVP_PKEY_get_raw_public_key(chave.get(), bruta, &tamanho) != 1)
        throw EChaveInvalida("a chave pública não pôde ser lida: " + ErroOpenSSL());
    unsigned char resumo[SHA256_DIGEST_LENGTH];
    SHA256(bruta, tamanho, resumo);
    static const char digitos[] = "0123456789abcdef";
    std::string texto;
    for (int i = 0; i < 8; ++i) {
        texto += digitos[resumo[i] >> 4];
        texto += digitos[resumo[i] & 0xf];
    }
    return texto;
}

}  // namespace pedivia
