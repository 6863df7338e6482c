// The Debian package: cpack builds it from the build's install rules; its control fields, file list and
// dependencies are checked; dpkg installs it into a scratch root; and the installed program runs from
// there as a restaurant's computer runs it: through the package's launcher, with a home folder of its
// own, for its version, and as the systemd user unit starts it, headless against the sandbox and a real
// point-of-sale database.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/configuracao.h"
#include "common/data_hora.h"
#include "ifood_processo_teste.h"
#include "pasta_teste.h"
#include "platform/versao.h"
#include "platform/versao_programa.h"
#include "release_teste.h"

namespace pedivia {
namespace {

namespace fs = std::filesystem;
using teste::Json;
using teste::TPastaTeste;

struct TSaida {
    int codigo = -1;
    std::string saida, erros;
};

// Runs a command to its end (at most two minutes) with the given environment and folder.
TSaida Executar(const QString& programa, const QStringList& argumentos,
                const QProcessEnvironment& ambiente = QProcessEnvironment::systemEnvironment(),
                const fs::path& pasta = {}) {
    QProcess p;
    p.setProcessEnvironment(ambiente);
    if (!pasta.empty()) p.setWorkingDirectory(QString::fromStdString(pasta.string()));
    p.start(programa, argumentos);
    TSaida r;
    if (!p.waitForStarted(10000) || !p.waitForFinished(120000)) {
        r.erros = programa.toStdString() + " não terminou: " + p.errorString().toStdString();
        p.kill();
        p.waitForFinished(5000);
        return r;
    }
    r.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.saida = p.readAllStandardOutput().toStdString();
    r.erros = p.readAllStandardError().toStdString();
    return r;
}

std::vector<std::string> Linhas(const std::string& texto) {
    std::vector<std::string> linhas;
    std::istringstream entrada(texto);
    for (std::string linha; std::getline(entrada, linha);)
        if (!linha.empty()) linhas.push_back(linha);
    return linhas;
}

// The package, built once for the whole test program: the .deb, its folder (removed at the end) and the
// scratch root it is installed into. `falta` says what this machine lacks to build it.
struct TPacote {
    fs::path pasta, deb, raiz;
    std::string falta, erro;
    ~TPacote() {
        std::error_code ec;
        if (!pasta.empty()) fs::remove_all(pasta, ec);
    }
};

void Construir(TPacote& p) {
    for (const char* ferramenta : {"dpkg-deb", "dpkg-shlibdeps", "dpkg"})
        if (QStandardPaths::findExecutable(ferramenta).isEmpty()) p.falta += std::string(" ") + ferramenta;
    if (!p.falta.empty()) return;

    std::string modelo = (fs::temp_directory_path() / "pedivia-pacote.XXXXXX").string();
    p.pasta = ::mkdtemp(modelo.data());
    const TSaida cpack = Executar(PEDIVIA_CPACK, {"--config", PEDIVIA_BINARY_DIR "/CPackConfig.cmake", "-G",
                                                  "DEB", "-B", QString::fromStdString(p.pasta.string())});
    if (cpack.codigo != 0) {
        p.erro = "cpack falhou: " + cpack.saida + cpack.erros;
        return;
    }
    const std::string arquitetura = Linhas(Executar("dpkg", {"--print-architecture"}).saida).at(0);
    p.deb = p.pasta / ("pedivia_" PEDIVIA_VERSAO "_" + arquitetura + ".deb");

    // An empty dpkg database of its own: dpkg installs the package there as on a fresh machine, with
    // the dependencies (which this root lacks) left unchecked.
    p.raiz = p.pasta / "raiz";
    for (const char* pasta : {"var/lib/dpkg/info", "var/lib/dpkg/updates", "var/lib/dpkg/triggers"})
        fs::create_directories(p.raiz / pasta);
    for (const char* arquivo : {"var/lib/dpkg/status", "var/lib/dpkg/available"})
        TPastaTeste::Escrever(p.raiz / arquivo, "");
    const TSaida dpkg = Executar(
        "dpkg", {"--root=" + QString::fromStdString(p.raiz.string()), "--force-depends", "--force-not-root",
                 "--log=/dev/null", "-i", QString::fromStdString(p.deb.string())});
    if (dpkg.codigo != 0) p.erro = "dpkg -i falhou: " + dpkg.saida + dpkg.erros;
}

const TPacote& Pacote() {
    static TPacote pacote;
    static const bool construido = (Construir(pacote), true);
    (void)construido;
    return pacote;
}

class PacoteDebian : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Pacote().falta.empty()) GTEST_SKIP() << "esta máquina não tem" << Pacote().falta;
        ASSERT_TRUE(Pacote().erro.empty()) << Pacote().erro;
        ASSERT_TRUE(fs::exists(Pacote().deb)) << Pacote().deb;
    }
    static std::string Campo(const std::string& nome) {
        const TSaida r = Executar(
            "dpkg-deb", {"-f", QString::fromStdString(Pacote().deb.string()), QString::fromStdString(nome)});
        EXPECT_EQ(r.codigo, 0) << r.erros;
        return Linhas(r.saida).empty() ? "" : Linhas(r.saida).front();
    }

    // The package names of Depends, each alternative of "a | b" on its own, versions left out.
    static std::vector<std::vector<std::string>> Dependencias() {
        std::vector<std::vector<std::string>> todas;
        std::istringstream lista(Campo("Depends"));
        for (std::string item; std::getline(lista, item, ',');) {
            std::vector<std::string> alternativas;
            std::istringstream opcoes(item);
            for (std::string opcao; std::getline(opcoes, opcao, '|');) {
                std::istringstream nome(opcao);
                std::string palavra;
                nome >> palavra;
                alternativas.push_back(palavra);
            }
            todas.push_back(alternativas);
        }
        return todas;
    }

    static fs::path Instalado(const std::string& caminho) { return Pacote().raiz / caminho; }
};

