// The automatic updater against the sandbox's update server on loopback: the version check and its
// weights, an unreachable server, a malformed answer; a release published with pedivia-release is
// installed and runs; a tampered, unsigned, truncated or foreign release is refused with nothing changed;
// the engine checks once per start.
#include "app/atualizador_automatico.h"

#include <gtest/gtest.h>

#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>

#include "apoio_app.h"
#include "apoio_atualizacao.h"
#include "app/engine.h"
#include "common/api.h"
#include "common/arquivo_zip.h"
#include "common/assinatura_ed25519.h"
#include "common/data_hora.h"
#include "conexao_teste.h"
#include "pasta_teste.h"
#include "pg_database.h"
#include "release_teste.h"
#include "sandbox_teste.h"
#include "servidor_https.h"

namespace pedivia {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using teste::ExecutarRelease;
using teste::GravarProgramaTeste;
using teste::Retrato;
using teste::VersaoAoRodar;

// Both texts are compared whole with what the window was given, so a change of wording in the
// updater must be repeated here.
const std::string BalaoInicio = "Realizando download da atualização do sistema...";
const std::string BalaoFim =
    "Atualização concluída! Reinicie o sistema para que a nova versão entre em vigor.";

TEST(VersaoDesatualizada, PesosDasPartesEVersoesMalformadas) {
    struct {
        const char* atual;
        const char* requerida;
        bool desatualizada;
    } casos[] = {
        {"1.0.0.24", "1.0.0.25", true},   {"1.0.0.24", "1.0.0.24", false}, {"1.0.0.24", "1.0.0.23", false},
        {"1.0.1.0", "1.1.0.0", false},    {"1.1.0.0", "1.0.1.0", false},   {"1.1.0.0", "1.0.2.0", true},
        {"1.0.0.999", "1.0.1.0", true},   {"1.9.0.0", "2.0.0.0", true},    {"01.0.0.24", "1.0.0.24", false},
        {"1.0.0.24", "1.0.0.25.7", true},
    };
    for (const auto& c : casos)
        EXPECT_EQ(TfAtualizadorAutomatico::VersaoDesatualizada(c.atual, c.requerida), c.desatualizada)
            << c.atual << " / " << c.requerida;
    // Too few parts, an empty part, letters, a leading space, a sign and a ten-digit part all
    // raise an error instead of passing for "not outdated".
    for (const char* mal :
         {"", "1.0.0", "1.0.x.1", "1..0.1", "versão nova", " 1.0.0.1", "1.0.0.-1", "1.0.0.1234567890"})
        EXPECT_THROW(TfAtualizadorAutomatico::VersaoDesatualizada("1.0.0.24", mal), std::runtime_error)
            << mal;
    // Equal texts are not read at all.
    EXPECT_FALSE(TfAtualizadorAutomatico::VersaoDesatualizada("x", "x"));
}

// What the update showed, in order.
class TJanelaRegistrada : public IJanelaAtualizador {
public:
    // The modal flag becomes part of the event text, so one list comparison checks both the order
    // of calls and the kind of window.
    void Abrir(bool modal) override { Registrar(modal ? "abrir modal" : "abrir"); }
    void MostrarBalao(const std::string& texto) override { Registrar("balão: " + texto); }
    // Progress is kept apart from the other events; their lists can then be compared exactly,
    // however many reports a download makes.
    void DefinirProgresso(int64_t posicao, int64_t maximo) override {
        std::lock_guard trava(FTrava);
        FProgresso.emplace_back(posicao, maximo);
    }
    void Fechar() override { Registrar("fechar"); }

    // Returns a copy made under the lock, so the caller can walk it while the updater goes on
    // reporting.
    std::vector<std::string> Eventos() const {
        std::lock_guard trava(FTrava);
        return FEventos;
    }
    std::vector<std::pair<int64_t, int64_t>> Progresso() const {
        std::lock_guard trava(FTrava);
        return FProgresso;
    }

private:
    void Registrar(std::string evento) {
        std::lock_guard trava(FTrava);
        FEventos.push_back(std::move(evento));
    }

