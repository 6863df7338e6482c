// The synchronisation settings window on Qt's offscreen platform, on a real POS database: its layout,
// the switch written at once, adding, editing, saving and removing related stores, the checks before
// saving, the folder dialog, and the main window's menu entry that opens it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "apoio_app.h"
#include "app/engine.h"
#include "app/ui/frm_principal.h"
#include "common/prompt.h"
#include "conexao_teste.h"
#include "db/database.h"
#include "sync/ui/frm_configuracao_sincronizacao.h"

namespace pedivia {
namespace {

using namespace std::chrono_literals;
using teste::TLinhas;
namespace fs = std::filesystem;

// Answers the window's questions and keeps what it was told.
class TPromptTeste : public IPrompt {
public:
    // Records the question before answering, so a test can check that it was asked even when the
    // answer is no.
    bool Confirmar(std::string_view msg, std::string_view) override {
        confirmacoes.emplace_back(msg);
        return resposta;
    }
    std::optional<std::string> Perguntar(std::string_view, std::string_view, std::string_view) override {
        return std::nullopt;
    }
    // Title and text are kept as one string, such as "Atenção: Informe uma pasta de destino.",
    // which the validation cases compare whole.
    void Informar(std::string_view msg, std::string_view titulo) override {
        avisos.push_back(std::string(titulo) + ": " + std::string(msg));
    }
    void Erro(std::string_view msg) override { erros.emplace_back(msg); }

    // Answers yes unless a test changes it.
    bool resposta = true;
    std::vector<std::string> confirmacoes, avisos, erros;
};

class ConfiguracaoSincronizacaoTest : public ::testing::Test {
protected:
    // The single company row has its synchronisation flag on, which is why the switch starts
    // ticked. The prompt is installed last, as a pointer to this fixture's member.
    void SetUp() override {
        teste::AppTeste();
        TDataBase(dm).ExecutarQuerys();
        banco.Executar(
            "insert into empresas (emp_001, emp_002, sicronizacao_dados) values (1, 'LOJA', true)");
        fs::create_directories(Pasta() / "saida");
        fs::create_directories(Pasta() / "entrada");
        DefinirPrompt(&prompt);
    }
    // Clears the pointer before the prompt member is destroyed, so it never outlives the object.
    void TearDown() override { DefinirPrompt(nullptr); }

    fs::path Pasta() const { return trabalho.Pasta(); }
    std::string Caminho(const char* nome) const { return (Pasta() / nome).string(); }
    // Ordered by id, so rows come in the order they were added. The outgoing folder comes before
    // the incoming one here, the reverse of the grid's columns.
    TLinhas Lojas() {
        return banco.Consultar(
            "select descricao, idempresapai, idempresafilho, pastasaida, pastaentrada from "
            "empresa_sincronizacao "
            "order by id");
    }

    // Looks a child up by object name and type and gives null when there is none. The helpers
    // below use the result at once, so the names must match the window's exactly.
    template <class T>
    static T* Componente(QWidget& janela, const char* nome) {
        return janela.findChild<T*>(nome);
    }
    // click() runs the connected handlers before it returns, so the effects can be checked on the
    // next line. On a disabled button it does nothing.
    static void Clicar(QWidget& janela, const char* botao) {
        Componente<QPushButton>(janela, botao)->click();
    }
    // setText also works on a disabled field, so a test that needs to know whether the user could
    // type must check Habilitado.
    static void Escrever(QWidget& janela, const char* edit, const std::string& texto) {
        Componente<QLineEdit>(janela, edit)->setText(QString::fromStdString(texto));
    }
    static QString Texto(QWidget& janela, const char* edit) {
        return Componente<QLineEdit>(janela, edit)->text();
    }
    // Also false when the component itself is enabled but sits in a disabled parent.
    static bool Habilitado(QWidget& janela, const char* nome) {
        return Componente<QWidget>(janela, nome)->isEnabled();
    }

    // Browsing: "Adcionar", "Editar" and "Remover" on, "Gravar" off; entering the other way round.
    static void EsperarNavegacao(QWidget& janela, bool navegando) {
        for (const char* b : {"btnAdd", "btnEditar", "btnRemover"})
            EXPECT_EQ(Habilitado(janela, b), navegando) << b;
        EXPECT_EQ(Habilitado(janela, "btnGravar"), !navegando);
    }

