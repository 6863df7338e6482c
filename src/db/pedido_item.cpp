#include "db/pedido_item.h"

#include "common/data_hora.h"
#include "common/formato_regional.h"
#include "common/log_diario.h"
#include "common/texto.h"
#include "db/chave_nova.h"
#include "db/dm.h"
#include "db/larguras_colunas.h"
#include "db/savepoint.h"

namespace pedivia {

namespace {

constexpr const char* SqlNovoIdMaterial = "SELECT COALESCE(MAX(MAT_001),0) + 1 AS ID FROM MATERIAIS";

}  // namespace

TPedidoItem::TPedidoItem(TDM& dm, TUnidadePedido& unidade) : FDM(dm), FUnidade(unidade), FSQL(dm.conexao) {}

void TPedidoItem::Log(const std::string& msg) const {
    GravarLog(msg, FDir);
}

void TPedidoItem::LogFalha(const std::string& msg, const std::string& sql) const {
    Log(msg);
    Log(sql);
    Log("");
}

void TPedidoItem::AbrirBuscaProduto() {
    TQuery& q = FDM.Produto;
    q.SQL(FSQL.BuscarProduto());
    q.ParamByName("CODIGO1").AsString(ExternalCode);
    q.ParamByName("CODIGO2").AsString(ExternalId);
    q.Open();
}

int32_t TPedidoItem::GetIdProduto() {
    try {
        TSavepoint savepoint(FDM.conexao);
        AbrirBuscaProduto();
        int32_t id = FDM.Produto.Eof() ? 0 : FDM.Produto.FieldByName("ID").AsInteger();
        FDM.Produto.Close();
        savepoint.Liberar();
        return id;
    } catch (const std::exception& e) {
        LogFalha(std::string("TPedidoItem.GetIdProduto: ") + e.what(), FDM.Produto.Texto());
        return 0;
    }
}

int32_t TPedidoItem::NovoIdMaterial() {
    TQuery& q = FDM.Cliente;
    q.SQL(SqlNovoIdMaterial);
    return static_cast<int32_t>(q.ValorInteiro("ID"));
}

bool TPedidoItem::ConsistirProdutos() {
    std::string emCurso = FSQL.BuscarProduto();  // the statement under way, for the error log
    try {
        TSavepoint savepoint(FDM.conexao);
        AbrirBuscaProduto();
        bool existe = !FDM.Produto.Eof();
        FDM.Produto.Close();
        if (existe) {
            savepoint.Liberar();
            return false;
        }
        FUnidade.GarantirTransacao();
        auto alocar = [this, &emCurso]() -> int64_t {
            emCurso = SqlNovoIdMaterial;
            return NovoIdMaterial();
        };
        id_produto = static_cast<int32_t>(alocar());
        const std::string inserir = FSQL.InserirMaterial();
        id_produto =
            static_cast<int32_t>(GravarComChaveNova(FDM.conexao, id_produto, alocar, [&](int64_t chave) {
                emCurso = inserir;
                TQuery& q = FDM.Produto;
                q.SQL(inserir);
                q.ParamByName("ID").AsLargeInt(chave);
                q.ParamByName("ID_EMPRESA").AsInteger(1);
                q.ParamByName("DESCRICAO")
                    .AsString(AjustarTextoAColuna(FDM.conexao, "materiais", "mat_003",
                                                  MaiusculasAscii(descricao), FDir));
                q.ParamByName("CODIGO").AsString(ExternalId);
                q.ParamByName("PRECO").AsCurrency(valor_unitario);
                q.ExecSQL();
            }));
        savepoint.Liberar();
    } catch (const std::exception& e) {
        LogFalha(std::string("TPedidoItem.ConsistirProdutos: ") + e.what(), emCurso);
        return false;
    }
    Log("TPedidoItem.ConsistirProdutos: Gravando " + std::to_string(id_produto) + " " + descricao);
    Log("");
    return true;
}

bool TPedidoItem::GravarPedidoItem() {
    id_produto = GetIdProduto();
    bool gravou = false;
    TQuery& q = FDM.vendaitem;
    try {
        FUnidade.GarantirTransacao();
        TSavepoint savepoint(FDM.conexao);
        q.SQL(FSQL.InserirVendaItem());
        q.ParamByName("ID_EMPRESA").AsInteger(id_empresa);
        q.ParamByName("ID_VENDA").AsInteger(id_venda);
        q.ParamByName("SEQUENCIA").AsInteger(sequencia);
        q.ParamByName("ID_PRODUTO").AsInteger(id_produto);
        q.ParamByName("QUANTIDADE").AsCurrency(quantidade);
        q.ParamByName("VALOR_UNITARIO").AsCurrency(valor_unitario);
        q.ParamByName("VALOR_TOTAL").AsCurrency(valor_unitario * quantidade);
        q.ParamByName("DESCONTO").AsCurrency(desconto);
        q.ParamByName("ITE_008").AsString(ite_008);
        q.ParamByName("ITE_011").AsString(ite_011);
        q.ParamByName("ITE_012").AsString(ite_012);
        q.ParamByName("ITE_013").AsInteger(ite_013);
        q.ParamByName("SIT_001").AsInteger(sit_001);
        q.ParamByName("ITEM_NAO_VINCULADO").AsBoolean(item_nao_vinculado);
        q.ParamByName("OBS").AsString(AjustarTextoAColuna(FDM.conexao, "vendaitem", "ite_006", obs, FDir));
        q.ParamByName("TIPO_PRODUTO").AsInteger(Tipo_produto);
        q.ParamByName("ITEM_FRACIONADO").AsInteger(item_fracionado);
        if (touch_pai >= 1)
            q.ParamByName("TOUCH_PAI").AsInteger(touch_pai);
        else
            q.ParamByName("TOUCH_PAI").Clear(TipoParametro::Inteiro);
        q.ExecSQL();
        savepoint.Liberar();
        gravou = true;
    } catch (const std::exception& e) {
        std::string msg = std::string("TPedidoItem.GravarPedidoItem: ") + e.what();
        LogFalha(msg, q.Texto());
        FUnidade.RegistrarFalha(msg);
    }
    if (gravou) {
        Log("TPedidoItem.GravarPedidoItem: ITEM GRAVADO " + descricao + " " +
            regional::Real(quantidade.ComoDouble()) + " x " + regional::Real(valor_unitario.ComoDouble()) +
            " - " + FormatarDataHora(regional::FormatoHora, TDateTime::Agora()));
        Log("");
    }
    obs.clear();
    return gravou;
}

}  // namespace pedivia
