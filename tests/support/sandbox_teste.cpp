/*
 * Starts the sandbox program on a folder, learns its port from its output and sends it JSON
 * control requests over HTTPS. The output callbacks add to FLinhas or set FFim under FTrava, then
 * signal FNovaLinha, on which the constructor and EsperarSaida wait. Construction succeeds only
 * once a port is known, so Controle can rely on FEndereco.
 */
#include "sandbox_teste.h"

#include <curl/curl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>

namespace pedivia::teste {

namespace fs = std::filesystem;

fs::path TSandboxTeste::Programa() {
    if (const char* bin = std::getenv("PEDIVIA_SANDBOX_BIN"); bin && *bin) return bin;
    return PEDIVIA_SANDBOX;
}

TSandboxTeste::TSandboxTeste(std::vector<std::string> argumentos, fs::path pasta) : FPasta(std::move(pasta)) {
    if (FPasta.empty()) {
        static std::atomic<unsigned> contador{0};
        FPasta = fs::temp_directory_path() /
                 ("pedivia_sandbox_" + std::to_string(::getpid()) + "_" + std::to_string(contador++));
        // An earlier process with the same id may have left a folder of this name; start empty.
        fs::remove_all(FPasta);
        // Only a folder chosen here is deleted by the destructor; one passed in by the caller
        // stays.
        FPastaPropria = true;
    }
    fs::create_directories(FPasta);

    std::vector<std::string> linha = {Programa().string(), "--pasta", FPasta.string(), "--porta", "0"};
    linha.insert(linha.end(), argumentos.begin(), argumentos.end());
    // A test process that dies without its destructors (a crash, a time-out kill) takes the sandbox
    // with it.
    FProcesso = std::make_unique<TProcessoComSaida>(
        linha,
        [this](const std::string& l) {
            {
                std::lock_guard trava(FTrava);
                FLinhas.push_back(l);
            }
            FNovaLinha.notify_all();
        },
        [this] {
            {
                std::lock_guard trava(FTrava);
                FFim = true;
            }
            FNovaLinha.notify_all();
        });

    std::unique_lock trava(FTrava);
    // The end of the program also ends the wait, so a failed start is reported at once instead of
    // after 15 seconds.
    const bool pronto = FNovaLinha.wait_for(trava, std::chrono::seconds(15), [this] {
        if (FFim) return true;
        for (const auto& l : FLinhas)
            if (l.rfind("PORTA=", 0) == 0) return true;
        return false;
    });
    // "PORTA=" is six characters long, so "PORTA=8443" gives 8443.
    for (const auto& l : FLinhas)
        if (l.rfind("PORTA=", 0) == 0) FPorta = std::stoi(l.substr(6));
    // Saida() below takes FTrava itself, and locking it twice in one thread would deadlock.
    trava.unlock();
    // pronto is also true when the program ended early; the port still being 0 reveals that case.
    if (!pronto || FPorta == 0) {
        std::string saida;
        for (const auto& l : Saida()) saida += l + "\n";
        // The destructor does not run after a throwing constructor, so the process is stopped
        // here.
        Parar();
        throw std::runtime_error("o sandbox (" + Programa().string() + ") não iniciou:\n" + saida);
    }
    FEndereco = "https://127.0.0.1:" + std::to_string(FPorta) + "/";
}

TSandboxTeste::~TSandboxTeste() {
    Parar();
    if (FPastaPropria) {
        std::error_code erro;
        fs::remove_all(FPasta, erro);
    }
}

// A name that never appears costs the full default wait of EsperarSaida and then gives an empty
// string.
std::string TSandboxTeste::Valor(const std::string& nome) const {
    // The start-up lines may still be on their way.
    EsperarSaida(nome + "=");
    for (const auto& linha : Saida())
        if (linha.rfind(nome + "=", 0) == 0) return linha.substr(nome.size() + 1);
    return "";
}

// Returns a copy, so callers can loop over it while the output callback keeps adding lines.
std::vector<std::string> TSandboxTeste::Saida() const {
    std::lock_guard trava(FTrava);
    return FLinhas;
}

// Searches every line kept since the start, so text that has already arrived succeeds immediately.
bool TSandboxTeste::EsperarSaida(const std::string& texto, std::chrono::milliseconds limite) const {
    std::unique_lock trava(FTrava);
    return FNovaLinha.wait_for(trava, limite, [&] {
        for (const auto& l : FLinhas)
            if (l.find(texto) != std::string::npos) return true;
        return false;
    });
}

int TSandboxTeste::Parar() {
    return FProcesso ? FProcesso->Parar() : -1;
}

namespace {

// libcurl may deliver one response in several pieces, hence the append; returning fewer bytes than
// it offered would abort the transfer.
size_t GuardarResposta(char* dados, size_t tamanho, size_t n, void* destino) {
    static_cast<std::string*>(destino)->append(dados, tamanho * n);
    return tamanho * n;
}

}  // namespace

nlohmann::ordered_json TSandboxTeste::Controle(const std::string& metodo, const std::string& caminho,
                                               const nlohmann::ordered_json& corpo) const {
    CURL* curl = curl_easy_init();
    if (!curl) throw std::runtime_error("libcurl não iniciou");
    const std::string url = FEndereco + caminho;
    const std::string ca = ArquivoCA().string();
    const std::string texto = corpo.is_null() ? "" : corpo.dump();
    std::string resposta;
    curl_slist* cabecalhos = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, metodo.c_str());
    // Keeps libcurl from using signals for time-outs, which do not suit a program with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, cabecalhos);
    // A POST or PUT without a body still says so (Content-Length: 0).
    if (!corpo.is_null() || (metodo != "GET" && metodo != "DELETE")) {
        // libcurl keeps only the pointer, so texto must live until the transfer is done. This
        // option also selects POST, but CURLOPT_CUSTOMREQUEST still decides the method sent.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, texto.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(texto.size()));
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &GuardarResposta);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &resposta);
    const CURLcode erro = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // Released before the checks below, so throwing leaks neither the header list nor the handle.
    curl_slist_free_all(cabecalhos);
    curl_easy_cleanup(curl);
    if (erro != CURLE_OK) throw std::runtime_error(metodo + " " + caminho + ": " + curl_easy_strerror(erro));
    // Redirects are not followed, so a 3xx answer is an error as well.
    if (status >= 300)
        throw std::runtime_error(metodo + " " + caminho + ": " + std::to_string(status) + " " + resposta);
    // An empty body becomes a null JSON value; parse would throw on it.
    return resposta.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json::parse(resposta);
}

}  // namespace pedivia::teste