TEST_F(PacoteDebian, CamposDeControle) {
    EXPECT_EQ(Campo("Package"), "pedivia");
    EXPECT_EQ(Campo("Version"), PEDIVIA_VERSAO);
    EXPECT_EQ(Campo("Architecture"), Linhas(Executar("dpkg", {"--print-architecture"}).saida).at(0));
    EXPECT_FALSE(Campo("Maintainer").empty());
    EXPECT_FALSE(Campo("Description").empty());
}

TEST_F(PacoteDebian, SoOProgramaEOQueEleUsa) {
    const TSaida r = Executar("dpkg-deb", {"-c", QString::fromStdString(Pacote().deb.string())});
    ASSERT_EQ(r.codigo, 0) << r.erros;
    std::map<std::string, std::string> arquivos;  // path → mode and owner
    for (const std::string& linha : Linhas(r.saida)) {
        std::istringstream campos(linha);
        std::string modo, dono, tamanho, dia, hora, caminho;
        campos >> modo >> dono >> tamanho >> dia >> hora >> caminho;
        EXPECT_EQ(dono, "root/root") << linha;
        if (modo[0] != 'd') arquivos[caminho] = modo;
    }
    std::set<std::string> esperados = {
        "./opt/pedivia/pedivia",
        "./opt/pedivia/exemplos/pedivia.ini",
        "./opt/pedivia/exemplos/config.ini",
        "./opt/pedivia/exemplos/configuracao.ini",
        "./usr/bin/pedivia",
        "./usr/share/applications/pedivia.desktop",
        "./usr/lib/systemd/user/pedivia.service",
        "./usr/share/doc/pedivia/README.md",
        "./usr/share/doc/pedivia/copyright",
    };
    for (int lado : {16, 22, 24, 32, 48, 64, 128, 256})
        esperados.insert("./usr/share/icons/hicolor/" + std::to_string(lado) + "x" + std::to_string(lado) +
                         "/apps/pedivia.png");
    std::set<std::string> encontrados;
    for (const auto& [caminho, modo] : arquivos) encontrados.insert(caminho);
    // No sandbox, test, tool or benchmark, nothing else at all.
    EXPECT_EQ(encontrados, esperados);
    EXPECT_EQ(arquivos["./opt/pedivia/pedivia"], "-rwxr-xr-x");
    EXPECT_EQ(arquivos["./usr/bin/pedivia"], "-rwxr-xr-x");
    EXPECT_EQ(arquivos["./opt/pedivia/exemplos/pedivia.ini"], "-rw-r--r--");
    EXPECT_EQ(arquivos["./usr/share/doc/pedivia/copyright"], "-rw-r--r--");

    // The stripped program still carries its version marker, which the program and updater read.
    const auto versao = LerVersaoArquivo(Instalado("opt/pedivia/pedivia"));
    ASSERT_TRUE(versao.has_value());
    EXPECT_EQ((*versao)[0], PEDIVIA_VERSAO_MAIOR);
    EXPECT_EQ((*versao)[3], PEDIVIA_VERSAO_BUILD);
}

