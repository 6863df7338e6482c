/*
 * Runs an order through a transaction and answers with a sale key or a reason. IntegrarPedido
 * repeats TentarPedido, which looks up the buyer, fills and writes the header, then the lines and
 * payments, and commits. The parts share FUnidade, which holds the transaction, its generation
 * number and the recorded failures. The customer lookup calls back into this class for the
 * product, key and channel reads, so these must be registered before it runs. While IntegrarPedido
 * is at work the header only queues for the commit, so a key already taken shows up there and the
 * whole attempt is repeated.
 */
#include "db/integracao_pedido.h"

#include "common/log_diario.h"
#include "common/texto.h"
#include "db/chave_nova.h"
#include "db/dm.h"
#include "db/larguras_colunas.h"

namespace pedivia {

namespace {

constexpr size_t TamanhoObservacao = 200;

}  // namespace

// Cliente, Item and Pagamento receive FUnidade, so it has to be constructed before them. The
// callback set here captures this object's address, which must therefore stay valid as long as
// Cliente may call it.
TIntegracaoPedido::TIntegracaoPedido(TDM& dm)
    : FDM(dm),
      FSQL(dm.conexao),
      FUnidade(dm.conexao),
      Cliente(dm, FUnidade),
      Item(dm, FUnidade),
      Pagamento(dm, FUnidade),
      FChaves(dm.conexao) {
    Cliente.LeiturasConjuntas = [this]() {
        // Outside a transaction nothing ties the lookup to the sale that follows.
        std::vector<TQuery*> leituras;
        if (!FUnidade.EmTransacao()) return leituras;
        // Stamps the keys with the current order, and AlocarChaves accepts them only while this
        // number still matches.
        FGeracaoChaves = FUnidade.Geracao();
        if (FBuscaProdutos) leituras.push_back(FBuscaProdutos);
        leituras.push_back(&PrepararChaves());
        // A channel read registered under another generation belongs to another order and is left
        // out.
        if (FLeituraCanal && FGeracaoLeituraCanal == FUnidade.Geracao()) leituras.push_back(FLeituraCanal);
        return leituras;
    };
}

void TIntegracaoPedido::Inicializar() {
    id = 0;
    id_empresa = 0;
    id_cliente = 0;
    id_usuario = 0;
    sequencia = 0;
    id_caixa_abertura = 0;
    ifood_status = 0;
    canal = 0;
    status = 0;
    for (Currency* valor : {&entrega, &total, &desconto, &desconto_total, &total_desconto_ifood,
                            &TAXA_ADICIONAL_IFOOD, &TrocoIfood, &TROCO_NOVO})
        *valor = Currency();
    // An empty schedule date or time is what PrepararInsercao later turns into a null.
    for (TDateTime* momento : {&data_hora, &data_hora2, &data_agendamento, &hora_agendamento})
        *momento = TDateTime();
    for (std::string* texto :
         {&tipo, &ven_023, &cpf_cliente, &pedido_ifood, &desconto_ifood, &observacao_ifood, &id_ifood_novo,
          &DeliveryDateTime, &Nome_loja, &Merchant_id})
        texto->clear();
    b_taxa_entrega = false;
    RETIRADA_BALCAO = false;
    confirmou_ifood = false;
}

// Item keeps its own copy of the area, so assigning FDir directly would leave the item writer
// logging to the old one.
void TIntegracaoPedido::DefinirDir(const std::string& area) {
    FDir = area;
    Item.FDir = area;
}

// MAX + 1 reserves nothing: with 41 as the highest key, two readers both get 42 until one of them
// commits. nextval does advance on every run and is not rolled back, so an undone order leaves a
// gap in the sequence. An empty VENDA gives key 1.
TQuery& TIntegracaoPedido::PrepararChaves() {
    // The sequence number, the next key and the open cash session (the highest, else 1) in one go.
    FChaves.SQL(
        "SELECT nextval('seq_venda_id') AS sequencia, (SELECT COALESCE(MAX(VEN_001),0) + 1 FROM VENDA) AS "
        "id, "
        "COALESCE((select id_caixa from caixa where id_situacao = 4 order by id_caixa desc limit 1), 1) "
        "AS id_caixa");
    FChaves.PrepararUmaVez();
    return FChaves;
}

void TIntegracaoPedido::AlocarChaves() {
    // Keys read for an earlier order, or before its transaction was lost, are not this sale's. A key
    // taken meanwhile by the point of sale is a duplicate that GravarComChaveNova replaces.
    const bool lidas = FChaves.Active() && FUnidade.EmTransacao() && FGeracaoChaves == FUnidade.Geracao();
    // Covers the parts driven without a customer lookup, and a lookup made outside a transaction,
    // where the callback adds no key read.
    if (!lidas) PrepararChaves().Open();
    sequencia = FChaves.FieldByName("sequencia").AsLargeInt();
    id = FChaves.FieldByName("id").AsLargeInt();
    id_caixa_abertura = FChaves.FieldByName("id_caixa").AsInteger();
    // Closing makes the keys single use: another header in the same transaction finds FChaves
    // inactive and reads fresh ones.
    FChaves.Close();
}

// Replaces only the key; the sequence number and cash session from AlocarChaves are kept. It runs
// on FDM.venda, the same query as the insert, so the insert's SQL and parameters have to be set
// again afterwards.
int64_t TIntegracaoPedido::GetNewID() {
    TQuery& q = FDM.venda;
    q.SQL("SELECT COALESCE(MAX(VEN_001),0) + 1 AS ID FROM VENDA");
    q.PrepararUmaVez();
    return q.ValorInteiro("ID");
}

// Binds the header fields without executing, so id, sequencia and id_caixa_abertura must already
// hold the values from AlocarChaves. Fitting texts may query the catalogue on the connection's
// first use, and an error there reaches the caller.
void TIntegracaoPedido::PrepararInsercao() {
    TQuery& q = FDM.venda;
    q.SQL(FSQL.InserirVenda());
    q.PrepararUmaVez();
    q.ParamByName("ID").AsLargeInt(id);
    q.ParamByName("ID_EMPRESA").AsInteger(id_empresa);
    q.ParamByName("ID_CLIENTE").AsLargeInt(id_cliente);
    q.ParamByName("ID_USUARIO").AsLargeInt(id_usuario);
    q.ParamByName("STATUS").AsInteger(status);
    q.ParamByName("ENTREGA").AsCurrency(entrega);
    // With total 50.00 and desconto 5.00 this binds 45.00. The discount stored in its own columns
    // is desconto_total, a separate field that does not change this sum.
    q.ParamByName("TOTAL").AsCurrency(total - desconto);
    q.ParamByName("ID_CAIXA_ABERTURA").AsLargeInt(id_caixa_abertura);
    q.ParamByName("TIPO").AsString(tipo);
    q.ParamByName("SEQUENCIA").AsLargeInt(sequencia);
    q.ParamByName("DATA_HORA").AsDateTime(data_hora);
    q.ParamByName("DATA_HORA2").AsDateTime(data_hora2);
    q.ParamByName("VEN_023").AsString(ven_023);
    q.ParamByName("CPF_CLIENTE").AsString(cpf_cliente);
    q.ParamByName("PEDIDO_IFOOD").AsString(pedido_ifood);
    q.ParamByName("DESCONTO").AsCurrency(desconto_total);
    q.ParamByName("DESCONTO_IFOOD").AsString(desconto_ifood);
    q.ParamByName("DESCONTO_TOTAL").AsCurrency(desconto_total);
    // The cut to 200 comes first, then the fitting to the column. For 250 characters and a column
    // of 150, the logged line speaks of 200 characters, because it sees the text already
    // shortened.
    q.ParamByName("OBSERVACAO_IFOOD")
        .AsString(AjustarTextoAColuna(
            FDM.conexao, "venda", "observacao_ifood",
            MaiusculasAscii(PrimeirosCaracteres(observacao_ifood, TamanhoObservacao)), FDir));
    q.ParamByName("IFOOD_STATUS").AsInteger(ifood_status);
    q.ParamByName("CANAL").AsInteger(canal);
    q.ParamByName("ID_IFOOD_NOVO").AsString(id_ifood_novo);
    q.ParamByName("B_TAXA_ENTREGA").AsBoolean(b_taxa_entrega);
    q.ParamByName("RETIRADA_BALCAO").AsBoolean(RETIRADA_BALCAO);
    q.ParamByName("TOTAL_DESCONTO_IFOOD").AsCurrency(total_desconto_ifood);
    q.ParamByName("TAXA_ADICIONAL_IFOOD").AsCurrency(TAXA_ADICIONAL_IFOOD);
    q.ParamByName("TROCO_IFOOD").AsCurrency(TrocoIfood);
    q.ParamByName("TROCO_NOVO").AsCurrency(TROCO_NOVO);
    q.ParamByName("CONFIRMOU_IFOOD").AsBoolean(confirmou_ifood);
    q.ParamByName("DELIVERYDATETIME").AsString(DeliveryDateTime);
    q.ParamByName("NOME_LOJA")
        .AsString(AjustarTextoAColuna(FDM.conexao, "venda", "nome_loja", Nome_loja, FDir));
    q.ParamByName("MERCHANT_ID").AsString(Merchant_id);
    // An unset date or time is written as null, so an unscheduled sale does not get a zero date.
    if (data_agendamento.Vazio())
        q.ParamByName("DATA_AGENDAMENTO").Clear(TipoParametro::Data);
    else
        q.ParamByName("DATA_AGENDAMENTO").AsDate(data_agendamento);
    if (hora_agendamento.Vazio())
        q.ParamByName("HORA_AGENDAMENTO").Clear(TipoParametro::Hora);
    else
        q.ParamByName("HORA_AGENDAMENTO").AsTime(hora_agendamento);
}

// Has two modes. When writes wait for the commit, the header is queued and the returned key is
// provisional until FUnidade.Confirmar succeeds. Otherwise the insert runs at once, and
// GravarComChaveNova handles a taken key here.
int64_t TIntegracaoPedido::GravarPedido() {
    AlocarChaves();
    try {
        // Inside the try, so a lost transaction becomes a recorded failure and −1 instead of an
        // exception.
        FUnidade.GarantirTransacao();
        if (FUnidade.GravarAoConfirmar()) {
            GravarComOPedido();
            // The schedule is cleared once used, so the next order does not inherit it. Other
            // header fields stay until Inicializar. A repeated attempt therefore depends on
            // pedido.cabecalho to set the schedule again.
            data_agendamento = TDateTime();
            hora_agendamento = TDateTime();
            return id;
        }
        // The header and the customer's purchase count go together, in one round trip: within a
        // transaction a failed count takes the header back as well.
        TQuery contagem(FDM.conexao);
        contagem.SQL(FSQL.AtualizarQtdeCompra());
        contagem.PrepararUmaVez();
        id = GravarComChaveNova(
            FDM.conexao, id, [this] { return GetNewID(); },
            [this, &contagem](int64_t chave) {
                // The member has to follow the key being tried, because PrepararInsercao binds id
                // and not the argument.
                id = chave;
                PrepararInsercao();
                if (id_cliente <= 0) {
                    FDM.venda.ExecSQL();
                    return;
                }
                contagem.ParamByName("CLI").AsLargeInt(id_cliente);
                // Outside a transaction each commits on its own: the header stays when the count fails.
                if (FDM.conexao.EmTransacao()) {
                    ExecutarEmLote({&FDM.venda, &contagem});
                } else {
                    FDM.venda.ExecSQL();
                    contagem.ExecSQL();
                }
            });
    } catch (const std::exception& e) {
        FalharCabecalho(e.what());
        return -1;
    }
    data_agendamento = TDateTime();
    hora_agendamento = TDateTime();
    return id;
}

// The log gets the bare message, while the unit gets it with a prefix. The recorded failure makes
// Falhou() true, which keeps TentarPedido from committing, and its text ends up in the answered
// reason.
void TIntegracaoPedido::FalharCabecalho(const std::string& motivo) {
    GravarLog(motivo, FDir);
    FUnidade.RegistrarFalha("a venda não pôde ser gravada: " + motivo);
}

void TIntegracaoPedido::GravarComOPedido() {
    // The header and the customer's purchase count go with the order's commit; a key the point of sale
    // took meanwhile fails the commit, and the order is written again with new keys.
    PrepararInsercao();
    auto falhou = [this](const EDatabaseError& e) { FalharCabecalho(e.what()); };
    // The refusal arrives during the commit, long after GravarPedido returned a key. The flag lets
    // TentarPedido take that key back.
    FDM.venda.ExecSQLAoConfirmar({}, [this, falhou](const EDatabaseError& e) {
        FCabecalhoRecusado = true;
        falhou(e);
    });
    // The order's customer write counted the purchase already.
    if (id_cliente <= 0 || id_cliente == Cliente.id) return;
    TQuery contagem(FDM.conexao);
    contagem.SQL(FSQL.AtualizarQtdeCompra());
    contagem.PrepararUmaVez();
    contagem.ParamByName("CLI").AsLargeInt(id_cliente);
    contagem.ExecSQLAoConfirmar({}, falhou);
}

// Builds the SET list from fixed fragments, with values passed only as parameters. A change amount
// plus marcarFinalizada gives "TROCO_IFOOD = :TROCO, TROCO_NOVO = :TROCO,
// pedido_integracao_finalizou = true".
TIntegracaoPedido::TAtualizacaoVenda TIntegracaoPedido::AtualizacaoVenda(const TPedidoVenda& pedido,
                                                                         int64_t idVenda,
                                                                         std::optional<Currency> troco) {
    std::string campos;
    auto campo = [&campos](const char* texto) {
        campos += (campos.empty() ? "" : ", ") + std::string(texto);
    };
    if (troco) campo("TROCO_IFOOD = :TROCO, TROCO_NOVO = :TROCO");
    if (pedido.descontoTotal) campo("DESCONTO_TOTAL = :DESCONTO");
    if (pedido.marcarFinalizada) campo("pedido_integracao_finalizou = true");
    if (pedido.aceite.imprimir) campo("IMPRIMIR_AUTOMATICO = TRUE, CONFIRMOU_IFOOD = TRUE");
    if (pedido.aceite.imprimir && pedido.aceite.confirmarNoIfood) campo("IFOOD_CONFIRMACAO = 1");
    // Callers must test sql before calling parametros, which is an empty function in this case.
    if (campos.empty()) return {};
    // The values are captured by copy because the function runs after this one has returned. Its
    // conditions must match those that added the fields, so that each parameter bound has its
    // placeholder in the statement.
    return {"UPDATE VENDA SET " + campos + " WHERE VEN_001 = :VEN_001",
            [troco, desconto = pedido.descontoTotal, idVenda](TQuery& q) {
                if (troco) q.ParamByName("TROCO").AsCurrency(*troco);
                if (desconto) q.ParamByName("DESCONTO").AsCurrency(*desconto);
                q.ParamByName("VEN_001").AsLargeInt(idVenda);
            }};
}

namespace {

void Exibir(const TPedidoVenda& pedido, const std::string& msg) {
    if (pedido.painel) pedido.painel(msg);
}

}  // namespace

// Lines are numbered from 1 in the order the channel returns them, and again from 1 on a repeated
// attempt. pedido.linhas is then called anew, since the sale key may have changed.
void TIntegracaoPedido::GravarLinhas(TPedidoVenda& pedido, int64_t idVenda) {
    int32_t sequencia = 1;
    const std::vector<TLinhaVenda> linhas =
        pedido.linhas ? pedido.linhas(idVenda, pedido.produtos) : std::vector<TLinhaVenda>();
    for (const TPaiVenda& pai : pedido.pais)
        Item.AdicionarPai(pai.ExternalCode, pai.ExternalId, pai.descricao);
    for (const TLinhaVenda& linha : linhas) {
        Item.IniciarLinha(static_cast<int32_t>(idVenda), sequencia++);
        Item.ExternalCode = linha.ExternalCode;
        Item.ExternalId = linha.ExternalId;
        Item.descricao = linha.descricao;
        Item.quantidade = linha.quantidade;
        Item.valor_unitario = linha.valor_unitario;
        Item.desconto = linha.desconto;
        Item.obs = linha.obs;
        Item.item_nao_vinculado = linha.item_nao_vinculado;
        Item.touch_pai = linha.touch_pai;
        Item.pai = linha.pai;
        Item.item_fracionado = linha.item_fracionado;
        Item.Tipo_produto = linha.Tipo_produto;
        Item.AdicionarPedidoItem();
        for (const std::string& msg : linha.painel) Exibir(pedido, msg);
    }
    // Called once, after the last line was added.
    Item.GravarPedidoItens();
}

void TIntegracaoPedido::GravarPagamentos(TPedidoVenda& pedido, int64_t idVenda) {
    const std::vector<TPagamentoVenda> pagamentos =
        pedido.pagamentos ? pedido.pagamentos(idVenda) : std::vector<TPagamentoVenda>();
    std::optional<Currency> troco;
    for (const TPagamentoVenda& dados : pagamentos) {
        // The last payment that carries change wins: change of 10.00, none, then 5.00 stores 5.00.
        if (dados.troco) troco = dados.troco;
        Pagamento.id_venda = static_cast<int32_t>(idVenda);
        Pagamento.id_empresa = 1;
        Pagamento.id_formapgto = dados.id_formapgto;
        Pagamento.valor = dados.valor;
        Pagamento.valor_adicional = dados.valor_adicional;
        Pagamento.data_hora = TDateTime::Agora();
        Pagamento.id_situacao = 4;
        Pagamento.code = dados.code;
        Pagamento.FormaVinculada = dados.FormaVinculada;
        Pagamento.AdicionarPagamento();
        if (!dados.painel.empty()) Exibir(pedido, dados.painel);
    }
    // The sale's own updates go in the payments' statement, or alone when there is no payment.
    const TAtualizacaoVenda atualizacao = AtualizacaoVenda(pedido, idVenda, troco);
    // Leaves when the payments' statement carried the update or when there is nothing to update;
    // otherwise the update goes alone below.
    if (Pagamento.GravarPagamentos(atualizacao.sql, atualizacao.parametros) || atualizacao.sql.empty())
        return;
    FUnidade.GarantirTransacao();
    TQuery q(FDM.conexao);
    q.SQL(atualizacao.sql);
    q.PrepararUmaVez();
    atualizacao.parametros(q);
    q.ExecSQLAoConfirmar();
}

// Repeats for two reasons: a key taken meanwhile, or new products the commit refused. TentarPedido
// turns standard exceptions into a result, so the two modes switched on here are switched off
// again below and parts driven singly write directly.
TResultadoPedido TIntegracaoPedido::IntegrarPedido(TPedidoVenda& pedido) {
    FUnidade.DefinirGravarAoConfirmar(true);
    TResultadoPedido resultado;
    bool produtosAoConfirmar = true;
    for (int tentativa = 1;; ++tentativa) {
        Item.CriarProdutosAoConfirmar(produtosAoConfirmar);
        bool duplicada = false;
        resultado = TentarPedido(pedido, duplicada);
        // New products the commit refused for another reason than a key taken meanwhile: the order
        // goes again with them created first, each on its own, so the one that cannot be is named.
        if (!resultado.Gravado() && produtosAoConfirmar && Item.CriacaoRecusada() && !duplicada) {
            // Happens at most once per order, as the flag is not raised again.
            produtosAoConfirmar = false;
            continue;
        }
        // If this order read key 42 and the point of sale committed 42 first, the next attempt
        // reads 43 and rewrites everything under it.
        if (!duplicada || tentativa == TentativasChaveNova) break;
    }
    Item.CriarProdutosAoConfirmar(false);
    FUnidade.DefinirGravarAoConfirmar(false);
    return resultado;
}

// Success returns from inside the try; whatever reaches the code after it is a failure to be
// undone and explained. `duplicada` is only written when the commit raises a database error, so
// the caller passes it in as false.
TResultadoPedido TIntegracaoPedido::TentarPedido(TPedidoVenda& pedido, bool& duplicada) {
    TResultadoPedido resultado;
    FCabecalhoRecusado = false;
    try {
        FUnidade.Iniciar();
        for (const std::string& msg : pedido.painelProdutos) Exibir(pedido, msg);
        Item.id_empresa = 1;
        // The products are looked up with the customer, in one round trip, when a sale follows.
        const bool produtosComOCliente = !pedido.semVenda && !pedido.produtos.empty();
        if (!produtosComOCliente) Item.ConsistirProdutos(pedido.produtos);
        // An order without a sale only ties its products: that work is committed and answered with
        // key 0 and no reason.
        if (pedido.semVenda) {
            FUnidade.Confirmar();
            return {0, ""};
        }
        // Clears the previous buyer before the channel fills in this one, also on a repeated
        // attempt.
        Cliente.Inicializar();
        if (pedido.cliente) pedido.cliente(Cliente);
        // Must be set before BuscarCliente, whose callback picks it up. Unlike the channel read it
        // has no generation check, so it is reset by hand after the lookup and on failure.
        FBuscaProdutos = produtosComOCliente ? &Item.PrepararBuscaProdutos(pedido.produtos) : nullptr;
        LerComOCliente(pedido.leituraComOCliente);
        int64_t idCliente = 0;
        try {
            idCliente = Cliente.BuscarCliente();
        } catch (const EDatabaseError&) {
            // Without a channel read to blame, or with the transaction gone, a second try would
            // prove nothing, so the error goes on to the outer catch.
            if (!pedido.leituraComOCliente || !FDM.conexao.EmTransacao()) throw;
            // The order's reads failed with the channel's among them, before anything was written: the
            // order begins again without it, so that its read fails, if it does, where it would alone.
            FUnidade.Desfazer();
            FUnidade.Iniciar();
            LerComOCliente(nullptr);
            FBuscaProdutos = produtosComOCliente ? &Item.PrepararBuscaProdutos(pedido.produtos) : nullptr;
            idCliente = Cliente.BuscarCliente();
        }
        LerComOCliente(nullptr);
        FBuscaProdutos = nullptr;
        if (produtosComOCliente) Item.ConsistirProdutos(pedido.produtos, true);
        if (!pedido.cabecalho || pedido.cabecalho(*this)) {
            // Set after the channel's callback, so the buyer just resolved replaces any id_cliente
            // the callback left.
            id_cliente = idCliente;
            resultado.id = GravarPedido();
            // Also called with −1 when the header failed, and before the commit, so the channel
            // must not treat the key as final here.
            if (pedido.aoGravarCabecalho) pedido.aoGravarCabecalho(resultado.id);
        }
        if (resultado.id >= 1) {
            const int64_t idVenda = resultado.id;
            GravarLinhas(pedido, idVenda);
            GravarPagamentos(pedido, idVenda);
            if (!FUnidade.Falhou()) {
                try {
                    FUnidade.Confirmar();
                    return resultado;
                } catch (const EDatabaseError& e) {
                    // A key the point of sale took since it was read: the order goes again.
                    duplicada = e.ChaveDuplicada();
                    // Recorded failures are appended to the reason further down; taking the
                    // message here too would repeat it.
                    if (!FUnidade.Falhou()) resultado.motivo = e.what();
                } catch (const std::exception& e) {
                    // The lines and payments go with the commit: one that failed is among the failures.
                    if (!FUnidade.Falhou()) resultado.motivo = e.what();
                }
            }
        }
    } catch (const std::exception& e) {
        resultado.motivo = e.what();
    }
    // Repeated for the paths where an exception skipped the resets after the lookup, so no pointer
    // stays behind for a later one.
    LerComOCliente(nullptr);
    FBuscaProdutos = nullptr;
    FUnidade.Desfazer();
    // A header the commit refused was never written.
    if (FCabecalhoRecusado) resultado.id = -1;
    // An error "x" with recorded failures "a" and "b" answers "x; a; b". The fallback below
    // ensures that a failed order has a reason.
    for (const std::string& falha : FUnidade.Falhas())
        resultado.motivo += (resultado.motivo.empty() ? "" : "; ") + falha;
    if (resultado.motivo.empty()) resultado.motivo = "a venda não pôde ser gravada";
    return resultado;
}

}  // namespace pedivia
