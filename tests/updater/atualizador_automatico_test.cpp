// The automatic updater against the sandbox's update server on loopback: the version check and its
// weights, an unreachable server, a malformed answer; a release published with pedivia-release is
// installed and runs; a tampered, unsigned, truncated or foreign release is refused with nothing changed.
#include "updater/atualizador_automatico.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ambiente_atualizador.h"
#include "common/arquivo_zip.h"
#include "common/assinatura_ed25519.h"
#include "platform/versao_programa.h"

namespace pedivia {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using teste::ExecutarRelease;
using teste::GravarProgramaTeste;
using teste::Retrato;
using teste::VersaoAoRodar;

// Both texts are compared whole, behind the prefix "balão: ", with the events the window recorded,
// so a change of wording in the updater must be repeated here to the letter.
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
    // The malformed text stands on the required side, and the current one differs from it, so the
    // texts have to be read. The list covers a missing part, an empty part, letters, a leading
    // space, a sign and a part of ten digits.
    for (const char* mal :
         {"", "1.0.0", "1.0.x.1", "1..0.1", "versão nova", " 1.0.0.1", "1.0.0.-1", "1.0.0.1234567890"})
        EXPECT_THROW(TfAtualizadorAutomatico::VersaoDesatualizada("1.0.0.24", mal), std::runtime_error)
            << mal;
    // Equal texts are not read at all.
    EXPECT_FALSE(TfAtualizadorAutomatico::VersaoDesatualizada("x", "x"));
}

class AtualizadorTeste : public teste::AmbienteAtualizador {};

// How many times the text occurs in the other.
int Ocorrencias(const std::string& texto, const std::string& procurado) {
    int n = 0;
    // The search resumes one character after each match, so overlapping occurrences count too:
    // "aa" occurs twice in "aaa".
    for (size_t p = texto.find(procurado); p != std::string::npos; p = texto.find(procurado, p + 1)) ++n;
    return n;
}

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
    // The site's version comes back without its line end, ready to be shown or compared as it is.
    EXPECT_EQ(TfAtualizadorAutomatico::GetVersaoExecutavelSite(), "1.0.0.25");
    EXPECT_EQ(TfAtualizadorAutomatico::GetVersaoExecutavelAtual(), std::string(VersaoPrograma()));
}

TEST_F(AtualizadorTeste, ServidorQueNaoResponde) {
    // Nothing published: the server answers 404.
    EXPECT_FALSE(TfAtualizadorAutomatico::ExisteAtualizacao("1.0.0.24"));
    // Without an answer the site's version is given as the running one, so a caller that compares
    // the two finds nothing newer.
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
    EXPECT_EQ(Ocorrencias(LogAtualizacao(), "Atualização automática não configurada"), 1);
}

// A server that answers nonsense is told apart from one that does not answer: the former raises an
// error, the latter only means that there is no update. An empty body counts as nonsense.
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
    // The replaced program stays beside the new one and still runs, so there is a version to go
    // back to.
    EXPECT_EQ(VersaoAoRodar(Programa() / "pedivia.old"), "1.0.0.24");
    EXPECT_EQ(Ler(Programa() / "leia.txt"), "texto da versão 1.0.0.25");
    EXPECT_EQ(Ler(Programa() / "Pedivia.zip"), Ler(Publicada("Pedivia.zip")));
    EXPECT_FALSE(fs::exists(Programa() / ".atualizacao"));
    // The whole list is compared, so an extra, missing or misplaced event fails the test.
    EXPECT_EQ(FJanela.Eventos(),
              (std::vector<std::string>{"abrir", "balão: " + BalaoInicio, "balão: " + BalaoFim, "fechar"}));
    const auto progresso = FJanela.Progresso();
    ASSERT_FALSE(progresso.empty());
    // The first report comes with both figures at zero, before any size is known to the window;
    // the last has received and total equal to the size of the published archive.
    EXPECT_EQ(progresso.front(), std::make_pair(int64_t{0}, int64_t{0}));
    const auto tamanho = static_cast<int64_t>(fs::file_size(Publicada("Pedivia.zip")));
    EXPECT_EQ(progresso.back(), std::make_pair(tamanho, tamanho));
    // Bounds the reports of a whole download, so that the window is not flooded with one for every
    // small block.
    EXPECT_LE(progresso.size(), 110u);
    EXPECT_EQ(FReinicios, 0);
    const std::string log = LogAtualizacao();
    EXPECT_NE(log.find("Versão 1.0.0.25 instalada"), std::string::npos) << log;
    EXPECT_NE(log.find(BalaoFim), std::string::npos) << log;
}

