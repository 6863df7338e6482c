// The pending-order check on PostgreSQL, the sound file, and the five-minute scan of the day's order
// files in a temporary working folder.
#include "ifood/pedidos_pendentes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ambiente_ifood.h"
#include "conexao_teste.h"
#include "db/erro_banco.h"
#include "pasta_teste.h"

namespace pedivia {
namespace {

namespace fs = std::filesystem;

// Four functions are tested here from the outside, through database rows and files on disk. For
// the approval alert, each test writes rows to `venda` and then asks `TemPedidosEmAprovacao`,
// either row by row from a table of cases or as one sale after another leaves the queue. The
// ringtone lookup is judged by the path it returns. For the scan, order files are written under
// the day folder, `VerificarPedido` runs with an explicit moment, and the outcome is read from
// where each file ends up.
struct CasoAprovacao {
    const char* nome;
    int canal;
    int situacao;
    bool confirmou;
    const char* momento;  // SQL of VEN_004
    bool cancelouSistema;
    bool toca;
};

// GoogleTest finds this overload by the argument's type and shows the case name instead of the raw
// bytes of the struct.
void PrintTo(const CasoAprovacao& caso, std::ostream* os) {
    *os << caso.nome;
}

// Both moments count from the database's own `current_date`, so the rows stay "today" and
// "yesterday" whenever the tests run. 23:59 is yesterday's last minute, which separates a check by
// calendar day from one over the last 24 hours.
constexpr const char* Hoje = "current_date + time '12:00'";
constexpr const char* Ontem = "current_date - 1 + time '23:59'";

class PedidosEmAprovacao : public teste::AmbienteIfood {
protected:
    // `momento` is spliced into the statement because it is an SQL expression, which a bound
    // parameter would not evaluate. It takes no placeholder, so `cancelouSistema` is $5 although
    // it is the sixth column. Pass only constants such as `Hoje`.
    void InserirVenda(int id, int canal, int situacao, bool confirmou, const std::string& momento,
                      bool cancelouSistema) {
        banco.Executar(
            "INSERT INTO venda (ven_001, canal, sit_001, confirmou_ifood, ven_004, cancelou_sistema) "
            "VALUES ($1, $2, $3, $4, " +
                momento + ", $5)",
            {std::to_string(id), std::to_string(canal), std::to_string(situacao), confirmou ? "t" : "f",
             cancelouSistema ? "t" : "f"});
    }
};

class CasosEmAprovacao : public PedidosEmAprovacao, public ::testing::WithParamInterface<CasoAprovacao> {};

TEST_P(CasosEmAprovacao, TocaSoParaVendaDeHojeAguardando) {
    const CasoAprovacao& caso = GetParam();
    InserirVenda(1, caso.canal, caso.situacao, caso.confirmou, caso.momento, caso.cancelouSistema);
    EXPECT_EQ(TemPedidosEmAprovacao(dm), caso.toca);
}

// Each row after the first changes a single input of the first, so a failing row points at one
// condition of the check.
INSTANTIATE_TEST_SUITE_P(Alerta, CasosEmAprovacao,
                         ::testing::Values(CasoAprovacao{"ifood_de_hoje", 1, 8, false, Hoje, false, true},
                                           CasoAprovacao{"site_de_hoje", 2, 8, false, Hoje, false, true},
                                           CasoAprovacao{"outro_canal", 3, 8, false, Hoje, false, false},
                                           CasoAprovacao{"de_ontem", 1, 8, false, Ontem, false, false},
                                           CasoAprovacao{"confirmada", 1, 8, true, Hoje, false, false},
                                           CasoAprovacao{"situacao_2", 1, 2, false, Hoje, false, false},
                                           CasoAprovacao{"cancelada_pelo_sistema", 1, 8, false, Hoje, true,
                                                         false}));

TEST_F(PedidosEmAprovacao, TocaAteCadaUmaSerConfirmada) {
    EXPECT_FALSE(TemPedidosEmAprovacao(dm));
    InserirVenda(1, 1, 8, false, Hoje, false);
    InserirVenda(2, 1, 8, false, Hoje, false);
    EXPECT_TRUE(TemPedidosEmAprovacao(dm));
    // One confirmed sale must not silence the alert while sale 2 still waits.
    banco.Executar("UPDATE venda SET confirmou_ifood = true WHERE ven_001 = 1");
    EXPECT_TRUE(TemPedidosEmAprovacao(dm));
    // Sale 2 is never confirmed; leaving situation 8 is enough to end its wait.
    banco.Executar("UPDATE venda SET sit_001 = 2 WHERE ven_001 = 2");
    EXPECT_FALSE(TemPedidosEmAprovacao(dm));
}

TEST_F(PedidosEmAprovacao, FalhaDoBancoChegaAoChamador) {
    // Without this column the query itself fails. A false result here would look just like having
    // no orders waiting.
    banco.Executar("ALTER TABLE venda DROP COLUMN confirmou_ifood");
    EXPECT_THROW(TemPedidosEmAprovacao(dm), EDatabaseError);
}

TEST(ToqueIfood, SoQuandoOArquivoExisteNaPastaDoPrograma) {
    teste::TPastaTemporaria pasta;
    EXPECT_EQ(ArquivoToqueIfood(), std::nullopt);
    // Three bytes are no playable sound, yet the path is returned: the file's presence decides,
    // not its content.
    teste::GravarArquivo(pasta.Caminho() / "toque_ifood.mp3", "ID3");
    EXPECT_EQ(ArquivoToqueIfood(), pasta.Caminho() / "toque_ifood.mp3");
}

// The scan runs at a fixed moment; its day folder is "Pedidos/10-05-2024".
class VerificarPedidoTest : public teste::TPastaTeste {
protected:
    const TDateTime agora = TDateTime::Codificar(2024, 5, 10, 12, 0, 0);