// The installed sample settings name every setting of the table, each under its section, commented out.
TEST_F(PacoteDebian, ExemploDeAjustesTemTodasAsChaves) {
    const std::string exemplo = TPastaTeste::Ler(Instalado("opt/pedivia/exemplos/pedivia.ini"));
    for (const TDefinicaoConfiguracao& d : DefinicoesConfiguracao()) {
        const size_t inicio = exemplo.find("\n[" + std::string(d.secao) + "]\n");
        ASSERT_NE(inicio, std::string::npos) << d.secao;
        const std::string corpo = exemplo.substr(inicio + 1, exemplo.find("\n[", inicio + 1) - inicio);
        EXPECT_NE(corpo.find("\n;" + std::string(d.nome) + "="), std::string::npos)
            << NomeConfiguracao(d.chave);
    }
}

TEST_F(PacoteDebian, DependenciasCobremOQueOProgramaUsa) {
    const auto dependencias = Dependencias();
    auto declarada = [&](const std::string& pacote) {
        return std::any_of(dependencias.begin(), dependencias.end(), [&](const auto& alternativas) {
            return std::find(alternativas.begin(), alternativas.end(), pacote) != alternativas.end();
        });
    };
    // Every shared library the installed program links comes from a declared package.
    const TSaida objdump =
        Executar("objdump", {"-p", QString::fromStdString(Instalado("opt/pedivia/pedivia").string())});
    ASSERT_EQ(objdump.codigo, 0) << objdump.erros;
    int bibliotecas = 0;
    for (const std::string& linha : Linhas(objdump.saida)) {
        std::istringstream campos(linha);
        std::string chave, biblioteca;
        campos >> chave >> biblioteca;
        if (chave != "NEEDED") continue;
        ++bibliotecas;
        // Every package holding a file of that name (another architecture's too): one must be declared.
        const TSaida donos = Executar("dpkg", {"-S", QString::fromStdString("*/" + biblioteca)});
        ASSERT_EQ(donos.codigo, 0) << biblioteca << ": " << donos.erros;
        bool algum = false;
        for (const std::string& dono : Linhas(donos.saida))
            algum = algum || declarada(dono.substr(0, dono.find_first_of(":,")));
        EXPECT_TRUE(algum) << biblioteca << " vem de " << donos.saida
                           << "fora de Depends: " << Campo("Depends");
    }
    EXPECT_GE(bibliotecas, 10);
    // What the program needs beyond its libraries: the window's display plugins, the sound's decoders,
    // the font of its pictures, the CA roots and pg_dump.
    for (const char* pacote :
         {"libpq5", "libcurl4", "libqt6widgets6", "libqt6multimedia6", "qt6-qpa-plugins",
          "gstreamer1.0-plugins-good", "fonts-dejavu-core", "ca-certificates", "postgresql-client-15"})
        EXPECT_TRUE(declarada(pacote)) << pacote << " fora de Depends: " << Campo("Depends");
    // Each one a real package of this release: this machine, set up from it, has them all.
    for (const auto& alternativas : dependencias) {
        const bool instalada =
            std::any_of(alternativas.begin(), alternativas.end(), [](const std::string& p) {
                return Executar("dpkg-query", {"-W", "-f=${Status}", QString::fromStdString(p)}).saida ==
                       "install ok installed";
            });
        EXPECT_TRUE(instalada) << alternativas.front();
    }
}