    // Goes through the same steps as a user but checks no result, so it serves both for stores
    // that are saved and for those the window rejects. The outgoing folder goes to edtPastaDestino
    // and the incoming one to edtPastaOrigem.
    void Adicionar(QWidget& janela, const std::string& descricao, const std::string& saida,
                   const std::string& entrada) {
        Clicar(janela, "btnAdd");
        Escrever(janela, "edtDescricao", descricao);
        Escrever(janela, "edtPastaDestino", saida);
        Escrever(janela, "edtPastaOrigem", entrada);
        Clicar(janela, "btnGravar");
    }

    teste::TPastaTrabalhoTeste trabalho;
    teste::TBancoTeste banco;
    // Built from the parameters of banco, so it must stay declared after it.
    TDM dm{teste::ParametrosTeste(banco)};
    TPromptTeste prompt;
};

TEST_F(ConfiguracaoSincronizacaoTest, ComponentesLegendasEEstadoInicial) {
    TfrmConfiguracaoSincronizacao janela(dm);
    janela.show();
    EXPECT_EQ(janela.windowTitle(), "Sincronização entre bases");
    EXPECT_EQ(janela.size(), QSize(1003, 480));
    EXPECT_TRUE(janela.isModal());
    EXPECT_EQ(janela.font().family(), "Tahoma");
    EXPECT_EQ(janela.font().pixelSize(), 13);

    auto* chave = Componente<QCheckBox>(janela, "chk1");
    EXPECT_EQ(chave->text(), "Sincronização entre bases");
    EXPECT_TRUE(chave->isChecked());
    const std::pair<const char*, const char*> rotulos[] = {
        {"lblDescricao", "Descrição"},
        {"Label1", "Pasta de saida ( Pasta local ou em rede onde será gerado os Json de saida)"},
        {"Label2", "Pasta de Entrada ( Pasta local ou em rede onde será monitorada para importar os json)"},
    };
    for (const auto& [nome, legenda] : rotulos)
        EXPECT_EQ(Componente<QLabel>(janela, nome)->text(), legenda) << nome;
    for (const char* edit : {"edtDescricao", "edtPastaDestino", "edtPastaOrigem"})
        EXPECT_FALSE(Habilitado(janela, edit)) << edit;
    for (const char* botao : {"BitBtn1", "BitBtn2"})
        EXPECT_EQ(Componente<QPushButton>(janela, botao)->text(), "...");
    const std::pair<const char*, const char*> botoes[] = {
        {"btnAdd", "Adcionar"}, {"btnEditar", "Editar"}, {"btnGravar", "Gravar"}, {"btnRemover", "Remover"}};
    int esquerda = -1;
    for (const auto& [nome, legenda] : botoes) {
        auto* b = Componente<QPushButton>(janela, nome);
        EXPECT_EQ(b->text(), legenda);
        EXPECT_EQ(b->width(), 75);
        EXPECT_EQ(b->parentWidget()->objectName(), "Panel1");
        EXPECT_GT(b->x(), esquerda) << nome;
        esquerda = b->x();
    }
    EXPECT_EQ(Componente<QFrame>(janela, "Panel1")->height(), 32);
    EsperarNavegacao(janela, true);

    auto* grade = Componente<QTableWidget>(janela, "cxGrid1");
    EXPECT_EQ(grade->height(), 256);
    EXPECT_EQ(grade->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(grade->selectionBehavior(), QAbstractItemView::SelectRows);
    const std::pair<const char*, int> colunas[] = {
        {"Descrição", 200}, {"pasta de entrada", 400}, {"Pasta de saida", 400}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(grade->horizontalHeaderItem(i)->text(), colunas[i].first);
        EXPECT_EQ(grade->columnWidth(i), colunas[i].second);
    }
}

TEST_F(ConfiguracaoSincronizacaoTest, ChaveGravadaAoClicarSemGravar) {
    TfrmConfiguracaoSincronizacao janela(dm);
    janela.show();
    auto* chave = Componente<QCheckBox>(janela, "chk1");
    // "Gravar" is not clicked in this test, so the database can change only through the click
    // itself. PostgreSQL gives booleans as "f" and "t".
    chave->click();
    EXPECT_EQ(banco.ConsultarValor("select sicronizacao_dados from empresas"), "f");
    chave->click();
    EXPECT_EQ(banco.ConsultarValor("select sicronizacao_dados from empresas"), "t");
    EXPECT_TRUE(chave->isChecked());
}

TEST_F(ConfiguracaoSincronizacaoTest, AdicionarEditarEGravarRemover) {
    // A second folder, distinct from the "saida" made by SetUp. It is typed further down by its
    // bare name, which resolves against the process's current directory, so that has to be the
    // test's folder.
    fs::create_directories(Pasta() / "saida ");
    TfrmConfiguracaoSincronizacao janela(dm);
    janela.show();
    auto* grade = Componente<QTableWidget>(janela, "cxGrid1");
    EXPECT_EQ(grade->rowCount(), 0);

    Clicar(janela, "btnAdd");
    EsperarNavegacao(janela, false);
    for (const char* edit : {"edtDescricao", "edtPastaDestino", "edtPastaOrigem"}) {
        EXPECT_TRUE(Habilitado(janela, edit)) << edit;
        EXPECT_EQ(Texto(janela, edit), "") << edit;
    }
    // focusWidget() gives the child that last took the focus within this window, even when the
    // window is not the active one, so the check does not depend on window activation.
    EXPECT_EQ(janela.focusWidget(), Componente<QWidget>(janela, "edtDescricao"));
    // A folder with a blank at its end passes the checks and is kept as typed.
    Escrever(janela, "edtDescricao", "Loja D'Ávila");
    Escrever(janela, "edtPastaDestino", "saida ");
    Escrever(janela, "edtPastaOrigem", Caminho("entrada"));
    Clicar(janela, "btnGravar");
    EsperarNavegacao(janela, true);
    // The apostrophe must reach the table unharmed, and the blank after "saida" must not be
    // trimmed.
    EXPECT_EQ(Lojas(), (TLinhas{{"Loja D'Ávila", "1", "1", "saida ", Caminho("entrada")}}));
    ASSERT_EQ(grade->rowCount(), 1);
    EXPECT_EQ(grade->item(0, 0)->text(), "Loja D'Ávila");
    // Column 1 of the grid is the incoming folder and column 2 the outgoing one, so a swap of the
    // two would show here.
    EXPECT_EQ(grade->item(0, 1)->text(), QString::fromStdString(Caminho("entrada")));
    EXPECT_EQ(grade->item(0, 2)->text(), "saida ");
    // With a stored row the fields stay enabled while browsing, unlike in the empty window at the
    // start.
    EXPECT_TRUE(Habilitado(janela, "edtDescricao"));
    EXPECT_EQ(Texto(janela, "edtDescricao"), "Loja D'Ávila");

    Adicionar(janela, "Loja 2", Caminho("saida"), Caminho("entrada"));
    ASSERT_EQ(grade->rowCount(), 2);
    // Choosing a row shows it and makes it the one to edit or remove.
    grade->setCurrentCell(1, 0);
    EXPECT_EQ(Texto(janela, "edtDescricao"), "Loja 2");
    // The id is generated by the database, so it is read back by description and compared with the
    // one the window holds.
    const std::string segunda =
        *banco.ConsultarValor("select id from empresa_sincronizacao where descricao = 'Loja 2'");
    EXPECT_EQ(std::to_string(janela.ID()), segunda);
    Clicar(janela, "btnEditar");
    EXPECT_TRUE(janela.Editando());
    EXPECT_EQ(Texto(janela, "edtDescricao"), "Loja 2");
    EsperarNavegacao(janela, false);
    Escrever(janela, "edtDescricao", "Loja 2 - Centro");
    Clicar(janela, "btnGravar");
    // The edit changes the second row in place: there are still two rows, in the same order, and
    // the first is untouched.
    EXPECT_EQ(Lojas(), (TLinhas{{"Loja D'Ávila", "1", "1", "saida ", Caminho("entrada")},
                                {"Loja 2 - Centro", "1", "1", Caminho("saida"), Caminho("entrada")}}));

    // Removing asks first; "Não" keeps the row.
    for (int i = 0; i < grade->rowCount(); ++i)
        if (grade->item(i, 0)->text() == "Loja 2 - Centro") grade->setCurrentCell(i, 0);
    prompt.resposta = false;
    Clicar(janela, "btnRemover");
    // The whole list is compared, so this also proves that adding and editing asked nothing.
    EXPECT_EQ(prompt.confirmacoes, std::vector<std::string>{"Deseja remover o registro selecionado?"});
    EXPECT_EQ(Lojas().size(), 2u);
    prompt.resposta = true;
    Clicar(janela, "btnRemover");
    EXPECT_EQ(Lojas(), (TLinhas{{"Loja D'Ávila", "1", "1", "saida ", Caminho("entrada")}}));
    EXPECT_EQ(grade->rowCount(), 1);
    // No row is chosen here: after a removal the window must have moved to the remaining row by
    // itself for this click to delete it.
    Clicar(janela, "btnRemover");
    EXPECT_EQ(Lojas().size(), 0u);
    EXPECT_EQ(grade->rowCount(), 0);
    // With no rows left nothing is removed, and nothing goes wrong.
    Clicar(janela, "btnRemover");
    // An id of 0 stands for no current store.
    EXPECT_EQ(janela.ID(), 0);
    EXPECT_TRUE(prompt.erros.empty());
}

struct TCasoValidacao {
    // Also becomes the end of the test's name, so it must be unique among the cases and hold only
    // characters GoogleTest accepts there, such as letters and digits.
    const char* nome;
    std::string saida, entrada;  // relative to the test's folder; "@" for an existing folder
    const char* aviso;
    // Object name of the field that must have the focus after the warning.
    const char* foco;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of the type. Without it, a failure would print the raw bytes of the case.
void PrintTo(const TCasoValidacao& caso, std::ostream* saida) {
    *saida << caso.nome;
}

// Adds a parameter to the fixture above, so each case runs with a fresh database, folder and
// prompt.
class ValidacaoSincronizacao : public ConfiguracaoSincronizacaoTest,
                               public ::testing::WithParamInterface<TCasoValidacao> {};

TEST_P(ValidacaoSincronizacao, AvisaEFocaOCampoSemGravar) {
    const TCasoValidacao caso = GetParam();
    // A plain file, so that "arquivo.txt/sub" can't be a folder: one of its parents is not a
    // directory.
    std::ofstream(Pasta() / "arquivo.txt") << "x";
    // "@" becomes the full path of the existing "saida" folder, for either field; other text is
    // passed on as it is.
    auto pasta = [this](const std::string& p) { return p == "@" ? Caminho("saida") : p; };
    TfrmConfiguracaoSincronizacao janela(dm);
    janela.show();
    Adicionar(janela, "Loja", pasta(caso.saida), pasta(caso.entrada));
    // Exactly one warning is expected, since the window must stop at the first problem it finds.
    EXPECT_EQ(prompt.avisos, std::vector<std::string>{std::string("Atenção: ") + caso.aviso});
    EXPECT_EQ(janela.focusWidget(), Componente<QWidget>(janela, caso.foco));
    // The window stays in editing mode, so the user can correct the field and save again.
    EsperarNavegacao(janela, false);
    EXPECT_TRUE(Lojas().empty());
}

// Each case breaks one folder and keeps the other valid, so the warning and the focus can come
// only from that one. The long path is a slash plus 100 letters, 101 characters and one over the
// limit. It must get the message about length and not the one about access, so the length has to
// be checked first.
INSTANTIATE_TEST_SUITE_P(
    Casos, ValidacaoSincronizacao,
    ::testing::Values(
        TCasoValidacao{"SemSaida", "", "@", "Informe uma pasta de destino.", "edtPastaDestino"},
        TCasoValidacao{"SaidaEmBranco", "   ", "@", "Informe uma pasta de destino.", "edtPastaDestino"},
        TCasoValidacao{"SemEntrada", "@", " ", "Informe uma pasta de origem.", "edtPastaOrigem"},
        TCasoValidacao{"SaidaSemAcesso", "arquivo.txt/sub", "@", "Você não possui acesso a pasta.",
                       "edtPastaDestino"},
        TCasoValidacao{"EntradaSemAcesso", "@", "nao_existe", "Você não possui acesso a pasta.",
                       "edtPastaOrigem"},
        TCasoValidacao{"SaidaLongaDemais", "/" + std::string(100, 'p'), "@",
                       "A pasta de destino passa de 100 caracteres.", "edtPastaDestino"}),
    [](const auto& info) { return std::string(info.param.nome); });

// Answers the folder dialog the window opens: the folder chosen, or cancel for an empty one.
void ResponderDialogoPasta(const QString& pasta) {
    // Must be called before the click that opens the dialog. That click blocks in the dialog's own
    // event loop, and the zero timer fires inside it.
    QTimer::singleShot(0, [pasta] {
        // The timer may fire before the dialog is the active modal window, so this waits for it,
        // up to 10 seconds.
        teste::EsperarAte(
            [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr; }, 10s);
        auto* dialogo = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialogo, nullptr);
        EXPECT_EQ(dialogo->windowTitle(), "Selecione");
        if (pasta.isEmpty()) {
            dialogo->reject();
            return;
        }
        dialogo->setDirectory(pasta);
        // accept() is protected in QFileDialog but public in QDialog, hence the cast. The call is
        // virtual, so the file dialog's own version still runs, and with nothing selected it
        // returns the directory being shown.
        static_cast<QDialog*>(dialogo)->accept();
    });
}

TEST_F(ConfiguracaoSincronizacaoTest, PastaEscolhidaNoDialogoOuMantidaAoCancelar) {
    TfrmConfiguracaoSincronizacao janela(dm);
    janela.show();
    Clicar(janela, "btnAdd");
    ResponderDialogoPasta(QString::fromStdString(Caminho("saida")));
    Clicar(janela, "BitBtn1");
    EXPECT_EQ(Texto(janela, "edtPastaDestino"), QString::fromStdString(Caminho("saida")));
    Escrever(janela, "edtPastaOrigem", "algo");
    ResponderDialogoPasta({});
    Clicar(janela, "BitBtn2");
    EXPECT_EQ(Texto(janela, "edtPastaOrigem"), "algo");
}

TEST_F(ConfiguracaoSincronizacaoTest, MenuSincronizacaoAbreAJanelaEmConexaoPropria) {
    Engine engine{teste::ParametrosTeste(banco)};
    TfrmPrincipal principal(engine);
    bool aberta = false;
    // Queued before the click below, which does not return until the window closes. Capturing by
    // reference works for that reason: the local variables are still alive when this runs.
    QTimer::singleShot(0, [&] {
        teste::EsperarAte(
            [] {
                return qobject_cast<TfrmConfiguracaoSincronizacao*>(QApplication::activeModalWidget()) !=
                       nullptr;
            },
            10s);
        auto* janela = qobject_cast<TfrmConfiguracaoSincronizacao*>(QApplication::activeModalWidget());
        ASSERT_NE(janela, nullptr);
        // Proves that the window really appeared; otherwise the checks in this lambda could be
        // skipped unnoticed.
        aberta = true;
        EXPECT_TRUE(janela->findChild<QCheckBox*>("chk1")->isChecked());
        // Closes the window, which ends its modal loop and lets the click return.
        janela->reject();
    });
    principal.findChild<QPushButton*>("btnSincronizacao")->click();
    EXPECT_TRUE(aberta);
    EXPECT_TRUE(prompt.erros.empty());

    // Without the database the window does not open and the reason is shown.
    TParametrosConexao semBanco = teste::ParametrosTeste(banco);
    // Only the database name changes, so the server is still reached and the failure comes from
    // the missing database.
    semBanco.banco = "banco_que_nao_existe";
    Engine outro{semBanco};
    TfrmPrincipal principalSemBanco(outro);
    principalSemBanco.findChild<QPushButton*>("btnSincronizacao")->click();
    // ASSERT rather than EXPECT, because the next line reads the first element, which must exist.
    // The prompt was still without errors after the first window, so this one belongs to the
    // second.
    ASSERT_EQ(prompt.erros.size(), 1u);
    EXPECT_NE(prompt.erros[0].find("banco_que_nao_existe"), std::string::npos);
}

}  // namespace
}  // namespace pedivia
