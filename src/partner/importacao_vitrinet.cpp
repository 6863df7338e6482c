// The import of one web-ordering partner order into the point of sale (TIntegracaoVitrinet.IntegrarPedido
// and its parts).
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

#include "common/formato_regional.h"
#include "common/funcoes_ifood.h"
#include "common/log_diario.h"
#include "common/texto.h"
#include "db/dm.h"
#include "db/erro_banco.h"
#include "db/fracao_pizza.h"
#include "db/larguras_colunas.h"
#include "db/query.h"
#include "partner/integracao_vitrinet.h"

namespace pedivia {

namespace {

using Json = nlohmann::ordered_json;

// An amount or a quantity as the partner writes it (a point before the decimals); 0 when the text is
// not such a number.
Currency Valor(std::string_view texto) {
    // The comma is turned away before DeTexto sees the text: "12.50" goes on, while "12,50" and
    // "1,250.00" both count as 0. Callers can't tell an unreadable amount from a real zero.
    if (texto.find(',') != std::string_view::npos) return Currency();
    return Currency::DeTexto(texto).value_or(Currency());
}

std::string Chave(const Json& objeto, std::string_view chave) {
    return TIntegracaoVitrinet::getCamposJson(objeto, chave);
}

// A part of the customer or the address: a JSON null is no text.
std::string Texto(const Json& objeto, std::string_view chave) {
    std::string valor = Chave(objeto, chave);
    return valor == "null" ? std::string() : valor;
}

// A field of the order itself, never one of its customer's or address's.
std::string DoPedido(const Json& pedido, std::string_view chave) {
    return TIntegracaoVitrinet::CampoDoPedidoLido(pedido, chave);
}

// A member of the order that must be an object.
const Json& Objeto(const Json& pai, const char* nome) {
    const auto membro = pai.find(nome);
    if (membro == pai.end() || !membro->is_object())
        throw std::runtime_error(std::string("falta o objeto \"") + nome + "\"");
    return *membro;
}

// A member that must be an array.
const Json& Lista(const Json& pai, const char* nome) {
    const auto membro = pai.find(nome);
    if (membro == pai.end() || !membro->is_array())
        throw std::runtime_error(std::string("falta a lista \"") + nome + "\"");
    // The reference points into pai, so the parsed order must outlive its use.
    return *membro;
}

// The elements of such a member.
std::vector<Json> Elementos(const Json& pai, const char* nome) {
    const Json& lista = Lista(pai, nome);
    return std::vector<Json>(lista.begin(), lista.end());
}

// "Null" in any case, or nothing: an address part the street does not take.
bool SemValor(const std::string& texto) {
    return texto.empty() || IguaisSemCaixa(texto, "null");
}

}  // namespace

struct TIntegracaoVitrinet::TPedidoLido {
    // The order as read, its texts in US-ASCII.
    struct TLinha {
        Json item;
        std::vector<Json> opcoes;
    };
    Json documento;
    Json cliente;
    Json endereco;
    std::vector<TLinha> itens;
    std::vector<Json> pagamentos;
    std::vector<Json> descontos;
};

void TIntegracaoVitrinet::IntegrarPedido(int64_t id) {
    const std::string numero = std::to_string(id);
    ExibirLog("Iniciada integração do Pedido " + numero);
    const TRespostaVitrinet resposta = Requisitar(TMethod::GET, "/orders/" + numero);
    if (resposta.Status != 200)
        return FalharPedido(
            id, "o Tavu Web respondeu " + std::to_string(resposta.Status) + " ao buscar o pedido");

    const bool aceitaAutomatico = ConfigAceitaAutomaticamenteIntegracao();
    const TResultadoPedido resultado = GravarPedido(id, resposta.Conteudo);
    if (!resultado.Gravado()) return FalharPedido(id, resultado.motivo);

    // The sale is kept from here on; the partner hears of it only now.
    ExibirLog("Pedido " + numero + " integrado com sucesso.");
    if (aceitaAutomatico) AceitarAutomaticamente(id);
}

TResultadoPedido TIntegracaoVitrinet::GravarPedido(int64_t id, const std::string& conteudo) {
    const std::string numero = std::to_string(id);
    TPedidoLido pedido;
    try {
        const Json lido = Json::parse(TextoUsAscii(conteudo));
        // Filed as received; a text that is not UTF-8 is filed as it is read.
        const Json recebido = Json::parse(conteudo, nullptr, false);
        TFuncoesIFood::GravarArquivo(
            "Ped." + numero,
            (recebido.is_discarded() ? lido : recebido).dump(4, ' ', false, Json::error_handler_t::replace),
            "TavuWeb\\");
        if (!lido.is_object()) throw std::runtime_error("a resposta não é um objeto JSON");
        // An answer about another order would become a sale that never stops this one coming back.
        if (const std::string idPedido = DoPedido(lido, "id"); idPedido != numero)
            throw std::runtime_error("a resposta é do pedido \"" + idPedido + "\"");
        pedido.cliente = Objeto(lido, "customer");
        pedido.endereco = Objeto(lido, "delivery_address");
        for (const Json& linha : Lista(lido, "items")) {
            if (!linha.is_object()) throw std::runtime_error("um item não é um objeto");
            pedido.itens.push_back({linha, Elementos(linha, "options")});
        }
        pedido.pagamentos = Elementos(lido, "payments");
        pedido.descontos = Elementos(lido, "discounts");
        pedido.documento = lido;
    } catch (const std::exception& e) {
        return {-1, std::string("o pedido não pôde ser lido: ") + e.what()};
    }

    TIntegracaoPedido escritor(FDM);
    TPedidoVenda venda = PedidoVenda(pedido);
    return escritor.IntegrarPedido(venda);
}

void TIntegracaoVitrinet::PreencherCliente(const TPedidoLido& pedido, TPedidoCliente& cliente) {
    cliente.id_empresa = 1;
    cliente.nome_fantasia = Texto(pedido.cliente, "name");
    cliente.razao = cliente.nome_fantasia;
    cliente.telefone = Texto(pedido.cliente, "phone");
    const Json& endereco = pedido.endereco;
    cliente.logradouro = Texto(endereco, "street");
    if (const std::string quadra = Chave(endereco, "address_block"); !SemValor(quadra))
        cliente.logradouro += ", Bl: " + quadra;
    if (const std::string lote = Chave(endereco, "address_lot"); !SemValor(lote))
        cliente.logradouro += ", Lt: " + lote;
    cliente.numero = Texto(endereco, "number");
    cliente.complemento = Texto(endereco, "complement");
    cliente.bairro = Texto(endereco, "neighborhood");
    cliente.cep = Texto(endereco, "postal_code");
    cliente.cidade_desc = Texto(endereco, "city");
    cliente.uf = Texto(endereco, "state");
    cliente.referencia = Texto(endereco, "reference");
}

void TIntegracaoVitrinet::PreencherVenda(const TPedidoLido& pedido, TIntegracaoPedido& venda) {
    const Json& documento = pedido.documento;
    venda.id_empresa = 1;
    venda.id_usuario = 1;
    venda.entrega = Valor(DoPedido(documento, "delivery_fee"));
    venda.total = Valor(DoPedido(documento, "total"));
    venda.tipo = "D";
    venda.data_hora = TDateTime::Agora();
    venda.data_hora2 = venda.data_hora;
    venda.ven_023 = "N";
    venda.pedido_ifood = DoPedido(documento, "id");
    venda.id_ifood_novo = venda.pedido_ifood;
    venda.ifood_status = 0;
    venda.canal = 2;
    venda.b_taxa_entrega = DoPedido(documento, "order_type") == "delivery";
    venda.RETIRADA_BALCAO = !venda.b_taxa_entrega;
    venda.status = 8;
    // Confirmed, and printed, only once the partner took the acceptance.
    venda.confirmou_ifood = false;
}

TPedidoVenda TIntegracaoVitrinet::PedidoVenda(const TPedidoLido& pedido) {
    TPedidoVenda venda;
    venda.painel = [this](const std::string& msg) { ExibirLog(msg); };
    // Every sale line of the order (each item followed by its options), with the panel lines that
    // follow it, so that the order's products are tied at once and its lines written in one statement.
    std::vector<TLinhaVenda> linhas;
    for (const TPedidoLido::TLinha& linha : pedido.itens) {
        const std::string nome = Chave(linha.item, "name");
        const Currency quantidadeLinha = Valor(Chave(linha.item, "quantity"));
        const std::string observacao = Chave(linha.item, "observation");
        TLinhaVenda& item = linhas.emplace_back();
        item.ExternalCode = item.ExternalId = Chave(linha.item, "external_code");
        item.descricao = nome;
        item.valor_unitario = Valor(Chave(linha.item, "unit_price"));
        item.quantidade = quantidadeLinha;
        item.obs = observacao == "null" ? "" : observacao;
        for (const Json& opcao : linha.opcoes) {
            const std::string nomeOpcao = Chave(opcao, "name");
            const Currency preco = Valor(Chave(opcao, "unit_price"));
            TLinhaVenda& complemento = linhas.emplace_back();
            complemento.ExternalCode = complemento.ExternalId = Chave(opcao, "external_code");
            complemento.descricao = nomeOpcao;
            complemento.quantidade = Valor(Chave(opcao, "quantity")) * quantidadeLinha;
            complemento.valor_unitario = preco;
            // The partner's pizza part is its part of the line's quantity, priced as the whole pizza.
            if (const auto fracao = FracaoPizza(nomeOpcao)) {
                complemento.quantidade = quantidadeLinha * fracao->parte;
                complemento.valor_unitario = preco * fracao->inteiro;
            }
            complemento.Tipo_produto = 1;
            complemento.painel = {"Venda item complemento gravada " + nomeOpcao};
        }
        linhas.back().painel.push_back("Venda item gravada " + nome);
    }
    for (const TLinhaVenda& l : linhas)
        venda.produtos.push_back({l.ExternalCode, l.ExternalId, l.descricao, l.valor_unitario});

    const std::vector<int32_t> codigos = CodigosPagamento(pedido);
    if (!codigos.empty()) venda.leituraComOCliente = &FFormas;
    venda.cliente = [this, &pedido, codigos](TPedidoCliente& cliente) {
        FFormas.Close();
        if (!codigos.empty()) PrepararFormas(codigos);
        PreencherCliente(pedido, cliente);
    };
    venda.cabecalho = [&pedido](TIntegracaoPedido& escritor) {
        PreencherVenda(pedido, escritor);
        return true;
    };
    // A header that was not written has no key to show: the failure says why.
    venda.aoGravarCabecalho = [this](int64_t idVenda) {
        if (idVenda > 0) ExibirLog("Venda gerada com ID " + std::to_string(idVenda));
    };
    // A line of a product the writer created is not linked.
    venda.linhas = [linhas](int64_t, const std::vector<TProdutoPedido>& produtos) {
        std::vector<TLinhaVenda> escritas = linhas;
        for (size_t i = 0; i < escritas.size(); ++i) escritas[i].item_nao_vinculado = produtos[i].criado;
        return escritas;
    };
    venda.pagamentos = [this, &pedido](int64_t) { return Pagamentos(pedido); };
    Currency desconto;
    for (const Json& d : pedido.descontos) desconto += Valor(Chave(d, "total"));
    if (desconto > Currency()) venda.descontoTotal = desconto;
    return venda;
}

std::vector<int32_t> TIntegracaoVitrinet::CodigosPagamento(const TPedidoLido& pedido) {
    std::vector<int32_t> codigos;
    for (const Json& pagamentoLido : pedido.pagamentos)
        codigos.push_back(CodigoMetodoPagamento(Chave(pagamentoLido, "payment_method")));
    return codigos;
}

void TIntegracaoVitrinet::PrepararFormas(const std::vector<int32_t>& codigos) {
    std::vector<TParametro> lista;
    for (int32_t codigo : codigos) lista.push_back(TParametro().AsInteger(codigo));
    TQuery& q = FFormas;
    FCodigosFormas = codigos;
    q.SQL(
        "SELECT k.ORDEM, COALESCE((SELECT FOR_001 FROM FORMAPGTO WHERE LINK_VITRINET = k.CODIGO LIMIT 1), 1) "
        "AS FORMA FROM unnest(:CODIGOS) WITH ORDINALITY AS k(CODIGO, ORDEM) ORDER BY k.ORDEM");
    q.PrepararUmaVez();
    q.ParamByName("CODIGOS").AsArray(TipoParametro::Inteiro, lista);
}

std::vector<int32_t> TIntegracaoVitrinet::FormasPagamento(const std::vector<int32_t>& codigos) {
    TQuery& q = FFormas;
    if (!q.Active() || codigos != FCodigosFormas) {
        PrepararFormas(codigos);
        q.Open();
    }
    std::vector<int32_t> formas;
    for (; !q.Eof(); q.Next()) formas.push_back(q.FieldByName("FORMA").AsInteger());
    q.Close();
    FCodigosFormas.clear();
    if (formas.size() != codigos.size())
        throw EDatabaseError("A busca das formas de pagamento não respondeu por todas");
    return formas;
}

std::vector<TPagamentoVenda> TIntegracaoVitrinet::Pagamentos(const TPedidoLido& pedido) {
    const Currency totalPedido = Valor(DoPedido(pedido.documento, "total"));
    const bool unico = pedido.pagamentos.size() == 1;
    const std::vector<int32_t> codigos = CodigosPagamento(pedido);
    const std::vector<int32_t> formas = codigos.empty() ? std::vector<int32_t>() : FormasPagamento(codigos);
    std::vector<TPagamentoVenda> pagamentos;
    size_t i = 0;
    for (const Json& pagamentoLido : pedido.pagamentos) {
        const Currency valor = Valor(Chave(pagamentoLido, "total"));
        const Currency trocoPara = Valor(Chave(pagamentoLido, "change_for"));
        TPagamentoVenda& pagamento = pagamentos.emplace_back();
        pagamento.id_formapgto = formas[i++];
        pagamento.valor = valor;
        if (trocoPara > Currency()) {
            // The payment records the amount handed over: what it pays and the change.
            const Currency troco = trocoPara - (unico ? totalPedido : valor);
            if (troco > Currency()) pagamento.troco = troco;
            pagamento.valor = valor + troco;
        }
        pagamento.painel = "Gerando pagamento ID " + Chave(pagamentoLido, "payment_method") + " valor " +
                           regional::Numero(pagamento.valor);
    }
    return pagamentos;
}

void TIntegracaoVitrinet::AceitarAutomaticamente(int64_t id) {
    const std::string numero = std::to_string(id);
    const TResultadoComando resultado = EnviarComando(TComandoVitrinet::Aceitar, id);
    if (resultado.Entrega == TResultadoComando::Aceito) {
        try {
            ConfirmarVenda(id);
        } catch (const std::exception& e) {
            const std::string msg =
                "Pedido " + numero + " aceito pelo Tavu Web, mas a confirmação da venda falhou: " + e.what();
            ExibirLog(msg);
            GravarLog(msg, AreaLogVitrinet);
        }
        return;
    }
    if (resultado.Entrega == TResultadoComando::Recusado) {
        const std::string msg = "O Tavu Web recusou a aceitação do Pedido " + numero + " (status " +
                                std::to_string(resultado.Status) + ")";
        ExibirLog(msg);
        GravarLog(msg, AreaLogVitrinet);
        return;
    }
    // Not delivered: the command queue sends it again, so the sale is not confirmed here alone.
    std::string msg = "Aceitação do Pedido " + numero + " não entregue ao Tavu Web (" + resultado.Erro + ")";
    try {
        TQuery q(FDM.conexao);
        q.SQL(
            "INSERT INTO eventos_vitrinet (DATA, EXECUTOU, EVENTO, OBS, ID_PEDIDO) "
            "VALUES (LOCALTIMESTAMP, FALSE, 'A', :OBS, :PED)");
        q.ParamByName("OBS").AsString(
            AjustarTextoAColuna(FDM.conexao, "eventos_vitrinet", "obs",
                                "ACEITAÇÃO AUTOMÁTICA NÃO ENTREGUE: " + resultado.Erro, AreaLogVitrinet));
        q.ParamByName("PED").AsString(numero);
        q.ExecSQL();
        msg += "; ela segue na fila de comandos";
    } catch (const std::exception& e) {
        msg += std::string("; ela não pôde entrar na fila de comandos: ") + e.what();
    }
    ExibirLog(msg);
    GravarLog(msg, AreaLogVitrinet);
}

}  // namespace pedivia
