#include "backup/ftp.h"

#include <curl/curl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <regex>
#include <stdexcept>

#include "backup/pasta_remota.h"
#include "common/configuracao.h"
#include "common/data_hora.h"
#include "common/log_diario.h"

namespace pedivia {

namespace {

// Longest time a listing or transfer may go without moving a byte before it is given up.
constexpr long TempoParadoSegundos = 300;

// Deleter for the unique_ptr of both kinds of C resource used here; the pointer's type selects the
// overload.
struct TLiberar {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Must answer the full byte count: libcurl takes a smaller number as a write error and aborts the
// transfer.
size_t Guardar(char* dados, size_t tamanho, size_t n, void* destino) {
    static_cast<std::string*>(destino)->append(dados, tamanho * n);
    return tamanho * n;
}

// Takes the place of libcurl's default, which would write received data to standard output.
size_t Descartar(char*, size_t tamanho, size_t n, void*) {
    return tamanho * n;
}

// Zero bytes tell libcurl that the file has ended, so a read error must be told apart from it.
// Otherwise a file that failed halfway would look fully read.
size_t LerArquivo(char* destino, size_t tamanho, size_t n, void* arquivo) {
    const size_t lidos = std::fread(destino, tamanho, n, static_cast<std::FILE*>(arquivo));
    return std::ferror(static_cast<std::FILE*>(arquivo)) ? CURL_READFUNC_ABORT : lidos * tamanho;
}

// A nonzero answer makes libcurl end the exchange with CURLE_ABORTED_BY_CALLBACK, which Executar
// reports as an interruption.
int Progresso(void* parar, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::stop_token*>(parar)->stop_requested() ? 1 : 0;
}

void IniciarCurl() {
    static std::once_flag uma;
    std::call_once(uma, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// curl_easy_setopt is variadic and does not convert its argument, so callers must pass the exact
// type the option expects: 1L for a long, curl_off_t for a _LARGE option.
template <typename T>
void Opcao(CURL* curl, CURLoption opcao, T valor) {
    if (CURLcode r = curl_easy_setopt(curl, opcao, valor); r != CURLE_OK)
        throw std::runtime_error(curl_easy_strerror(r));
}

// A number of the settings; one that is none takes the setting's default.
int64_t Inteiro(TChaveConfiguracao chave) {
    try {
        return std::stoll(Configuracao(chave));
    } catch (const std::exception&) {
        return std::stoll(std::string(DefinicaoConfiguracao(chave).padrao));
    }
}

// An upload goes under its name with this ending, and gets its own name once the server has it whole.
constexpr std::string_view SufixoParcial = ".parcial";

// A backup archive of the listing, "Backup_dd_mm_yyyy_hh_mm.zip", or the upload of one that never got
// its name.
struct TArquivoRemoto {
    TDateTime momento;
    bool parcial = false;
};

std::optional<TArquivoRemoto> ArquivoDeBackup(const std::string& nome) {
    static const std::regex padrao(R"(Backup_(\d{2})_(\d{2})_(\d{4})_(\d{2})_(\d{2})\.zip(\.parcial)?)");
    std::smatch partes;
    if (!std::regex_match(nome, partes, padrao)) return std::nullopt;
    try {
        return TArquivoRemoto{
            TDateTime::Codificar(std::stoi(partes[3]), std::stoi(partes[2]), std::stoi(partes[1]),
                                 std::stoi(partes[4]), std::stoi(partes[5])),
            partes[6].matched};
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

}  // namespace

// What one exchange does besides logging in: the path of the address, commands sent first, a listing
// or an upload.
struct TFTP::TOperacao {
    std::string caminho;                // escaped; "" the login folder, "pasta/" a folder, "pasta/arquivo"
    std::vector<std::string> comandos;  // sent before anything else ("MKD pasta")
    std::vector<std::string> depois;    // sent in the folder of `caminho` once the rest went well
    std::string listagem;               // a name listing command ("NLST pasta"); the names go to `saida`
    std::string* saida = nullptr;
    std::FILE* envio = nullptr;  // the file to store at `caminho`
    curl_off_t tamanhoEnvio = 0;
};

// The handle starts as null because ConfigurarComponente first releases the previous one; libcurl
// accepts null there.
TFTP::TFTP(TDM& dm, IPainelLog* painel, std::stop_token parar)
    : memo(painel), FParar(std::move(parar)), FFTP(nullptr) {
    IniciarCurl();
    ConfigurarComponente();
    FFantasia = LerPastaRemota(dm);
}

TFTP::~TFTP() {
    curl_easy_cleanup(FFTP);
}

bool TFTP::Configurado() {
    return !Configuracao(TChaveConfiguracao::FtpServer).empty();
}

void TFTP::ConfigurarComponente() {
    curl_easy_cleanup(FFTP);
    FFTP = curl_easy_init();
    if (!FFTP) throw std::runtime_error("Não foi possível criar o cliente FTP");
    FConfig.servidor = Configuracao(TChaveConfiguracao::FtpServer);
    FConfig.porta = static_cast<int>(Inteiro(TChaveConfiguracao::FtpPort));
    FConfig.usuario = Configuracao(TChaveConfiguracao::FtpUser);
    FConfig.senha = Configuracao(TChaveConfiguracao::FtpPassword);
    FConfig.tempoConexaoSegundos = static_cast<long>(Inteiro(TChaveConfiguracao::FtpConnectTimeout));
    FPastaAtual.clear();
}

void TFTP::ExibirLog(std::string_view msg) const {
    pedivia::ExibirLog(memo, msg);
}

// Escapes a single path segment: a "/" inside it becomes "%2F", so callers add the separators
// themselves. This is for addresses only; FTP commands carry the plain name.
std::string TFTP::Escapar(std::string_view segmento) const {
    char* escapado =
        curl_easy_escape(static_cast<CURL*>(FFTP), segmento.data(), static_cast<int>(segmento.size()));
    if (!escapado) throw std::runtime_error("Sem memória para o endereço do FTP");
    std::string resultado(escapado);
    curl_free(escapado);
    return resultado;
}

std::string TFTP::Endereco(std::string_view caminho) const {
    return "ftp://" + FConfig.servidor + ":" + std::to_string(FConfig.porta) + "/" + std::string(caminho);
}

void TFTP::Executar(const TOperacao& operacao) {
    CURL* curl = static_cast<CURL*>(FFTP);
    // Every option is set afresh; the reset keeps the live connection.
    curl_easy_reset(curl);
    char erro[CURL_ERROR_SIZE] = "";
    const std::string endereco = Endereco(operacao.caminho);
    const auto lista = [](const std::vector<std::string>& linhas) {
        std::unique_ptr<curl_slist, TLiberar> resultado;
        for (const std::string& c : linhas) {
            curl_slist* mais = curl_slist_append(resultado.get(), c.c_str());
            if (!mais) throw std::runtime_error("Sem memória para os comandos do FTP");
            resultado.release();
            resultado.reset(mais);
        }
        return resultado;
    };
    const auto comandos = lista(operacao.comandos), depois = lista(operacao.depois);
    Opcao(curl, CURLOPT_ERRORBUFFER, erro);
    Opcao(curl, CURLOPT_URL, endereco.c_str());
    Opcao(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    Opcao(curl, CURLOPT_USERNAME, FConfig.usuario.c_str());
    Opcao(curl, CURLOPT_PASSWORD, FConfig.senha.c_str());
    Opcao(curl, CURLOPT_CONNECTTIMEOUT, FConfig.tempoConexaoSegundos);
    Opcao(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    Opcao(curl, CURLOPT_LOW_SPEED_TIME, TempoParadoSegundos);
    Opcao(curl, CURLOPT_NOSIGNAL, 1L);
    Opcao(curl, CURLOPT_TRANSFERTEXT, 0L);
    Opcao(curl, CURLOPT_NOPROGRESS, 0L);
    Opcao(curl, CURLOPT_XFERINFOFUNCTION, &Progresso);
    Opcao(curl, CURLOPT_XFERINFODATA, &FParar);
    Opcao(curl, CURLOPT_WRITEFUNCTION, &Descartar);
    if (comandos) Opcao(curl, CURLOPT_QUOTE, comandos.get());
    if (depois) Opcao(curl, CURLOPT_POSTQUOTE, depois.get());
    if (!operacao.listagem.empty()) {
        Opcao(curl, CURLOPT_DIRLISTONLY, 1L);
        Opcao(curl, CURLOPT_CUSTOMREQUEST, operacao.listagem.c_str());
        Opcao(curl, CURLOPT_WRITEFUNCTION, &Guardar);
        Opcao(curl, CURLOPT_WRITEDATA, operacao.saida);
    } else if (operacao.envio) {
        Opcao(curl, CURLOPT_UPLOAD, 1L);
        Opcao(curl, CURLOPT_READFUNCTION, &LerArquivo);
        Opcao(curl, CURLOPT_READDATA, operacao.envio);
        Opcao(curl, CURLOPT_INFILESIZE_LARGE, operacao.tamanhoEnvio);
    } else {
        Opcao(curl, CURLOPT_NOBODY, 1L);
    }
    const CURLcode r = curl_easy_perform(curl);
    if (r == CURLE_ABORTED_BY_CALLBACK)
        throw std::runtime_error("envio interrompido pelo encerramento do programa");
    if (r != CURLE_OK) throw std::runtime_error(*erro ? erro : curl_easy_strerror(r));
}

std::vector<std::string> TFTP::ListarPasta() {
    std::string texto;
    TOperacao listar;
    listar.listagem = "NLST " + FFantasia;
    listar.saida = &texto;
    Executar(listar);
    std::vector<std::string> nomes;
    size_t inicio = 0;
    // Splits at "\n" and drops a "\r" before it, so "a.zip\r\nb.zip" gives two names. A last line
    // without an ending counts too.
    while (inicio < texto.size()) {
        size_t fim = texto.find('\n', inicio);
        if (fim == std::string::npos) fim = texto.size();
        std::string nome = texto.substr(inicio, fim - inicio);
        if (!nome.empty() && nome.back() == '\r') nome.pop_back();
        if (!nome.empty()) nomes.push_back(std::move(nome));
        inicio = fim + 1;
    }
    return nomes;
}

void TFTP::Conectar() {
    ExibirLog("Conectando no FTP");
    try {
        Executar({});
    } catch (const std::exception& e) {
        throw std::runtime_error("Não foi possível conectar no FTP " + FConfig.servidor + ":" +
                                 std::to_string(FConfig.porta) + ": " + e.what());
    }
    std::vector<std::string> listagem;
    try {
        listagem = ListarPasta();
    } catch (const std::exception&) {
        // A folder that does not exist yet cannot be listed.
    }
    if (listagem.empty()) {
        // Refused also when the folder exists but is empty; entering it below tells which.
        try {
            TOperacao criar;
            criar.comandos = {"MKD " + FFantasia};
            Executar(criar);
        } catch (const std::exception&) {
        }
    }
    try {
        TOperacao entrar;
        entrar.caminho = Escapar(FFantasia) + "/";
        Executar(entrar);
    } catch (const std::exception& e) {
        throw std::runtime_error("Não foi possível entrar na pasta " + FFantasia + " do FTP: " + e.what());
    }
    FPastaAtual = FFantasia;
}

void TFTP::DeletarFiles(const std::vector<std::string>& listagem) {
    const TDateTime limite = TDateTime::Agora().SomarMinutos(-1440);
    const std::string prefixo = FFantasia + "/";
    std::vector<std::pair<std::string, TArquivoRemoto>> arquivos;
    std::optional<TDateTime> maisNovo;
    for (const std::string& entrada : listagem) {
        std::string nome = entrada.rfind(prefixo, 0) == 0 ? entrada.substr(prefixo.size()) : entrada;
        const std::optional<TArquivoRemoto> arquivo = ArquivoDeBackup(nome);
        if (!arquivo) continue;
        if (!arquivo->parcial && (!maisNovo || arquivo->momento > *maisNovo)) maisNovo = arquivo->momento;
        arquivos.emplace_back(std::move(nome), *arquivo);
    }
    for (const auto& [nome, arquivo] : arquivos) {
        // The newest archive is the store's copy, however old it is.
        if (arquivo.momento >= limite || (!arquivo.parcial && arquivo.momento == *maisNovo)) continue;
        try {
            TOperacao apagar;
            apagar.caminho = Escapar(FFantasia) + "/";
            apagar.depois = {"DELE " + nome};
            Executar(apagar);
        } catch (const std::exception&) {
        }
    }
}

void TFTP::ApagarAntigos() {
    try {
        DeletarFiles(ListarPasta());
    } catch (const std::exception&) {
        // Pruning waits for the next backup.
    }
}

void TFTP::ApagarParcial(const std::string& pasta, const std::string& nome) {
    try {
        TOperacao apagar;
        apagar.caminho = pasta;
        apagar.depois = {"DELE " + nome};
        Executar(apagar);
    } catch (const std::exception&) {
        // A server that cannot be reached now keeps it under its ".parcial" name until the pruning.
    }
}

bool TFTP::EnviarArquivo(const std::string& Arq) {
    try {
        std::unique_ptr<std::FILE, TLiberar> arquivo(std::fopen(Arq.c_str(), "rb"));
        if (!arquivo) throw std::runtime_error("Não foi possível abrir " + Arq + ": " + std::strerror(errno));
        std::error_code ec;
        const auto tamanho = std::filesystem::file_size(Arq, ec);
        if (ec) throw std::runtime_error("Não foi possível ler " + Arq + ": " + ec.message());
        const std::string nome = std::filesystem::path(Arq).filename().string();
        const std::string parcial = nome + std::string(SufixoParcial);
        const std::string pasta = FPastaAtual.empty() ? "" : Escapar(FPastaAtual) + "/";
        TOperacao enviar;
        enviar.caminho = pasta + Escapar(parcial);
        enviar.envio = arquivo.get();
        enviar.tamanhoEnvio = static_cast<curl_off_t>(tamanho);
        // Renamed only after the server confirmed the whole transfer: a cut one never looks like a backup.
        enviar.depois = {"RNFR " + parcial, "RNTO " + nome};
        try {
            Executar(enviar);
        } catch (const std::exception&) {
            ApagarParcial(pasta, parcial);
            throw;
        }
        ExibirLog("Envio do BKP para o FTP Concluido...");
        return true;
    } catch (const std::exception& e) {
        FUltimaFalha = e.what();
        ExibirLog(FUltimaFalha);
        GravarLog("TFTP.EnviarArquivo: " + FUltimaFalha);
        return false;
    }
}

}  // namespace pedivia
