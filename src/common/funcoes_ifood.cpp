// TFuncoesIFood: logs, files, archives, processes and the platform checks.
#include "common/funcoes_ifood.h"

#include <curl/curl.h>
#include <fmt/format.h>
#include <strings.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "common/arquivo_zip.h"
#include "common/aviso_gravacao.h"
#include "common/configuracao.h"
#include "common/data_hora.h"
#include "common/formato_regional.h"
#include "common/log_diario.h"
#include "common/prompt.h"
#include "platform/atalho_desktop.h"
#include "platform/autostart.h"
#include "platform/pastas.h"
#include "platform/processo.h"
#include "platform/versao_programa.h"
#include "platform/volume.h"

namespace pedivia {

namespace fs = std::filesystem;

namespace {

// Taken when the program loads: an update renames the running file to ".old" and puts the new release
// under the old name, which is the one a restart must start.
const fs::path ProgramaNaPartida = ArquivoPrograma();

// Guards the function held by Encerramento. Both are local statics, built on first use, so they do
// not depend on the order in which other files' globals are initialised.
std::mutex& TravaEncerramento() {
    static std::mutex trava;
    return trava;
}

std::function<void()>& Encerramento() {
    static std::function<void()> encerrar;
    return encerrar;
}

// "*" any run of characters, "?" one character; letters compared without regard to case.
bool CasaPadrao(std::string_view padrao, std::string_view nome) {
    // estrela is the pattern position of the last "*" met; retomada is where in the name the text
    // after that star is currently being tried.
    size_t p = 0, n = 0, estrela = std::string_view::npos, retomada = 0;
    auto igual = [](char a, char b) {
        auto minuscula = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
        return minuscula(a) == minuscula(b);
    };
    while (n < nome.size()) {
        // A "*" in the pattern is kept out of the literal comparison, so a "*" in the name cannot
        // consume it as an ordinary character.
        if (p < padrao.size() && (padrao[p] == '?' || (padrao[p] != '*' && igual(padrao[p], nome[n])))) {
            ++p;
            ++n;
        } else if (p < padrao.size() && padrao[p] == '*') {
            // The star first stands for nothing; matching goes on with the pattern after it.
            estrela = p++;
            retomada = n;
        } else if (estrela != std::string_view::npos) {
            // On a mismatch the last star takes one more character and the rest is tried again.
            // With "*12.json" and "1112.json" the star ends up holding "11". Going back to the
            // last star is enough, as an earlier one gains nothing by growing.
            p = estrela + 1;
            n = ++retomada;
        } else {
            return false;
        }
    }
    while (p < padrao.size() && padrao[p] == '*') ++p;
    // The name is used up; what remains of the pattern may be stars, which match nothing, but no
    // other character.
    return p == padrao.size();
}

// TraduzirMsgDialog hands out a span over this table, so it must keep static lifetime.
constexpr TLegendaDialogo LegendasDialogo[] = {
    {"&Yes", "&Sim"},
    {"&No", "&Não"},
    {"OK", "OK"},
    {"Cancel", "Cancelar"},
    {"&Help", "&Ajuda"},
    {"Help", "Ajuda"},
    {"&Abort", "&Abortar"},
    {"&Retry", "&Repetir"},
    {"&Ignore", "&Ignorar"},
    {"&All", "&Tudo"},
    {"N&o to All", "N&ao para Tudo"},
    {"Yes to &All", "Sim para &Tudo"},
    {"&Close", "&Fechar"},
    {"Warning", "Atenção"},
    {"Error", "Erro"},
    {"Information", "Informação"},
    {"Confirm", "Confirmação"},
};

// The two overloads let one deleter serve unique_ptr for both kinds of libcurl handle.
struct TLiberarCurl {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// "host:port" of a base address, the scheme's port when none is given; empty when it cannot be parsed.
std::string HostEPorta(const std::string& url) {
    std::unique_ptr<CURLU, TLiberarCurl> u(curl_url());
    // CURLU_GUESS_SCHEME accepts an address written without a scheme.
    if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), CURLU_GUESS_SCHEME) != CURLUE_OK) return "";
    char* host = nullptr;
    char* porta = nullptr;
    std::string resultado;
    // CURLU_DEFAULT_PORT fills in the scheme's port, so an https address without one ends in
    // ":443".
    if (curl_url_get(u.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(u.get(), CURLUPART_PORT, &porta, CURLU_DEFAULT_PORT) == CURLUE_OK)
        resultado = std::string(host) + ":" + porta;
    // libcurl allocates both strings; they are copied into resultado before being released, and a
    // part that was not obtained is still null, which curl_free accepts.
    curl_free(host);
    curl_free(porta);
    return resultado;
}

}  // namespace

fs::path TFuncoesIFood::Resolver(const fs::path& caminho) {
    if (caminho.is_absolute()) return caminho;
    return PastaSemCaixa(PastaTrabalho(), caminho.string());
}

void TFuncoesIFood::GravarLog(std::string_view msg, std::string_view Dir) {
    // The qualifier is needed: a bare GravarLog would find this member and call itself without
    // end.
    pedivia::GravarLog(msg, Dir);
}

