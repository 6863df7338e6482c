/*
 * Builds the printer list dialog and keeps its grid in step with the database. The first show
 * creates the DAO and calls Carregar, whose Find hands the opened selection to the model in FGrade
 * through DataSetAberto; the view then draws from the model's copied rows, not from the query.
 * Novo and Editar lend the window's own connection to the modal edit window and load the list
 * again once it closes. Each load runs inside ExecutarAcaoJanela, so a failed one ends in a
 * message over the window.
 */
#include "printers/ui/frm_listagem_impressora.h"

#include <QHeaderView>
#include <QLabel>
#include <QShowEvent>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/ui/estilo_janela.h"
#include "printers/ui/frm_cadastrar_impressora.h"
#include "printers/ui/janela_impressora.h"

namespace pedivia {

namespace {

constexpr int Largura = 914;
constexpr int Altura = 472;

// One entry per grid column: header text, field read from the query and width in pixels. The
// position in Colunas is also the index into TLinha::colunas.
struct TColuna {
    const char* titulo;
    const char* campo;
    int largura;
};
// The size must match the array in TLinha, since DataSetAberto writes one text per entry here. The
// widths add up to 109 + 342 + 196 + 261 = 908, which fits the window's 914 without a horizontal
// scroll bar.
constexpr std::array<TColuna, 4> Colunas = {{
    {"Identificador", "id", 109},
    {"Descrição", "DESCRICAO", 342},
    {"Modelo", "MODELO", 196},
    {"Porta", "PORTA", 261},
}};

}  // namespace

void TGradeImpressoras::DataSetAberto(TQuery& dados) {
    // Read whole before the grid changes, so a field that cannot be read leaves the old rows.
    std::vector<TLinha> linhas;
    for (dados.First(); !dados.Eof(); dados.Next()) {
        TLinha linha{dados.FieldByName("id").AsInteger(), {}};
        for (size_t i = 0; i < Colunas.size(); ++i)
            linha.colunas[i] = Texto(dados.FieldByName(Colunas[i].campo).AsString());
        linhas.push_back(std::move(linha));
    }
    // The reset makes the view drop its current cell and selection, which is why Carregar notes
    // the current printer beforehand and selects it again afterwards.
    beginResetModel();
    FLinhas = std::move(linhas);
    endResetModel();
}

int TGradeImpressoras::rowCount(const QModelIndex& pai) const {
    // A valid parent is a cell, and cells of a flat table have no children.
    return pai.isValid() ? 0 : static_cast<int>(FLinhas.size());
}

int TGradeImpressoras::columnCount(const QModelIndex& pai) const {
    return pai.isValid() ? 0 : static_cast<int>(Colunas.size());
}

QVariant TGradeImpressoras::data(const QModelIndex& indice, int papel) const {
    // For other roles the empty value leaves font, colours and alignment to the view.
    if (papel != Qt::DisplayRole || !indice.isValid() || indice.row() >= rowCount()) return {};
    return FLinhas[indice.row()].colunas[indice.column()];
}

QVariant TGradeImpressoras::headerData(int secao, Qt::Orientation orientacao, int papel) const {
    if (papel != Qt::DisplayRole || orientacao != Qt::Horizontal || secao < 0 || secao >= columnCount())
        return {};
    return QString::fromUtf8(Colunas[secao].titulo);
}

// Accepts -1, the row of an invalid index, so callers can pass currentIndex().row() without
// checking for an empty list first.
int32_t TGradeImpressoras::Identificador(int linha) const {
    return linha >= 0 && linha < rowCount() ? FLinhas[linha].id : 0;
}

int TGradeImpressoras::Linha(int32_t identificador) const {
    for (size_t i = 0; i < FLinhas.size(); ++i)
        if (FLinhas[i].id == identificador) return static_cast<int>(i);
    return -1;
}

// Qt::CustomizeWindowHint switches off the default title bar buttons, so only the title and the
// close button named here are asked for. FDAO stays empty until the first show.
TfrmListagemImpressora::TfrmListagemImpressora(TParametrosConexao parametros, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      FConexao(std::move(parametros)) {
    setObjectName("frmListagemImpressora");
    setWindowTitle("Listagem de Impressora");
    setFont(Fonte("Tahoma", 11));
    setFixedSize(Largura, Altura);
    CriarComponentes();
}

void TfrmListagemImpressora::CriarComponentes() {
    auto* principal = new QVBoxLayout(this);
    principal->setContentsMargins(0, 0, 0, 0);
    principal->setSpacing(0);

    auto* ribbon = new QTabWidget(this);
    ribbon->setObjectName("dxRibbon1");
    auto* aba = new QWidget(ribbon);
    aba->setObjectName("dxRibbon1Tab1");
    auto* abaLayout = new QHBoxLayout(aba);
    abaLayout->setContentsMargins(4, 4, 4, 4);

    auto* grupo = new QFrame(aba);
    grupo->setObjectName("dxBarArquivo");
    grupo->setFrameShape(QFrame::StyledPanel);
    auto* grupoLayout = new QVBoxLayout(grupo);
    grupoLayout->setContentsMargins(4, 4, 4, 2);
    auto* botoes = new QHBoxLayout;
    auto botaoGrande = [&](const char* nome, const char* legenda, const char* dica,
                           QStyle::StandardPixmap icone) {
        auto* botao = new QToolButton(grupo);
        botao->setObjectName(nome);
        botao->setText(legenda);
        botao->setToolTip(dica);
        botao->setIcon(style()->standardIcon(icone));
        botao->setIconSize(QSize(32, 32));
        botao->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        botao->setAutoRaise(true);
        botao->setMinimumWidth(64);
        botoes->addWidget(botao);
        return botao;
    };
    btnNovo = botaoGrande("btnNovo", "Novo", "Cadastrar nova impressora", QStyle::SP_FileIcon);
    btnEditar = botaoGrande("btnEditar", "Editar", "Editar Impressora", QStyle::SP_FileDialogDetailedView);
    grupoLayout->addLayout(botoes);
    auto* titulo = new QLabel("Arquivo", grupo);
    titulo->setObjectName("lblGrupoArquivo");
    titulo->setAlignment(Qt::AlignCenter);
    grupoLayout->addWidget(titulo);
    abaLayout->addWidget(grupo);
    abaLayout->addStretch();
    ribbon->addTab(aba, "Arquivo");
    // Taken after addTab so that the size hint includes the page; the fixed height leaves the rest
    // of the window to the grid.
    ribbon->setFixedHeight(ribbon->sizeHint().height());
    principal->addWidget(ribbon);

    // The window is the model's parent and frees it, because setModel does not take ownership.
    FGrade = new TGradeImpressoras(this);
    cxGrid = new QTableView(this);
    cxGrid->setObjectName("cxGrid1");
    cxGrid->setModel(FGrade);
    cxGrid->setFont(Fonte("Tahoma", 16));
    cxGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid->verticalHeader()->hide();
    cxGrid->setAlternatingRowColors(true);
    QPalette cores = cxGrid->palette();
    cores.setColor(QPalette::Base, Qt::white);
    cores.setColor(QPalette::AlternateBase, QColor(0xc0, 0xc0, 0xc0));
    cxGrid->setPalette(cores);
    // Has to follow setModel: without a model the header has no sections to resize.
    for (size_t i = 0; i < Colunas.size(); ++i)
        cxGrid->setColumnWidth(static_cast<int>(i), Colunas[i].largura);
    principal->addWidget(cxGrid);

    connect(btnNovo, &QToolButton::clicked, this, &TfrmListagemImpressora::Novo);
    connect(btnEditar, &QToolButton::clicked, this, &TfrmListagemImpressora::Editar);
    // The index sent by doubleClicked is dropped; Editar reads the grid's current row, as it does
    // for the button.
    connect(cxGrid, &QTableView::doubleClicked, this, &TfrmListagemImpressora::Editar);
}

void TfrmListagemImpressora::Exibir(const TParametrosConexao& parametros, QWidget* parent) {
    TfrmListagemImpressora janela(parametros, parent);
    janela.exec();
}

void TfrmListagemImpressora::showEvent(QShowEvent* evento) {
    QDialog::showEvent(evento);
    // Spontaneous events come from the window system, such as restoring a minimised window. With
    // the test on FDAO the first load happens once per window object, even if it is hidden and
    // shown again.
    if (!evento->spontaneous() && !FDAO) FormShow();
}

void TfrmListagemImpressora::FormShow() {
    FDAO = std::make_unique<TDAO<TImpressora>>(FConexao);
    ExecutarAcaoJanela(this, [this] { Carregar(); });
    cxGrid->setFocus();
}

void TfrmListagemImpressora::Carregar() {
    // Must be read before Find, which replaces the rows this row number refers to.
    const int32_t atual = FGrade->Identificador(cxGrid->currentIndex().row());
    FDAO->DataSource(*FGrade).Find();
    // Rows may have moved, so the printer is looked up by number. If printer 7 was on row 2 and is
    // now on row 3, row 3 becomes current; if it is gone, Linha gives -1 and max turns that into
    // row 0. The first load normally ends on row 0 the same way, and an empty list gets no current
    // cell.
    const int linha = std::max(FGrade->Linha(atual), 0);
    if (FGrade->rowCount() > 0) cxGrid->setCurrentIndex(FGrade->index(linha, 0));
}

void TfrmListagemImpressora::Novo() {
    TfrmCadastrarImpressora::Exibir(FConexao, this);
    // Runs after "Cancelar" too, as Exibir does not tell whether anything was stored.
    ExecutarAcaoJanela(this, [this] { Carregar(); });
}

void TfrmListagemImpressora::Editar() {
    // On an empty list the number is 0, which the edit window takes as a new printer.
    TfrmCadastrarImpressora::Exibir(FConexao, FGrade->Identificador(cxGrid->currentIndex().row()), this);
    ExecutarAcaoJanela(this, [this] { Carregar(); });
}

}  // namespace pedivia
