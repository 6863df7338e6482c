#include "common/log_diario.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <regex>
#include <sstream>
#include <thread>

#include "common/data_hora.h"
#include "pasta_teste.h"

namespace pedivia {
namespace {

namespace fs = std::filesystem;

class LogDiario : public teste::TPastaTeste {
protected:
    void SetUp() override {
        TPastaTeste::SetUp();
        if (const char* tz = std::getenv("TZ")) FZona = tz;
    }
    void TearDown() override {
        // An unset TZ means the system's zone, whereas an empty one means UTC, so the two must be
        // restored differently.
        if (FZona)
            ::setenv("TZ", FZona->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
        TPastaTeste::TearDown();
    }
    static std::string Hoje() { return FormatarDataHora("yyyy-mm-dd", TDateTime::Agora()); }

    // A local time `dias` calendar days before today, at the given clock time.
    static std::time_t DiasAtras(int dias, int hora, int minuto, int segundo) {
        std::time_t agora = std::time(nullptr);
        struct tm t {};
        localtime_r(&agora, &t);
        // The day may become zero or negative; mktime normalises it into the earlier month or
        // year.
        t.tm_mday -= dias;
        t.tm_hour = hora;
        t.tm_min = minuto;
        t.tm_sec = segundo;
        // Lets mktime work out whether daylight saving applied on that day, which may differ from
        // today.
        t.tm_isdst = -1;
        return std::mktime(&t);
    }

    // Sets the local zone so that the clock reads `segundos` seconds before midnight now; the real clock
    // then crosses it.
    static void RelogioAntesDaMeiaNoite(int segundos) {
        std::time_t agora = std::time(nullptr);
        // The offset is the wanted local second of the day minus the UTC one, modulo a day. For 2
        // seconds at 10:00:00 UTC: 86398 - 36000 = 50398.
        long deslocamento = (86400 - segundos - agora % 86400 + 86400) % 86400;
        // Brings the offset within twelve hours either way: 50398 becomes -36002, which puts local
        // time at 23:59:58 of the previous day.
        if (deslocamento > 43200) deslocamento -= 86400;
        long absoluto = deslocamento < 0 ? -deslocamento : deslocamento;
        char zona[32];
        // POSIX zone strings count hours west of Greenwich as positive, so the sign is reversed:
        // -36002 is written as PDV+10:00:02.
        std::snprintf(zona, sizeof zona, "PDV%c%02ld:%02ld:%02ld", deslocamento >= 0 ? '-' : '+',
                      absoluto / 3600, absoluto / 60 % 60, absoluto % 60);
        ::setenv("TZ", zona, 1);
        ::tzset();
    }
    static void EsperarOutroDia(TDateTime antes) {
        // Polls for about ten seconds at most, so a clock that does not cross midnight leads to a
        // failed expectation and not to a hang.
        for (int i = 0; i < 200 && TDateTime::Agora().SoData() == antes.SoData(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

private:
    std::optional<std::string> FZona;
};

TEST_F(LogDiario, LinhasDoMesmoSegundoEmOrdemEMensagemVaziaComoLinhaVazia) {
    GravarLog("primeira", "IFOOD\\");
    GravarLog("segunda", "IFOOD\\");
    GravarLog("", "IFOOD\\");
    GravarLog("terceira", "IFOOD\\");
    std::string texto = Ler(Pasta() / "LOGS" / "IFOOD" / (Hoje() + ".txt"));
    // The whole file must match, so this also rules out extra lines. An empty message gives a bare
    // CRLF without a time stamp.
    std::regex formato(
        "(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d) - primeira\r\n"
        "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d - segunda\r\n"
        "\r\n"
        "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d - terceira\r\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(texto, m, formato)) << texto;
    EXPECT_EQ(m[1].str().substr(0, 10), Hoje());
}

TEST_F(LogDiario, LogPrincipalDiretoEmLogs) {
    GravarLog("inicio");
    EXPECT_TRUE(fs::is_regular_file(Pasta() / "LOGS" / (Hoje() + ".txt")));
}

TEST_F(LogDiario, PastaExistenteEmOutraCaixaEhAMesma) {
    // The folders exist with other capitals than the logger uses; it must write into them and not
    // create a second tree beside them.
    fs::create_directories(Pasta() / "Logs" / "Ifood");
    GravarLog("linha", "IFOOD\\");
    EXPECT_FALSE(fs::exists(Pasta() / "LOGS"));
    EXPECT_NE(Ler(Pasta() / "Logs" / "Ifood" / (Hoje() + ".txt")).find(" - linha\r\n"), std::string::npos);
}

TEST_F(LogDiario, LinhaDepoisDaMeiaNoiteVaiParaOArquivoDoNovoDia) {
    RelogioAntesDaMeiaNoite(2);
    TDateTime antes = TDateTime::Agora();
    GravarLog("antes", "IFOOD\\");
    TDateTime depoisDaPrimeira = TDateTime::Agora();
    // If the first line had slipped past midnight, both lines would be in the same file and the
    // checks below would say nothing about the crossing.
    ASSERT_EQ(depoisDaPrimeira.SoData(), antes.SoData())
        << "the first line came too late to test the crossing";
    EsperarOutroDia(antes);
    GravarLog("depois", "IFOOD\\");

    std::string dia1 = FormatarDataHora("yyyy-mm-dd", antes);
    std::string dia2 = FormatarDataHora("yyyy-mm-dd", antes.SomarDias(1));
    // Each file must hold exactly its own line, and the stamp must agree with the day in the file
    // name.
    EXPECT_TRUE(std::regex_match(Ler(Pasta() / "LOGS" / "IFOOD" / (dia1 + ".txt")),
                                 std::regex(dia1 + " 23:59:5\\d - antes\r\n")));
    EXPECT_TRUE(std::regex_match(Ler(Pasta() / "LOGS" / "IFOOD" / (dia2 + ".txt")),
                                 std::regex(dia2 + " 00:00:0\\d - depois\r\n")));
}

TEST_F(LogDiario, PodaTxtELogDeOnzeDiasEMantemOutrasExtensoes) {
    fs::path pasta = Pasta() / "LOGS" / "VENDAS";
    std::time_t onzeDias = std::time(nullptr) - 11 * 86400;
    // Extensions are compared without regard to case, so VELHO2.TXT goes as well, while .bak is
    // left alone however old it is.
    for (const char* nome : {"velho.txt", "velho.log", "velho.bak", "VELHO2.TXT"}) {
        Escrever(pasta / nome, "x");
        DefinirModificacao(pasta / nome, onzeDias);
    }
    Escrever(pasta / "recente.txt", "x");
    // Eight days old must stay; with the eleven-day files this brackets the retention limit
    // without fixing its exact value.
    DefinirModificacao(pasta / "recente.txt", std::time(nullptr) - 8 * 86400);

    GravarLog("poda", "VENDAS\\");

    EXPECT_FALSE(fs::exists(pasta / "velho.txt"));
    EXPECT_FALSE(fs::exists(pasta / "velho.log"));
    EXPECT_FALSE(fs::exists(pasta / "VELHO2.TXT"));
    EXPECT_TRUE(fs::exists(pasta / "velho.bak"));
    EXPECT_TRUE(fs::exists(pasta / "recente.txt"));
    EXPECT_TRUE(fs::exists(pasta / (Hoje() + ".txt")));
}

TEST_F(LogDiario, PodaNaPrimeiraLinhaDeCadaDia) {
    RelogioAntesDaMeiaNoite(3);
    const fs::path pasta = Pasta() / "LOGS" / "VENDAS";
    const TDateTime antes = TDateTime::Agora();
    // The first line of the day triggers the pruning, which finds nothing to remove yet.
    GravarLog("primeira do dia", "VENDAS\\");
    // Old enough to go, but it appeared after the day's pruning: the day's later lines only append.
    Escrever(pasta / "velho.txt", "x");
    DefinirModificacao(pasta / "velho.txt", std::time(nullptr) - 11 * 86400);
    GravarLog("segunda do dia", "VENDAS\\");
    ASSERT_EQ(TDateTime::Agora().SoData(), antes.SoData()) << "the lines came too late to test the crossing";
    EXPECT_TRUE(fs::exists(pasta / "velho.txt"));

    // The new day makes the next line prune again, and that is when the old file must go.
    EsperarOutroDia(antes);
    GravarLog("primeira do dia seguinte", "VENDAS\\");
    EXPECT_FALSE(fs::exists(pasta / "velho.txt"));
}

TEST_F(LogDiario, PastaApagadaDuranteODiaVoltaNaLinhaSeguinte) {
    GravarLog("antes", "IFOOD\\");
    // The folder vanishes after the day's first line, so the logger must not rely on having
    // created it already.
    fs::remove_all(Pasta() / "LOGS");
    GravarLog("depois", "IFOOD\\");
    const std::string texto = Ler(Pasta() / "LOGS" / "IFOOD" / (Hoje() + ".txt"));
    EXPECT_TRUE(std::regex_match(texto, std::regex("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d - depois\r\n")))
        << texto;
    // The line came back by the normal route, not through the fallback for failed writes.
    EXPECT_FALSE(fs::exists(Pasta() / "LOGS" / "IFOOD" / "ERRO"));
}

TEST_F(LogDiario, PodaPeloDiaDeCalendario) {
    // With ten days: any time of the calendar day ten days ago goes; the day after stays.
    Escrever("dez.txt", "x");
    // Age counts in calendar days, not in spans of 24 hours. At 08:00 today this file is about
    // nine days and eight hours old, yet it must go because its date is ten days back.
    DefinirModificacao("dez.txt", DiasAtras(10, 23, 59, 59));
    Escrever("nove.txt", "x");
    DefinirModificacao("nove.txt", DiasAtras(9, 0, 0, 1));
    DeleteFileOld(Pasta(), 10, "txt");
    EXPECT_FALSE(fs::exists("dez.txt"));
    EXPECT_TRUE(fs::exists("nove.txt"));
}

TEST_F(LogDiario, LinhasDeVariasThreadsNaoSeMisturam) {
    // Each thread writes 100 lines of 500 equal letters, one letter per thread, so a mixed line
    // shows up as a change of letter.
    constexpr int Threads = 8, Linhas = 100;
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < Linhas; ++i)
                GravarLog(std::string(500, static_cast<char>('a' + t)), "SINCRONIZACAO\\");
        });
    for (auto& t : threads) t.join();
    std::istringstream texto(Ler(Pasta() / "LOGS" / "SINCRONIZACAO" / (Hoje() + ".txt")));
    // The back-reference demands 499 repeats of the first letter, and the CR remains because
    // getline removes just the LF.
    std::regex linha("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d - ([a-h])\\1{499}\r");
    int total = 0;
    for (std::string l; std::getline(texto, l); ++total)
        ASSERT_TRUE(std::regex_match(l, linha)) << l.substr(0, 40);
    // 8 threads times 100 lines makes 800; a smaller count would mean that lines were lost.
    EXPECT_EQ(total, Threads * Linhas);
}

TEST_F(LogDiario, LinhaQueNaoPodeSerGravadaFicaNaPastaErro) {
    // Today's log is a folder, so the line cannot be appended.
    fs::create_directories(Pasta() / "LOGS" / "IFOOD" / (Hoje() + ".txt"));
    // Logging must not break its caller, so a failed write is not reported as an exception; the
    // text goes to a file of its own under ERRO, named after the time.
    EXPECT_NO_THROW(GravarLog("perdida", "IFOOD\\"));
    fs::path erro = Pasta() / "LOGS" / "IFOOD" / "ERRO";
    ASSERT_TRUE(fs::is_directory(erro));
    std::vector<fs::path> arquivos;
    for (const auto& e : fs::directory_iterator(erro)) arquivos.push_back(e.path());
    ASSERT_EQ(arquivos.size(), 1u);
    EXPECT_TRUE(std::regex_match(arquivos[0].filename().string(),
                                 std::regex("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.txt")));
    EXPECT_NE(Ler(arquivos[0]).find("perdida"), std::string::npos);
}

// A text taken from an order cannot start a line of its own, nor send escape sequences to whoever
// reads the log in a terminal.
TEST_F(LogDiario, MensagemFicaEmUmaLinha) {
    // Each control character becomes one space, so CR LF leaves two spaces in the expected text
    // and the escape character one.
    GravarLog("pedido 1\r\n2024-05-10 10:00:00 - pedido falso\x1b[2J", "IFOOD\\");
    EXPECT_TRUE(std::regex_match(
        Ler(Pasta() / "LOGS" / "IFOOD" / (Hoje() + ".txt")),
        std::regex("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d - pedido 1  2024-05-10 10:00:00 - "
                   "pedido falso \\[2J\r\n")));
}

// Makes the file impossible to delete for this process: the immutable flag when the process may set
// it (root), else a folder without write permission. False when neither works here.
bool Proteger(const fs::path& arquivo) {
    const int fd = ::open(arquivo.c_str(), O_RDONLY);
    if (fd >= 0) {
        int atributos = 0;
        // Reads the current flags first and adds one bit, so the file's other attributes are kept.
        // The second ioctl runs just when the first succeeded.
        const bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &atributos) == 0 &&
                        (atributos |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &atributos) == 0);
        ::close(fd);
        if (ok) return true;
    }
    // Root is not bound by permission bits, so the read-only folder would not stop the deletion.
    if (::geteuid() == 0) return false;
    // Deleting a file needs write permission on its folder, not on the file. New files cannot be
    // created there either, though existing ones can still be appended to.
    fs::permissions(arquivo.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    return true;
}

// Undoes both kinds of protection without asking which one was applied. The folder comes first, so
// that the file can be reached again, and errors are ignored because this is cleanup.
void Desproteger(const fs::path& arquivo) {
    std::error_code ec;
    fs::permissions(arquivo.parent_path(), fs::perms::owner_all, ec);
    const int fd = ::open(arquivo.c_str(), O_RDONLY);
    if (fd < 0) return;
    int atributos = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &atributos) == 0) {
        atributos &= ~FS_IMMUTABLE_FL;
        ::ioctl(fd, FS_IOC_SETFLAGS, &atributos);
    }
    ::close(fd);
}

TEST_F(LogDiario, ArquivoVelhoQueNaoSeApagaNaoImpedeALinha) {
    const fs::path pasta = Pasta() / "LOGS" / "IFOOD";
    // Today's file must exist beforehand: with the folder write-protected, the logger could append
    // to it but not create it.
    Escrever(pasta / (Hoje() + ".txt"), "");
    const fs::path velho = pasta / "velho.txt";
    Escrever(velho, "x");
    DefinirModificacao(velho, std::time(nullptr) - 11 * 86400);
    if (!Proteger(velho)) GTEST_SKIP() << "nada impede este processo de apagar um arquivo aqui";
    GravarLog("segue", "IFOOD\\");
    GravarLog("e segue", "IFOOD\\");
    // Noted before the protection is lifted and checked afterwards, so a failed expectation cannot
    // leave behind a folder that the teardown is unable to delete.
    const bool ficou = fs::exists(velho);
    Desproteger(velho);
    EXPECT_TRUE(ficou);
    const std::string texto = Ler(pasta / (Hoje() + ".txt"));
    EXPECT_NE(texto.find(" - segue\r\n"), std::string::npos) << texto;
    EXPECT_NE(texto.find(" - e segue\r\n"), std::string::npos) << texto;
    // A failed deletion while pruning is not a failed write, so it must not produce an error file.
    EXPECT_FALSE(fs::exists(pasta / "ERRO"));
}

TEST_F(LogDiario, FalhaDoRegistroDeErroTambemNaoEscapa) {
    fs::create_directories(Pasta() / "LOGS" / (Hoje() + ".txt"));
    // Blocks the fallback too: a plain file occupies the name of the error folder. The message is
    // then lost without an exception, and the file in the way must keep its content.
    Escrever(Pasta() / "LOGS" / "ERRO", "um arquivo no lugar da pasta");
    EXPECT_NO_THROW(GravarLog("perdida"));
    EXPECT_EQ(Ler(Pasta() / "LOGS" / "ERRO"), "um arquivo no lugar da pasta");
}

}  // namespace
}  // namespace pedivia