// A user's environment with a home folder of the test's own and no Pedivia or XDG folders of its own.
QProcessEnvironment AmbienteDoUsuario(const fs::path& casa) {
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    for (const char* nome :
         {"PEDIVIA_HOME", "PEDIVIA_SETTINGS", "PEDIVIA_LAUNCHER", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
        ambiente.remove(nome);
    ambiente.insert("HOME", QString::fromStdString(casa.string()));
    return ambiente;
}

mode_t Modo(const fs::path& caminho) {
    struct stat s {};
    EXPECT_EQ(::stat(caminho.c_str(), &s), 0) << caminho;
    return s.st_mode & 07777;
}

TEST_F(PacoteDebian, LancadorDaAVersaoEPreparaAsPastasDoUsuario) {
    teste::TPastaTrabalhoTeste trabalho;
    const fs::path casa = trabalho.Pasta() / "casa";
    fs::create_directories(casa);
    const QString lancador = QString::fromStdString(Instalado("usr/bin/pedivia").string());

    const TSaida versao = Executar(lancador, {"--version"}, AmbienteDoUsuario(casa), trabalho.Pasta());
    EXPECT_EQ(versao.codigo, 0) << versao.erros;
    EXPECT_EQ(versao.saida, "Pedivia " PEDIVIA_VERSAO "\n");

    // The settings folder is the user's and private, with the commented sample settings readable by
    // the user only; the working folder is there for logs and orders.
    const fs::path ajustes = casa / ".config" / "pedivia";
    EXPECT_EQ(Modo(ajustes), 0700u);
    EXPECT_EQ(Modo(ajustes / "pedivia.ini"), 0600u);
    EXPECT_EQ(TPastaTeste::Ler(ajustes / "pedivia.ini"),
              TPastaTeste::Ler(Instalado("opt/pedivia/exemplos/pedivia.ini")));
    EXPECT_TRUE(fs::is_directory(casa / ".local" / "share" / "pedivia"));

    // A pedivia.ini of the user's is never replaced, and the XDG folders are honoured.
    TPastaTeste::Escrever(ajustes / "pedivia.ini", "[database]\nport=6543\n");
    QProcessEnvironment xdg = AmbienteDoUsuario(casa);
    xdg.insert("XDG_DATA_HOME", QString::fromStdString((casa / "dados").string()));
    EXPECT_EQ(Executar(lancador, {"--version"}, xdg).codigo, 0);
    EXPECT_EQ(TPastaTeste::Ler(ajustes / "pedivia.ini"), "[database]\nport=6543\n");
    EXPECT_TRUE(fs::is_directory(casa / "dados" / "pedivia"));

    // The program alone answers the same.
    const TSaida direto = Executar(QString::fromStdString(Instalado("opt/pedivia/pedivia").string()),
                                   {"--version"}, AmbienteDoUsuario(casa));
    EXPECT_EQ(direto.saida, "Pedivia " PEDIVIA_VERSAO "\n");
}

TEST_F(PacoteDebian, AtalhoDaAreaDeTrabalhoEUnidadeDoSystemd) {
    const std::string atalho = TPastaTeste::Ler(Instalado("usr/share/applications/pedivia.desktop"));
    for (const char* linha : {"Type=Application\n", "Exec=pedivia\n", "Icon=pedivia\n", "Terminal=false\n"})
        EXPECT_NE(atalho.find(linha), std::string::npos) << linha;
    if (!QStandardPaths::findExecutable("desktop-file-validate").isEmpty()) {
        const TSaida validado =
            Executar("desktop-file-validate",
                     {QString::fromStdString(Instalado("usr/share/applications/pedivia.desktop").string())});
        EXPECT_EQ(validado.codigo, 0) << validado.saida << validado.erros;
        EXPECT_EQ(validado.saida + validado.erros, "");
    }

    const std::string unidade = TPastaTeste::Ler(Instalado("usr/lib/systemd/user/pedivia.service"));
    for (const char* linha : {"ExecStart=/usr/bin/pedivia --headless\n", "Restart=on-failure\n",
                              "StandardOutput=journal\n", "WantedBy=default.target\n"})
        EXPECT_NE(unidade.find(linha), std::string::npos) << linha;
    if (!QStandardPaths::findExecutable("systemd-analyze").isEmpty()) {
        // systemd reads the unit without complaint when its program is where the unit says.
        teste::TPastaTrabalhoTeste trabalho;
        std::string copia = unidade;
        const std::string de = "ExecStart=/usr/bin/pedivia";
        copia.replace(copia.find(de), de.size(), "ExecStart=" + Instalado("usr/bin/pedivia").string());
        TPastaTeste::Escrever(trabalho.Pasta() / "pedivia.service", copia);
        const TSaida verificado =
            Executar("systemd-analyze",
                     {"verify", QString::fromStdString((trabalho.Pasta() / "pedivia.service").string())});
        EXPECT_EQ(verificado.codigo, 0) << verificado.erros;
        EXPECT_EQ(verificado.erros, "");
    }
}

// The installed program as the service runs it: the unit's command, through the launcher, for a user
// whose settings are in ~/.config/pedivia, against the sandbox and the point-of-sale database.
class PacoteServico : public teste::TIfoodProcessoTeste {
protected:
    void SetUp() override {
        if (!Pacote().falta.empty()) GTEST_SKIP() << "esta máquina não tem" << Pacote().falta;
        ASSERT_TRUE(Pacote().erro.empty()) << Pacote().erro;
        // Set up as the README tells: the settings folder made private before the files go in.
        fs::create_directories(Programa());
        fs::permissions(Programa(), fs::perms::owner_all);
        teste::TIfoodProcessoTeste::SetUp();
    }

    fs::path Casa() const { return FTrabalho.Pasta() / "casa"; }
    fs::path Trabalho() const override { return Casa() / ".local" / "share" / "pedivia"; }
    fs::path Programa() const override { return Casa() / ".config" / "pedivia"; }
    QProcessEnvironment Ambiente() const override {
        QProcessEnvironment ambiente = AmbienteDoUsuario(Casa());
        const fs::path execucao = FTrabalho.Pasta() / "run";
        fs::create_directories(execucao);
        fs::permissions(execucao, fs::perms::owner_all);
        ambiente.insert("XDG_RUNTIME_DIR", QString::fromStdString(execucao.string()));
        return ambiente;
    }

    // The unit's ExecStart, its program taken from the scratch root.
    QStringList ComandoDaUnidade() const {
        const std::string unidade = TPastaTeste::Ler(Pacote().raiz / "usr/lib/systemd/user/pedivia.service");
        const std::string chave = "ExecStart=";
        const size_t inicio = unidade.find(chave) + chave.size();
        QStringList comando =
            QString::fromStdString(unidade.substr(inicio, unidade.find('\n', inicio) - inicio))
                .split(' ', Qt::SkipEmptyParts);
        comando[0] = QString::fromStdString((Pacote().raiz / comando[0].mid(1).toStdString()).string());
        return comando;
    }
};

TEST_F(PacoteServico, ComandoDaUnidadeImportaPedidosNasPastasDoUsuario) {
    QStringList comando = ComandoDaUnidade();
    const QString programa = comando.takeFirst();
    ASSERT_EQ(comando, QStringList{"--headless"});
    IniciarComo(programa, comando + QStringList{"--intervalo-ifood=1000", "--atraso-tarefas=200"});

    const Json criado = CriarPedido({{"tipo", "entrega_loja"}, {"pagamento", "CASH"}});
    EsperarImportado(criado);
    // The panel line travels to the console on its own; the sale may be committed before it is printed.
    const std::string linha = " : Pedido encontrado referencia " + criado["displayId"].get<std::string>();
    EXPECT_TRUE(Esperar([&] { return Saida().find(linha) != std::string::npos; })) << Saida();
    // Logs and order files in the user's working folder, nothing in the package's folder.
    EXPECT_TRUE(fs::is_directory(Trabalho() / "LOGS" / "IFOOD"));
    EXPECT_TRUE(
        fs::exists(Trabalho() / "Pedidos" / "IFOOD" / FormatarDataHora("dd-mm-yyyy", TDateTime::Agora()) /
                   (criado["displayId"].get<std::string>() + ".txt")));
    std::set<std::string> pastaDoPacote;
    for (const auto& entrada : fs::recursive_directory_iterator(Pacote().raiz / "opt" / "pedivia"))
        pastaDoPacote.insert(fs::relative(entrada.path(), Pacote().raiz / "opt" / "pedivia").string());
    EXPECT_EQ(pastaDoPacote, (std::set<std::string>{"pedivia", "exemplos", "exemplos/pedivia.ini",
                                                    "exemplos/config.ini", "exemplos/configuracao.ini"}));
    // The signal file for the point of sale goes to the program folder, the user's settings folder.
    EXPECT_TRUE(fs::exists(Programa() / "Ifood.txt"));
    // SIGTERM, as systemctl stop sends it, ends it cleanly.
    Encerrar();
}

TEST_F(PacoteServico, AtualizadorNaoMexeNoProgramaDoPacote) {
    // A newer release on the update server, signed by a publisher the installation trusts: a packaged
    // program is updated by its package, never by replacing /opt/pedivia/pedivia.
    const fs::path chaves = FTrabalho.Pasta() / "chaves";
    ASSERT_EQ(teste::ExecutarRelease({"chaves", chaves.string()}), 0);
    ASSERT_EQ(
        teste::ExecutarRelease({"publicar", "--programa", PEDIVIA_BINARY_DIR "/src/app/pedivia-seguinte",
                                "--chave", (chaves / "chave_privada.pem").string(), "--destino",
                                (PastaSandbox() / "atualizacoes").string()}),
        0);
    std::ofstream(Programa() / "pedivia.ini", std::ios::app)
        << "\n[update]\nurl=" << FSandbox->Valor("ATUALIZACAO")
        << "\npublic_key=" << (chaves / "chave_publica.pem").string() << "\n";
    const fs::path programa = Pacote().raiz / "opt" / "pedivia" / "pedivia";
    const std::string antes = TPastaTeste::Ler(programa);

    QStringList comando = ComandoDaUnidade();
    const QString lancador = comando.takeFirst();
    IniciarComo(lancador, comando + QStringList{"--intervalo-ifood=1000"});
    const fs::path log =
        Trabalho() / "LOGS" / "ATUALIZACAO" / (FormatarDataHora("yyyy-mm-dd", TDateTime::Agora()) + ".txt");
    ASSERT_TRUE(Esperar([&] {
        return TPastaTeste::Ler(log).find("nada foi atualizado") != std::string::npos;
    })) << TPastaTeste::Ler(log)
        << Saida();
    EXPECT_EQ(TPastaTeste::Ler(programa), antes);
    EXPECT_FALSE(fs::exists(Programa() / "Pedivia.zip"));
    EXPECT_FALSE(fs::exists(Programa() / "pedivia"));
    Encerrar();
}

}  // namespace
}  // namespace pedivia