void TFuncoesIFood::DeleteFileOld(const fs::path& dir, int days, std::string_view ext) {
    pedivia::DeleteFileOld(Resolver(dir), days, ext);
}

void TFuncoesIFood::GravarArquivo(std::string_view Nome, std::string_view valor, std::string_view Dir) {
    const fs::path raiz = PastaSemCaixa(PastaTrabalho(), "Pedidos");
    const fs::path pastaArea = PastaSemCaixa(raiz, std::string(Dir));
    try {
        // The name comes from an order; it must stay a file name inside the day's folder.
        if (!NomeArquivoSimples(Nome))
            throw std::invalid_argument("nome de arquivo inválido: \"" + std::string(Nome) + "\"");
        fs::path pasta =
            PastaSemCaixa(PastaTrabalho(), "Pedidos\\" + std::string(Dir) + "\\" +
                                               FormatarDataHora("dd-mm-yyyy", TDateTime::Agora()));
        // The text holds the customer's name, telephone and address.
        CriarPastaPrivada(pasta);
        fs::path arquivo = pasta / (std::string(Nome) + ".txt");
        if (!GravarArquivoPrivado(arquivo, std::string(valor) + "\r\n", false))
            throw std::runtime_error("Não foi possível criar " + arquivo.string());
    } catch (const std::invalid_argument& e) {
        // A name from outside, not the folder: nothing to warn of.
        GravarLog(std::string("TFuncoesIFood.GravarArquivo: ") + e.what());
        return;
    } catch (const std::exception& e) {
        GravarLog(std::string("TFuncoesIFood.GravarArquivo: ") + e.what());
        RegistrarGravacao(raiz, pastaArea, MotivoFalhaGravacao(e));
        return;
    }
    RegistrarGravacao(raiz, pastaArea, "");
}

std::string TFuncoesIFood::GetFileDate(const fs::path& Arquivo) {
    return regional::DataCurta(DataUltimaGravacao(Resolver(Arquivo)));
}

std::string TFuncoesIFood::NumeroSerieHD(std::string_view pHD) {
    try {
        std::optional<uint32_t> id = IdVolume(PontoMontagemUnidade(pHD));
        // Leading zeros are kept, so 0x1A2B gives "00001A2B".
        return id ? fmt::format("{:08X}", *id) : "00000000";
    } catch (...) {
        return "";
    }
}

bool TFuncoesIFood::PossuiAcessoAPasta(const fs::path& pDiretorio) {
    try {
        fs::path arquivo = Resolver(pDiretorio) / "Teste.txt";
        {
            // The inner block closes the file before it is removed.
            std::ofstream out(arquivo, std::ios::binary | std::ios::trunc);
            // The flush forces the write, so a folder where the file opens but cannot be filled
            // also counts as having no access.
            if (!out || !(out << "teste\r\n").flush()) return false;
        }
        return fs::remove(arquivo);
    } catch (...) {
        return false;
    }
}

bool TFuncoesIFood::Confirm(std::string_view pMsg) {
    IPrompt* prompt = Prompt();
    // Without a prompt the answer is No, so an unattended process does not go ahead with what it
    // asked about.
    return prompt && prompt->Confirmar(pMsg);
}

void TFuncoesIFood::ReiniciarAplicacao() {
    try {
        // The new instance is started before this one is asked to end, so a failed start leaves
        // the program running.
        IniciarProcessoDesanexado({ProgramaNaPartida.string(), std::string(ArgumentoReiniciar)});
    } catch (const std::exception& e) {
        GravarLog(std::string("TFuncoesIFood.ReiniciarAplicacao: ") + e.what());
        return;
    }
    std::function<void()> encerrar;
    {
        // The function is copied under the lock and called after its release; called inside, it
        // would deadlock if it reached DefinirEncerramento, as the mutex is not recursive.
        std::lock_guard<std::mutex> trava(TravaEncerramento());
        encerrar = Encerramento();
    }
    if (encerrar) encerrar();
}

void TFuncoesIFood::DefinirEncerramento(std::function<void()> encerrar) {
    std::lock_guard<std::mutex> trava(TravaEncerramento());
    Encerramento() = std::move(encerrar);
}

std::span<const TLegendaDialogo> TFuncoesIFood::TraduzirMsgDialog() {
    return LegendasDialogo;
}

bool TFuncoesIFood::ChecarConexaoGestor() {
    try {
        std::string destino = HostEPorta(Configuracao(TChaveConfiguracao::DashboardUrl));
        if (destino.empty()) return false;
        std::unique_ptr<CURL, TLiberarCurl> curl(curl_easy_init());
        if (!curl) return false;
        // Only the TCP connection is attempted: plain "http" with CONNECT_ONLY stops right after it.
        std::string url = "http://" + destino + "/";
        curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl.get(), CURLOPT_CONNECT_ONLY, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, 5000L);
        curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_PROXY, "");
        return curl_easy_perform(curl.get()) == CURLE_OK;
    } catch (...) {
        return false;
    }
}

bool TFuncoesIFood::ChecarConexaoDelivery() {
    return false;
}

