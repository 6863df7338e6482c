#pragma once
// The sandbox's command line.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace pedivia::sandbox {

class EOpcaoInvalida : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TOpcoesSandbox {
    std::filesystem::path pasta = "sandbox";  // certificates, token key and the file "porta"
    int porta = 0;                            // 0: a free port
    int pedidosACada = 0;                     // seconds between generated orders; 0: only on request
    int eventosForaDeOrdem = 0;               // every Nth polling answer lists its events newest first
    std::filesystem::path estado;             // JSON state file; empty: state kept in memory only
    std::optional<uint64_t> semente;          // seed of the order generator; absent: a random one
    std::string clientId = "sandbox-client";
    std::string clientSecret = "sandbox-secret";
    std::string merchantId = "6b1f0a52-3c1e-4d8a-9f27-5e2c8d4b7a10";
    std::string nomeLoja = "Cantina Bella Napoli";
    // The link a store gets without the linking dialogue, so the demo can start with a token at once.
    std::string codigoAutorizacao = "SANDBOX-AUTORIZACAO";
    std::string verificador = "sandbox-verificador";
    int validadeToken = 21600;   // seconds
    int prazoConfirmacao = 480;  // seconds before iFood cancels an unconfirmed order; 0: never
    bool limitesIfood = true;    // iFood's published request limits answered with 429
    // The web-ordering partner: its one accepted API key (40 letters and digits, as the partner hands
    // out) and the seconds between its generated orders (0: only on request).
    std::string chaveParceiro = "TavuWebSandbox00000000000000000000000001";
    int pedidosParceiroACada = 0;
    // The store's login and password that the older POS API's password grant accepts.
    std::string usuarioPosApi = "sandbox-usuario";
    std::string senhaPosApi = "sandbox-senha";
    // Dropbox: the application's credentials and the lifetime of its access tokens.
    std::string dropboxAppKey = "sandboxdropbox1";
    std::string dropboxAppSecret = "sandboxsegredo1";
    std::string dropboxRefreshToken = "sandbox-dropbox-refresh-token";
    int dropboxValidadeToken = 14400;  // seconds
    // FTP: started only when a folder is given.
    std::filesystem::path ftpPasta;
    int ftpPorta = 0;
    std::string ftpUsuario = "pedivia";
    std::string ftpSenha = "sandbox-ftp";
    bool ftpListagemComPasta = false;
    std::string ftpFalhaEnvio;  // empty, "recusar" or "cortar"
    int atrasoMs = 0;           // every answer held back this long, as over a real link
    // The store on the e-commerce site and the dashboard: its e-mail and the token prefix it shares.
    std::string emailLoja = "contato@bellanapoli.com.br";
    std::string prefixoToken = "Sbx7Q2pL9w";
    int pedidosSiteACada = 0;  // seconds between generated site orders; 0: only on request
    // The release folder of the plain-HTTP update server (as pedivia-release writes it); empty:
    // "atualizacoes" under `pasta`. The server's port on 127.0.0.1, 0 for a free one.
    std::filesystem::path atualizacoes;
    int portaAtualizacao = 0;
    bool ajuda = false;
};

// Reads the arguments (without the program name); raises EOpcaoInvalida on an unknown option or a bad
// value.
TOpcoesSandbox LerOpcoes(int argc, char** argv);

std::string TextoAjuda();

}  // namespace pedivia::sandbox