    // Guards both lists, as the window may be called from another thread than the one reading
    // them; mutable so that the const readers can lock it.
    mutable std::mutex FTrava;
    std::vector<std::string> FEventos;
    std::vector<std::pair<int64_t, int64_t>> FProgresso;
};

// A working folder with the program folder "programa" (version 1.0.0.24 and a text file), the
// publisher's keys, and the sandbox serving the release folder "publicadas".
class AtualizadorTeste : public teste::TPastaTeste {
protected:
    // The order matters: the base class sets up the working folder first, and the sandbox must be
    // running before its address can be read and written to the configuration.
    void SetUp() override {
        TPastaTeste::SetUp();
        teste::AppTeste();
        GravarProgramaInicial();
        ASSERT_EQ(ExecutarRelease({"chaves", (Pasta() / "chaves").string()}), 0);
        FSandbox.emplace(std::vector<std::string>{"--atualizacoes", (Pasta() / "publicadas").string()});
        FUrl = FSandbox->Valor("ATUALIZACAO");
        // rfind with position 0 is a prefix test; it stops the test unless the address is on
        // loopback.
        ASSERT_EQ(FUrl.rfind("http://127.0.0.1:", 0), 0u) << FUrl;
        // The static checks such as ExisteAtualizacao take no address and depend on this setting,
        // while an update run gets its address through Parametros().
        FConfig.Definir("update", "url", FUrl);
    }

    fs::path Programa() const { return Pasta() / "programa"; }
    void GravarProgramaInicial() {
        // Starts from an empty folder, so that a pedivia.old, a Pedivia.zip or other remains of an
        // earlier run cannot affect the next one.
        fs::remove_all(Programa());
        GravarProgramaTeste(Programa() / "pedivia", "1.0.0.24");
        Escrever(Programa() / "leia.txt", "texto antigo");
    }
    fs::path Publicada(const std::string& nome) const { return Pasta() / "publicadas" / "Pedivia" / nome; }
    fs::path ChavePublica() const { return Pasta() / "chaves" / "chave_publica.pem"; }

    // Publishes a build of the given version (a program file and a new text file) with pedivia-release.
    void Publicar(const std::string& versao, const fs::path& chaves = {}) {
        const fs::path build = Pasta() / ("build-" + versao);
        GravarProgramaTeste(build / "pedivia", versao);
        Escrever(build / "leia.txt", "texto da versão " + versao);
        // An empty `chaves` selects the fixture's own key pair; another folder gives a release
        // whose signature does not match ChavePublica().
        const fs::path chave = (chaves.empty() ? Pasta() / "chaves" : chaves) / "chave_privada.pem";
        ASSERT_EQ(ExecutarRelease({"publicar", "--programa", (build / "pedivia").string(), "--chave",
                                   chave.string(), "--destino", (Pasta() / "publicadas").string(),
                                   "--incluir", (build / "leia.txt").string()}),
                  0);
    }

    // Replaces only the announced version and leaves the archive and its signature alone, so the
    // two can be made to disagree.
    void PublicarVersao(const std::string& texto) { Escrever(Publicada("versao"), texto); }

    TParametrosAtualizacao Parametros() {
        TParametrosAtualizacao p;
        p.Url = FUrl;
        // The fixture's public key takes the place of the one built into the program, which is
        // what an empty path selects.
        p.ChavePublica = ChavePublica();
        p.PastaPrograma = Programa();
        p.ProgramaEmExecucao = Programa() / "pedivia";
        p.VersaoAtual = "1.0.0.24";
        // Counts the restart instead of performing one, which would end the test program.
        p.Reiniciar = [this] { ++FReinicios; };
        p.EsperaAoConcluir = 50ms;
        return p;
    }

    // Runs one update to its end.
    void Atualizar(TParametrosAtualizacao parametros, bool emSegundoPlano = true) {
        TfAtualizadorAutomatico atualizador(std::move(parametros), FJanela);
        atualizador.Iniciar(emSegundoPlano);
        // The updater is a local object, so the wait also keeps it alive until its work is done. A
        // failed ASSERT leaves only this helper, and the calling test continues.
        ASSERT_TRUE(teste::EsperarAte([&] { return atualizador.Concluido(); }, 60s));
    }

