// "Testar": the test page's bytes in each code page and model, and their way to the real ports — a
// pseudo-terminal standing for a serial printer, a file, a network printer on loopback — with the
// system's reason when a port cannot take them.
#include "printers/teste_impressora.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "pasta_teste.h"
#include "receptor_tcp.h"

namespace pedivia {
namespace {

using namespace std::chrono_literals;

// A fixed moment makes the page's bytes repeatable; it must appear as 05/03/2024 14:07:09.
const TDateTime Quando = TDateTime::Codificar(2024, 3, 5, 14, 7, 9);

// Base settings shared by the tests. FEspacoEntreLinhas keeps its default, which is what lets a
// test expect no line spacing command; 32 columns and 3 skipped lines are checked in the page
// below.
TImpressora Impressora(int modelo, int pagina, int cortar = 1) {
    TImpressora i;
    i.FDescricao = "COZINHA";
    i.FModelo = modelo;
    i.FPorta = "/dev/usb/lp0";
    i.FColunas = 32;
    i.FLinhasPular = 3;
    i.FCortarPapel = cortar;
    i.FPaginaDeCodigo = pagina;
    return i;
}

bool Contem(const std::string& texto, const std::string& parte) {
    return texto.find(parte) != std::string::npos;
}

// A pseudo-terminal: the port is its slave side, the test reads what arrives on the master.
class TTerminal {
public:
    // The slave side can be opened only after grantpt and unlockpt, in that order. ptsname returns
    // a buffer that a later call may overwrite, so the name is copied into FEscravo.
    TTerminal() {
        FMestre = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        EXPECT_GE(FMestre, 0);
        EXPECT_EQ(::grantpt(FMestre), 0);
        EXPECT_EQ(::unlockpt(FMestre), 0);
        FEscravo = ::ptsname(FMestre);
        // Held open so the terminal stays up between the sender's open and close.
        FAberto = ::open(FEscravo.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    ~TTerminal() {
        ::close(FAberto);
        ::close(FMestre);
    }
    const std::string& Porta() const { return FEscravo; }

    // One read may return just part of the page, so it loops until enough has arrived. After 10
    // seconds of silence it returns what it has, and the caller's comparison fails instead of
    // hanging.
    std::string Ler(size_t bytes) {
        std::string lido;
        char buffer[4096];
        while (lido.size() < bytes) {
            pollfd p{FMestre, POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0) break;
            const ssize_t n = ::read(FMestre, buffer, sizeof buffer);
            if (n <= 0) break;
            lido.append(buffer, static_cast<size_t>(n));
        }
        return lido;
    }

private:
    int FMestre = -1;
    int FAberto = -1;
    std::string FEscravo;
};

TEST(PaginaTesteTest, EscPosCommandsAroundTheTextInTheCodePage) {
    const std::string pagina = PaginaTeste(Impressora(1, 2), Quando);  // ppEscPosEpson, pc850
    // The length is given so that the comparison covers exactly five bytes: ESC @, then ESC t with
    // 2 as its argument.
    EXPECT_EQ(pagina.substr(0, 5), std::string("\x1b@\x1bt\x02", 5)) << "initialise, code page 850";
    // The literals are split because E is a hex digit and would be absorbed into the \x1b escape.
    // Byte C7 is Ã in code page 850, and the length 3 keeps the zero that turns bold off.
    EXPECT_TRUE(Contem(pagina,
                       "\x1b"
                       "E\x01"
                       "TESTE DE IMPRESS\xc7O\n" +
                           std::string("\x1b"
                                       "E\x00",
                                       3)))
        << "bold title";
    EXPECT_TRUE(Contem(pagina, "Impressora: COZINHA\n"));
    EXPECT_TRUE(Contem(pagina, "Modelo: ppEscPosEpson\n"));
    EXPECT_TRUE(Contem(pagina, "Porta: /dev/usb/lp0\n"));
    EXPECT_TRUE(Contem(pagina, "Colunas: 32\n"));
    // In code page 850, á is A0 and ó is A2; the split keeps the d of "digo" out of the second
    // escape.
    EXPECT_TRUE(Contem(pagina,
                       "P\xa0gina de c\xa2"
                       "digo: pc850\n"));
    // The rule is as wide as FColunas, here 32 dashes.
    EXPECT_TRUE(Contem(pagina, "\n" + std::string(32, '-') + "\n"));
    EXPECT_TRUE(Contem(pagina, "Pedivia 05/03/2024 14:07:09\n"));
    // Eight bytes: the line feed ending the last text line, three more from FLinhasPular, then the
    // four bytes of the cut command with its closing zero.
    EXPECT_EQ(pagina.substr(pagina.size() - 8), std::string("\n\n\n\n\x1dVB\x00", 8))
        << "three lines, then the cut";
    EXPECT_FALSE(Contem(pagina,
                        "\x1b"
                        "3"))
        << "no line spacing asked";

    TImpressora espacada = Impressora(1, 2, 0);
    // The spacing is sent as one raw byte after ESC 3, so 40 appears as 28 in hex. With
    // FCortarPapel at 0 the cut command must be absent.
    espacada.FEspacoEntreLinhas = 40;
    const std::string semCorte = PaginaTeste(espacada, Quando);
    EXPECT_TRUE(Contem(semCorte,
                       "\x1b"
                       "3\x28"));
    EXPECT_FALSE(Contem(semCorte, "\x1dV"));
}

TEST(PaginaTesteTest, TheTextOnlyModelGetsNoCommands) {
    const std::string pagina = PaginaTeste(Impressora(0, 5), Quando);  // ppTexto, pcUTF8
    EXPECT_EQ(pagina.find_first_of("\x1b\x1d"), std::string::npos);
    // Twenty bytes for nineteen characters, since Ã takes two bytes in UTF-8.
    EXPECT_EQ(pagina.substr(0, 20), "TESTE DE IMPRESSÃO\n");
    EXPECT_TRUE(Contem(pagina, "Modelo: ppTexto\n"));
}

struct TCasoPagina {
    int pagina;
    const char* texto;
    const char* esperado;
};

TEST(PaginaTesteTest, TextIsWrittenInTheChosenCodePage) {
    // A letter the page lacks falls back to its unaccented form, as ã does in pc437, and a symbol
    // with no such form becomes a question mark. Numbers outside the known pages, -1 and 9, give
    // the same plain ASCII as page 0.
    const TCasoPagina casos[] = {
        {0, "Açaí € ok", "Acai ? ok"},  // pcNone: ASCII only
        {1, "ç ã", "\x87 a"},           // pc437 has no ã
        {2, "ç ã Ã", "\x87 \xc6 \xc7"},
        {3, "ç", "\x87"},
        {4, "ç ã", "\x87 \x84"},
        {5, "ç ã", "ç ã"},  // pcUTF8
        {6, "ç ã €", "\xe7 \xe3 \x80"},
        {-1, "ç", "c"},  // no code page chosen
        {9, "ç", "c"},
    };
    for (const TCasoPagina& c : casos) EXPECT_EQ(CodificarTexto(c.texto, c.pagina), c.esperado) << c.pagina;
}

class EnvioTest : public teste::TPastaTeste {};

TEST_F(EnvioTest, ASerialDeviceReceivesTheBytesUnchanged) {
    TTerminal terminal;
    const std::string dados = PaginaTeste(Impressora(1, 2), Quando);
    const TResultadoEnvio r = EnviarParaPorta(terminal.Porta(), dados);
    EXPECT_TRUE(r.enviado) << r.motivo;
    // Reading starts after the send has returned, so the page has to fit in the terminal's buffer.
    // The line feeds in it would gain a carriage return if output processing were left on.
    EXPECT_EQ(terminal.Ler(dados.size()), dados) << "raw line: no CR added, no byte taken as a control";
}

TEST_F(EnvioTest, AFilePrinterReceivesEachPageAtItsEnd) {
    const auto arquivo = Pasta() / "ecf.txt";
    // The first send creates the file and the second must append, or the first page would be lost.
    EXPECT_TRUE(EnviarParaPorta(arquivo.string(), "um\n").enviado);
    EXPECT_TRUE(EnviarParaPorta(arquivo.string(), "dois\n").enviado);
    EXPECT_EQ(Ler(arquivo), "um\ndois\n");
}

TEST_F(EnvioTest, ANetworkPrinterReceivesThePageOverTcp) {
    teste::TReceptorTcp impressora;
    TImpressora config = Impressora(1, 2);
    config.FPorta = impressora.Endereco();
    // This call takes no moment to print, so the test looks for pieces of the page rather than
    // comparing it whole.
    const TResultadoTeste r = ImprimirPaginaTeste(config);
    EXPECT_TRUE(r.enviado);
    EXPECT_EQ(r.mensagem, "Página de teste enviada para " + impressora.Endereco() + ".");
    // The send can return before the receiver has stored the data; waiting first also keeps
    // front() from being called on an empty list.
    ASSERT_TRUE(impressora.EsperarConexoes(1));
    const std::string recebido = impressora.Recebidos().front();
    EXPECT_EQ(recebido.substr(0, 2), "\x1b@");
    EXPECT_TRUE(Contem(recebido, "Impressora: COZINHA\n"));
}

struct TCasoFalha {
    std::string porta;
    std::string motivo;
};

TEST_F(EnvioTest, APortThatCannotTakeThePageSaysWhy) {
    std::filesystem::create_directory(Pasta() / "pasta");
    // Each kind of failure has its own wording. Port 99999 is above the 65535 limit of TCP and
    // gets the same message as a missing port number, while the last path fails because its parent
    // folder does not exist.
    const TCasoFalha casos[] = {
        {"TCP:127.0.0.1:" + std::to_string(teste::TReceptorTcp::PortaFechada()),
         "a impressora recusou a conexão (Connection refused)"},
        {"TCP:127.0.0.1", "endereço inválido; use TCP:endereço:porta"},
        {"TCP:127.0.0.1:99999", "endereço inválido; use TCP:endereço:porta"},
        {"COM9", "a porta não existe neste computador"},
        {"LPT1", "a porta não existe neste computador"},
        {"/dev/pedivia-sem-impressora", "o dispositivo não existe neste computador"},
        {(Pasta() / "pasta").string(), "é uma pasta, não uma impressora"},
        {(Pasta() / "sem" / "ecf.txt").string(),
         "o dispositivo não existe ou não responde (No such file or directory)"},
    };
    for (const TCasoFalha& c : casos) {
        const TResultadoEnvio r = EnviarParaPorta(c.porta, "x", 2s);
        EXPECT_FALSE(r.enviado) << c.porta;
        EXPECT_EQ(r.motivo, c.motivo) << c.porta;
    }
    // A path to a file that does not exist is normally created, as with ecf.txt; under /dev that
    // would leave a plain file posing as a device.
    EXPECT_FALSE(std::filesystem::exists("/dev/pedivia-sem-impressora"));

    // Without a print system, or without that queue, the job is refused with the system's reason.
    const TResultadoEnvio fila = EnviarParaPorta("RAW:PediviaSemFila", "x");
    EXPECT_FALSE(fila.enviado);
    // The reason depends on the computer's print system, so the test requires some text and not a
    // given one.
    EXPECT_FALSE(fila.motivo.empty());

    TImpressora semPorta = Impressora(1, 2);
    semPorta.FPorta = "COM9";
    EXPECT_EQ(ImprimirPaginaTeste(semPorta).mensagem,
              "Não foi possível imprimir a página de teste em COM9: a porta não existe neste computador");
    // An empty port gets a request to fill it in, without the "Não foi possível" prefix used when
    // a named port fails.
    semPorta.FPorta = "";
    EXPECT_EQ(ImprimirPaginaTeste(semPorta).mensagem, "Informe a porta da impressora.");
}

TEST_F(EnvioTest, APrinterThatTakesNothingFailsWithinTheLimit) {
    TTerminal terminal;  // nobody reads: the terminal's buffer fills up
    const auto inicio = std::chrono::steady_clock::now();
    // One MiB is far more than a terminal buffers, so the send stalls partway and has to give up
    // at its 300 ms limit.
    const TResultadoEnvio r = EnviarParaPorta(terminal.Porta(), std::string(1 << 20, 'x'), 300ms);
    EXPECT_FALSE(r.enviado);
    EXPECT_EQ(r.motivo, "a porta não aceitou os dados a tempo");
    // The ceiling is well above 300 ms so that a slow machine passes, yet a send that ignores its
    // limit does not.
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, 5s);
}

}  // namespace
}  // namespace pedivia