// With false as second argument the update runs in the foreground: the window opens as modal, no
// balloon is shown, and the program restarts once. The background run above shows balloons and
// leaves the restart to the user.
TEST_F(AtualizadorTeste, EmPrimeiroPlanoMostraAJanelaEReinicia) {
    Publicar("1.0.0.25");
    Atualizar(Parametros(), false);
    EXPECT_EQ(VersaoAoRodar(Programa() / "pedivia"), "1.0.0.25");
    EXPECT_EQ(FJanela.Eventos(), (std::vector<std::string>{"abrir modal", "fechar"}));
    EXPECT_EQ(FReinicios, 1);
}

TEST_F(AtualizadorTeste, VersaoQueNaoConfereEhRecusadaSemMudarNada) {
    // Taken once, before the cases: each of them must end with the folder equal to this,
    // permissions included, so a downloaded archive or a preparation folder left behind fails it
    // as well.
    const auto antes = Retrato(Programa());
    // A second, perfectly valid key pair: a release signed with it fails only because the program
    // expects another key.
    const fs::path outras = Pasta() / "outras_chaves";
    ASSERT_EQ(ExecutarRelease({"chaves", outras.string()}), 0);
    struct TCaso {
        const char* nome;
        std::function<void(TParametrosAtualizacao&)> preparar;
        std::string motivo;
    };
    // Rewrites the archive and leaves its signature alone, so the two no longer belong together.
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
             // Here the published file is whole and the transfer breaks off, so the download
             // itself fails. In the truncated case above the server delivers the shorter file
             // completely, and it is the signature that refuses it.
             SimularFalha(R"({"caminho": "/Pedivia/Pedivia.zip", "tipo": "cortar", "bytes": 100})");
         },
         "Pedivia/Pedivia.zip falhou"},
        {"entrada fora da pasta",
         [&](auto&) {
             GravarProgramaTeste(Pasta() / "mau" / "pedivia", "1.0.0.25");
             Escrever(Pasta() / "mau" / "conteudo.txt", "escrito fora da pasta");
             fs::remove(Pasta() / "mau.zip");
             AdicionarAoZip(Pasta() / "mau.zip", {{Pasta() / "mau" / "pedivia", "pedivia"},
                                                  {Pasta() / "mau" / "conteudo.txt", "../fora.txt"}});
             const std::string bytes = Ler(Pasta() / "mau.zip");
             Escrever(Publicada("Pedivia.zip"), bytes);
             // Signed with the right key over these very bytes, so the signature check passes and
             // the refusal has to come from the entry's name.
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
        GravarProgramaInicial();
        Publicar("1.0.0.25");
        TParametrosAtualizacao parametros = Parametros();
        c.preparar(parametros);
        // Log and events pile up over the cases, so their lengths before the update mark where
        // this case's part begins.
        const std::string logAntes = LogAtualizacao();
        const size_t eventosAntes = FJanela.Eventos().size();
        Atualizar(parametros);

        EXPECT_EQ(Retrato(Programa()), antes) << c.nome;
        EXPECT_EQ(VersaoAoRodar(Programa() / "pedivia"), "1.0.0.24") << c.nome;
        EXPECT_FALSE(fs::exists(Pasta() / "fora.txt")) << c.nome;
        const std::string log = LogAtualizacao().substr(logAntes.size());
        EXPECT_NE(log.find("TfAtualizadorAutomatico.ExecutarAtualizacao: "), std::string::npos)
            << c.nome << log;
        EXPECT_NE(log.find(c.motivo), std::string::npos) << c.nome << "\n" << log;
        const auto eventos = FJanela.Eventos();
        ASSERT_FALSE(eventos.empty());
        EXPECT_EQ(eventos.back(), "fechar") << c.nome;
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
        // A refusal balloon must exist exactly when the download was announced; this also guards
        // the use of fim below, which would otherwise point past the end.
        ASSERT_EQ(fim != doCaso.end(), anunciado) << c.nome;
        if (anunciado) {
            EXPECT_NE(fim->find(c.motivo), std::string::npos) << *fim;
            EXPECT_NE(fim->find("o Pedivia segue na versão 1.0.0.24"), std::string::npos) << *fim;
        }
    }
    // The program that is not the running one was never downloaded for.
    EXPECT_EQ(Requisicoes("/Pedivia/Pedivia.zip"), static_cast<int>(casos.size()) - 1);
}

}  // namespace
}  // namespace pedivia
