/*
 * Ties the products of an order to rows of MATERIAIS by a pair of codes, creates the missing ones
 * and writes the sale's lines in one array statement. The ConsistirProdutos methods find or create
 * products and remember their keys for the current transaction; AdicionarPedidoItem and
 * AdicionarPai only queue copies, and GravarPedidoItens drains both queues, resolves the products
 * still unknown and writes. Searches and product inserts share FDM.Produto, so a result must be
 * read and closed before the next statement uses it. Database failures in these steps are logged
 * and recorded in FUnidade, which is how the order learns of them.
 */
#include "db/pedido_item.h"

#include <tuple>

#include "common/data_hora.h"
#include "common/formato_regional.h"
#include "common/log_diario.h"
#include "common/texto.h"
#include "db/chave_nova.h"
#include "db/dm.h"
#include "db/erro_banco.h"
#include "db/larguras_colunas.h"
#include "db/savepoint.h"

namespace pedivia {

namespace {

// An empty table gives 1. The number is not reserved: another session can insert it first, which
// is why the single insert goes through GravarComChaveNova with a way to ask for another.
constexpr const char* SqlNovoIdMaterial = "SELECT COALESCE(MAX(MAT_001),0) + 1 AS ID FROM MATERIAIS";

// The order's failure when its products could not be looked up (the class and statement go to the log).
std::string ProdutosNaoProcurados(const std::string& motivo) {
    return "os produtos do pedido não puderam ser procurados: " + motivo;
}

}  // namespace

// Names the product by its second code and falls back to the first when the second is empty: the
// pair (10, empty) reads "produto 10".
std::string TPedidoItem::ProdutoNaoCadastrado(const TCodigos& codigos, const std::string& motivo) {
    return "produto " + (codigos.second.empty() ? codigos.first : codigos.second) +
           " não pôde ser cadastrado: " + motivo;
}

TPedidoItem::TPedidoItem(TDM& dm, TUnidadePedido& unidade) : FDM(dm), FUnidade(unidade), FSQL(dm.conexao) {}

void TPedidoItem::Log(const std::string& msg) const {
    GravarLog(msg, FDir);
}

void TPedidoItem::LogFalha(const std::string& msg, const std::string& sql) const {
    Log(msg);
    Log(sql);
    Log("");
}

// Leaves FDM.Produto open on the answer. The caller has to close it before the same query can
// carry the insert.
void TPedidoItem::AbrirBuscaProduto() {
    TQuery& q = FDM.Produto;
    q.SQL(FSQL.BuscarProduto());
    q.PrepararUmaVez();
    q.ParamByName("CODIGO1").AsString(ExternalCode);
    q.ParamByName("CODIGO2").AsString(ExternalId);
    q.Open();
}

// Runs on FDM.Cliente, so FDM.Produto stays free for the insert that needs the key. Whatever
// statement FDM.Cliente held is replaced.
int32_t TPedidoItem::NovoIdMaterial() {
    TQuery& q = FDM.Cliente;
    q.SQL(SqlNovoIdMaterial);
    q.PrepararUmaVez();
    return static_cast<int32_t>(q.ValorInteiro("ID"));
}

// Works on one product, taken from the fields ExternalCode, ExternalId, descricao and
// valor_unitario. True means a row was created and its key is in FProdutoCriado. False covers both
// a product that already existed and a failure; only the failure recorded in FUnidade tells them
// apart.
bool TPedidoItem::ConsistirProdutos() {
    std::string emCurso = FSQL.BuscarProduto();  // the statement under way, for the error log
    try {
        TSavepoint savepoint(FDM.conexao);
        AbrirBuscaProduto();
        const bool existe = !FDM.Produto.Eof();
        const int32_t encontrado = existe ? FDM.Produto.FieldByName("ID").AsInteger() : 0;
        FDM.Produto.Close();
        if (existe) {
            savepoint.Liberar();
            ConhecerProduto({ExternalCode, ExternalId}, encontrado);
            return false;
        }
        FUnidade.GarantirTransacao();
        // Moves emCurso along with the work, so that a failure while asking for a key is logged
        // with this statement and not with the search or the insert.
        auto alocar = [this, &emCurso]() -> int64_t {
            emCurso = SqlNovoIdMaterial;
            return NovoIdMaterial();
        };
        FProdutoCriado = static_cast<int32_t>(alocar());
        const std::string inserir = FSQL.InserirMaterial();
        // The key kept is the one GravarComChaveNova answers, which need not be the first one
        // tried. With 41 as the highest key the first attempt uses 42; if a new key is needed,
        // alocar reads the maximum again.
        FProdutoCriado =
            static_cast<int32_t>(GravarComChaveNova(FDM.conexao, FProdutoCriado, alocar, [&](int64_t chave) {
                emCurso = inserir;
                TQuery& q = FDM.Produto;
                q.SQL(inserir);
                q.PrepararUmaVez();
                q.ParamByName("ID").AsLargeInt(chave);
                q.ParamByName("ID_EMPRESA").AsInteger(1);
                q.ParamByName("DESCRICAO")
                    .AsString(AjustarTextoAColuna(FDM.conexao, "materiais", "mat_003",
                                                  MaiusculasAscii(descricao), FDir));
                // Only ExternalId is stored as the product's code; ExternalCode serves the search
                // alone. The description may be cut to its column, but the code goes as it is,
                // since a shortened code would no longer match.
                q.ParamByName("CODIGO").AsString(ExternalId);
                q.ParamByName("PRECO").AsCurrency(valor_unitario);
                q.ExecSQL();
            }));
        savepoint.Liberar();
    } catch (const std::exception& e) {
        LogFalha(std::string("TPedidoItem.ConsistirProdutos: ") + e.what(), emCurso);
        // A line without its product would sell product 0: the order cannot go on.
        FUnidade.RegistrarFalha(ProdutoNaoCadastrado({ExternalCode, ExternalId}, e.what()));
        return false;
    }
    // Reached only after the savepoint was released, so a key whose insert failed is not
    // remembered.
    ConhecerProduto({ExternalCode, ExternalId}, FProdutoCriado);
    Log("TPedidoItem.ConsistirProdutos: Gravando " + std::to_string(FProdutoCriado) + " " + descricao);
    Log("");
    return true;
}

// Remembered keys count only inside the transaction that learned them, told by its Geracao. On
// false, id is left untouched, and GravarPedidoItens relies on that to keep its initial 0.
bool TPedidoItem::ProdutoConhecido(const TCodigos& codigos, int32_t& id) const {
    if (!FUnidade.EmTransacao() || FUnidade.Geracao() != FGeracaoProdutos) return false;
    const auto it = FProdutos.find(codigos);
    if (it == FProdutos.end()) return false;
    id = it->second;
    return true;
}

void TPedidoItem::ConhecerProduto(const TCodigos& codigos, int32_t id) {
    // Outside a transaction the point of sale may change its products between two statements.
    if (!FUnidade.EmTransacao()) return;
    // The first key learned in a new transaction discards those of the previous one, whose
    // products may since have changed or been rolled back.
    if (FUnidade.Geracao() != FGeracaoProdutos) {
        FProdutos.clear();
        FGeracaoProdutos = FUnidade.Geracao();
    }
    FProdutos[codigos] = id;
}

std::vector<std::optional<int32_t>> TPedidoItem::BuscarProdutos(const std::vector<TCodigos>& codigos) {
    PrepararBusca(codigos).Open();
    return LerBusca(codigos.size());
}

// The two arrays run in parallel: entry i of each belongs to the same product. The query is
// returned unopened, so that a caller can either open it at once or send it in a batch with other
// reads.
TQuery& TPedidoItem::PrepararBusca(const std::vector<TCodigos>& codigos) {
    std::vector<TParametro> primeiros, segundos;
    for (const auto& [codigo, id] : codigos) {
        primeiros.push_back(TParametro().AsString(codigo));
        segundos.push_back(TParametro().AsString(id));
    }
    TQuery& q = FDM.Produto;
    q.SQL(FSQL.BuscarProdutosDoPedido());
    q.PrepararUmaVez();
    q.ParamByName("CODIGOS1").AsArray(TipoParametro::Texto, primeiros);
    q.ParamByName("CODIGOS2").AsArray(TipoParametro::Texto, segundos);
    return q;
}

// Expects one row per requested pair, in the order of the request, with a null ID where nothing
// was found: rows 7, null, 9 become 7, no value, 9.
std::vector<std::optional<int32_t>> TPedidoItem::LerBusca(size_t quantos) {
    TQuery& q = FDM.Produto;
    std::vector<std::optional<int32_t>> ids;
    // Cleared first, so that a maximum from an earlier search cannot serve to number the new
    // products of this one.
    FMaiorMaterial.reset();
    if (!q.Eof()) FMaiorMaterial = q.FieldByName("MAIOR").AsInteger();
    for (; !q.Eof(); q.Next()) {
        const TCampoConsulta id = q.FieldByName("ID");
        ids.push_back(id.IsNull() ? std::nullopt : std::optional<int32_t>(id.AsInteger()));
    }
    q.Close();
    // Callers match answer i to product i. With a row missing or doubled, lines would be tied to
    // the wrong products, so a different count counts as a failed search.
    if (ids.size() != quantos) throw EDatabaseError("A busca dos produtos do pedido não respondeu por todos");
    return ids;
}

// Binds the descriptions already adjusted to the column, not the ones in produto. Each loop turn
// adds one entry to all three arrays, which keeps code, text and price of a product at the same
// position.
void TPedidoItem::PrepararNovos(TQuery& q, const std::string& sql, const std::vector<TProdutoNovo>& novos) {
    std::vector<TParametro> descricoes, codigos, precos;
    for (const TProdutoNovo& novo : novos) {
        descricoes.push_back(TParametro().AsString(novo.descricao));
        codigos.push_back(TParametro().AsString(novo.produto->ExternalId));
        precos.push_back(TParametro().AsCurrency(novo.produto->valor_unitario));
    }
    q.SQL(sql);
    q.PrepararUmaVez();
    q.ParamByName("DESCRICOES").AsArray(TipoParametro::Texto, descricoes);
    q.ParamByName("CODIGOS").AsArray(TipoParametro::Texto, codigos);
    q.ParamByName("PRECOS").AsArray(TipoParametro::Moeda, precos);
}

// The insert answers rows with the keys it gave, hence Open and not ExecSQL. Keys are matched to
// products by code, so the order of the rows does not matter.
std::map<std::string, int32_t> TPedidoItem::CriarProdutos(const std::vector<TProdutoNovo>& novos) {
    TQuery& q = FDM.Produto;
    PrepararNovos(q, FSQL.InserirMateriais(), novos);
    q.Open();
    std::map<std::string, int32_t> chaves;
    for (; !q.Eof(); q.Next()) chaves[q.FieldByName("CODIGO").AsString()] = q.FieldByName("ID").AsInteger();
    q.Close();
    return chaves;
}

// Numbers the products here instead of letting the statement do it, because the sale's lines need
// the keys before the insert has run. The keys are provisional until the commit: if another
// session takes one meanwhile, the insert is refused and FCriacaoRecusada records it.
std::map<std::string, int32_t> TPedidoItem::CriarComOPedido(const std::vector<TProdutoNovo>& novos,
                                                            int32_t maior) {
    std::map<std::string, int32_t> chaves;
    std::vector<TParametro> ids;
    for (const TProdutoNovo& novo : novos) {
        // ids has not grown yet at this point, so with maior 120 three new products get 121, 122
        // and 123.
        const int32_t chave = maior + static_cast<int32_t>(ids.size()) + 1;
        chaves[novo.produto->ExternalId] = chave;
        ids.push_back(TParametro().AsInteger(chave));
    }
    TQuery& q = FDM.Produto;
    PrepararNovos(q, FSQL.InserirMateriaisComChaves(), novos);
    q.ParamByName("IDS").AsArray(TipoParametro::Inteiro, ids);
    // The log is built now and captured by value, because novos no longer exists when the commit
    // runs the callback. Both callbacks also use this object, which must live until then.
    q.ExecSQLAoConfirmar(
        [this, log = LogCriados(novos, chaves)] {
            GravarLogs(std::vector<std::string_view>(log.begin(), log.end()), FDir);
        },
        [this](const EDatabaseError&) { FCriacaoRecusada = true; });
    return chaves;
}

// For each product, the notice of a cut description comes first, if there is one, then the
// creation line and a blank entry. A product without a key in the map is logged with 0.
std::vector<std::string> TPedidoItem::LogCriados(const std::vector<TProdutoNovo>& novos,
                                                 const std::map<std::string, int32_t>& chaves) const {
    std::vector<std::string> log;
    for (const TProdutoNovo& novo : novos) {
        if (!novo.aviso.empty()) log.push_back(novo.aviso);
        const auto chave = chaves.find(novo.produto->ExternalId);
        log.push_back("TPedidoItem.ConsistirProdutos: Gravando " +
                      std::to_string(chave == chaves.end() ? 0 : chave->second) + " " +
                      novo.produto->descricao);
        log.emplace_back();
    }
    return log;
}

namespace {

// Keeps order and duplicates, so position i in the codes is position i in the products. The search
// and its reading both depend on this.
std::vector<std::pair<std::string, std::string>> CodigosDe(const std::vector<TProdutoPedido>& produtos) {
    std::vector<std::pair<std::string, std::string>> codigos;
    for (const TProdutoPedido& p : produtos) codigos.emplace_back(p.ExternalCode, p.ExternalId);
    return codigos;
}

}  // namespace

// First half of the search for a caller that batches its reads. Once the batch has run,
// ConsistirProdutos with lidos true takes the answer from FDM.Produto, so the list must be the
// same and the query untouched in between.
TQuery& TPedidoItem::PrepararBuscaProdutos(const std::vector<TProdutoPedido>& produtos) {
    return PrepararBusca(CodigosDe(produtos));
}

void TPedidoItem::ConsistirProdutos(std::vector<TProdutoPedido>& produtos) {
    ConsistirProdutos(produtos, false);
}

// With lidos the search has already run and is only read here, without a savepoint; otherwise it
// runs now, under its own. On return, criado marks the products for which this call made a new
// row.
void TPedidoItem::ConsistirProdutos(std::vector<TProdutoPedido>& produtos, bool lidos) {
    if (produtos.empty()) return;
    const std::vector<TCodigos> codigos = CodigosDe(produtos);
    std::vector<std::optional<int32_t>> encontrados;
    try {
        if (lidos) {
            encontrados = LerBusca(codigos.size());
        } else {
            TSavepoint savepoint(FDM.conexao);
            encontrados = BuscarProdutos(codigos);
            savepoint.Liberar();
        }
    } catch (const std::exception& e) {
        LogFalha(std::string("TPedidoItem.ConsistirProdutos: ") + e.what(), FSQL.BuscarProdutosDoPedido());
        FUnidade.RegistrarFalha(ProdutosNaoProcurados(e.what()));
        for (TProdutoPedido& p : produtos) p.criado = false;
        return;
    }

    // One after the other, a product missing from the point of sale is created with its ExternalId as
    // code, and a later product naming that code finds it.
    std::vector<TProdutoNovo> novos;
    // Compares both codes with the ExternalId of the products already queued. If (A, 1) and then
    // (1, 2) are missing, the second finds the first through code 1, and a single row is created
    // for both.
    auto criadoAntes = [&novos](const TCodigos& c) -> const TProdutoNovo* {
        for (const TProdutoNovo& novo : novos)
            if (novo.produto->ExternalId == c.first || novo.produto->ExternalId == c.second) return &novo;
        return nullptr;
    };
    for (size_t i = 0; i < produtos.size(); ++i) {
        TProdutoPedido& p = produtos[i];
        p.criado = false;
        if (encontrados[i]) {
            ConhecerProduto(codigos[i], *encontrados[i]);
        } else if (!criadoAntes(codigos[i])) {
            p.criado = true;
            // Keeps a pointer into the caller's vector, which therefore must not grow or shrink
            // until the method ends.
            novos.push_back({&p, "", ""});
        }
    }
    if (novos.empty()) return;

    std::map<std::string, int32_t> chaves;
    try {
        FUnidade.GarantirTransacao();
        for (TProdutoNovo& novo : novos) {
            // AjustarTexto hands back the notice of a cut instead of logging it, so that it can be
            // written together with the product's creation line.
            TTextoAjustado nome =
                AjustarTexto(FDM.conexao, "materiais", "mat_003", MaiusculasAscii(novo.produto->descricao));
            novo.descricao = std::move(nome.texto);
            novo.aviso = std::move(nome.aviso);
        }
        // Creation waits for the commit only when the search came with the order's reads, this
        // mode is switched on, the order itself is written at commit and a highest key was read.
        // In any other case the rows are inserted now under a savepoint, and the statement gives
        // the keys.
        if (lidos && FCriarAoConfirmar && FUnidade.GravarAoConfirmar() && FMaiorMaterial) {
            chaves = CriarComOPedido(novos, *FMaiorMaterial);
        } else {
            TSavepoint savepoint(FDM.conexao);
            chaves = CriarProdutos(novos);
            savepoint.Liberar();
            const std::vector<std::string> log = LogCriados(novos, chaves);
            GravarLogs(std::vector<std::string_view>(log.begin(), log.end()), FDir);
        }
    } catch (const std::exception&) {
        // Together they could not be created (a key the point of sale took meanwhile, a code that does
        // not fit): one by one, each as ConsistirProdutos does it, with its own failure logged.
        chaves.clear();
        // The one-product method takes its input from the fields, so the line being filled is
        // saved here and put back after the loop.
        const TCodigos campos{ExternalCode, ExternalId};
        const std::string nome = descricao;
        const Currency preco = valor_unitario;
        for (TProdutoNovo& novo : novos) {
            ExternalCode = novo.produto->ExternalCode;
            ExternalId = novo.produto->ExternalId;
            descricao = novo.produto->descricao;
            valor_unitario = novo.produto->valor_unitario;
            // The single version searches again before inserting. A product that has appeared in
            // the meantime is found, remembered and no longer marked as created.
            novo.produto->criado = ConsistirProdutos();
            if (novo.produto->criado) chaves[ExternalId] = FProdutoCriado;
        }
        std::tie(ExternalCode, ExternalId) = campos;
        descricao = nome;
        valor_unitario = preco;
    }
    for (size_t i = 0; i < produtos.size(); ++i) {
        // Gives the key also to products that share a row created for an earlier one. Those still
        // without a key are left unremembered, and GravarPedidoItens searches for them again.
        if (encontrados[i]) continue;
        const TProdutoNovo* novo = criadoAntes(codigos[i]);
        const auto chave = novo ? chaves.find(novo->produto->ExternalId) : chaves.end();
        if (chave != chaves.end()) ConhecerProduto(codigos[i], chave->second);
    }
}

// Sets only the fields that start the same on each line. Codes, description, quantity, prices and
// parent fields keep the previous line's values until the caller fills them, before calling
// AdicionarPedidoItem.
void TPedidoItem::IniciarLinha(int32_t venda, int32_t linha) {
    id_empresa = 1;
    id_venda = venda;
    sequencia = linha;
    ite_008 = ite_011 = ite_012 = "N";
    ite_013 = 0;
    sit_001 = 4;
}

void TPedidoItem::AdicionarPedidoItem() {
    // Zero or minus three dishes on a paid sale is nonsense the kitchen cannot cook: the order fails.
    if (!(quantidade > Currency())) {
        const std::string msg =
            "a quantidade de \"" + descricao + "\" não é um número positivo: " + quantidade.ComoTexto();
        Log("TPedidoItem.AdicionarPedidoItem: " + msg);
        FUnidade.RegistrarFalha(msg);
        // The note is cleared on the refused path too; otherwise it would pass to the next line.
        obs.clear();
        return;
    }
    // Copies the fields, so they can be refilled for the next line. The values are given by
    // position and must follow the order of TLinha's members. No product is looked up yet.
    FLinhas.push_back(TLinha{{ExternalCode, ExternalId},
                             descricao,
                             obs,
                             ite_008,
                             ite_011,
                             ite_012,
                             id_empresa,
                             id_venda,
                             sequencia,
                             ite_013,
                             sit_001,
                             touch_pai,
                             pai,
                             item_fracionado,
                             Tipo_produto,
                             quantidade,
                             valor_unitario,
                             desconto,
                             item_nao_vinculado});
    obs.clear();
}

// The description is cut to its column now, but the product is resolved only in GravarPedidoItens,
// by the same pair of codes.
void TPedidoItem::AdicionarPai(const std::string& externalCode, const std::string& externalId,
                               const std::string& nome) {
    FPais.push_back({{externalCode, externalId},
                     AjustarTextoAColuna(FDM.conexao, "vendatouchpai", "descricao", nome, FDir)});
}

// Both queues are emptied before any work, so a failed write leaves nothing behind for the next
// sale. Parents queued without any line are dropped, and the answer is true.
bool TPedidoItem::GravarPedidoItens() {
    const std::vector<TPai> pais = std::move(FPais);
    FPais.clear();
    if (FLinhas.empty()) return true;
    const std::vector<TLinha> linhas = std::move(FLinhas);
    FLinhas.clear();

    // The products the order's lookups did not name already, looked up together.
    std::vector<int32_t> produtos(linhas.size(), 0);
    std::vector<size_t> desconhecidas;
    std::vector<TCodigos> codigos;
    for (size_t i = 0; i < linhas.size(); ++i) {
        if (ProdutoConhecido(linhas[i].codigos, produtos[i])) continue;
        desconhecidas.push_back(i);
        codigos.push_back(linhas[i].codigos);
    }
    if (!desconhecidas.empty()) {
        try {
            TSavepoint savepoint(FDM.conexao);
            const std::vector<std::optional<int32_t>> achados = BuscarProdutos(codigos);
            savepoint.Liberar();
            for (size_t k = 0; k < desconhecidas.size(); ++k) {
                // 0 stands for a product not found; the check below turns it into a failure of the
                // order.
                produtos[desconhecidas[k]] = achados[k].value_or(0);
                ConhecerProduto(codigos[k], produtos[desconhecidas[k]]);
            }
        } catch (const std::exception& e) {
            LogFalha(std::string("TPedidoItem.GetIdProduto: ") + e.what(), FSQL.BuscarProdutosDoPedido());
            FUnidade.RegistrarFalha(ProdutosNaoProcurados(e.what()));
            return false;
        }
    }
    // No line sells product 0: a line whose product was neither found nor created fails the order
    // (with the reason its creation gave, when it was tried).
    bool semProduto = false;
    for (size_t i = 0; i < linhas.size(); ++i) {
        if (produtos[i] != 0) continue;
        // Only the first such line is reported, and only if nothing has failed before, so the
        // original reason is not buried under its consequences.
        if (!semProduto && !FUnidade.Falhou())
            FUnidade.RegistrarFalha(
                ProdutoNaoCadastrado(linhas[i].codigos, "nenhum produto tem esse código"));
        semProduto = true;
    }
    if (semProduto) return false;

    TQuery& q = FDM.vendaitem;
    std::vector<std::string> avisos;
    try {
        FUnidade.GarantirTransacao();
        q.SQL(pais.empty() ? FSQL.InserirVendaItens() : FSQL.InserirVendaItensComPais());
        q.PrepararUmaVez();
        // One array per column: 0 to 17 follow the order of nomes below, and 18 is the parent
        // link, bound only when there are parents. A new column has to be added at the same
        // position in both places.
        std::vector<TParametro> colunas[19];
        for (std::vector<TParametro>& coluna : colunas) coluna.reserve(linhas.size());
        // Each call appends an entry, so every column must be called exactly once per line;
        // otherwise its array no longer lines up with the others.
        auto valor = [&colunas](int coluna) -> TParametro& { return colunas[coluna].emplace_back(); };
        for (size_t i = 0; i < linhas.size(); ++i) {
            const TLinha& l = linhas[i];
            TTextoAjustado nota = AjustarTexto(FDM.conexao, "vendaitem", "ite_006", l.obs);
            // An empty notice is kept as well, so that avisos[i] belongs to line i when the log is
            // built.
            avisos.push_back(std::move(nota.aviso));
            valor(0).AsInteger(l.id_empresa);
            valor(1).AsInteger(l.id_venda);
            valor(2).AsInteger(l.sequencia);
            valor(3).AsInteger(produtos[i]);
            valor(4).AsCurrency(l.quantidade);
            valor(5).AsCurrency(l.valor_unitario);
            valor(6).AsCurrency(l.valor_unitario * l.quantidade);
            valor(7).AsString(nota.texto);
            valor(8).AsString(l.ite_008);
            valor(9).AsString(l.ite_011);
            valor(10).AsString(l.ite_012);
            valor(11).AsInteger(l.ite_013);
            valor(12).AsInteger(l.sit_001);
            valor(13).AsCurrency(l.desconto);
            valor(14).AsBoolean(l.item_nao_vinculado);
            // A value below 1 means no parent here. A cleared integer is appended instead of
            // skipping the entry, which keeps the column as long as the others.
            if (l.touch_pai >= 1)
                valor(15).AsInteger(l.touch_pai);
            else
                valor(15).Clear(TipoParametro::Inteiro);
            valor(16).AsInteger(l.item_fracionado);
            valor(17).AsInteger(l.Tipo_produto);
            valor(18).AsInteger(l.pai);
        }
        const std::pair<const char*, TipoParametro> nomes[18] = {
            {"ID_EMPRESA", TipoParametro::Inteiro},
            {"ID_VENDA", TipoParametro::Inteiro},
            {"SEQUENCIA", TipoParametro::Inteiro},
            {"ID_PRODUTO", TipoParametro::Inteiro},
            {"QUANTIDADE", TipoParametro::Moeda},
            {"VALOR_UNITARIO", TipoParametro::Moeda},
            {"VALOR_TOTAL", TipoParametro::Moeda},
            {"OBS", TipoParametro::Texto},
            {"ITE_008", TipoParametro::Texto},
            {"ITE_011", TipoParametro::Texto},
            {"ITE_012", TipoParametro::Texto},
            {"ITE_013", TipoParametro::Inteiro},
            {"SIT_001", TipoParametro::Inteiro},
            {"DESCONTO", TipoParametro::Moeda},
            {"ITEM_NAO_VINCULADO", TipoParametro::Booleano},
            {"TOUCH_PAI", TipoParametro::Inteiro},
            {"ITEM_FRACIONADO", TipoParametro::Inteiro},
            {"TIPO_PRODUTO", TipoParametro::Inteiro}};
        for (int c = 0; c < 18; ++c) q.ParamByName(nomes[c].first).AsArray(nomes[c].second, colunas[c]);
        if (!pais.empty()) {
            // A parent's product is its dish line's, as the order's lookups tied it.
            std::vector<TParametro> produtosPais, descricoesPais;
            for (const TPai& pai : pais) {
                int32_t produto = 0;
                // Stops at the first line with the parent's codes. If no line has them, the keys
                // remembered in this transaction are tried.
                for (size_t i = 0; i < linhas.size() && produto == 0; ++i)
                    if (linhas[i].codigos == pai.codigos) produto = produtos[i];
                if (produto == 0) ProdutoConhecido(pai.codigos, produto);
                produtosPais.push_back(TParametro().AsInteger(produto));
                descricoesPais.push_back(TParametro().AsString(pai.descricao));
            }
            q.ParamByName("PAI").AsArray(TipoParametro::Inteiro, colunas[18]);
            // All parents take the sale of the first line, so the queue must hold the lines of a
            // single sale.
            q.ParamByName("PAI_VENDA").AsInteger(linhas.front().id_venda);
            q.ParamByName("PAI_PRODUTOS").AsArray(TipoParametro::Inteiro, produtosPais);
            q.ParamByName("PAI_DESCRICOES").AsArray(TipoParametro::Texto, descricoesPais);
        }
    } catch (const std::exception& e) {
        FalharLinhas(avisos, e.what(), q.Texto());
        return false;
    }
    // The lines' log, in one write once they are stored.
    const std::string hora = FormatarDataHora(regional::FormatoHora, TDateTime::Agora());
    std::vector<std::string> log;
    for (size_t i = 0; i < linhas.size(); ++i) {
        const TLinha& l = linhas[i];
        if (!avisos[i].empty()) log.push_back(avisos[i]);
        log.push_back("TPedidoItem.GravarPedidoItem: ITEM GRAVADO " + l.descricao + " " +
                      regional::Real(l.quantidade.ComoDouble()) + " x " + regional::Numero(l.valor_unitario) +
                      " - " + hora);
        log.emplace_back();
    }
    bool gravou = true;
    try {
        // The write may run now or wait for the commit, so failures are handled both in the
        // callback and in the catch. The callbacks own copies of the log, the notices and the SQL
        // text, because these locals are gone by commit time. For a write that waits, true means
        // only that it was accepted, not that the lines are stored.
        q.ExecSQLAoConfirmar(
            [this, log] { GravarLogs(std::vector<std::string_view>(log.begin(), log.end()), FDir); },
            [this, avisos, texto = q.Texto()](const EDatabaseError& e) {
                FalharLinhas(avisos, e.what(), texto);
            });
    } catch (const EDatabaseError& e) {
        FalharLinhas(avisos, e.what(), q.Texto());
        gravou = false;
    }
    return gravou;
}

void TPedidoItem::FalharLinhas(const std::vector<std::string>& avisos, const std::string& msg,
                               const std::string& sql) {
    // The cuts happened; the lines were not written.
    for (const std::string& aviso : avisos)
        if (!aviso.empty()) Log(aviso);
    // The notices above are logged here because the success log, which would otherwise carry them,
    // is not written when the lines fail.
    LogFalha("TPedidoItem.GravarPedidoItem: " + msg, sql);
    FUnidade.RegistrarFalha("os itens não puderam ser gravados: " + msg);
}

}  // namespace pedivia
