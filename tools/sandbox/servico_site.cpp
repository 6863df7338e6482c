/*
 * Serves the PHP pages of a simulated ordering site from orders held in memory: a client polls for
 * new orders, fetches their customer and dishes, reports integration and status changes, and opens
 * or closes the shop. Tratar checks the credentials and sends the handler's text with status 200
 * even for a refusal, so success and failure are told apart by the body alone. Control routes and
 * a timer place orders through CriarPedido. They share the orders, the generator and the shop flag
 * under FTrava, and changes are written to the state file that the constructor restores from.
 */
#include "servico_site.h"

#include <fmt/format.h>
#include <httplib.h>
#include <openssl/evp.h>

#include <stdexcept>
#include <utility>

#include "arquivo_estado.h"
#include "common/data_hora.h"
#include "common/texto.h"
#include "controle_pedidos.h"

namespace pedivia::sandbox {

namespace {

// Answers bad credentials, and also an unknown customer or order, so the body does not tell which
// of them it was.
constexpr std::string_view kNaoAutorizado = "nao autorizado";
constexpr std::string_view kSemPedidosNovos = "sem pedidos novos";

// A whole number of the query, or nothing.
std::optional<int64_t> Parametro(const httplib::Request& req, const char* nome) {
    if (!req.has_param(nome)) return std::nullopt;
    try {
        size_t lidos = 0;
        const std::string valor = req.get_param_value(nome);
        const int64_t numero = std::stoll(valor, &lidos);
        // stoll stops at the first character that is not a digit: "12abc" gives 12 with 2 of 5
        // characters read, and is refused here. Empty, non-numeric or overflowing text throws and
        // ends as nullopt too.
        if (lidos != valor.size()) return std::nullopt;
        return numero;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The customer as the control routes show it: without the password.
Json SemSenha(Json cliente) {
    // Works on a copy, so the stored customer keeps its password. The type check is needed because
    // erasing a key from a value that is not an object throws.
    if (cliente.is_object()) cliente.erase("senha");
    return cliente;
}

}  // namespace

// MD5 of the prefix directly followed by the e-mail, in lower-case hexadecimal. Each byte takes
// two digits, 10 becoming "0a", which gives 32 characters.
std::string TServicoSite::Token(const std::string& prefixo, const std::string& email) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int tamanho = 0;
    const std::string texto = prefixo + email;
    EVP_Digest(texto.data(), texto.size(), digest, &tamanho, EVP_md5(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < tamanho; ++i) hex += fmt::format("{:02x}", digest[i]);
    return hex;
}

// Members are initialised in declaration order, so FConfig must be declared before FToken and
// FGerador, which read it; the parameter has been moved from by then.
TServicoSite::TServicoSite(TConfigSite config, TArquivoEstado& estado)
    : FConfig(std::move(config)),
      FToken(Token(FConfig.prefixoToken, FConfig.email)),
      FEstado(estado),
      FGerador(FConfig.semente) {
    Restaurar(FEstado.Ler(Nome()));
}

bool TServicoSite::Autorizado(const httplib::Request& req, bool leitura) const {
    // A missing parameter reads as an empty string, so reading pages refuse a call without
    // serialHD; its value is not compared with anything.
    if (leitura && req.get_param_value("serialHD").empty()) return false;
    // The site's database compares e-mails without their trailing blanks.
    return Aparar(req.get_param_value("email")) == FConfig.email && req.get_param_value("token") == FToken;
}

void TServicoSite::Tratar(const httplib::Request& req, httplib::Response& res, bool leitura,
                          std::string (TServicoSite::*tratador)(const httplib::Request&)) {
    res.status = 200;
    if (!Autorizado(req, leitura)) {
        res.set_content(std::string(kNaoAutorizado), "text/html; charset=UTF-8");
        TServidorSandbox::Anotar("nao autorizado");
        return;
    }
    res.set_content((this->*tratador)(req), "text/html; charset=UTF-8");
}

void TServicoSite::Registrar(TServidorSandbox& servidor) {
    const auto rota = [&](Metodo metodo, const char* pagina, bool leitura,
                          std::string (TServicoSite::*tratador)(const httplib::Request&)) {
        // The handler runs long after this function returns, so leitura and tratador are captured
        // by value. It also keeps this, so the service must outlive the server's routes.
        servidor.Rota(metodo, std::string("/gerente1/") + pagina,
                      [this, leitura, tratador](const httplib::Request& req, httplib::Response& res) {
                          Tratar(req, res, leitura, tratador);
                      });
    };
    // The three pages that hand out order or customer data are marked as reading and so require
    // serialHD; the others need only the e-mail and token.
    rota(Metodo::Get, R"(_pedidosNovos\.php)", true, &TServicoSite::PedidosNovos);
    rota(Metodo::Get, R"(_dadosCliente\.php)", true, &TServicoSite::DadosCliente);
    rota(Metodo::Get, R"(_detalhesPedido\.php)", true, &TServicoSite::DetalhesPedido);
    // The only page called by POST. Its parameters are read like those of a query because httplib
    // also places the fields of a URL-encoded form in the request's parameters.
    rota(Metodo::Post, R"(_integracaoPedido\.php)", false, &TServicoSite::IntegracaoPedido);
    rota(Metodo::Get, R"(_clienteIntegrado\.php)", false, &TServicoSite::ClienteIntegrado);
    rota(Metodo::Get, R"(_mudancaStatus\.php)", false, &TServicoSite::MudancaStatus);
    rota(Metodo::Get, R"(_testaLoja\.php)", false, &TServicoSite::TestaLoja);
    rota(Metodo::Get, R"(_abreLoja\.php)", false, &TServicoSite::AbreLoja);
    rota(Metodo::Get, R"(_fechaLoja\.php)", false, &TServicoSite::FechaLoja);
    RegistrarControle(servidor);
}

std::string TServicoSite::PedidosNovos(const httplib::Request&) {
    std::lock_guard trava(FTrava);
    Json lista = Json::array();
    // An order is listed again on each poll while its situacao is 1. Reporting it as integrated
    // does not take it off the list; a status change does.
    for (const TPedidoSite& p : FPedidos)
        if (p.gerado.pedido.value("situacao", 0) == 1) lista.push_back(p.gerado.pedido);
    TServidorSandbox::Anotar(fmt::format("{} pedido(s)", lista.size()));
    return lista.empty() ? std::string(kSemPedidosNovos) : lista.dump();
}

std::string TServicoSite::DadosCliente(const httplib::Request& req) {
    const auto idCliente = Parametro(req, "idCliente");
    const auto idEndereco = Parametro(req, "idEndereco");
    std::lock_guard trava(FTrava);
    // Goes from the back, so when several orders share the customer and address, the last one held
    // answers. Without both numbers in the query nothing matches.
    for (auto it = FPedidos.rbegin(); it != FPedidos.rend(); ++it) {
        const Json& pedido = it->gerado.pedido;
        if (!idCliente || !idEndereco || pedido.value("idCliente", int64_t{-1}) != *idCliente ||
            pedido.value("idEndereco", int64_t{-1}) != *idEndereco)
            continue;
        TServidorSandbox::Anotar(fmt::format("cliente {}", *idCliente));
        // A non-empty respostaCliente is sent as it stands in place of the customer's JSON, which
        // lets an order simulate a refusal or an unusual answer.
        return it->gerado.respostaCliente.empty() ? it->gerado.cliente.dump() : it->gerado.respostaCliente;
    }
    TServidorSandbox::Anotar("cliente desconhecido");
    return std::string(kNaoAutorizado);
}

std::string TServicoSite::DetalhesPedido(const httplib::Request& req) {
    std::lock_guard trava(FTrava);
    TPedidoSite* pedido = FPedidos.Buscar(req.get_param_value("idPedido"));
    if (!pedido) {
        TServidorSandbox::Anotar("pedido desconhecido");
        return std::string(kNaoAutorizado);
    }
    TServidorSandbox::Anotar(
        fmt::format("pedido {}: {} prato(s)", pedido->gerado.idPedido, pedido->gerado.itens.size()));
    // The fixed answer comes first and is sent untouched, without the stray false added below.
    if (!pedido->gerado.respostaItens.empty()) return pedido->gerado.respostaItens;
    const Json& itens = pedido->gerado.itens;
    // Must come before the insertions: on an empty list they would give "[false,]", which is not
    // valid JSON.
    if (itens.empty()) return "[]";
    // The real site's list carries a stray false before or after the dishes.
    std::string texto = itens.dump();
    // Position 1 is just after the opening bracket and size - 1 just before the closing one:
    // [{"a":1}] becomes [false,{"a":1}] for "inicio" and [{"a":1},false] for "fim".
    if (pedido->gerado.falso == "inicio") texto.insert(1, "false,");
    if (pedido->gerado.falso == "fim") texto.insert(texto.size() - 1, ",false");
    return texto;
}

std::string TServicoSite::IntegracaoPedido(const httplib::Request& req) {
    std::lock_guard trava(FTrava);
    TPedidoSite* pedido = FPedidos.Buscar(req.get_param_value("idPedido"));
    const auto integrado = Parametro(req, "integrado");
    // An unknown order or a value that is not a whole number changes nothing and answers "0";
    // otherwise the stored number is echoed back.
    if (!pedido || !integrado) return "0";
    pedido->gerado.pedido["integrado"] = *integrado;
    Anotar(*pedido, fmt::format("integrado={}", *integrado));
    return std::to_string(*integrado);
}

std::string TServicoSite::ClienteIntegrado(const httplib::Request& req) {
    std::lock_guard trava(FTrava);
    TPedidoSite* pedido = FPedidos.Buscar(req.get_param_value("idPedido"));
    if (!pedido) return "0";
    // Kept beside the order's JSON, so PedidosNovos does not show it; the channel goes only into
    // the history.
    pedido->clienteIntegrado = true;
    Anotar(*pedido, "cliente integrado, canal=" + req.get_param_value("canal"));
    return "1";
}

std::string TServicoSite::MudancaStatus(const httplib::Request& req) {
    std::lock_guard trava(FTrava);
    TPedidoSite* pedido = FPedidos.Buscar(req.get_param_value("idPedido"));
    const auto situacao = Parametro(req, "situacao");
    // Only the range is checked, not the sequence: 5 may be followed by 2. Since 1 is refused,
    // this page cannot make an order new again.
    if (!pedido || !situacao || *situacao < 2 || *situacao > 5) return "0";
    pedido->gerado.pedido["situacao"] = *situacao;
    Anotar(*pedido, fmt::format("situacao={}", *situacao));
    return std::to_string(*situacao);
}

std::string TServicoSite::TestaLoja(const httplib::Request&) {
    std::lock_guard trava(FTrava);
    return FLojaAberta ? "aberto" : "fechado";
}

std::string TServicoSite::AbreLoja(const httplib::Request&) {
    std::lock_guard trava(FTrava);
    FLojaAberta = true;
    Salvar();
    TServidorSandbox::Anotar("loja aberta");
    return "1";
}

std::string TServicoSite::FechaLoja(const httplib::Request&) {
    std::lock_guard trava(FTrava);
    FLojaAberta = false;
    Salvar();
    TServidorSandbox::Anotar("loja fechada");
    return "1";
}

// Runs with FTrava held, after the caller has changed the order: Salvar writes the whole state, so
// both the change and this history entry reach the file together.
void TServicoSite::Anotar(TPedidoSite& pedido, const std::string& acao) {
    pedido.historico.push_back({{"acao", acao}, {"momento", MomentoAgora()}});
    Salvar();
    TServidorSandbox::Anotar(fmt::format("pedido {}: {}", pedido.gerado.idPedido, acao));
}

Json TServicoSite::CriarPedido(const Json& descricao) {
    if (!descricao.is_object()) throw ERequisicaoInvalida("o corpo deve ser um objeto");
    const std::string tipo = Membro<std::string>(descricao, "tipo", "aleatorio");
    const int64_t idPedido = Membro<int64_t>(descricao, "idPedido", 0);
    std::lock_guard trava(FTrava);
    // An id of zero, the default, skips the duplicate check and is handed to the generator as it
    // is.
    if (idPedido > 0 && FPedidos.Buscar(std::to_string(idPedido)))
        throw ERequisicaoInvalida(fmt::format("o pedido {} já existe", idPedido));
    TPedidoSite pedido;
    try {
        pedido.gerado = FGerador.Gerar(tipo, idPedido, TDateTime::Agora());
    } catch (const std::invalid_argument& e) {
        // Turns the generator's complaint, such as one about the order type, into the error that
        // stands for a bad description.
        throw ERequisicaoInvalida(e.what());
    }
    // A refused customer is told apart by an address of its own.
    if (!pedido.gerado.respostaCliente.empty())
        pedido.gerado.pedido["idEndereco"] = 900000 + pedido.gerado.idPedido;
    // A merge patch merges nested objects, replaces other values and removes members given as
    // null. It comes after the generated values so that the description wins: {"situacao":3}
    // creates an order that PedidosNovos does not list.
    if (descricao.contains("alterar")) pedido.gerado.pedido.merge_patch(descricao["alterar"]);
    if (descricao.contains("cliente")) pedido.gerado.cliente.merge_patch(descricao["cliente"]);
    if (descricao.contains("itens")) {
        // Thrown before the order is added, so a refused description leaves no order behind.
        if (!descricao["itens"].is_array()) throw ERequisicaoInvalida("\"itens\" deve ser uma lista");
        pedido.gerado.itens = descricao["itens"];
    }
    // The generated value is the default, so a member left out keeps it, while an explicit empty
    // string removes a generated refusal and brings the customer's JSON back.
    pedido.gerado.respostaCliente =
        Membro<std::string>(descricao, "respostaCliente", pedido.gerado.respostaCliente);
    pedido.gerado.respostaItens =
        Membro<std::string>(descricao, "respostaItens", pedido.gerado.respostaItens);
    pedido.gerado.falso = Membro<std::string>(descricao, "falso", pedido.gerado.falso);
    // The local order has been moved from here on, so the rest reads the stored one, still under
    // FTrava.
    const TPedidoSite& novo = FPedidos.Adicionar(std::move(pedido));
    Salvar();
    TServidorSandbox::Imprimir(
        fmt::format("pedido do site {} ({}) criado", novo.gerado.idPedido, novo.gerado.tipo));
    return novo.Resumo();
}

void TServicoSite::GerarPeriodicamente(int segundos) {
    // CriarPedido takes FTrava itself, so the callback must run without it. It also uses this, so
    // the generation has to stop before the orders go away.
    FGeracao.Iniciar(segundos, "pedido do site", [this] { CriarPedido(Json{{"tipo", "aleatorio"}}); });
}

Json TServicoSite::TPedidoSite::Resumo() const {
    // Status, integration and total are read from the order's JSON, so page calls and patches show
    // at once. Takes no lock; the caller holds FTrava.
    return {{"idPedido", gerado.idPedido},
            {"tipo", gerado.tipo},
            {"situacao", gerado.pedido.value("situacao", 0)},
            {"integrado", gerado.pedido.value("integrado", 0)},
            {"clienteIntegrado", clienteIntegrado},
            {"total", gerado.pedido.value("total", 0.0)},
            {"historico", historico}};
}

Json TServicoSite::TPedidoSite::Completo() const {
    // Salvar writes this same object and Restaurar reads it back by member name, so a name changed
    // here must change there as well.
    Json completo = Resumo();
    completo["pedido"] = gerado.pedido;
    completo["itens"] = gerado.itens;
    completo["cliente"] = SemSenha(gerado.cliente);
    completo["respostaCliente"] = gerado.respostaCliente;
    completo["respostaItens"] = gerado.respostaItens;
    completo["falso"] = gerado.falso;
    return completo;
}

void TServicoSite::TPedidoSite::Alterar(const Json& alteracao) {
    if (alteracao.contains("alterar")) gerado.pedido.merge_patch(alteracao["alterar"]);
    if (alteracao.contains("cliente")) gerado.cliente.merge_patch(alteracao["cliente"]);
    // A value that is not a list is skipped and the dishes stay, whereas CriarPedido refuses it.
    // Nothing is saved here; that is left to the caller.
    if (alteracao.contains("itens") && alteracao["itens"].is_array()) gerado.itens = alteracao["itens"];
    gerado.respostaCliente = Membro<std::string>(alteracao, "respostaCliente", gerado.respostaCliente);
    gerado.respostaItens = Membro<std::string>(alteracao, "respostaItens", gerado.respostaItens);
}

void TServicoSite::RegistrarControle(TServidorSandbox& servidor) {
    Json tipos = Json::array();
    for (auto t : TGeradorPedidosSite::Tipos()) tipos.push_back(t);
    // The two callbacks differ in locking: criar takes FTrava itself, while salvar expects it to
    // be held already.
    RegistrarControlePedidos(servidor, FTrava, FPedidos,
                             {.prefixo = "/_sandbox/site",
                              .tipos = Json{{"tipos", tipos}},
                              .criar = [this](const Json& descricao) { return CriarPedido(descricao); },
                              .salvar = [this] { Salvar(); }});
    servidor.Controle(Metodo::Get, "/_sandbox/site/loja",
                      [this](const httplib::Request&, httplib::Response& res) {
                          std::lock_guard trava(FTrava);
                          ResponderJson(res, 200, Json{{"aberta", FLojaAberta}});
                      });
    servidor.Controle(Metodo::Post, "/_sandbox/site/loja",
                      [this](const httplib::Request& req, httplib::Response& res) {
                          // The body is parsed before the lock is taken, so other requests do not
                          // wait for it.
                          const Json corpo = CorpoJson(req);
                          std::lock_guard trava(FTrava);
                          // A body without "aberta" leaves the shop as it was, and the answer
                          // shows the resulting state.
                          FLojaAberta = Membro<bool>(corpo, "aberta", FLojaAberta);
                          Salvar();
                          ResponderJson(res, 200, Json{{"aberta", FLojaAberta}});
                      });
}

Json TServicoSite::Resumo() {
    std::lock_guard trava(FTrava);
    // Uses the same test as PedidosNovos, so the count matches the list a poll would return at
    // that moment.
    size_t novos = 0;
    for (const auto& p : FPedidos)
        if (p.gerado.pedido.value("situacao", 0) == 1) ++novos;
    return {{"email", FConfig.email},
            {"pedidos", FPedidos.size()},
            {"novos", novos},
            {"lojaAberta", FLojaAberta}};
}

void TServicoSite::Salvar() {
    // Without an active state file the changes live only in memory. Otherwise the whole state is
    // rewritten on each call, with FTrava held by the caller.
    if (!FEstado.Ativo()) return;
    Json pedidos = Json::array();
    for (const auto& p : FPedidos) {
        Json completo = p.Completo();
        // Completo leaves the password out, so the full customer is put back; otherwise
        // DadosCliente would answer without it after a restart.
        completo["cliente"] = p.gerado.cliente;
        pedidos.push_back(std::move(completo));
    }
    FEstado.Gravar(Nome(),
                   Json{{"gerador", FGerador.Exportar()}, {"pedidos", pedidos}, {"lojaAberta", FLojaAberta}});
}

void TServicoSite::Restaurar(const Json& estado) {
    // With no saved object the initial values stay, as on a first run.
    if (!estado.is_object()) return;
    FGerador.Importar(estado.value("gerador", Json()));
    // A saved state without this member counts as an open shop.
    FLojaAberta = estado.value("lojaAberta", true);
    for (const auto& p : estado.value("pedidos", Json::array())) {
        TPedidoSite pedido;
        // Members absent from the saved order fall back to empty or zero values, so a state
        // lacking some of them still loads.
        pedido.gerado.idPedido = p.value("idPedido", int64_t{0});
        pedido.gerado.tipo = p.value("tipo", "");
        pedido.gerado.pedido = p.value("pedido", Json::object());
        pedido.gerado.itens = p.value("itens", Json::array());
        pedido.gerado.cliente = p.value("cliente", Json::object());
        pedido.gerado.respostaCliente = p.value("respostaCliente", "");
        pedido.gerado.respostaItens = p.value("respostaItens", "");
        pedido.gerado.falso = p.value("falso", "");
        pedido.clienteIntegrado = p.value("clienteIntegrado", false);
        pedido.historico = p.value("historico", Json::array());
        // Added in the order they were saved, which DadosCliente depends on when it prefers the
        // last match.
        FPedidos.Adicionar(std::move(pedido));
    }
}

}  // namespace pedivia::sandbox
