#pragma once
// The item resolver of the sale writer: ties an order's lines (and the options of its lines) to
// point-of-sale products by the channel's codes, creates the products none carries, and writes the
// lines as VENDAITEM rows. The channel sets the fields before each line; only `obs` is cleared after a
// line.
//
// A whole order goes in a few round trips: ConsistirProdutos with the list of the order's products ties
// them all at once, AdicionarPedidoItem keeps each line as the fields stand, and GravarPedidoItens
// writes the kept lines in one statement, which goes with the order's commit. Within the order's
// transaction the products found or created are remembered, so a line does not look its product up
// again.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/currency.h"
#include "db/sql.h"
#include "db/unidade_pedido.h"

namespace pedivia {

class TQuery;

class TDM;

// A product an order needs, by the channel's codes, as ConsistirProdutos takes it from the fields;
// `criado` is the answer ConsistirProdutos would give for it.
struct TProdutoPedido {
    std::string ExternalCode;
    std::string ExternalId;
    std::string descricao;
    Currency valor_unitario;
    bool criado = false;
};

class TPedidoItem {
public:
    // A line that cannot be written is recorded in the order's unit of work.
    TPedidoItem(TDM& dm, TUnidadePedido& unidade);

    // Ties every product of an order, in their order: a product that no product of the point of sale
    // carries by either code is created (code ExternalId, name `descricao`, price `valor_unitario`) and
    // marked `criado`; a later product naming the code of one created before finds it. One lookup for
    // all, the missing ones created together, each with its log line. Should creating them together
    // fail, each is created on its own, so only the one that cannot be created is left out (its failure
    // logged and recorded in the order's failures as "produto <código> não pôde ser cadastrado:
    // <motivo>"). A failed lookup is logged, recorded and creates nothing.
    void ConsistirProdutos(std::vector<TProdutoPedido>& produtos);
    // The lookup of ConsistirProdutos, ready to run with other reads of the order; ConsistirProdutos
    // with `lidos` then takes its answer instead of looking them up itself.
    TQuery& PrepararBuscaProdutos(const std::vector<TProdutoPedido>& produtos);
    void ConsistirProdutos(std::vector<TProdutoPedido>& produtos, bool lidos);
    // In a whole order (TUnidadePedido::GravarAoConfirmar) whose products were read with its other
    // reads, ConsistirProdutos with `lidos` creates the missing products with the order's commit,
    // under the keys after the highest that lookup read (a key the point of sale took meanwhile fails
    // the commit as a duplicate), their log lines once committed. Off, or in any other case, they are
    // created at once. Setting it forgets a refusal.
    void CriarProdutosAoConfirmar(bool sim) {
        FCriarAoConfirmar = sim;
        FCriacaoRecusada = false;
    }
    // Whether the commit refused the products created with it; why is not recorded: created at once,
    // each product that cannot be would name itself.
    bool CriacaoRecusada() const { return FCriacaoRecusada; }
    // Sets what the channels give every line of a sale alike: company 1, the sale and the line number,
    // "N" in ite_008, ite_011 and ite_012, 0 in ite_013 and situation 4.
    void IniciarLinha(int32_t venda, int32_t linha);
    // Keeps the line as the fields stand now, to be written by GravarPedidoItens; clears `obs`. A
    // quantity that is not above zero is not kept: it is logged and recorded as a failure of the order.
    void AdicionarPedidoItem();
    // Writes every kept line in one statement, with a log line for each; a line whose product the
    // order's lookups did not name is looked up now. Should a line have no product (or the lookup
    // fail), nothing is written and the failure is recorded in the order's. The kept lines are gone
    // afterwards. Inside the order's transaction the statement goes with the
    // commit, and its log lines once it is committed; should it fail, the failure is logged and recorded
    // in the order's failures and the commit raises. Outside one it runs now. False when it failed now.
    bool GravarPedidoItens();
    // Keeps a parent row (vendatouchpai) of the sale, numbered from 1 in the order kept, written by
    // GravarPedidoItens in the lines' statement under the product the order's lookups tied to the
    // codes (none when they tied none); a kept line with `pai` goes under it. The name is cut to its
    // column.
    void AdicionarPai(const std::string& externalCode, const std::string& externalId,
                      const std::string& nome);