    fs::path Dia() const { return Pasta() / "Pedidos" / "10-05-2024"; }

    // An order file as the importers keep them (the JSON over several lines), for an order created
    // `segundos` before `agora` in the store's time.
    void GravarPedido(const std::string& arquivo, const std::string& displayId, int segundos,
                      const fs::path& pasta = {}) {
        // `createdAt` is written three hours ahead of the store's clock. With `segundos` = 300,
        // 12:00:00 becomes 15:00:00 and then 14:55:00.
        const TDateTime criado = agora.SomarMinutos(180).SomarSegundos(-segundos);
        Escrever((pasta.empty() ? Dia() : pasta) / arquivo,
                 "{\r\n  \"displayId\": \"" + displayId + "\",\r\n  \"createdAt\": \"" +
                     EscreverISO8601(criado) + "\",\r\n  \"orderType\": \"DELIVERY\"\r\n}\r\n");
    }
    bool Cancelado(const std::string& nome) const { return fs::exists(Dia() / "Cancelados" / nome); }
    bool Aguardando(const std::string& nome) const { return fs::exists(Dia() / nome); }
};

TEST_F(VerificarPedidoTest, CincoMinutosDepoisDeCriadoVaiParaCancelados) {
    // The limit is inclusive: 299 seconds still waits and 300 is cancelled.
    const struct {
        const char* id;
        int segundos;
        bool cancela;
    } casos[] = {{"1001", 240, false}, {"1002", 299, false}, {"1003", 300, true}, {"1004", 3600, true}};
    for (const auto& caso : casos) GravarPedido(std::string(caso.id) + ".txt", caso.id, caso.segundos);

    VerificarPedido(agora);

    for (const auto& caso : casos) {
        const std::string nome = std::string(caso.id) + ".txt";
        EXPECT_EQ(Cancelado(nome), caso.cancela) << caso.id;
        // Checked besides `Cancelado`, so that a file copied instead of moved, or lost altogether,
        // fails too.
        EXPECT_EQ(Aguardando(nome), !caso.cancela) << caso.id;
    }
}

TEST_F(VerificarPedidoTest, ArquivoQueNaoEhPedidoParaAVarreduraAli) {
    // Text that is not JSON, an empty file, and valid JSON that is not an object must all stop the
    // scan alike.
    for (const std::string conteudo : {"não é um pedido", "", "[]"}) {
        // Each content starts from an empty tree; otherwise the 1001.txt cancelled in the previous
        // round would satisfy the check by itself.
        fs::remove_all(Pasta() / "Pedidos");
        GravarPedido("1001.txt", "1001", 600);
        Escrever(Dia() / "5000.txt", conteudo);
        GravarPedido("9001.txt", "9001", 600);

        // The second cycle shows that the bad file stays in place and goes on holding back
        // 9001.txt, old as that order is.
        for (int ciclo = 0; ciclo < 2; ++ciclo) {
            VerificarPedido(agora);
            EXPECT_TRUE(Cancelado("1001.txt")) << "listed before the bad file: '" << conteudo << "'";
            EXPECT_TRUE(Aguardando("5000.txt"));
            EXPECT_TRUE(Aguardando("9001.txt")) << "waits behind the bad file: '" << conteudo << "'";
        }
    }
}

TEST_F(VerificarPedidoTest, MoveOArquivoDoDisplayIdSemSairDaPasta) {
    // The file moved is named by the order's DisplayId; one that names a path stops the scan.
    GravarPedido("a.txt", "7", 600);
    // At 60 seconds this order is too young to be moved on its own account. It goes because a.txt,
    // 600 seconds old, carries DisplayId 7, while a.txt itself stays.
    GravarPedido("7.txt", "7", 60);
    GravarPedido("b.txt", "../../fora", 600);
    // From the day folder, `../../fora` plus ".txt" resolves to exactly this file, so a move that
    // followed the path would take it away.
    Escrever(Pasta() / "fora.txt", "fora da fila");
    GravarPedido("c.txt", "c", 600);

    VerificarPedido(agora);

    EXPECT_TRUE(Cancelado("7.txt"));
    EXPECT_TRUE(Aguardando("a.txt"));
    EXPECT_TRUE(fs::exists(Pasta() / "fora.txt"));
    EXPECT_TRUE(Aguardando("c.txt"));
}

TEST_F(VerificarPedidoTest, PastaDoDiaAusenteOuDeAreaNaoEhTocada) {
    VerificarPedido(agora);
    EXPECT_FALSE(fs::exists(Pasta() / "Pedidos"));

    const fs::path area = Pasta() / "Pedidos" / "IFOOD" / "10-05-2024";
    // Both orders are 600 seconds old, past the limit, so only their location keeps them from
    // being cancelled.
    GravarPedido("1001.txt", "1001", 600, area);
    fs::create_directories(Dia() / "Integrados");
    GravarPedido("1002.txt", "1002", 600, Dia() / "Integrados");
    VerificarPedido(agora);
    EXPECT_TRUE(fs::exists(area / "1001.txt"));
    EXPECT_TRUE(fs::exists(Dia() / "Integrados" / "1002.txt"));
    EXPECT_FALSE(fs::exists(Dia() / "Cancelados"));
}

TEST_F(VerificarPedidoTest, MoverArquivoAusenteNaoFazNada) {
    EXPECT_NO_THROW(MoverArquivoPedido("1001", "Integrados", agora));
    EXPECT_FALSE(fs::exists(Dia() / "Integrados"));
    // The name is refused even though no such file exists, so a bad name is not mistaken for an
    // absent file.
    EXPECT_THROW(MoverArquivoPedido("../1001", "Integrados", agora), std::invalid_argument);

    Escrever(Dia() / "1001.txt", "pedido");
    // Writing this file puts the lower-case folder in place first. Where file names are
    // case-sensitive, a move into a new `Integrados` would leave nothing at the path read below.
    Escrever(Dia() / "integrados" / "antigo.txt", "");
    MoverArquivoPedido("1001", "Integrados", agora);
    EXPECT_EQ(Ler(Dia() / "integrados" / "1001.txt"), "pedido") << "the existing folder, in any case";
}

}  // namespace
}  // namespace pedivia
