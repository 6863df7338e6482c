#pragma once
// "Cadastrar Impressora": the edit window of one production printer. Each time it is shown it fills the
// model, code-page and port lists and loads the printer of its number (-1 or 0: a new printer, every
// value empty). "Gravar" stores the window's values, as a new printer while the number is 0 or less
// (the window then holds the new number), says so and keeps the window open; "Testar" prints a test page on
// the chosen port; "Cancelar" closes the window without storing.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <cstdint>

#include "printers/impressora.h"

namespace pedivia {

class TConexao;

class TfrmCadastrarImpressora : public QDialog {
    Q_OBJECT
public:
    // The window on the connection of the list window (FormCreate: a new printer, number -1).
    explicit TfrmCadastrarImpressora(TConexao& conexao, QWidget* parent = nullptr);

    // Shows a window for a new printer, modally, and frees it.
    static void Exibir(TConexao& conexao, QWidget* parent = nullptr);
    // The same for the printer of that number.
    static void Exibir(TConexao& conexao, int32_t pIdentificador, QWidget* parent = nullptr);

    int32_t Identificador() const { return FIdentificador; }
    void DefinirIdentificador(int32_t pIdentificador) { FIdentificador = pIdentificador; }

    // Shows printer FIdentificador in the controls.
    void CarregarConfiguracao();
    // Stores the window's values: inserted under a new number, which FIdentificador takes, while it is
    // 0 or less, otherwise the row of that number is updated. Says so in a message.
    void Gravar();
    // Sends the test page of the window's values to the chosen port and tells the outcome.
    void Testar();

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void CriarComponentes();
    void FormShow();
    TImpressora ValoresDaJanela() const;

    TConexao& FConexao;
    int32_t FIdentificador = -1;
    bool FTestando = false;  // a test page is on its way

    QLineEdit* edtNomeImpressora = nullptr;
    QComboBox* cbxModelo = nullptr;
    QComboBox* cbxPorta = nullptr;
    QSpinBox* seColunas = nullptr;
    QSpinBox* seEspLinhas = nullptr;
    QSpinBox* seLinhasBuffer = nullptr;
    QSpinBox* seLinhasPular = nullptr;
    QComboBox* cbxPagCodigo = nullptr;
    QCheckBox* cbControlePorta = nullptr;
    QCheckBox* cbCortarPapel = nullptr;
    QCheckBox* cbTraduzirTags = nullptr;
    QCheckBox* cbIgnorarTags = nullptr;
    QPushButton* btnTestar = nullptr;
    QPushButton* btnCancelar = nullptr;
    QPushButton* btnGravar = nullptr;
};

}  // namespace pedivia
