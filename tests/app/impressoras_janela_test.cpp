// The printer windows on Qt's offscreen platform against the real database: the edit window's layout,
// a new printer's empty state, loading and storing, "Testar" to a network printer on loopback, the
// list window with "Novo" and "Editar", and the main window's menu entry "Impressoras".
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

#include "apoio_app.h"
#include "app/engine.h"
#include "app/ui/frm_principal.h"
#include "conexao_teste.h"
#include "pg_database.h"
#include "printers/portas_impressora.h"
#include "printers/ui/frm_cadastrar_impressora.h"
#include "printers/ui/frm_listagem_impressora.h"
#include "receptor_tcp.h"

namespace pedivia {
namespace {

using namespace std::chrono_literals;
using teste::TLinhas;

// Looks a child up by object name and type, through every level of the window. A name that is
// missing or belongs to another type marks the test as failed but does not stop it, and null comes
// back, which is why the layout test asserts the pointer again before using it.
template <class T>
T* Filho(QWidget& janela, const char* nome) {
    T* filho = janela.findChild<T*>(nome);
    EXPECT_NE(filho, nullptr) << nome;
    return filho;
}

// Runs the action on the next window of class W to be shown (a modal window, inside its own event
// loop); the action closes it.
template <class W>
class TQuandoAbrir {
public:
    // Has to be constructed before the click that opens the window: a modal window holds that
    // click until it closes, so only a timer firing inside the window's own event loop can reach
    // it. The timer looks for the window every 10 ms.
    explicit TQuandoAbrir(std::function<void(W&)> acao) : FAcao(std::move(acao)) {
        FTimer.setInterval(10);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* janela = qobject_cast<W*>(w);
                // The top-level list also holds windows that were built but not shown yet, and
                // acting on one of those would come before its values are loaded.
                if (!janela || !janela->isVisible()) continue;
                // Stopped before the action runs, because the action may process events itself,
                // and a further tick would then find the same window and run the action a second
                // time.
                FTimer.stop();
                ++FVezes;
                FAcao(*janela);
                return;
            }
        });
        FTimer.start();
    }
    // 0 while no such window has appeared, 1 once the action has been started; the timer is not
    // started again, so it goes no higher.
    int Vezes() const { return FVezes; }

private:
    std::function<void(W&)> FAcao;
    // Declared after FAcao and so destroyed before it: no tick can arrive once the action is gone.
    QTimer FTimer;
    int FVezes = 0;
};

// Gives each test its own database and an open connection to it. The tests drive the windows
// through their widgets and then compare the stored rows.
class JanelasImpressoraTest : public ::testing::Test {
protected:
    // Every printer as rows of text, ordered by number so that comparisons don't depend on the
    // order of storage. The model and the code page appear as the numbers of their list entries.
    TLinhas Impressoras() {
        return FBanco.Consultar(
            "select id, descricao, modelo, porta, paginadecodigo from impressora order by id");
    }

    // Comes first because Qt needs the application object before any widget is created.
    QApplication& FApp = teste::AppTeste();
    teste::TPastaTemporaria FPasta;
    teste::TBancoTeste FBanco;
    // Built from FBanco's parameters, so it must stay declared after FBanco.
    TConexao FConexao{teste::ParametrosTeste(FBanco)};
};

// One expected control of the edit window: its object name, its exact class, its caption and its
// tooltip, where an empty tooltip means that none may be set.
struct TControle {
    const char* nome;
    const char* classe;
    const char* rotulo;  // the label above it, or the check box's caption
    const char* dica;
};

