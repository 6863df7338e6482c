#pragma once
// "Listagem de Impressora": the store's production printers in a read-only grid (number, name, model
// number, port), with "Novo" and "Editar" in the ribbon's group "Arquivo". The window has a database
// connection of its own, so that it never waits for the engine's work (an iFood cycle, a backup) and
// that work never waits for it.
#include <QAbstractTableModel>
#include <QDialog>
#include <QTableView>
#include <QToolButton>
#include <array>
#include <memory>
#include <vector>

#include "db/conexao.h"
#include "printers/dao.h"
#include "printers/impressora.h"

namespace pedivia {

// The grid's rows, taken from the DAO's selection each time it is opened.
class TGradeImpressoras : public QAbstractTableModel, public TDataSource {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void DataSetAberto(TQuery& dados) override;

    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& indice, int papel = Qt::DisplayRole) const override;
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel = Qt::DisplayRole) const override;

    // The ID of a row; 0 when there is no such row.
    int32_t Identificador(int linha) const;
    // The row of a printer number, or -1.
    int Linha(int32_t identificador) const;

private:
    struct TLinha {
        int32_t id;
        std::array<QString, 4> colunas;
    };
    std::vector<TLinha> FLinhas;
};

class TfrmListagemImpressora : public QDialog {
    Q_OBJECT
public:
    // The window on a connection of its own with those parameters.
    explicit TfrmListagemImpressora(TParametrosConexao parametros, QWidget* parent = nullptr);

    // Shows a list window, modally, and frees it.
    static void Exibir(const TParametrosConexao& parametros, QWidget* parent = nullptr);

    // "Novo": the edit window for a new printer, then the list again.
    void Novo();
    // "Editar": the edit window for the current row's printer (0 on an empty list), then the list again.
    void Editar();

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void CriarComponentes();
    void FormShow();
    // Loads every printer into the grid, keeping the current printer when it is still there.
    void Carregar();

    TConexao FConexao;
    std::unique_ptr<TDAO<TImpressora>> FDAO;
    TGradeImpressoras* FGrade = nullptr;
    QToolButton* btnNovo = nullptr;
    QToolButton* btnEditar = nullptr;
    QTableView* cxGrid = nullptr;
};

}  // namespace pedivia