    int32_t id_empresa = 0;
    int32_t id_venda = 0;   // the written sale
    int32_t sequencia = 0;  // the line number, counted by the channel from 1
    Currency quantidade;
    Currency valor_unitario;  // also the price of a product created here
    std::string obs;          // the line note; cleared after every write
    std::string ite_008, ite_011, ite_012;
    int32_t ite_013 = 0;
    int32_t sit_001 = 0;
    Currency desconto;
    bool item_nao_vinculado = false;  // the channel copies `criado` of the line's product
    int32_t touch_pai = 0;            // below 1: no parent row (NULL)
    int32_t pai = 0;                  // 1 and above: under that kept parent row instead
    int32_t item_fracionado = 0;
    int32_t Tipo_produto = 0;  // 0 an ordered item, 1 an option
    std::string ExternalCode;
    std::string ExternalId;  // also the code of a created product
    std::string descricao;   // the product name, for a created product and the log

    std::string FDir;  // daily log area; empty for the main log

private:
    using TCodigos = std::pair<std::string, std::string>;  // ExternalCode, ExternalId
    // A line kept by AdicionarPedidoItem.
    struct TLinha {
        TCodigos codigos;
        std::string descricao, obs, ite_008, ite_011, ite_012;
        int32_t id_empresa, id_venda, sequencia, ite_013, sit_001, touch_pai, pai, item_fracionado,
            Tipo_produto;
        Currency quantidade, valor_unitario, desconto;
        bool item_nao_vinculado;
    };

    // Creates the product of the fields (ExternalCode, ExternalId, `descricao`, `valor_unitario`) on
    // its own, unless a product carries either code: true only when it created one (its key in
    // `FProdutoCriado`). A failure is logged and answers false.
    bool ConsistirProdutos();
    // Opens the product lookup on the shared product query.
    void AbrirBuscaProduto();
    // The product remembered for the codes in this order's transaction; false when none is.
    bool ProdutoConhecido(const TCodigos& codigos, int32_t& id) const;
    void ConhecerProduto(const TCodigos& codigos, int32_t id);
    // A product to be created, with its name as it fits the column and the log line of the cut.
    struct TProdutoNovo {
        TProdutoPedido* produto;
        std::string descricao, aviso;
    };

    // The product of each pair of codes as BuscarProduto finds it first (none: no product carries
    // either code), in one statement.
    std::vector<std::optional<int32_t>> BuscarProdutos(const std::vector<TCodigos>& codigos);
    TQuery& PrepararBusca(const std::vector<TCodigos>& codigos);
    // The answer of the open lookup, which it closes.
    std::vector<std::optional<int32_t>> LerBusca(size_t quantos);
    // `sql` (an insert of new products) on `q`, with their names, codes and prices bound.
    static void PrepararNovos(TQuery& q, const std::string& sql, const std::vector<TProdutoNovo>& novos);
    // Creates the products in one statement; answers the new key of each code.
    std::map<std::string, int32_t> CriarProdutos(const std::vector<TProdutoNovo>& novos);
    // The same with the order's commit, under the keys after `maior`.
    std::map<std::string, int32_t> CriarComOPedido(const std::vector<TProdutoNovo>& novos, int32_t maior);
    // The log lines of the products created under `chaves`.
    std::vector<std::string> LogCriados(const std::vector<TProdutoNovo>& novos,
                                        const std::map<std::string, int32_t>& chaves) const;
    // The failure of a product that was neither found nor created.
    static std::string ProdutoNaoCadastrado(const TCodigos& codigos, const std::string& motivo);
    // Logs and records the failure of the kept lines, after the cuts of their notes.
    // `msg` is the database's reason; the log line names this writer, the channel's failure what failed.
    void FalharLinhas(const std::vector<std::string>& avisos, const std::string& msg, const std::string& sql);
    int32_t NovoIdMaterial();
    void Log(const std::string& msg) const;
    // The error line, the text of the statement that failed and an empty line.
    void LogFalha(const std::string& msg, const std::string& sql) const;

    TDM& FDM;
    TUnidadePedido& FUnidade;
    TSQL FSQL;
    int32_t FProdutoCriado = 0;  // the key of the product ConsistirProdutos() created last
    std::vector<TLinha> FLinhas;
    struct TPai {
        TCodigos codigos;
        std::string descricao;
    };
    std::vector<TPai> FPais;
    std::map<TCodigos, int32_t> FProdutos;  // found or created in the order FGeracaoProdutos
    std::optional<int32_t> FMaiorMaterial;  // the highest product key the last lookup read
    bool FCriarAoConfirmar = false;
    bool FCriacaoRecusada = false;
    uint64_t FGeracaoProdutos = 0;
};

}  // namespace pedivia