// Checks the window as constructed, before show() loads a printer into it. The values expected
// here are therefore the design's own, such as 48 columns, and not the ones a new printer shows.
TEST_F(JanelasImpressoraTest, EditWindowLayout) {
    TfrmCadastrarImpressora janela(FConexao);
    EXPECT_EQ(janela.windowTitle(), "Cadastrar Impressora");
    EXPECT_EQ(janela.size(), QSize(474, 497));
    EXPECT_EQ(janela.font().pixelSize(), 13);
    EXPECT_FALSE(janela.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(janela.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(janela.Identificador(), -1);
    EXPECT_EQ(Filho<QGroupBox>(janela, "gbConfiguracao")->title(), "Configuração");

    const char* dicaPorta =
        "Conecta a Porta Serial a cada comando enviado\nDesconecta da Porta Serial após o envio";
    const TControle controles[] = {
        {"edtNomeImpressora", "QLineEdit", "Nome da Impressora", ""},
        {"cbxModelo", "QComboBox", "Modelo", ""},
        {"cbxPorta", "QComboBox", "Porta", ""},
        {"seColunas", "QSpinBox", "Colunas", ""},
        {"seEspLinhas", "QSpinBox", "Espaços", ""},
        {"seLinhasBuffer", "QSpinBox", "Buffer", ""},
        {"seLinhasPular", "QSpinBox", "Linhas à Pular", ""},
        {"cbxPagCodigo", "QComboBox", "Pag.codigo", "Pagina de código usada pela Impressora POS"},
        {"cbControlePorta", "QCheckBox", "Controle Porta", dicaPorta},
        {"cbCortarPapel", "QCheckBox", "Cortar Papel", dicaPorta},
        {"cbTraduzirTags", "QCheckBox", "TraduzirTags", "Traduz as Tags de Formatação e Cod.Barras"},
        {"cbIgnorarTags", "QCheckBox", "IgnorarTags", "Não processa as Tags, imprime-as como texto normal"},
    };
    for (const TControle& c : controles) {
        auto* w = Filho<QWidget>(janela, c.nome);
        ASSERT_NE(w, nullptr);
        // The lookup above asks only for a QWidget, so the real class is compared by name; a
        // subclass with its own meta-object would fail too.
        EXPECT_STREQ(w->metaObject()->className(), c.classe) << c.nome;
        EXPECT_EQ(w->toolTip(), QString::fromUtf8(c.dica)) << c.nome;
        // A check box carries its own caption, so there is no separate label to look for.
        if (auto* caixa = qobject_cast<QCheckBox*>(w)) {
            EXPECT_EQ(caixa->text(), QString::fromUtf8(c.rotulo));
            continue;
        }
        // A label counts only if the same one has both the expected text and this control as its
        // buddy, the link Qt uses to pass a label's shortcut on to its field.
        bool rotulado = false;
        for (QLabel* rotulo : janela.findChildren<QLabel*>())
            rotulado = rotulado || (rotulo->buddy() == w && rotulo->text() == QString::fromUtf8(c.rotulo));
        EXPECT_TRUE(rotulado) << c.nome;
    }
    EXPECT_TRUE(Filho<QComboBox>(janela, "cbxPorta")->isEditable());
    EXPECT_FALSE(Filho<QComboBox>(janela, "cbxModelo")->isEditable());
    EXPECT_FALSE(Filho<QComboBox>(janela, "cbxPagCodigo")->isEditable());

    struct TFaixa {
        const char* nome;
        int minimo, maximo, valor;
    };
    // The limits matter when loading as well: a spin box pulls a value outside its range to the
    // nearest end, so 0 columns become 1 and 2000 become 999.
    for (const TFaixa& f : {TFaixa{"seColunas", 1, 999, 48}, TFaixa{"seEspLinhas", 0, 255, 0},
                            TFaixa{"seLinhasBuffer", 0, 255, 0}, TFaixa{"seLinhasPular", 0, 255, 0}}) {
        auto* spin = Filho<QSpinBox>(janela, f.nome);
        EXPECT_EQ(spin->minimum(), f.minimo) << f.nome;
        EXPECT_EQ(spin->maximum(), f.maximo) << f.nome;
        EXPECT_EQ(spin->value(), f.valor) << f.nome;
    }
    EXPECT_FALSE(Filho<QCheckBox>(janela, "cbControlePorta")->isChecked());
    EXPECT_TRUE(Filho<QCheckBox>(janela, "cbCortarPapel")->isChecked());
    EXPECT_TRUE(Filho<QCheckBox>(janela, "cbTraduzirTags")->isChecked());
    EXPECT_FALSE(Filho<QCheckBox>(janela, "cbIgnorarTags")->isChecked());

    // Everything about the design's values has to be checked above this line, because showing the
    // window replaces them. The panel check needs it the other way round: no child of an unshown
    // window is visible, so it would prove nothing earlier.
    janela.show();
    for (const char* painel : {"pnlCodigos", "pnlGaveta"})
        EXPECT_FALSE(Filho<QWidget>(janela, painel)->isVisible());
    // Starts below zero so that a first button at the very left edge still passes; each following
    // one must lie strictly further right.
    int x = -1;
    for (const char* nome : {"btnTestar", "btnCancelar", "btnGravar"}) {
        auto* botao = Filho<QPushButton>(janela, nome);
        EXPECT_EQ(botao->size(), QSize(100, 50)) << nome;
        EXPECT_GT(botao->x(), x) << nome << " left to right";
        x = botao->x();
    }
    EXPECT_EQ(Filho<QPushButton>(janela, "btnTestar")->text(), "Testar");
    EXPECT_EQ(Filho<QPushButton>(janela, "btnCancelar")->text(), "Cancelar");
    EXPECT_EQ(Filho<QPushButton>(janela, "btnGravar")->text(), "Gravar");
    janela.close();
}

TEST_F(JanelasImpressoraTest, ANewPrinterShowsEverythingEmptyAndSavingTwiceStoresOne) {
    TfrmCadastrarImpressora janela(FConexao);
    // Showing the window is what loads the printer. With no number set there is no row to read,
    // and the fields end up as the checks below expect.
    janela.show();

    auto* modelo = Filho<QComboBox>(janela, "cbxModelo");
    auto* porta = Filho<QComboBox>(janela, "cbxPorta");
    auto* pagina = Filho<QComboBox>(janela, "cbxPagCodigo");
    // Position matters as much as the count: the list index is the number stored, so ppExterno
    // must stay 13 and pc1252 must stay 6. An entry inserted in the middle would change the
    // meaning of rows already stored.
    ASSERT_EQ(modelo->count(), 14);
    EXPECT_EQ(modelo->itemText(13), "ppExterno");
    ASSERT_EQ(pagina->count(), 7);
    EXPECT_EQ(pagina->itemText(6), "pc1252");
    // The ports depend on the computer running the test, so the expected list is asked for here
    // instead of being written out. The one entry more is the empty port of a new printer.
    const std::vector<std::string> portas = ListarPortas();
    ASSERT_EQ(porta->count(), static_cast<int>(portas.size()) + 1);
    for (size_t i = 0; i < portas.size(); ++i)
        EXPECT_EQ(porta->itemText(static_cast<int>(i)).toStdString(), portas[i]);

    // Whatever the design's defaults: every value read as 0 or empty.
    EXPECT_EQ(Filho<QLineEdit>(janela, "edtNomeImpressora")->text(), "");
    EXPECT_EQ(modelo->currentText(), "ppTexto");
    EXPECT_EQ(porta->currentIndex(), porta->count() - 1) << "an empty entry appended and selected";
    EXPECT_EQ(porta->currentText(), "");
    EXPECT_EQ(pagina->currentText(), "pcNone");
    // The value read is 0, which the spin box raises to its minimum of 1.
    EXPECT_EQ(Filho<QSpinBox>(janela, "seColunas")->value(), 1);
    for (const char* spin : {"seEspLinhas", "seLinhasBuffer", "seLinhasPular"})
        EXPECT_EQ(Filho<QSpinBox>(janela, spin)->value(), 0) << spin;
    for (const char* caixa : {"cbControlePorta", "cbCortarPapel", "cbTraduzirTags", "cbIgnorarTags"})
        EXPECT_FALSE(Filho<QCheckBox>(janela, caixa)->isChecked()) << caixa;

    // The apostrophe would end the text early in a statement that pasted the name between quotes,
    // and the accent shows that the encoding survives the round trip.
    Filho<QLineEdit>(janela, "edtNomeImpressora")->setText("Cozinha d'Ângelo");
    porta->setEditText("TCP:10.0.0.9:9100");
    modelo->setCurrentIndex(1);
    pagina->setCurrentText("pc850");
    Filho<QPushButton>(janela, "btnGravar")->click();
    // The click has already returned while the message is still there, so saving does not wait for
    // it to be dismissed.
    auto* aviso = janela.findChild<QMessageBox*>("msgGravarImpressora");
    ASSERT_NE(aviso, nullptr) << "Gravar says it saved";
    EXPECT_EQ(aviso->text(), "Impressora 1 gravada.");
    aviso->close();
    // Going from -1 to 1 here is what makes the next click an update; if the window kept -1, a
    // second row would appear.
    EXPECT_EQ(janela.Identificador(), 1) << "the window holds the printer it wrote";
    // A change and a second "Gravar" update that printer instead of writing another one.
    pagina->setCurrentText("pc860");
    Filho<QPushButton>(janela, "btnGravar")->click();

    EXPECT_TRUE(janela.isVisible()) << "the window stays open";
    EXPECT_EQ(janela.Identificador(), 1);
    // One row only, holding the second choice of code page: pc860 is entry 4 of the list, counted
    // from 0.
    EXPECT_EQ(Impressoras(), (TLinhas{{"1", "Cozinha d'Ângelo", "1", "TCP:10.0.0.9:9100", "4"}}));
    // The raised column count is what gets stored, 1 and not 0, and the unticked box goes in as 0.
    EXPECT_EQ(FBanco.Consultar("select deviceparams, colunas, cortarpapel from impressora where id = 1"),
              (TLinhas{{"", "1", "0"}}));
    janela.close();
}

TEST_F(JanelasImpressoraTest, AStoredPrinterIsShownAndUpdatedUnderItsNumber) {
    // Values picked for their edges: 2000 columns exceed the limit of 999, one flag holds 2
    // instead of 0 or 1, and COM9 is not among this computer's ports. The second printer is there
    // to show that saving the first leaves it alone.
    FBanco.Executar(
        "insert into impressora values (4, 'BAR', 3, 'COM9', 'x', 2000, 7, 8, 9, 1, 1, 2, 1, 2), "
        "(5, 'COZINHA', 1, '/tmp/ecf.txt', '', 48, 0, 0, 0, 0, 0, 0, 0, 0)");
    {
        TfrmCadastrarImpressora janela(FConexao);
        // The number must be set before show(), which reads the printer's row.
        janela.DefinirIdentificador(4);
        janela.show();
        auto* porta = Filho<QComboBox>(janela, "cbxPorta");
        EXPECT_EQ(porta->currentText(), "COM9");
        EXPECT_EQ(porta->currentIndex(), porta->count() - 1) << "a port this computer lacks is appended";
        EXPECT_EQ(porta->count(), static_cast<int>(ListarPortas().size()) + 1);
        EXPECT_EQ(Filho<QLineEdit>(janela, "edtNomeImpressora")->text(), "BAR");
        EXPECT_EQ(Filho<QComboBox>(janela, "cbxModelo")->currentText(), "ppEscDaruma");
        EXPECT_EQ(Filho<QComboBox>(janela, "cbxPagCodigo")->currentText(), "pc850");
        EXPECT_EQ(Filho<QSpinBox>(janela, "seColunas")->value(), 999) << "brought into the spin edit's range";
        EXPECT_EQ(Filho<QSpinBox>(janela, "seEspLinhas")->value(), 7);
        EXPECT_EQ(Filho<QSpinBox>(janela, "seLinhasBuffer")->value(), 8);
        EXPECT_EQ(Filho<QSpinBox>(janela, "seLinhasPular")->value(), 9);
        EXPECT_TRUE(Filho<QCheckBox>(janela, "cbCortarPapel")->isChecked());
        EXPECT_TRUE(Filho<QCheckBox>(janela, "cbControlePorta")->isChecked());
        EXPECT_FALSE(Filho<QCheckBox>(janela, "cbTraduzirTags")->isChecked()) << "checked exactly when 1";
        EXPECT_TRUE(Filho<QCheckBox>(janela, "cbIgnorarTags")->isChecked());

        // Only the code page is changed by hand, yet saving writes back all the fields as the
        // window shows them.
        Filho<QComboBox>(janela, "cbxPagCodigo")->setCurrentText("pc1252");
        Filho<QPushButton>(janela, "btnGravar")->click();
        janela.close();
    }
    // BAR moves from code page 2 to 6, the position of pc1252, and COZINHA keeps its values.
    EXPECT_EQ(Impressoras(),
              (TLinhas{{"4", "BAR", "3", "COM9", "6"}, {"5", "COZINHA", "1", "/tmp/ecf.txt", "0"}}));
    // The window's view replaces what was stored: 2000 columns become 999, the flag of 2 becomes 0
    // and the device parameters 'x' become empty.
    EXPECT_EQ(FBanco.Consultar("select deviceparams, colunas, traduzirtags from impressora where id = 4"),
              (TLinhas{{"", "999", "0"}}));

    // A port of the list is selected in place, not appended.
    TfrmCadastrarImpressora janela(FConexao);
    janela.DefinirIdentificador(5);
    janela.show();
    auto* porta = Filho<QComboBox>(janela, "cbxPorta");
    // No extra entry this time, unlike COM9 above, which made the list one longer.
    EXPECT_EQ(porta->count(), static_cast<int>(ListarPortas().size()));
    EXPECT_EQ(porta->currentText(), "/tmp/ecf.txt");
    janela.close();
}

TEST_F(JanelasImpressoraTest, CancelarClosesWithoutStoring) {
    TfrmCadastrarImpressora janela(FConexao);
    janela.show();
    Filho<QLineEdit>(janela, "edtNomeImpressora")->setText("BAR");
    Filho<QPushButton>(janela, "btnCancelar")->click();
    EXPECT_FALSE(janela.isVisible());
    EXPECT_EQ(janela.result(), QDialog::Rejected);
    // The typed name was discarded and no row was written.
    EXPECT_EQ(Impressoras(), TLinhas{});
}

TEST_F(JanelasImpressoraTest, TestarPrintsOnTheChosenPortAndTellsTheOutcome) {
    // Plays the network printer: it accepts the connection on loopback and keeps the bytes it
    // receives.
    teste::TReceptorTcp impressora;
    TfrmCadastrarImpressora janela(FConexao);
    janela.show();
    Filho<QLineEdit>(janela, "edtNomeImpressora")->setText("COZINHA");
    Filho<QComboBox>(janela, "cbxModelo")->setCurrentText("ppEscPosEpson");
    Filho<QComboBox>(janela, "cbxPagCodigo")->setCurrentText("pc850");
    // Ticked by hand because a new printer starts with it off, and the cut command expected at the
    // end of the page depends on it.
    Filho<QCheckBox>(janela, "cbCortarPapel")->setChecked(true);

    // Runs one test print to the given port and returns the text of the message that reports it.
    // The message is dismissed before returning, so the next call starts without it.
    auto testar = [&](const std::string& porta) -> QString {
        Filho<QComboBox>(janela, "cbxPorta")->setEditText(QString::fromStdString(porta));
        Filho<QPushButton>(janela, "btnTestar")->click();
        QMessageBox* aviso = nullptr;
        // The outcome comes some time after the click, so the message is looked up afresh on each
        // try until it is on screen.
        EXPECT_TRUE(teste::EsperarAte(
            [&] {
                aviso = janela.findChild<QMessageBox*>("msgTesteImpressora");
                return aviso && aviso->isVisible();
            },
            20s));
        // Without a message the empty text makes the caller's comparison fail, instead of a null
        // pointer ending the whole run.
        if (!aviso) return {};
        const QString texto = aviso->text();
        aviso->accept();
        // An accepted box can remain a child of the window for a moment, and as every outcome uses
        // the same object name, the next search could find this old one.
        teste::EsperarAte([&] { return !janela.findChild<QMessageBox*>("msgTesteImpressora"); }, 5s);
        return texto;
    };

    EXPECT_EQ(testar(impressora.Endereco()),
              QString::fromStdString("Página de teste enviada para " + impressora.Endereco() + "."));
    // Must hold before the next line, since front() needs at least one connection received.
    ASSERT_TRUE(impressora.EsperarConexoes(1));
    const std::string pagina = impressora.Recebidos().front();
    // In ESC/POS, ESC @ resets the printer and ESC t 2 selects its code page 2, the PC850 chosen
    // above. The reset has to come first or it would undo the selection.
    EXPECT_EQ(pagina.substr(0, 5), std::string("\x1b@\x1bt\x02", 5));
    EXPECT_NE(pagina.find("Impressora: COZINHA\n"), std::string::npos);
    // GS V B 0 feeds the paper and cuts it. The length is given because the last byte is zero,
    // where a plain C string would end after three.
    EXPECT_EQ(pagina.substr(pagina.size() - 4), std::string("\x1dVB\x00", 4));

    // Nothing listens on this port, so the connection is refused at once and the failure message
    // can be compared word for word.
    const std::string fechada = "TCP:127.0.0.1:" + std::to_string(teste::TReceptorTcp::PortaFechada());
    EXPECT_EQ(testar(fechada),
              QString::fromStdString("Não foi possível imprimir a página de teste em " + fechada +
                                     ": a impressora recusou a conexão (Connection refused)"));
    // After a failure the button must take another click, so that the user can correct the port
    // and try again.
    EXPECT_TRUE(Filho<QPushButton>(janela, "btnTestar")->isEnabled());
    EXPECT_EQ(Impressoras(), TLinhas{}) << "testing stores nothing";
    janela.close();
}

TEST_F(JanelasImpressoraTest, ListWindowShowsThePrintersAndAddsAndEditsThem) {
    // Takes the connection parameters, where the edit window is handed an open connection.
    TfrmListagemImpressora lista(teste::ParametrosTeste(FBanco));
    EXPECT_EQ(lista.windowTitle(), "Listagem de Impressora");
    EXPECT_EQ(lista.size(), QSize(914, 472));
    EXPECT_EQ(lista.font().pixelSize(), 11);
    auto* novo = Filho<QToolButton>(lista, "btnNovo");
    auto* editar = Filho<QToolButton>(lista, "btnEditar");
    EXPECT_EQ(novo->text(), "Novo");
    EXPECT_EQ(novo->toolTip(), "Cadastrar nova impressora");
    EXPECT_EQ(editar->text(), "Editar");
    EXPECT_EQ(editar->toolTip(), "Editar Impressora");
    EXPECT_EQ(Filho<QLabel>(lista, "lblGrupoArquivo")->text(), "Arquivo");

    lista.show();
    auto* grade = Filho<QTableView>(lista, "cxGrid1");
    EXPECT_EQ(grade->model()->rowCount(), 0);
    // Stops the test here if the count is off, because the loop below indexes four columns.
    ASSERT_EQ(grade->model()->columnCount(), 4);
    // Headings with their widths in pixels; together they take 908 of the window's 914.
    const std::pair<const char*, int> colunas[] = {
        {"Identificador", 109}, {"Descrição", 342}, {"Modelo", 196}, {"Porta", 261}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(grade->model()->headerData(i, Qt::Horizontal).toString(),
                  QString::fromUtf8(colunas[i].first));
        EXPECT_EQ(grade->columnWidth(i), colunas[i].second);
    }
    // Cells can't be typed into: changes go through the edit window, which works on whole rows.
    EXPECT_EQ(grade->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(grade->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_TRUE(grade->alternatingRowColors());
    EXPECT_EQ(grade->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(grade->palette().color(QPalette::AlternateBase), QColor(0xc0, 0xc0, 0xc0));
    EXPECT_EQ(grade->font().pixelSize(), 16);

    // "Editar" on the empty list edits number 0, which behaves as a new printer.
    int32_t editado = 99;
    {
        // Armed before the click, which returns only when the edit window has closed. The action
        // must therefore end with close(), or the test would hang inside the click.
        TQuandoAbrir<TfrmCadastrarImpressora> aoAbrir([&](TfrmCadastrarImpressora& janela) {
            editado = janela.Identificador();
            janela.findChild<QLineEdit*>("edtNomeImpressora")->setText("COZINHA");
            janela.findChild<QComboBox*>("cbxPorta")->setEditText("/dev/usb/lp0");
            janela.findChild<QPushButton*>("btnGravar")->click();
            janela.close();
        });
        editar->click();
        EXPECT_EQ(aoAbrir.Vezes(), 1);
    }
    // With no current row "Editar" passes 0, whereas "Novo" leaves -1. Both store a new printer,
    // and this one gets number 1.
    EXPECT_EQ(editado, 0);
    ASSERT_EQ(grade->model()->rowCount(), 1) << "the list is loaded again";
    EXPECT_EQ(grade->model()->index(0, 1).data().toString(), "COZINHA");

    {
        TQuandoAbrir<TfrmCadastrarImpressora> aoAbrir([&](TfrmCadastrarImpressora& janela) {
            editado = janela.Identificador();
            janela.findChild<QLineEdit*>("edtNomeImpressora")->setText("BAR");
            janela.findChild<QComboBox*>("cbxModelo")->setCurrentIndex(2);
            janela.findChild<QComboBox*>("cbxPorta")->setEditText("TCP:192.168.0.31:9100");
            janela.findChild<QPushButton*>("btnGravar")->click();
            janela.close();
        });
        novo->click();
    }
    EXPECT_EQ(editado, -1);
    ASSERT_EQ(grade->model()->rowCount(), 2);
    // The grid shows the model as its stored number, 2, and not by its name.
    const QStringList segunda = {"2", "BAR", "2", "TCP:192.168.0.31:9100"};
    for (int c = 0; c < 4; ++c) EXPECT_EQ(grade->model()->index(1, c).data().toString(), segunda[c]);

    // "Editar" takes the current row's number.
    grade->setCurrentIndex(grade->model()->index(1, 0));
    {
        TQuandoAbrir<TfrmCadastrarImpressora> aoAbrir([&](TfrmCadastrarImpressora& janela) {
            editado = janela.Identificador();
            EXPECT_EQ(janela.findChild<QLineEdit*>("edtNomeImpressora")->text(), "BAR");
            janela.findChild<QLineEdit*>("edtNomeImpressora")->setText("BAR NOVO");
            janela.findChild<QPushButton*>("btnGravar")->click();
            janela.close();
        });
        editar->click();
    }
    EXPECT_EQ(editado, 2);
    EXPECT_EQ(grade->model()->index(1, 1).data().toString(), "BAR NOVO");
    // The rows were loaded again after the edit, so the list has to find the printer's row and
    // make it current once more.
    EXPECT_EQ(grade->currentIndex().row(), 1) << "the edited printer stays the current row";
    // The first printer's model and code page were never touched, so both are stored as 0, the
    // first entry of their lists.
    EXPECT_EQ(Impressoras(), (TLinhas{{"1", "COZINHA", "0", "/dev/usb/lp0", "0"},
                                      {"2", "BAR NOVO", "2", "TCP:192.168.0.31:9100", "0"}}));
    lista.close();
}

TEST_F(JanelasImpressoraTest, TheMenuEntryOpensTheList) {
    FBanco.Executar("insert into impressora (id, descricao, modelo, porta) values (1, 'COZINHA', 1, 'LPT1')");
    // The engine is constructed but not started: the menu entry and the list need only the
    // database.
    Engine engine{teste::ParametrosTeste(FBanco)};
    TfrmPrincipal principal(engine);
    auto* item = Filho<QPushButton>(principal, "btnCadastroImpressoraProducao");
    // A click on a disabled button does nothing, so the test would otherwise fail later, and less
    // clearly.
    ASSERT_TRUE(item->isEnabled());

    QString titulo;
    // Starts at -1 so that an action that never ran can't be mistaken for an empty list.
    int linhas = -1;
    // Title and row count are copied out while the list is open, because the checks run after it
    // has closed and the click has returned.
    TQuandoAbrir<TfrmListagemImpressora> aoAbrir([&](TfrmListagemImpressora& lista) {
        titulo = lista.windowTitle();
        linhas = lista.findChild<QTableView*>("cxGrid1")->model()->rowCount();
        lista.close();
    });
    item->click();
    EXPECT_EQ(aoAbrir.Vezes(), 1);
    EXPECT_EQ(titulo, "Listagem de Impressora");
    EXPECT_EQ(linhas, 1);
}

}  // namespace
}  // namespace pedivia
