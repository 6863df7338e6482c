/*
 * Builds and runs the dialog that switches the synchronisation on or off and maintains the related
 * stores with their folders. CarregarDados reads the stores into FLinhas and the table, where row
 * i shows entry i, and FDQuery1AfterScroll copies the selected entry into the edits and its id
 * into FID. Adding and editing go through EntrarEmEdicao, which sets FEditar; Gravar reads that
 * flag and FID to insert or change a store. After a successful save the data is reloaded and
 * ModoNavegacao gives the other buttons back.
 */
#include "sync/ui/frm_configuracao_sincronizacao.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScreen>
#include <QVBoxLayout>

#include "common/log_diario.h"
#include "common/prompt.h"
#include "common/ui/estilo_janela.h"
#include "sync/loja_sincronizacao.h"

namespace pedivia {

namespace {

constexpr int Largura = 1003;
constexpr int Altura = 480;
constexpr int LarguraBotao = 75;
constexpr int AlturaBarraBotoes = 32;
constexpr int AlturaGrade = 256;
// The widths of the columns of empresa_sincronizacao.
constexpr int TamanhoDescricao = 50;
constexpr int TamanhoPasta = 100;

QLabel* Rotulo(QWidget* pai, const char* nome, const QString& legenda) {
    auto* rotulo = new QLabel(legenda, pai);
    rotulo->setObjectName(nome);
    return rotulo;
}

QLineEdit* Edit(QWidget* pai, const char* nome, int tamanho) {
    auto* edit = new QLineEdit(pai);
    edit->setObjectName(nome);
    // A line edit cuts text beyond this limit, so the value passed decides whether input is
    // shortened: 50 for the description, and 32767 for the folders, whose length is left to
    // Validar.
    edit->setMaxLength(tamanho);
    // Starts disabled; EntrarEmEdicao enables it.
    edit->setEnabled(false);
    return edit;
}

QPushButton* Botao(QWidget* pai, const char* nome, const QString& legenda, int largura) {
    auto* botao = new QPushButton(legenda, pai);
    botao->setObjectName(nome);
    botao->setFixedWidth(largura);
    // Push buttons in a QDialog are auto-default, so Enter in an edit could press one of them;
    // this prevents it.
    botao->setAutoDefault(false);
    return botao;
}

}  // namespace

TfrmConfiguracaoSincronizacao::TfrmConfiguracaoSincronizacao(TDM& dm, QWidget* parent)
    : QDialog(parent), FDM(dm) {
    // The widgets come first, since CarregarConfiguracao sets chk1. An error in that read leaves
    // the constructor, while in showEvent the same read is caught and shown.
    CriarComponentes();
    CarregarConfiguracao();
}

TfrmConfiguracaoSincronizacao::~TfrmConfiguracaoSincronizacao() = default;

void TfrmConfiguracaoSincronizacao::CriarComponentes() {
    setObjectName("frmConfiguracaoSincronizacao");
    setWindowTitle("Sincronização entre bases");
    setModal(true);
    setFixedSize(Largura, Altura);
    setFont(Fonte("Tahoma", 13));

    chk1 = new QCheckBox("Sincronização entre bases", this);
    chk1->setObjectName("chk1");
    lblDescricao = Rotulo(this, "lblDescricao", "Descrição");
    edtDescricao = Edit(this, "edtDescricao", TamanhoDescricao);
    Label1 =
        Rotulo(this, "Label1", "Pasta de saida ( Pasta local ou em rede onde será gerado os Json de saida)");
    // The folders are checked against the column's width on saving: a path is never cut.
    edtPastaDestino = Edit(this, "edtPastaDestino", 32767);
    BitBtn1 = Botao(this, "BitBtn1", "...", 32);
    Label2 = Rotulo(this, "Label2",
                    "Pasta de Entrada ( Pasta local ou em rede onde será monitorada para importar os json)");
    edtPastaOrigem = Edit(this, "edtPastaOrigem", 32767);
    BitBtn2 = Botao(this, "BitBtn2", "...", 32);

    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFixedHeight(AlturaBarraBotoes);
    btnAdd = Botao(Panel1, "btnAdd", "Adcionar", LarguraBotao);
    btnEditar = Botao(Panel1, "btnEditar", "Editar", LarguraBotao);
    btnGravar = Botao(Panel1, "btnGravar", "Gravar", LarguraBotao);
    btnRemover = Botao(Panel1, "btnRemover", "Remover", LarguraBotao);
    // Saving has to wait for EntrarEmEdicao, which sets the FEditar that Gravar depends on.
    btnGravar->setEnabled(false);
    auto* barra = new QHBoxLayout(Panel1);
    barra->setContentsMargins(0, 0, 0, 0);
    barra->setSpacing(0);
    for (QPushButton* b : {btnAdd, btnEditar, btnGravar, btnRemover}) barra->addWidget(b);
    barra->addStretch();

    cxGrid1 = new QTableWidget(0, 3, this);
    cxGrid1->setObjectName("cxGrid1");
    cxGrid1->setFixedHeight(AlturaGrade);
    // The input folder stands before the output folder, the reverse of their order in TLinha;
    // CarregarDados fills the cells in this header order.
    cxGrid1->setHorizontalHeaderLabels({"Descrição", "pasta de entrada", "Pasta de saida"});
    cxGrid1->setColumnWidth(0, 200);
    cxGrid1->setColumnWidth(1, 400);
    cxGrid1->setColumnWidth(2, 400);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    cxGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    cxGrid1->verticalHeader()->hide();

    // The new layout has no parent yet; addLayout below hands it to the column, which then owns
    // it.
    auto pasta = [](QLineEdit* edit, QPushButton* botao) {
        auto* linha = new QHBoxLayout;
        linha->addWidget(edit, 1);
        linha->addWidget(botao);
        return linha;
    };
    // The order of these calls is the order on screen from top to bottom; the stretch pushes the
    // table to the lower edge.
    auto* coluna = new QVBoxLayout(this);
    coluna->addWidget(chk1);
    coluna->addWidget(lblDescricao);
    coluna->addWidget(edtDescricao);
    coluna->addWidget(Label1);
    coluna->addLayout(pasta(edtPastaDestino, BitBtn1));
    coluna->addWidget(Label2);
    coluna->addLayout(pasta(edtPastaOrigem, BitBtn2));
    coluna->addWidget(Panel1);
    coluna->addStretch();
    coluna->addWidget(cxGrid1);

    // The clicked signal comes from the user's action and not from setChecked, so showing the
    // stored state does not write it back.
    connect(chk1, &QCheckBox::clicked, this, [this] { GravarConfiguracao(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { EscolherPasta(edtPastaDestino); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { EscolherPasta(edtPastaOrigem); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { EntrarEmEdicao(false); });
    connect(btnEditar, &QPushButton::clicked, this, [this] { EntrarEmEdicao(true); });
    connect(btnGravar, &QPushButton::clicked, this, &TfrmConfiguracaoSincronizacao::btnGravarClick);
    connect(btnRemover, &QPushButton::clicked, this, &TfrmConfiguracaoSincronizacao::btnRemoverClick);
    // Moving between cells of one row changes the current cell but not the store, so the edits are
    // refilled only when the row differs.
    connect(cxGrid1, &QTableWidget::currentCellChanged, this, [this](int linha, int, int anterior, int) {
        if (linha != anterior) FDQuery1AfterScroll();
    });
}

void TfrmConfiguracaoSincronizacao::showEvent(QShowEvent* evento) {
    QDialog::showEvent(evento);
    // A dialog that is hidden and shown again gets another show event; the flag limits the
    // centring and loading to the first.
    if (FMostrada) return;
    FMostrada = true;
    // Subtracting the window's own centre from the screen's gives the top left corner. For a free
    // area of 1920 by 1040 at the origin, (959, 519) less (501, 239) places the window at (458,
    // 280).
    if (QScreen* tela = QGuiApplication::primaryScreen())
        move(tela->availableGeometry().center() - rect().center());
    // Qt does not support exceptions that leave an event handler, so errors end here.
    try {
        CarregarDados();
        CarregarConfiguracao();
    } catch (const std::exception& e) {
        MostrarErro(e);
    }
}

void TfrmConfiguracaoSincronizacao::CarregarConfiguracao() {
    const bool ligada = SincronizacaoLigada(FDM.conexao);
    const QSignalBlocker bloqueio(chk1);
    chk1->setChecked(ligada);
}

void TfrmConfiguracaoSincronizacao::GravarConfiguracao() {
    try {
        // The click has already changed the box, so isChecked gives the wanted state; when the
        // write fails, negating it restores the state before the click.
        GravarSincronizacaoLigada(FDM.conexao, chk1->isChecked());
    } catch (const std::exception& e) {
        // The box shows what is stored.
        const QSignalBlocker bloqueio(chk1);
        chk1->setChecked(!chk1->isChecked());
        MostrarErro(e);
    }
}

void TfrmConfiguracaoSincronizacao::CarregarDados() {
    // Read into a local list first: if the query raises, FLinhas and the table still hold the
    // previous rows and agree with each other.
    const std::vector<TLojaSincronizacao> lojas = LojasSincronizacao(FDM.conexao);
    FLinhas.clear();
    for (const TLojaSincronizacao& loja : lojas)
        FLinhas.push_back({loja.id, Texto(loja.descricao), Texto(loja.pastaSaida), Texto(loja.pastaEntrada)});

    // Unblocked, the changes of rows and current cell would call FDQuery1AfterScroll while the
    // table is being filled; that is why it is called explicitly at the end.
    const QSignalBlocker bloqueio(cxGrid1);
    // Going through zero rows drops the old cells together with the current one.
    cxGrid1->setRowCount(0);
    cxGrid1->setRowCount(static_cast<int>(FLinhas.size()));
    for (int i = 0; i < static_cast<int>(FLinhas.size()); ++i) {
        const TLinha& l = FLinhas[i];
        int coluna = 0;
        for (const QString& valor : {l.descricao, l.pastaEntrada, l.pastaSaida}) {
            auto* celula = new QTableWidgetItem(valor);
            celula->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            cxGrid1->setItem(i, coluna++, celula);
        }
    }
    // Each reload returns to the first row, also after a save, whichever row was selected before.
    if (!FLinhas.empty()) cxGrid1->setCurrentCell(0, 0);
    FDQuery1AfterScroll();
}

void TfrmConfiguracaoSincronizacao::FDQuery1AfterScroll() {
    const int linha = cxGrid1->currentRow();
    // currentRow is -1 when there is no current cell; the empty entry then clears the edits and
    // sets FID to 0.
    const bool valida = linha >= 0 && linha < static_cast<int>(FLinhas.size());
    const TLinha vazia{0, {}, {}, {}};
    const TLinha& atual = valida ? FLinhas[linha] : vazia;
    edtDescricao->setText(atual.descricao);
    // The destination edit holds the output folder and the origin edit the input folder; Gravar
    // relies on the same pairing.
    edtPastaDestino->setText(atual.pastaSaida);
    edtPastaOrigem->setText(atual.pastaEntrada);
    // Gravar and btnRemoverClick act on FID, so it has to follow the selected row.
    FID = atual.id;
}

void TfrmConfiguracaoSincronizacao::EscolherPasta(QLineEdit* edit) {
    // Cancelling keeps the folder that was there.
    const QString pasta = QFileDialog::getExistingDirectory(this, "Selecione", edit->text());
    if (!pasta.isEmpty()) edit->setText(pasta);
}

void TfrmConfiguracaoSincronizacao::EntrarEmEdicao(bool editar) {
    FEditar = editar;
    for (QLineEdit* edit : {edtDescricao, edtPastaDestino, edtPastaOrigem}) {
        edit->setEnabled(true);
        // A new store starts from empty edits, an edited one from the values of the selected row.
        if (!editar) edit->clear();
    }
    edtDescricao->setFocus();
    // Until ModoNavegacao runs, another addition, edit or removal cannot be started from the
    // buttons.
    for (QPushButton* b : {btnRemover, btnEditar, btnAdd}) b->setEnabled(false);
    btnGravar->setEnabled(true);
}

void TfrmConfiguracaoSincronizacao::ModoNavegacao() {
    for (QPushButton* b : {btnRemover, btnEditar, btnAdd}) b->setEnabled(true);
    btnGravar->setEnabled(false);
}

// Both folders are checked for blank text, then for length, then for access, and the first failure
// ends the checks. The folders are thus tried only once both texts are acceptable.
bool TfrmConfiguracaoSincronizacao::Validar() {
    auto atencao = [](const char* msg, QLineEdit* edit) {
        // Without a prompt no message appears, but the focus still moves and the answer is still
        // false, which lets each check report and leave in one statement.
        if (IPrompt* prompt = Prompt()) prompt->Informar(msg, "Atenção");
        edit->setFocus();
        return false;
    };
    const std::string destino = edtPastaDestino->text().toStdString();
    const std::string origem = edtPastaOrigem->text().toStdString();
    // The trimming serves this test alone: a path made of blanks counts as missing, while the text
    // that is saved keeps its blanks.
    if (edtPastaDestino->text().trimmed().isEmpty())
        return atencao("Informe uma pasta de destino.", edtPastaDestino);
    if (edtPastaOrigem->text().trimmed().isEmpty())
        return atencao("Informe uma pasta de origem.", edtPastaOrigem);
    // A path of exactly 100 passes and one of 101 is refused. QString counts UTF-16 units, so a
    // character outside the basic plane counts as two.
    if (edtPastaDestino->text().size() > TamanhoPasta)
        return atencao("A pasta de destino passa de 100 caracteres.", edtPastaDestino);
    if (edtPastaOrigem->text().size() > TamanhoPasta)
        return atencao("A pasta de origem passa de 100 caracteres.", edtPastaOrigem);
    if (!TFuncoesIFood::PossuiAcessoAPasta(destino))
        return atencao("Você não possui acesso a pasta.", edtPastaDestino);
    if (!TFuncoesIFood::PossuiAcessoAPasta(origem))
        return atencao("Você não possui acesso a pasta.", edtPastaOrigem);
    return true;
}

void TfrmConfiguracaoSincronizacao::Gravar() {
    // The last two values are both strings: swapped, they would still compile and exchange the
    // output and input folders.
    const TLojaSincronizacao loja{FID, edtDescricao->text().toStdString(),
                                  edtPastaDestino->text().toStdString(),
                                  edtPastaOrigem->text().toStdString()};
    if (FEditar)
        AlterarLojaSincronizacao(FDM.conexao, loja);
    else
        IncluirLojaSincronizacao(FDM.conexao, loja);
}

void TfrmConfiguracaoSincronizacao::btnGravarClick() {
    if (!Validar()) return;
    try {
        Gravar();
        CarregarDados();
    } catch (const std::exception& e) {
        MostrarErro(e);
        // Leaving before ModoNavegacao keeps btnGravar enabled for another try.
        return;
    }
    ModoNavegacao();
}

void TfrmConfiguracaoSincronizacao::btnRemoverClick() {
    if (!TFuncoesIFood::Confirm("Deseja remover o registro selecionado?")) return;
    try {
        // FID is the id of the selected row. The reload then selects the first remaining store, or
        // empties the edits and sets FID to 0 when none is left.
        RemoverLojaSincronizacao(FDM.conexao, FID);
        CarregarDados();
    } catch (const std::exception& e) {
        GravarLog(std::string("TfrmConfiguracaoSincronizacao.btnRemoverClick: ") + e.what());
    }
}

void TfrmConfiguracaoSincronizacao::MostrarErro(const std::exception& e) {
    // Logged before the prompt, so the error is recorded even where there is no prompt to show it.
    GravarLog(std::string("Erro de banco de dados: ") + e.what());
    if (IPrompt* prompt = Prompt()) prompt->Erro(e.what());
}

}  // namespace pedivia