    // The next call of a path fails as the rule says (the sandbox's control API).
    void SimularFalha(const std::string& regra) {
        TAPI controle(false);
        controle.URL = FUrl + "_sandbox/falhas";
        controle.Params = {regra};
        controle.Consumir();
        // Without this check a rule the sandbox did not accept would leave the next call
        // succeeding, and the test would fail for a misleading reason.
        ASSERT_EQ(controle.resposeCode, 201) << regra;
    }

    // The sandbox's recorded calls of exactly this path.
    int Requisicoes(const std::string& caminho) {
        TAPI api(false);
        api.Method = TMethod::GET;
        api.URL = FUrl + "_sandbox/requisicoes?caminho=" + caminho;
        const auto lista = nlohmann::json::parse(api.Consumir(), nullptr, false);
        // An answer that is not a JSON list gives -1, which no expected count equals and which
        // keeps a wait for "at least 1" polling.
        if (!lista.is_array()) return -1;
        return static_cast<int>(std::count_if(
            lista.begin(), lista.end(), [&](const auto& r) { return r.value("caminho", "") == caminho; }));
    }

    std::string LogAtualizacao() const { return Ler(Pasta() / "LOGS" / "ATUALIZACAO" / ArquivoDeHoje()); }
    static std::string ArquivoDeHoje() { return FormatarDataHora("yyyy-mm-dd", TDateTime::Agora()) + ".txt"; }

