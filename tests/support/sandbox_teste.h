#pragma once
// The real pedivia-sandbox program for one test: started in a folder of its own on a free loopback
// port, its standard output collected line by line, and stopped with SIGTERM when the object goes
// away. Tests talk to it over HTTPS, trusting ArquivoCA().
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/processo_com_saida.h"

namespace pedivia::teste {

class TSandboxTeste {
public:
    // Starts the program with `argumentos` after "--pasta <folder> --porta 0" and waits for the port it
    // chose. A non-empty `pasta` is used (and kept) instead of a new temporary folder, so a second
    // sandbox can reuse the first one's certificates and keys. Throws std::runtime_error when it does not
    // start.
    explicit TSandboxTeste(std::vector<std::string> argumentos = {}, std::filesystem::path pasta = {});
    ~TSandboxTeste();
    TSandboxTeste(const TSandboxTeste&) = delete;
    TSandboxTeste& operator=(const TSandboxTeste&) = delete;

    // "https://127.0.0.1:<port>/".
    const std::string& Endereco() const { return FEndereco; }
    int Porta() const { return FPorta; }
    const std::filesystem::path& Pasta() const { return FPasta; }
    std::filesystem::path ArquivoCA() const { return FPasta / "ca.pem"; }

    // The value of a "NAME=value" line printed at start ("ATUALIZACAO", "CA"), waiting a little for it;
    // empty when there is none.
    std::string Valor(const std::string& nome) const;
    // The lines printed so far.
    std::vector<std::string> Saida() const;
    // Waits until a printed line contains the text; false after the time limit.
    bool EsperarSaida(const std::string& texto,
                      std::chrono::milliseconds limite = std::chrono::seconds(5)) const;

    // One call to its control API (a path under "_sandbox/"), with a JSON body unless `corpo` is null
    // (then a POST or PUT carries an empty one): the answer's JSON, null when it has no body. Throws
    // std::runtime_error when the call gets no answer or the status is not below 300, and nlohmann's
    // parse error when the answer is not JSON.
    nlohmann::ordered_json Controle(const std::string& metodo, const std::string& caminho,
                                    const nlohmann::ordered_json& corpo = nullptr) const;

    // Sends SIGTERM and waits; answers the exit status (-1 when it did not exit normally). Called by the
    // destructor when the test did not.
    int Parar();

    // The program file used: PEDIVIA_SANDBOX_BIN when set, otherwise the one built with the tests.
    static std::filesystem::path Programa();

private:
    std::filesystem::path FPasta;
    bool FPastaPropria = false;
    int FPorta = 0;
    std::string FEndereco;
    mutable std::mutex FTrava;
    mutable std::condition_variable FNovaLinha;
    std::vector<std::string> FLinhas;
    bool FFim = false;
    std::unique_ptr<TProcessoComSaida> FProcesso;  // last: its lines reach the members above
};

}  // namespace pedivia::teste
