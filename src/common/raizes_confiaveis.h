#pragma once
// The certificates every TLS connection of the program trusts: the system's roots (libcurl's built-in
// CA bundle and folder) plus the extra bundle named by the setting [http] ca_file. The system bundle is
// parsed once per run and the extra one once per version of the setting, and the resulting store is
// shared, read-only, by every connection of every thread: a new connection costs no parsing. A changed
// setting, or the file rewritten, gives a new set at the next request.
#include <openssl/types.h>
#include <sys/types.h>

#include <ctime>
#include <memory>
#include <string>

namespace pedivia {

class TRaizesConfiaveis {
public:
    // The set for the current setting. Raises std::runtime_error naming the file when a bundle cannot
    // be loaded.
    static std::shared_ptr<const TRaizesConfiaveis> Atuais();

    // Makes a TLS context trust this set (the store is shared, not copied).
    void Instalar(SSL_CTX* contexto) const;

    ~TRaizesConfiaveis();
    TRaizesConfiaveis(const TRaizesConfiaveis&) = delete;
    TRaizesConfiaveis& operator=(const TRaizesConfiaveis&) = delete;

private:
    // Where the extra bundle stood when the set was made; a difference means a new set.
    struct TVersaoArquivo {
        std::string Arquivo;  // the setting; empty for none
        ino_t No = 0;
        timespec Modificacao{};
        off_t Tamanho = -1;
        bool operator==(const TVersaoArquivo& o) const;
    };

    TRaizesConfiaveis(X509_STORE* raizes, TVersaoArquivo versao);
    static TVersaoArquivo Versao(const std::string& arquivo);
    static std::shared_ptr<const TRaizesConfiaveis> Carregar(TVersaoArquivo versao);

    X509_STORE* FRaizes;
    TVersaoArquivo FVersao;
};

}  // namespace pedivia
