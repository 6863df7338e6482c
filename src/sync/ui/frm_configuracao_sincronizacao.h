#pragma once
// The synchronisation settings window: the switch EMPRESAS.SICRONIZACAO_DADOS and the list of related
// stores (empresa_sincronizacao), each with a description, the output folder this store's files go to
// and the input folder the related store's files come from. A modal dialog working on the connection
// it is given, on the thread that shows it.
#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <string>
#include <vector>

#include "common/funcoes_ifood.h"
#include "db/dm.h"

namespace pedivia {

class TfrmConfiguracaoSincronizacao : public QDialog {
    Q_OBJECT
public:
    // Reads the switch at once; raises EDatabaseError when it cannot.
    explicit TfrmConfiguracaoSincronizacao(TDM& dm, QWidget* parent = nullptr);
    ~TfrmConfiguracaoSincronizacao() override;

    // The id of the related store row last selected in the grid.
    int32_t ID() const { return FID; }
    bool Editando() const { return FEditar; }

    void CarregarConfiguracao();
    void GravarConfiguracao();
    // Reads the related stores again; the first row becomes the current one.
    void CarregarDados();

protected:
    void showEvent(QShowEvent* evento) override;

private:
    // One row of the grid's query.
    struct TLinha {
        int32_t id;
        QString descricao, pastaSaida, pastaEntrada;
    };

    void CriarComponentes();
    void FDQuery1AfterScroll();
    void EscolherPasta(QLineEdit* edit);
    void EntrarEmEdicao(bool editar);
    void ModoNavegacao();
    void btnGravarClick();
    void btnRemoverClick();
    bool Validar();
    void Gravar();
    // Shows a database failure of a user's action; the window stays as it was.
    void MostrarErro(const std::exception& e);

    TDM& FDM;
    std::vector<TLinha> FLinhas;
    int32_t FID = 0;
    bool FEditar = false;
    bool FMostrada = false;

    QCheckBox* chk1 = nullptr;
    QLabel* lblDescricao = nullptr;
    QLineEdit* edtDescricao = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* edtPastaDestino = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* edtPastaOrigem = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QFrame* Panel1 = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnEditar = nullptr;
    QPushButton* btnGravar = nullptr;
    QPushButton* btnRemover = nullptr;
    QTableWidget* cxGrid1 = nullptr;
};

}  // namespace pedivia