    teste::TConfiguracaoTeste FConfig;
    // Optional because it can only start in SetUp, once the working folder is known. Declared
    // after FConfig, it is destroyed before it.
    std::optional<teste::TSandboxTeste> FSandbox;
    std::string FUrl;
    TJanelaRegistrada FJanela;
    int FReinicios = 0;
};

TEST_F(AtualizadorTeste, VersaoDoServidorContraADoPrograma) {
    struct {
        const char* servida;
        const char* atual;
        bool existe;
    } casos[] = {
        {"1.0.0.25", "1.0.0.24", true},     {"1.0.0.24", "1.0.0.24", false},
        {"1.0.0.23", "1.0.0.24", false},    {"1.1.0.0", "1.0.1.0", false},
        {"1.0.0.25\r\n", "1.0.0.24", true}, {"1.0.0.24\n", "1.0.0.24", false},
        {"1.0.2.0\n\n", "1.1.0.0", true},
    };
    for (const auto& c : casos) {
        PublicarVersao(c.servida);
        EXPECT_EQ(TfAtualizadorAutomatico::ExisteAtualizacao(c.atual), c.existe)
            << c.servida << " / " << c.atual;
    }
    PublicarVersao("1.0.0.25\r\n");
    EXPECT_EQ(TfAtualizadorAutomatico::GetVersaoExecutavelSite(), "1.0.0.25");
    EXPECT_EQ(TfAtualizadorAutomatico::GetVersaoExecutavelAtual(), GetFileVersion());
}

TEST_F(AtualizadorTeste, ServidorQueNaoResponde) {
    // Nothing published: the server answers 404.
    EXPECT_FALSE(TfAtualizadorAutomatico::ExisteAtualizacao("1.0.0.24"));
    // Without an answer the site's version falls back to the program's own, so the comparison
    // finds nothing to update.
    EXPECT_EQ(TfAtualizadorAutomatico::GetVersaoExecutavelSite(),
              TfAtualizadorAutomatico::GetVersaoExecutavelAtual());

    PublicarVersao("9.0.0.0");
    SimularFalha(R"({"caminho": "/Pedivia/versao", "tipo": "fechar"})");
    EXPECT_FALSE(TfAtualizadorAutomatico::ExisteAtualizacao("1.0.0.24"));

    // Nobody listens on the port any more.
    FSandbox->Parar();
    EXPECT_FALSE(TfAtualizadorAutomatico::ExisteAtualizacao("1.0.0.24"));

    // Not configured: no request at all, said once in the log.
    FConfig.Definir("update", "url", "");
    EXPECT_FALSE(TfAtualizadorAutomatico::ExisteAtualizacao("1.0.0.24"));
    EXPECT_FALSE(TfAtualizadorAutomatico::ExisteAtualizacao("1.0.0.24"));
    // Two checks were made without an address, but only one line may be written.
    EXPECT_EQ(teste::Ocorrencias(LogAtualizacao(), "Atualização automática não configurada"), 1);
}

// Unlike a server that cannot be reached, an answer that arrives and makes no sense raises an
// error; an empty answer belongs here too.
TEST_F(AtualizadorTeste, RespostaMalformadaLevantaErro) {
    for (const char* mal : {"versão nova", "1.0.0", "1.0.x.1", ""}) {
        PublicarVersao(mal);
        EXPECT_THROW(TfAtualizadorAutomatico::ExisteAtualizacao("1.0.0.24"), std::runtime_error) << mal;
    }
}

TEST_F(AtualizadorTeste, VersaoPublicadaEhInstaladaERoda) {
    Publicar("1.0.0.25");
    Atualizar(Parametros());

    EXPECT_EQ(VersaoAoRodar(Programa() / "pedivia"), "1.0.0.25");
    // The replaced program must still run, not merely exist, since it is what a user could go back
    // to.
    EXPECT_EQ(VersaoAoRodar(Programa() / "pedivia.old"), "1.0.0.24");
    EXPECT_EQ(Ler(Programa() / "leia.txt"), "texto da versão 1.0.0.25");
    // The downloaded archive stays in the program folder, byte for byte as published.
    EXPECT_EQ(Ler(Programa() / "Pedivia.zip"), Ler(Publicada("Pedivia.zip")));
    EXPECT_FALSE(fs::exists(Programa() / ".atualizacao"));
    EXPECT_EQ(FJanela.Eventos(),
              (std::vector<std::string>{"abrir", "balão: " + BalaoInicio, "balão: " + BalaoFim, "fechar"}));
    const auto progresso = FJanela.Progresso();
    ASSERT_FALSE(progresso.empty());
    // The reports begin at 0 of 0 and end with the full size as both position and maximum.
    EXPECT_EQ(progresso.front(), std::make_pair(int64_t{0}, int64_t{0}));
    const auto tamanho = static_cast<int64_t>(fs::file_size(Publicada("Pedivia.zip")));
    EXPECT_EQ(progresso.back(), std::make_pair(tamanho, tamanho));
    // Limits the reports of a whole download, so the window is not called for every small block
    // received.
    EXPECT_LE(progresso.size(), 110u);
    // An update in the background only advises a restart, in the closing balloon.
    EXPECT_EQ(FReinicios, 0);
    const std::string log = LogAtualizacao();
    EXPECT_NE(log.find("Versão 1.0.0.25 instalada"), std::string::npos) << log;
    EXPECT_NE(log.find(BalaoFim), std::string::npos) << log;
}

TEST_F(AtualizadorTeste, EmPrimeiroPlanoMostraAJanelaEReinicia) {
    Publicar("1.0.0.25");
    Atualizar(Parametros(), false);
    EXPECT_EQ(VersaoAoRodar(Programa() / "pedivia"), "1.0.0.25");
    // In the foreground the modal window takes the place of the balloons, and the restart follows
    // without being asked for.
    EXPECT_EQ(FJanela.Eventos(), (std::vector<std::string>{"abrir modal", "fechar"}));
    EXPECT_EQ(FReinicios, 1);
}

TEST_F(AtualizadorTeste, VersaoQueNaoConfereEhRecusadaSemMudarNada) {
    // One snapshot serves the whole table, because each case first rebuilds the same initial
    // program.
    const auto antes = Retrato(Programa());
    const fs::path outras = Pasta() / "outras_chaves";
    ASSERT_EQ(ExecutarRelease({"chaves", outras.string()}), 0);
    struct TCaso {
        const char* nome;
        std::function<void(TParametrosAtualizacao&)> preparar;
        std::string motivo;
    };
    // Changes the archive without signing it again, so the published signature no longer matches
    // its bytes.
    auto alterarPublicado = [this](const std::function<void(std::string&)>& alterar) {
        std::string bytes = Ler(Publicada("Pedivia.zip"));
        alterar(bytes);
        Escrever(Publicada("Pedivia.zip"), bytes);
    };
    const std::vector<TCaso> casos = {
        {"arquivo adulterado",
         [&](auto&) { alterarPublicado([](std::string& b) { b[b.size() / 2] ^= 0x01; }); }, "não confere"},
        {"download truncado",
         [&](auto&) { alterarPublicado([](std::string& b) { b.resize(b.size() / 2); }); }, "não confere"},
        {"sem assinatura", [&](auto&) { fs::remove(Publicada("Pedivia.zip.sig")); },
         "Pedivia.zip.sig falhou"},
        {"assinada por outra chave", [&](auto&) { Publicar("1.0.0.25", outras); }, "não confere"},
        {"chave embutida no programa", [](auto& p) { p.ChavePublica.clear(); }, "não confere com a chave"},
        {"chave que não se lê", [&](auto& p) { p.ChavePublica = Pasta() / "sem_chave.pem"; },
         "não pôde ser lida"},
        {"conexão cortada no meio",
         [&](auto&) {
             SimularFalha(R"({"caminho": "/Pedivia/Pedivia.zip", "tipo": "cortar", "bytes": 100})");
         },
         "Pedivia/Pedivia.zip falhou"},
        {"entrada fora da pasta",
         [&](auto&) {
             GravarProgramaTeste(Pasta() / "mau" / "pedivia", "1.0.0.25");
             Escrever(Pasta() / "mau" / "conteudo.txt", "escrito fora da pasta");
             // Removed first so that the archive holds just the two entries added below.
             fs::remove(Pasta() / "mau.zip");
             AdicionarAoZip(Pasta() / "mau.zip", {{Pasta() / "mau" / "pedivia", "pedivia"},
                                                  {Pasta() / "mau" / "conteudo.txt", "../fora.txt"}});
             const std::string bytes = Ler(Pasta() / "mau.zip");
             Escrever(Publicada("Pedivia.zip"), bytes);
             // Signed with the right key, so the signature check passes and the refusal has to
             // come from the entry "../fora.txt".
             Escrever(Publicada("Pedivia.zip.sig"),
                      AssinarEd25519(bytes, Ler(Pasta() / "chaves" / "chave_privada.pem")));
         },
         "\"..\""},
        {"versão que não é mais nova",
         [&](auto&) {
             Publicar("1.0.0.23");
             PublicarVersao("1.0.0.99\n");
         },
         "não é mais nova"},
        {"programa fora da pasta do programa",
         [&](auto& p) { p.ProgramaEmExecucao = Pasta() / "build-1.0.0.25" / "pedivia"; },
         "nada foi atualizado"},
    };
    for (const TCaso& c : casos) {
        // The program is rebuilt and a good release published before `preparar` spoils it, so no
        // case inherits the damage of the one before.
        GravarProgramaInicial();
        Publicar("1.0.0.25");
        TParametrosAtualizacao parametros = Parametros();
        c.preparar(parametros);
        // The log and the window's events grow through the whole table; these lengths mark where
        // the current case begins.
        const std::string logAntes = LogAtualizacao();
        const size_t eventosAntes = FJanela.Eventos().size();
        Atualizar(parametros);

        EXPECT_EQ(Retrato(Programa()), antes) << c.nome;
        EXPECT_EQ(VersaoAoRodar(Programa() / "pedivia"), "1.0.0.24") << c.nome;
        // Seen from the program folder, "../fora.txt" is this path, directly in the working
        // folder.
        EXPECT_FALSE(fs::exists(Pasta() / "fora.txt")) << c.nome;
        const std::string log = LogAtualizacao().substr(logAntes.size());
        EXPECT_NE(log.find("TfAtualizadorAutomatico.ExecutarAtualizacao: "), std::string::npos)
            << c.nome << log;
        EXPECT_NE(log.find(c.motivo), std::string::npos) << c.nome << "\n" << log;
        const auto eventos = FJanela.Eventos();
        ASSERT_FALSE(eventos.empty());
        EXPECT_EQ(eventos.back(), "fechar") << c.nome;
        // Counts over the events of all cases so far, as none of them may announce a finished
        // update.
        EXPECT_EQ(std::count(eventos.begin(), eventos.end(), "balão: " + BalaoFim), 0) << c.nome;
        // The refusal is told where the download was announced; nothing was announced for a program
        // outside its folder.
        const std::vector<std::string> doCaso(eventos.begin() + static_cast<std::ptrdiff_t>(eventosAntes),
                                              eventos.end());
        const bool anunciado = std::count(doCaso.begin(), doCaso.end(), "balão: " + BalaoInicio) == 1;
        EXPECT_EQ(anunciado, c.motivo != "nada foi atualizado") << c.nome;
        const std::string recusa = "balão: Atualização não instalada: ";
        const auto fim = std::find_if(doCaso.begin(), doCaso.end(),
                                      [&](const std::string& e) { return e.rfind(recusa, 0) == 0; });
        // Holds in both directions: an announced download must end in a refusal balloon, and a run
        // that announced nothing must not show one.
        ASSERT_EQ(fim != doCaso.end(), anunciado) << c.nome;
        if (anunciado) {
            EXPECT_NE(fim->find(c.motivo), std::string::npos) << *fim;
            EXPECT_NE(fim->find("o Pedivia segue na versão 1.0.0.24"), std::string::npos) << *fim;
        }
    }
    // The program that is not the running one was never downloaded for.
    EXPECT_EQ(Requisicoes("/Pedivia/Pedivia.zip"), static_cast<int>(casos.size()) - 1);
}

// The engine on a test database: its update timer asks the server once per start, and a malformed answer
// reaches the engine's failure handler.
class AtualizadorNoMotor : public AtualizadorTeste {
protected:
    void Abrir() {
        FEngine.emplace(teste::ParametrosTeste(FBanco));
        FEngine->Iniciar();
        FEngine->Abrir();
    }

