/*
 * Builds and runs the edit window of one printer. The constructor only lays out the controls; each
 * show event that the program itself causes refills the lists and then loads the record, so
 * FIdentificador has to be set before exec(). CarregarConfiguracao and ValoresDaJanela mirror each
 * other between record and controls. Gravar and Testar both start from ValoresDaJanela, so a test
 * uses what is on screen even if it was never stored. Failures while loading or storing pass
 * through ExecutarAcaoJanela, while a test reports through its own result.
 */
#include "printers/ui/frm_cadastrar_impressora.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QShowEvent>
#include <QThread>
#include <QVBoxLayout>
#include <memory>

#include "common/ui/estilo_janela.h"
#include "db/conexao.h"
#include "printers/dao.h"
#include "printers/portas_impressora.h"
#include "printers/teste_impressora.h"
#include "printers/ui/janela_impressora.h"

namespace pedivia {

namespace {

constexpr int Largura = 474;
constexpr int Altura = 497;
// The widths of the columns of IMPRESSORA that the window's texts go to.
constexpr int TamanhoDescricao = 100;
constexpr int TamanhoPorta = 250;

const char* const DicaPorta =
    "Conecta a Porta Serial a cada comando enviado\nDesconecta da Porta Serial após o envio";

QSpinBox* Spin(QWidget* pai, const char* nome, int minimo, int maximo, int valor) {
    auto* spin = new QSpinBox(pai);
    spin->setObjectName(nome);
    // The range goes in before the value, because a new QSpinBox spans 0 to 99 and clamps whatever
    // it is given.
    spin->setRange(minimo, maximo);
    spin->setValue(valor);
    return spin;
}

QCheckBox* Caixa(QWidget* pai, const char* nome, const char* legenda, const char* dica, bool marcada) {
    auto* caixa = new QCheckBox(QString::fromUtf8(legenda), pai);
    caixa->setObjectName(nome);
    if (dica) caixa->setToolTip(QString::fromUtf8(dica));
    caixa->setChecked(marcada);
    return caixa;
}

// A label above its control in the grid.
void Rotulado(QGridLayout* grade, const char* legenda, QWidget* controle, int linha, int coluna,
              int colunas = 1) {
    // Each call fills the rows linha and linha + 1, so callers step by two: rows 0, 2, 4 and 6
    // here, which leaves 8 and 9 for the check boxes.
    auto* rotulo = new QLabel(QString::fromUtf8(legenda), controle->parentWidget());
    rotulo->setBuddy(controle);
    grade->addWidget(rotulo, linha, coluna, 1, colunas);
    grade->addWidget(controle, linha + 1, coluna, 1, colunas);
}

// One spin edit of a hidden group: its label, its range and the value it starts with, which has to
// lie within that range to survive setRange.
struct TSpinOculto {
    const char* legenda;
    int minimo, maximo, valor;
};

// One of the groups of the hidden panels: spin edits and an optional check box.
QGroupBox* GrupoOculto(QWidget* pai, const char* titulo, std::initializer_list<TSpinOculto> spins,
                       const char* caixa = nullptr, bool marcada = false) {
    auto* grupo = new QGroupBox(QString::fromUtf8(titulo), pai);
    auto* grade = new QGridLayout(grupo);
    int coluna = 0;
    for (const TSpinOculto& s : spins) {
        auto* spin = new QSpinBox(grupo);
        // With the order reversed, the 200 of "OFF" would be clamped to 99, and 99 would then stay
        // because it lies within 50 to 250.
        spin->setRange(s.minimo, s.maximo);
        spin->setValue(s.valor);
        Rotulado(grade, s.legenda, spin, 0, coluna++);
    }
    if (caixa) {
        auto* c = new QCheckBox(QString::fromUtf8(caixa), grupo);
        c->setChecked(marcada);
        // Row 2 lies below the labels and the spin edits. A group without spin edits, such as
        // "Cheque", leaves coluna at 0, and the box still has to span one column.
        grade->addWidget(c, 2, 0, 1, std::max(coluna, 1));
    }
    return grupo;
}

}  // namespace

TfrmCadastrarImpressora::TfrmCadastrarImpressora(TConexao& conexao, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      FConexao(conexao) {
    setObjectName("frmCadastrarImpressora");
    setWindowTitle("Cadastrar Impressora");
    setFont(Fonte("Tahoma", 13));
    setFixedSize(Largura, Altura);
    CriarComponentes();
}

void TfrmCadastrarImpressora::CriarComponentes() {
    auto* principal = new QVBoxLayout(this);

    auto* configuracao = new QGroupBox("Configuração", this);
    configuracao->setObjectName("gbConfiguracao");
    auto* grade = new QGridLayout(configuracao);

    edtNomeImpressora = new QLineEdit(configuracao);
    edtNomeImpressora->setObjectName("edtNomeImpressora");
    edtNomeImpressora->setMaxLength(TamanhoDescricao);
    Rotulado(grade, "Nome da Impressora", edtNomeImpressora, 0, 0, 4);

    cbxModelo = new QComboBox(configuracao);
    cbxModelo->setObjectName("cbxModelo");
    Rotulado(grade, "Modelo", cbxModelo, 2, 0, 2);
    cbxPorta = new QComboBox(configuracao);
    cbxPorta->setObjectName("cbxPorta");
    // This has to come before lineEdit() is used below, which is null while the combo box is not
    // editable.
    cbxPorta->setEditable(true);
    // Pressing Enter on a typed port adds no entry to the list; the typed text is still what
    // currentText() gives to ValoresDaJanela.
    cbxPorta->setInsertPolicy(QComboBox::NoInsert);
    cbxPorta->lineEdit()->setMaxLength(TamanhoPorta);
    Rotulado(grade, "Porta", cbxPorta, 2, 2, 2);

    seColunas = Spin(configuracao, "seColunas", 1, 999, 48);
    seEspLinhas = Spin(configuracao, "seEspLinhas", 0, 255, 0);
    seLinhasBuffer = Spin(configuracao, "seLinhasBuffer", 0, 255, 0);
    seLinhasPular = Spin(configuracao, "seLinhasPular", 0, 255, 0);
    Rotulado(grade, "Colunas", seColunas, 4, 0);
    Rotulado(grade, "Espaços", seEspLinhas, 4, 1);
    Rotulado(grade, "Buffer", seLinhasBuffer, 4, 2);
    Rotulado(grade, "Linhas à Pular", seLinhasPular, 4, 3);

    cbxPagCodigo = new QComboBox(configuracao);
    cbxPagCodigo->setObjectName("cbxPagCodigo");
    cbxPagCodigo->setToolTip("Pagina de código usada pela Impressora POS");
    Rotulado(grade, "Pag.codigo", cbxPagCodigo, 6, 0, 2);

    cbControlePorta = Caixa(configuracao, "cbControlePorta", "Controle Porta", DicaPorta, false);
    cbCortarPapel = Caixa(configuracao, "cbCortarPapel", "Cortar Papel", DicaPorta, true);
    cbTraduzirTags = Caixa(configuracao, "cbTraduzirTags", "TraduzirTags",
                           "Traduz as Tags de Formatação e Cod.Barras", true);
    cbIgnorarTags = Caixa(configuracao, "cbIgnorarTags", "IgnorarTags",
                          "Não processa as Tags, imprime-as como texto normal", false);
    grade->addWidget(cbControlePorta, 8, 0, 1, 2);
    grade->addWidget(cbCortarPapel, 8, 2, 1, 2);
    grade->addWidget(cbTraduzirTags, 9, 0, 1, 2);
    grade->addWidget(cbIgnorarTags, 9, 2, 1, 2);
    principal->addWidget(configuracao);

    // Settings of the point of sale's printer component that this window neither loads nor stores.
    auto* pnlCodigos = new QWidget(this);
    pnlCodigos->setObjectName("pnlCodigos");
    auto* codigos = new QHBoxLayout(pnlCodigos);
    codigos->addWidget(GrupoOculto(pnlCodigos, "QRCode",
                                   {{"Tipo", 1, 2, 2}, {"Largura Mod.", 1, 16, 4}, {"ErrorLevel", 0, 3, 0}}));
    codigos->addWidget(
        GrupoOculto(pnlCodigos, "Cod.Barras", {{"Largura", 0, 5, 1}, {"Altura", 0, 255, 0}}, "Exibe Numero"));
    auto* pnlGaveta = new QWidget(this);
    pnlGaveta->setObjectName("pnlGaveta");
    auto* gaveta = new QHBoxLayout(pnlGaveta);
    gaveta->addWidget(GrupoOculto(pnlGaveta, "Cheque", {}, "Aguardar Inserir Cheque", true));
    gaveta->addWidget(GrupoOculto(
        pnlGaveta, "Gaveta", {{"Gaveta", 1, 2, 1}, {"ON", 50, 250, 50}, {"OFF", 50, 250, 200}}, "Invertido"));
    // Hidden widgets take no room in the layout, so the visible group and the buttons are placed
    // as if the panels were absent.
    for (QWidget* painel : {pnlCodigos, pnlGaveta}) {
        principal->addWidget(painel);
        painel->hide();
    }
    principal->addStretch();

    auto* barra = new QHBoxLayout;
    barra->addStretch();
    btnTestar = new QPushButton("Testar", this);
    btnTestar->setObjectName("btnTestar");
    btnCancelar = new QPushButton("Cancelar", this);
    btnCancelar->setObjectName("btnCancelar");
    btnGravar = new QPushButton("Gravar", this);
    btnGravar->setObjectName("btnGravar");
    for (QPushButton* botao : {btnTestar, btnCancelar, btnGravar}) {
        botao->setFixedSize(100, 50);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a text
        // field would then press one of them.
        botao->setAutoDefault(false);
        barra->addWidget(botao);
    }
    principal->addLayout(barra);

    // Gravar lets database exceptions out, and they must not travel through Qt's event loop, so
    // the wrapper catches them here.
    connect(btnGravar, &QPushButton::clicked, this,
            [this] { ExecutarAcaoJanela(this, [this] { Gravar(); }); });
    connect(btnTestar, &QPushButton::clicked, this, &TfrmCadastrarImpressora::Testar);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmCadastrarImpressora::Exibir(TConexao& conexao, QWidget* parent) {
    TfrmCadastrarImpressora janela(conexao, parent);
    // exec() returns only when the window closes, so the window can live on the stack; conexao has
    // to outlive it.
    janela.exec();
}

void TfrmCadastrarImpressora::Exibir(TConexao& conexao, int32_t pIdentificador, QWidget* parent) {
    TfrmCadastrarImpressora janela(conexao, parent);
    // The number is set before exec() because showing the window is what loads the printer;
    // setting it later would not refresh the controls.
    janela.DefinirIdentificador(pIdentificador);
    janela.exec();
}

void TfrmCadastrarImpressora::showEvent(QShowEvent* evento) {
    QDialog::showEvent(evento);
    // Spontaneous events come from the window system, for example on restoring a minimised window.
    // Reloading then would overwrite what the operator has typed.
    if (!evento->spontaneous()) FormShow();
}

void TfrmCadastrarImpressora::FormShow() {
    // Each list is cleared first, since a second show of the same window would otherwise append
    // every entry again. The lists also have to be full before CarregarConfiguracao selects
    // positions in them.
    cbxModelo->clear();
    for (const std::string& modelo : ModelosImpressora()) cbxModelo->addItem(Texto(modelo));
    cbxPagCodigo->clear();
    for (const std::string& pagina : PaginasDeCodigo()) cbxPagCodigo->addItem(Texto(pagina));
    cbxPorta->clear();
    for (const std::string& porta : ListarPortas()) cbxPorta->addItem(Texto(porta));
    ExecutarAcaoJanela(this, [this] { CarregarConfiguracao(); });
}

void TfrmCadastrarImpressora::CarregarConfiguracao() {
    TImpressora impressora;
    TDAO<TImpressora>(FConexao).Find(FIdentificador, impressora);

    edtNomeImpressora->setText(Texto(impressora.FDescricao));
    // The record holds the position in ModelosImpressora(), not the name, so reordering that list
    // would change the meaning of stored printers. A position outside the list leaves nothing
    // selected, and ValoresDaJanela then reads -1.
    cbxModelo->setCurrentIndex(impressora.FModelo);
    const QString porta = Texto(impressora.FPorta);
    int posicao = cbxPorta->findText(porta);
    // A stored port that is not among the listed ones, such as that of an unplugged device, is
    // added so that it can be shown and saved back unchanged. The search is case-sensitive and
    // matches the whole text.
    if (posicao < 0) {
        cbxPorta->addItem(porta);
        posicao = cbxPorta->count() - 1;
    }
    cbxPorta->setCurrentIndex(posicao);
    cbxPagCodigo->setCurrentIndex(impressora.FPaginaDeCodigo);
    // The spin edits bring each value into their range.
    seColunas->setValue(impressora.FColunas);
    seEspLinhas->setValue(impressora.FEspacoEntreLinhas);
    seLinhasBuffer->setValue(impressora.FLinhasBuffer);
    seLinhasPular->setValue(impressora.FLinhasPular);
    // Only 1 ticks a box. Any other stored number shows as unticked and becomes 0 at the next
    // "Gravar".
    cbCortarPapel->setChecked(impressora.FCortarPapel == 1);
    cbControlePorta->setChecked(impressora.FControlePort == 1);
    cbTraduzirTags->setChecked(impressora.FTraduzirTags == 1);
    cbIgnorarTags->setChecked(impressora.FIgnorarTags == 1);
}

// The counterpart of CarregarConfiguracao: a field added to one needs adding to the other, or
// saving would replace its stored value with the default of TImpressora. It reads widgets, so it
// has to run on the window's thread.
TImpressora TfrmCadastrarImpressora::ValoresDaJanela() const {
    TImpressora impressora;
    impressora.FId = FIdentificador;
    impressora.FDescricao = edtNomeImpressora->text().toStdString();
    impressora.FModelo = cbxModelo->currentIndex();
    impressora.FPorta = cbxPorta->currentText().toStdString();
    impressora.FColunas = seColunas->value();
    impressora.FEspacoEntreLinhas = seEspLinhas->value();
    impressora.FLinhasBuffer = seLinhasBuffer->value();
    impressora.FLinhasPular = seLinhasPular->value();
    impressora.FPaginaDeCodigo = cbxPagCodigo->currentIndex();
    impressora.FCortarPapel = cbCortarPapel->isChecked() ? 1 : 0;
    impressora.FControlePort = cbControlePorta->isChecked() ? 1 : 0;
    impressora.FTraduzirTags = cbTraduzirTags->isChecked() ? 1 : 0;
    impressora.FIgnorarTags = cbIgnorarTags->isChecked() ? 1 : 0;
    return impressora;
}

void TfrmCadastrarImpressora::Gravar() {
    TImpressora impressora = ValoresDaJanela();
    TDAO<TImpressora> dao(FConexao);
    if (FIdentificador <= 0) {
        // If Insert throws, FIdentificador stays at 0 or less, so another "Gravar" tries to insert
        // again instead of updating a row that does not exist.
        dao.Insert(impressora);
        // The window now shows the printer it wrote: a further "Gravar" updates it.
        FIdentificador = impressora.FId;
    } else {
        dao.Update(impressora);
    }
    auto* aviso =
        new QMessageBox(QMessageBox::Information, "Gravar",
                        QString("Impressora %1 gravada.").arg(FIdentificador), QMessageBox::Ok, this);
    aviso->setObjectName("msgGravarImpressora");
    aviso->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so Gravar ends while the message is still on screen; the box
    // therefore lives on the heap and deletes itself when closed.
    aviso->open();
}

void TfrmCadastrarImpressora::Testar() {
    // Testar is public, so disabling the button is not enough to keep a second test from starting
    // while one runs.
    if (FTestando) return;
    FTestando = true;
    btnTestar->setEnabled(false);
    setCursor(Qt::BusyCursor);
    // The page goes out on a thread of its own, holding copies only: a slow port never freezes the
    // window, and closing the window never waits for the port.
    auto resultado = std::make_shared<TResultadoTeste>();
    // The capture calls ValoresDaJanela here, on the window's thread, before the new thread
    // exists; later edits in the window do not alter the page being sent.
    QThread* teste = QThread::create(
        [impressora = ValoresDaJanela(), resultado] { *resultado = ImprimirPaginaTeste(impressora); });
    connect(teste, &QThread::finished, teste, &QObject::deleteLater);
    // Passing this as context makes the handler run on the window's thread and drops the
    // connection if the window is destroyed first. The result is read only after the thread has
    // finished writing it, so it needs no lock.
    connect(teste, &QThread::finished, this, [this, resultado] {
        FTestando = false;
        btnTestar->setEnabled(true);
        unsetCursor();
        auto* aviso = new QMessageBox(resultado->enviado ? QMessageBox::Information : QMessageBox::Warning,
                                      "Testar", Texto(resultado->mensagem), QMessageBox::Ok, this);
        aviso->setObjectName("msgTesteImpressora");
        aviso->setAttribute(Qt::WA_DeleteOnClose);
        aviso->open();
    });
    // Started last, so that both handlers are connected before finished can be emitted.
    teste->start();
}

}  // namespace pedivia
