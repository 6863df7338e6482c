/*
 * Compares the program's version with the one a server announces and, when asked, fetches,
 * verifies and installs a release on a separate thread. AtualizarVersao, DefinirJanela and
 * Encerrar share one process-wide updater and window pointer, kept in Global() under its mutex.
 * ExecutarAtualizacao is the thread's body: its steps run in a fixed order and report failure by
 * throwing, so the first one that fails skips the rest and ends in a single handler. Stopping goes
 * through FParar, which the download callback and Aguardar both watch, and the destructor then
 * joins the thread.
 */
#include "updater/atualizador_automatico.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>
#include <vector>

#include "common/api.h"
#include "common/assinatura_ed25519.h"
#include "common/configuracao.h"
#include "common/funcoes_ifood.h"
#include "common/log_diario.h"
#include "common/texto.h"
#include "platform/pastas.h"
#include "platform/versao_programa.h"
#include "updater/chave_atualizacao.h"
#include "updater/instalacao_atualizacao.h"

namespace pedivia {

namespace fs = std::filesystem;

namespace {

// Applies to the version query only; Baixar leaves the client's own connect time-out as it is.
constexpr int TempoConexaoVersaoMs = 3000;
const char* const BalaoInicio = "Realizando download da atualização do sistema...";
const char* const BalaoConcluido =
    "Atualização concluída! Reinicie o sistema para que a nova versão entre em vigor.";

// Shows nothing: the window of an updater started where nobody shows one.
class TSemJanela : public IJanelaAtualizador {
public:
    void Abrir(bool) override {}
    void MostrarBalao(const std::string&) override {}
    void DefinirProgresso(int64_t, int64_t) override {}
    void Fechar() override {}
};

// The mutex guards both pointers below. The window is not owned here, while the updater is:
// destroying it joins its thread.
struct TGlobal {
    std::mutex trava;
    IJanelaAtualizador* janela = nullptr;
    // The one updater of the program, as AtualizarVersao last made it.
    std::unique_ptr<TfAtualizadorAutomatico> atualizador;
};

// Built on the first call, which C++ makes safe even when two threads arrive together.
TGlobal& Global() {
    static TGlobal global;
    return global;
}

void Log(const std::string& mensagem) {
    GravarLog(mensagem, TfAtualizadorAutomatico::AreaLog);
}

// "<base>/Pedivia/<arquivo>", whether or not the base ends with a slash.
std::string Endereco(const std::string& base, const std::string& caminho) {
    return base + (!base.empty() && base.back() == '/' ? "" : "/") + caminho;
}

// A client for the server's scheme: plain HTTP is the usual, HTTPS is served too.
std::unique_ptr<TAPI> Cliente(const std::string& url) {
    // The first six characters are enough to tell the schemes apart: a plain address has "http:/"
    // there, which does not match "https:".
    const bool tls = IguaisSemCaixa(std::string_view(url).substr(0, 6), "https:");
    auto api = std::make_unique<TAPI>(tls);
    api->Method = TMethod::GET;
    api->Dir_Log = TfAtualizadorAutomatico::AreaLog;
    // Neither a proxy nor a cache on the way may answer with an older copy.
    api->IdHTTP.Requisicao.DefinirCabecalho("Cache-Control", "no-cache");
    api->IdHTTP.Requisicao.DefinirCabecalho("Pragma", "no-cache");
    return api;
}

// Splits at the dots and turns the first four parts into one number that can be compared with <.
// Any part that is not plain digits raises, so a web page or an empty text never passes for a
// version.
int64_t NumeroVersao(const std::string& versao) {
    // Starting with one empty part means that a text without dots still yields a part, and
    // "1.0.0." yields an empty fourth one, which is refused below.
    std::vector<std::string> partes(1);
    for (char c : versao) {
        if (c == '.')
            partes.emplace_back();
        else
            partes.back().push_back(c);
    }
    auto invalida = [&] {
        return std::runtime_error("Versão inválida: \"" + versao +
                                  "\" (esperados quatro números separados por pontos, como 1.0.0.25)");
    };
    if (partes.size() < 4) throw invalida();
    int64_t numeros[4];
    for (int i = 0; i < 4; ++i) {
        const std::string& parte = partes[i];
        // Nine digits at most keep both stoll and the sum inside 64 bits: the largest first part,
        // 999999999 × 1000000, stays just under 10^15. The cast to unsigned char matters because
        // isdigit is undefined for negative values, which accented bytes can be.
        if (parte.empty() || parte.size() > 9 ||
            !std::all_of(parte.begin(), parte.end(), [](unsigned char c) { return std::isdigit(c); }))
            throw invalida();
        numeros[i] = std::stoll(parte);
    }
    return numeros[0] * 1000000 + numeros[1] * 1000 + numeros[2] * 1000 + numeros[3];
}

// The release number the server announces, trailing characters that are not digits removed; `propria`
// when there is no server or it cannot be read, in any way, within the connect time-out.
std::string VersaoSite(const std::string& url, const std::string& propria) {
    if (url.empty()) {
        // The flag lives as long as the process, so repeated checks without a server leave a
        // single line in the log.
        static std::once_flag avisado;
        std::call_once(avisado,
                       [] { Log("Atualização automática não configurada: [update] url está vazio"); });
        return propria;
    }
    std::string resposta;
    try {
        auto api = Cliente(url);
        api->URL = Endereco(url, "Pedivia/versao");
        api->IdHTTP.TempoConexaoMs = TempoConexaoVersaoMs;
        resposta = api->Consumir();
        // The body of an error answer, such as a 404 page, must not be read as a version.
        // Returning the caller's own version makes the later comparison come out equal, that is,
        // no update.
        if (api->resposeCode != 200) return propria;
    } catch (const std::exception&) {
        return propria;
    }
    while (!resposta.empty() && !std::isdigit(static_cast<unsigned char>(resposta.back())))
        resposta.pop_back();
    return resposta;
}

}  // namespace

TParametrosAtualizacao TParametrosAtualizacao::DaInstalacao() {
    TParametrosAtualizacao p;
    p.Url = Configuracao(TChaveConfiguracao::UpdateUrl);
    p.PastaPrograma = pedivia::PastaPrograma();
    const std::string chave = Configuracao(TChaveConfiguracao::UpdatePublicKey);
    // A relative path counts from the program folder, not from the current directory. With no
    // setting the path stays empty, which tells ConferirAssinatura to use the built-in key.
    if (!chave.empty())
        p.ChavePublica = fs::path(chave).is_absolute() ? fs::path(chave) : p.PastaPrograma / chave;
    p.ProgramaEmExecucao = ArquivoPrograma();
    p.VersaoAtual = TfAtualizadorAutomatico::GetVersaoExecutavelAtual();
    p.Reiniciar = [] { TFuncoesIFood::ReiniciarAplicacao(); };
    return p;
}

std::string TfAtualizadorAutomatico::GetVersaoExecutavelAtual() {
    const std::string versao(VersaoPrograma());
    return versao.empty() ? "1.0.0.0" : versao;
}

std::string TfAtualizadorAutomatico::GetVersaoExecutavelSite() {
    return VersaoSite(Configuracao(TChaveConfiguracao::UpdateUrl), GetVersaoExecutavelAtual());
}

bool TfAtualizadorAutomatico::ExisteAtualizacao() {
    return ExisteAtualizacao(GetVersaoExecutavelAtual());
}

bool TfAtualizadorAutomatico::ExisteAtualizacao(const std::string& VersaoAtual) {
    // VersaoAtual is passed twice on purpose: it is also VersaoSite's fallback, so a server that
    // cannot be read gives two equal texts and the answer false.
    return VersaoDesatualizada(VersaoAtual,
                               VersaoSite(Configuracao(TChaveConfiguracao::UpdateUrl), VersaoAtual));
}

bool TfAtualizadorAutomatico::VersaoDesatualizada(const std::string& VersaoAtual,
                                                  const std::string& VersaoRequerida) {
    // Equal texts return before any parsing, so the fallback case cannot raise even when the
    // program's own version is not in the four-part form.
    if (VersaoAtual == VersaoRequerida) return false;
    return NumeroVersao(VersaoAtual) < NumeroVersao(VersaoRequerida);
}

// Takes effect at the next AtualizarVersao. An updater already made keeps a reference to the
// earlier window, so that window must outlive it.
void TfAtualizadorAutomatico::DefinirJanela(IJanelaAtualizador* janela) {
    std::lock_guard trava(Global().trava);
    Global().janela = janela;
}

void TfAtualizadorAutomatico::AtualizarVersao(bool _AEmSegundoPlano) {
    try {
        // Static because the updater keeps a reference to it and goes on using it after this call
        // returns.
        static TSemJanela semJanela;
        std::lock_guard trava(Global().trava);
        // The earlier updater is stopped and joined before the new one exists, since both would
        // write the same Pedivia.zip in the program folder. The lock stays held meanwhile, so two
        // simultaneous calls replace it one after the other.
        Global().atualizador.reset();
        IJanelaAtualizador& janela = Global().janela ? *Global().janela : semJanela;
        Global().atualizador =
            std::make_unique<TfAtualizadorAutomatico>(TParametrosAtualizacao::DaInstalacao(), janela);
        Global().atualizador->Iniciar(_AEmSegundoPlano);
    } catch (const std::exception& e) {
        Log(std::string("TfAtualizadorAutomatico.AtualizarVersao: ") + e.what());
    }
}

void TfAtualizadorAutomatico::Encerrar() {
    std::unique_ptr<TfAtualizadorAutomatico> atualizador;
    {
        // Only the move happens under the lock. The updater is destroyed when the function
        // returns, so the wait for its thread does not hold up other users of Global().
        std::lock_guard trava(Global().trava);
        atualizador = std::move(Global().atualizador);
    }
}

TfAtualizadorAutomatico::TfAtualizadorAutomatico(TParametrosAtualizacao parametros,
                                                 IJanelaAtualizador& janela)
    : FParametros(std::move(parametros)), FJanela(janela) {}

TfAtualizadorAutomatico::~TfAtualizadorAutomatico() {
    {
        // FParar is atomic, yet it is set under the mutex: otherwise the change could fall between
        // Aguardar's test of it and its going to sleep, and the notification would be lost.
        std::lock_guard trava(FTrava);
        FParar = true;
    }
    FSinal.notify_all();
    // Not joinable when Iniciar was never called.
    if (FThread.joinable()) FThread.join();
}

// Call at most once per object: assigning over a thread that is still joinable terminates the
// program. The mode is stored and the window opened before the thread starts, so the thread reads
// the mode without a lock and cannot call Fechar ahead of Abrir.
void TfAtualizadorAutomatico::Iniciar(bool emSegundoPlano) {
    FEmSegundoPlano = emSegundoPlano;
    FJanela.Abrir(!emSegundoPlano);
    FThread = std::thread([this] { ExecutarAtualizacao(); });
}

void TfAtualizadorAutomatico::MostrarBalao(const std::string& texto) {
    Log(texto);
    FJanela.MostrarBalao(texto);
}

void TfAtualizadorAutomatico::Aguardar(std::chrono::milliseconds tempo) {
    std::unique_lock trava(FTrava);
    // The predicate makes a spurious wake-up go back to waiting, and makes the call return at once
    // when the stop came before it.
    FSinal.wait_for(trava, tempo, [this] { return FParar.load(); });
}

void TfAtualizadorAutomatico::ConferirProgramaEmExecucao() const {
    const fs::path programa = FParametros.PastaPrograma / TInstalacaoAtualizacao::NomePrograma;
    std::error_code erro;
    // Compares the files themselves, not the path texts, so a link or another spelling of the same
    // path is accepted. A missing file sets erro and counts as a mismatch.
    if (!fs::equivalent(programa, FParametros.ProgramaEmExecucao, erro) || erro)
        throw std::runtime_error("o programa em execução (" + FParametros.ProgramaEmExecucao.string() +
                                 ") não é " + programa.string() + "; nada foi atualizado");
}

// Fetches one file to destino and raises when it does not arrive whole or is stopped. Only the
// archive reports progress; the signature's download would otherwise set the bar back.
void TfAtualizadorAutomatico::Baixar(const std::string& caminho, const fs::path& destino, bool comProgresso) {
    auto api = Cliente(FParametros.Url);
    api->URL = Endereco(FParametros.Url, caminho);
    int64_t ultimoTotal = -1;
    int ultimoPercentual = -1;
    const TProgressoDownload progresso = [&](int64_t recebidos, int64_t total) {
        // A line or a bar step per percent is all anyone sees; more would flood the window's queue.
        const int percentual = total > 0 ? static_cast<int>(recebidos * 100 / total) : -1;
        // With 50 of 200 bytes the percentage is 25, and nothing more is sent until it reaches 26
        // or the total changes. While the total is 0 the percentage stays at -1, so the window
        // hears of it once.
        if (comProgresso && (total != ultimoTotal || percentual != ultimoPercentual)) {
            FJanela.DefinirProgresso(recebidos, total);
            ultimoTotal = total;
            ultimoPercentual = percentual;
        }
        // False asks the client to give up the transfer; this is how the destructor cuts a long
        // download short.
        return !FParar.load();
    };
    if (!api->ConsumirDownload(destino.string(), progresso))
        throw std::runtime_error(FParar
                                     ? "o download de " + api->URL + " foi interrompido pelo fim do programa"
                                     : "o download de " + api->URL + " falhou");
}

void TfAtualizadorAutomatico::ConferirAssinatura(const fs::path& zip, const fs::path& assinatura) const {
    std::string chave = ChaveAtualizacaoEmbutida;
    if (!FParametros.ChavePublica.empty()) {
        try {
            // A configured key replaces the built-in one completely. When its file cannot be read
            // the update fails instead of falling back, so a wrong setting does not go unnoticed.
            chave = LerArquivo(FParametros.ChavePublica);
        } catch (const std::exception&) {
            throw std::runtime_error("a chave pública " + FParametros.ChavePublica.string() +
                                     " ([update] public_key) não pôde ser lida");
        }
    }
    const std::string bytes = LerArquivo(zip);
    const std::string assinado = LerArquivo(assinatura);
    if (!VerificarAssinaturaEd25519(bytes, assinado, chave))
        throw std::runtime_error(
            "a assinatura de " + zip.filename().string() + " não confere com a chave " +
            ImpressaoChaveEd25519(chave) +
            ": o arquivo foi alterado, chegou incompleto ou não foi assinado por essa chave");
}

void TfAtualizadorAutomatico::ExecutarAtualizacao() {
    const fs::path zip = FParametros.PastaPrograma / "Pedivia.zip";
    const fs::path assinatura = FParametros.PastaPrograma / "Pedivia.zip.sig";
    bool baixou = false;
    try {
        ConferirProgramaEmExecucao();
        if (FEmSegundoPlano) MostrarBalao(BalaoInicio);
        // Leftovers of an earlier run go first; a successful update leaves its archive and
        // signature in the folder until this point of the next one.
        fs::remove(zip);
        fs::remove(assinatura);
        FJanela.DefinirProgresso(0, 0);
        // Set only now, so that an earlier failure, such as another program running, is just
        // logged and the handler deletes nothing from the folder.
        baixou = true;
        Baixar("Pedivia/Pedivia.zip", zip, true);
        Baixar("Pedivia/Pedivia.zip.sig", assinatura, false);
        // Must come before the archive is handed to TInstalacaoAtualizacao, whose Preparar unpacks
        // it.
        ConferirAssinatura(zip, assinatura);

        TInstalacaoAtualizacao instalacao(zip, FParametros.PastaPrograma);
        instalacao.Preparar();
        if (!VersaoDesatualizada(FParametros.VersaoAtual, instalacao.VersaoNova()))
            throw std::runtime_error("o arquivo traz a versão " + instalacao.VersaoNova() +
                                     ", que não é mais nova que a em execução (" + FParametros.VersaoAtual +
                                     ")");
        instalacao.Instalar();
        Log("Versão " + instalacao.VersaoNova() + " instalada em " + FParametros.PastaPrograma.string() +
            "; a anterior (" + FParametros.VersaoAtual + ") ficou em " +
            TInstalacaoAtualizacao::NomeProgramaAnterior);

        if (FEmSegundoPlano) {
            MostrarBalao(BalaoConcluido);
            Aguardar(FParametros.EsperaAoConcluir);
        } else if (FParametros.Reiniciar) {
            FParametros.Reiniciar();
        }
        FJanela.Fechar();
    } catch (const std::exception& e) {
        Log(std::string("TfAtualizadorAutomatico.ExecutarAtualizacao: ") + e.what());
        if (baixou) {
            // What was refused does not stay beside the program.
            std::error_code erro;
            // The error_code form does not throw: an exception leaving this handler would escape
            // the thread and terminate the program.
            fs::remove(zip, erro);
            fs::remove(assinatura, erro);
            // Where the download was announced, its end is told too.
            if (FEmSegundoPlano) {
                MostrarBalao(std::string("Atualização não instalada: ") + e.what() +
                             "; o Pedivia segue na versão " + FParametros.VersaoAtual);
                Aguardar(FParametros.EsperaAoConcluir);
            }
        }
        FJanela.Fechar();
    }
    // Set last on both paths, after the final wait and the closing of the window, so Concluido()
    // does not answer true while the window is still in use.
    FConcluido = true;
}

}  // namespace pedivia
