#pragma once
// The item resolver of the sale writer: ties an order line (or an option of a line) to a point-of-sale
// product by the channel's codes, creates the product when none carries them, and writes the line as a
// VENDAITEM row. The channel sets the fields before each line; only `obs` is cleared after a line.
#include <cstdint>
#include <string>

#include "common/currency.h"
#include "db/sql.h"
#include "db/unidade_pedido.h"

namespace pedivia {

class TDM;

class TPedidoItem {
public:
    // A line that cannot be written is recorded in the order's unit of work.
    TPedidoItem(TDM& dm, TUnidadePedido& unidade);

    // The product whose code equals ExternalCode or ExternalId; 0 when there is none or the lookup
    // fails (logged).
    int32_t GetIdProduto();
    // Creates the product (code ExternalId, name `descricao`, price `valor_unitario`) when no product
    // carries either code; true only when it created one. A failure is logged and answers false.
    bool ConsistirProdutos();
    // Writes the line; a line without a known product goes to product 0. True when the row was
    // written; a failure is logged and recorded in the order's failures. `obs` is cleared either way.
    bool GravarPedidoItem();

    int32_t id_empresa = 0;
    int32_t id_venda = 0;    // the written sale
    int32_t sequencia = 0;   // the line number, counted by the channel from 1
    int32_t id_produto = 0;  // set from the product lookup
    Currency quantidade;
    Currency valor_unitario;  // also the price of a product created here
    std::string obs;          // the line note; cleared after every write
    std::string ite_008, ite_011, ite_012;
    int32_t ite_013 = 0;
    int32_t sit_001 = 0;
    Currency desconto;
    bool item_nao_vinculado = false;  // the channel copies the result of ConsistirProdutos
    int32_t touch_pai = 0;            // below 1: no parent row (NULL)
    int32_t item_fracionado = 0;
    int32_t Tipo_produto = 0;  // 0 an ordered item, 1 an option
    std::string ExternalCode;
    std::string ExternalId;  // also the code of a created product
    std::string descricao;   // the product name, for a created product and the log
    // Kept for the iFood import, which fills them; nothing here reads them.
    int32_t id_produto_Pai = 0;
    int32_t iTotalSubitensItens = 0;

    std::string FDir;  // daily log area; empty for the main log

private:
    // Opens the product lookup on the shared product query.
    void AbrirBuscaProduto();
    int32_t NovoIdMaterial();
    void Log(const std::string& msg) const;
    // The error line, the text of the statement that failed and an empty line.
    void LogFalha(const std::string& msg, const std::string& sql) const;

    TDM& FDM;
    TUnidadePedido& FUnidade;
    TSQL FSQL;
};

}  // namespace pedivia