    teste::TBancoTeste FBanco;
    // Declared after the database so that it is destroyed first, while the database still exists.
    std::optional<Engine> FEngine;
};

TEST_F(AtualizadorNoMotor, VerificaUmaVezPorPartida) {
    // Serving the running program's own version lets the check succeed without starting an update.
    PublicarVersao(GetFileVersion() + "\n");
    Abrir();
    ASSERT_TRUE(teste::EsperarAte([&] { return Requisicoes("/Pedivia/versao") >= 1; }, 30s));
    // After the first request, a further 1.5 seconds give a repeated check the chance to show
    // itself before the count is taken.
    teste::Aguardar(1500ms);
    EXPECT_EQ(Requisicoes("/Pedivia/versao"), 1);
    EXPECT_EQ(Requisicoes("/Pedivia/Pedivia.zip"), 0);
    FEngine->Parar();
}

TEST_F(AtualizadorNoMotor, RespostaMalformadaChegaAoTratadorDoMotor) {
    PublicarVersao("nova versão");
    Abrir();
    // The engine's own log lies directly in LOGS, not in the ATUALIZACAO folder that
    // LogAtualizacao reads.
    const auto log = [&] { return teste::TPastaTeste::Ler(Pasta() / "LOGS" / ArquivoDeHoje()); };
    // The error that ExisteAtualizacao raises to a direct caller must arrive here as a logged
    // integration error, with the engine still there to be stopped normally.
    ASSERT_TRUE(teste::EsperarAte(
        [&] { return log().find("Erro de integração: Versão inválida") != std::string::npos; }, 30s))
        << log();
    FEngine->Parar();
}

}  // namespace
}  // namespace pedivia
