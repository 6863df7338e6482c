#pragma once
// The schema upgrade run at every start: adds to the point-of-sale database the columns and tables the
// integrations need and keeps the iFood payment codes filled. Every statement is safe to run again, so
// the whole upgrade runs each time. Statements go one by one through the data module's shared query and
// commit on their own; the first failure (but for the one noted in CriarTabela) stops the upgrade.
#include <string>
#include <string_view>

#include "db/dm.h"

namespace pedivia {

class TDataBase {
public:
    explicit TDataBase(TDM& dm) : FDM(dm) {}

    // The whole upgrade, in order; raises EDatabaseError at the first failing statement.
    void ExecutarQuerys();
    // One statement on the shared query `qry`.
    void RodaExec(const std::string& sql);

private:
    void CriarTabela();
    void CriarCamposFormasPgto();
    void InserirFormasPagamentoIFood();
    void CriarCamposTabelaEmpresas();
    void CriarCamposTabelaCaixa();
    void CriarCamposTabelaVenda();
    void CriarCampoTavelaVendaPagAntecipado();
    void CriarCamposTabelaCliente();
    void CriarCamposMateriais();
    void CriarCamposCategorias();
    void CriarTabelaEventosVitrinet();

    // The declared length of a text column (any schema, first match); 0 when there is no such column or
    // it has no length.
    int TamanhoCampo(std::string_view tabela, std::string_view coluna);

    TDM& FDM;
};

// Records in EMPRESAS the version of the program now running against the database.
void GravarVersaoServidor(TDM& dm, std::string_view versao);

}  // namespace pedivia