fs::path TFuncoesIFood::PastaInicializacao() {
    std::string pasta = Configuracao(TChaveConfiguracao::PlatformAutostartDir);
    return pasta.empty() ? PastaAutostartPadrao() : fs::path(pasta);
}

void TFuncoesIFood::CriarInicializacao(const fs::path& programa) {
    CriarEntradaAutostart(PastaInicializacao(), programa);
}

void TFuncoesIFood::RemoverInicializacao() {
    RemoverEntradaAutostart(PastaInicializacao());
}

bool TFuncoesIFood::ExisteInicializacao() {
    return ExisteEntradaAutostart(PastaInicializacao());
}

std::vector<std::string> TFuncoesIFood::ListarArquivos(const fs::path& Diretorio, bool Sub,
                                                       std::string_view pPesquisar) const {
    std::vector<std::string> nomes;
    fs::path pasta = Resolver(Diretorio);
    std::error_code ec;
    if (!fs::is_directory(pasta, ec)) return nomes;
    // "12" gives "*12.json", which matches "pedido-12.JSON". Wildcards inside pPesquisar work too.
    std::string padrao = pPesquisar.empty() ? "*" : "*" + std::string(pPesquisar) + ".json";
    for (const fs::directory_entry& entrada : fs::directory_iterator(pasta)) {
        std::string nome = entrada.path().filename().string();
        // With ec an entry whose type cannot be read is skipped instead of raising.
        if (entrada.is_regular_file(ec) && CasaPadrao(padrao, nome)) nomes.push_back(std::move(nome));
    }
    // Directory iteration has no guaranteed order, hence the sort.
    std::sort(nomes.begin(), nomes.end(), [](const std::string& a, const std::string& b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    });
    return nomes;
}

void TFuncoesIFood::CreateShortcut(const fs::path& FileName) const {
    fs::path alvo = Resolver(FileName);
    fs::path atalho = alvo;
    atalho.replace_extension(".desktop");
    std::string nome = alvo.stem().string();
    GravarAtalhoDesktop(atalho, {alvo, nome, "DESCRIÇÃO DO ATALHO"}, true);
}

int TFuncoesIFood::CriarZipFile(const fs::path& FZipFile, const fs::path& AFileName) const {
    fs::path arquivo = Resolver(AFileName);
    std::vector<TEntradaZip> entradas{{arquivo, arquivo.filename().string()}};
    // The settings go along when present: an installation may have its connection in CONF/SERVER.XML
    // instead, and its backups must not fail for want of a config.ini.
    for (const char* nome : {"config.ini", "configuracao.ini"}) {
        // The working folder comes first and the break stops at the first hit, so a settings file
        // present in both folders is added once.
        for (const fs::path& pasta : {PastaTrabalho(), PastaPrograma()}) {
            fs::path ajuste = PastaSemCaixa(pasta, nome);
            std::error_code ec;
            if (!fs::is_regular_file(ajuste, ec)) continue;
            entradas.push_back({ajuste, nome});
            break;
        }
    }
    AdicionarAoZip(Resolver(FZipFile), entradas);
    // Failures leave as exceptions, so a caller that gets a result gets 1.
    return 1;
}

int TFuncoesIFood::ZipFileDecompress(const fs::path& FZipFile, const fs::path& APath) const {
    fs::path arquivo = Resolver(FZipFile);
    std::error_code ec;
    // The message shows the path as the caller gave it, not the resolved one.
    if (!fs::exists(arquivo, ec)) throw std::runtime_error("Não encontrei: " + FZipFile.string());
    ExtrairZip(arquivo, Resolver(APath));
    return 1;
}

bool TFuncoesIFood::ExecutarEEsperar(const std::string& NomeArquivo) const {
    // The whole text is one argument, the program; spaces in it do not separate parameters. Naming
    // the vector type selects the other overload instead of this one again.
    return ExecutarEEsperar(std::vector<std::string>{NomeArquivo});
}

bool TFuncoesIFood::ExecutarEEsperar(const std::vector<std::string>& argumentos, int* codigoSaida) const {
    return ExecutarEEsperar(argumentos, TOpcoesProcesso{}, codigoSaida);
}

bool TFuncoesIFood::ExecutarEEsperar(const std::vector<std::string>& argumentos,
                                     const TOpcoesProcesso& opcoes, int* codigoSaida) const {
    try {
        // The result tells whether the program ran, not whether it succeeded: an exit status of 1
        // still returns true. When the start fails codigoSaida is left as it was, so the caller
        // should check the result first.
        int codigo = ExecutarProcessoEEsperar(argumentos, opcoes);
        if (codigoSaida) *codigoSaida = codigo;
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

int TFuncoesIFood::GetBuildInfo(const fs::path& Prog) const {
    try {
        auto partes = LerVersaoArquivo(Resolver(Prog));
        if (!partes) return 0;
        int64_t soma = 0;
        for (uint32_t p : *partes) soma += p;
        return soma > INT32_MAX ? 0 : static_cast<int>(soma);
    } catch (...) {
        return 0;
    }
}

}  // namespace pedivia
