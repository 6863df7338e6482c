#pragma once
// TProdutosIntegrar: sends the store's whole product catalogue (each product once per stock row, with
// stock, minimum stock, cost and price) and then the whole category list to the reporting dashboard,
// and flags INTEGRADO on the products and categories of a list the dashboard accepted (200 or 201).
// Every run sends everything, whatever the flags. A list that did not reach the dashboard (no answer,
// or 500 and above) flags nothing and is not a refusal; without an answer at all the categories are
// not tried. Steps go to the "PRODUTOS" daily log. Runs on the
// calling thread with the data module it is given.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/api.h"
#include "common/funcoes_ifood.h"
#include "db/config_ecommerce.h"
#include "db/query.h"
#include "db/sql.h"

namespace pedivia {

class TDM;

// The daily log area of the product upload ("LOGS/PRODUTOS").
inline constexpr const char* AreaLogProdutos = "PRODUTOS\\";

class TProdutosIntegrar {
public:
    // Loads the e-commerce settings (raises when they cannot be read) and prunes the "PRODUTOS" logs
    // older than ten days.
    explicit TProdutosIntegrar(TDM& dm);
    TProdutosIntegrar(const TProdutosIntegrar&) = delete;
    TProdutosIntegrar& operator=(const TProdutosIntegrar&) = delete;

    // One complete run. A failure of a statement (a list or a flag update) reaches the caller.
    void Executar();

    // The last run: rows of each list, and whether the dashboard accepted the list (false also when
    // nothing was sent).
    int32_t TotalProdutos() const { return FtotalProdutos; }
    int32_t TotalCategorias() const { return FTotalCategorias; }
    bool ProdutosAceitos() const { return FProdutosAceitos; }
    bool CategoriasAceitas() const { return FCategoriasAceitas; }
    // Why a list of the last run did not reach the dashboard; empty when it answered (or nothing went).
    const std::string& ProdutosNaoEnviados() const { return FProdutosNaoEnviados; }
    const std::string& CategoriasNaoEnviadas() const { return FCategoriasNaoEnviadas; }
    // Whether the last run did nothing because the dashboard is not configured.
    bool NaoConfigurado() const { return FNaoConfigurado; }

private:
    std::string ListaProdutos();
    std::string ListaCategorias();
    // Posts the document; true when the dashboard answered 200 or 201. `naoEnviado` gets why it did not
    // reach the dashboard, when it did not.
    bool Enviar(const std::string& url, const std::string& documento, std::string& naoEnviado);
    // Runs the flag update `sql` with its `:IDS` bound to the numbers of the accepted list.
    void Marcar(const std::string& sql, const std::vector<TParametro>& ids);

    TDM& FDM;
    std::unique_ptr<TConfigECommerce> FConfig;
    TSQL FSQL;
    TAPI FAPI;
    std::vector<TParametro> FidsProduto;
    std::vector<TParametro> FIdsCategoria;
    int32_t FtotalProdutos = 0;
    int32_t FTotalCategorias = 0;
    bool FProdutosAceitos = false;
    bool FCategoriasAceitas = false;
    std::string FProdutosNaoEnviados;
    std::string FCategoriasNaoEnviadas;
    bool FNaoConfigurado = false;
    std::string FBase;  // [dashboard] url
};

// One catalogue upload on the data module: a TProdutosIntegrar made, run and freed, also when the run
// raises (the failure then reaches the caller).
void IntegrarProdutos(TDM& dm);

}  // namespace pedivia
