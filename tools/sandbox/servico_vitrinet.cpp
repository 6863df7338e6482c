/*
 * Plays the partner's order API for the program under test and keeps the orders in memory. A
 * request to the API goes through the wrapper made in Registrar, which checks the key, runs the
 * handler and keeps a record of the call. Orders come in through CriarPedido, from a control route
 * or the timer, and Comando moves them along kTransicoes. FTrava guards the orders, the generator,
 * the extra list elements and the call records; Salvar writes the first three to the state file
 * after a change and Restaurar reads them back at construction.
 */
#include "servico_vitrinet.h"

#include <fmt/format.h>
#include <httplib.h>

#include <algorithm>
#include <array>
#include <charconv>

#include "arquivo_estado.h"
#include "common/data_hora.h"
#include "controle_pedidos.h"
#include "documento_pedido.h"

namespace pedivia::sandbox {

namespace {

constexpr size_t kChamadasGuardadas = 2000;
constexpr std::string_view kAguardando = "waiting_confirmation";
// Repeated slashes after the base path are taken as one, as web servers do.
constexpr const char* kBase = R"(/api/partner/v1/+orders)";

// What each command does: the states it may start from, the state it leads to, and the status it
// answers with.
struct TTransicao {
    std::string_view acao;
    std::array<std::string_view, 3> origens;
    std::string_view destino;
    int status;
};
constexpr std::array<TTransicao, 4> kTransicoes = {{
    {"confirm", {"waiting_confirmation", "", ""}, "confirmed", 200},
    {"ready", {"confirmed", "", ""}, "ready", 204},
    {"cancel", {"waiting_confirmation", "confirmed", "ready"}, "cancelled", 204},
    {"finalize", {"confirmed", "ready", ""}, "finalized", 204},
}};

// Reads a whole text as a decimal number and gives -1 when it is empty, overflows or has anything
// after the digits: "007" gives 7, "12a" gives -1.
int64_t Numero(const std::string& texto) {
    int64_t n = 0;
    const char* fim = texto.data() + texto.size();
    auto [resto, erro] = std::from_chars(texto.data(), fim, n);
    return erro == std::errc() && resto == fim ? n : -1;
}

}  // namespace

// FGerador takes its seed from FConfig because config has been moved from by then. The function
// given to FPedidos rewrites an id text in the form Chave uses, so "007" becomes "7", and a text
// that is no number becomes "-1".
TServicoVitrinet::TServicoVitrinet(TConfigServicoVitrinet config, TArquivoEstado& estado)
    : FConfig(std::move(config)),
      FEstado(estado),
      FGerador(FConfig.semente),
      FPedidos([](const std::string& id) { return std::to_string(Numero(id)); }) {
    // No lock is needed: the timer and the routes start later, so no other thread knows the object
    // yet.
    Restaurar(FEstado.Ler(Nome()));
}

void TServicoVitrinet::Registrar(TServidorSandbox& servidor) {
    const auto rota = [&](Metodo metodo, const std::string& padrao,
                          void (TServicoVitrinet::*tratador)(const httplib::Request&, httplib::Response&)) {
        servidor.Rota(metodo, padrao, [this, tratador](const httplib::Request& req, httplib::Response& res) {
            // The record is begun before the handler runs. It tells whether the key was right but
            // not its value, and the headers go in by name only.
            Json chamada = {{"momento", MomentoAgora()},
                            {"metodo", req.method},
                            {"caminho", req.path},
                            {"consulta", req.target.find('?') == std::string::npos
                                             ? ""
                                             : req.target.substr(req.target.find('?') + 1)},
                            {"cabecalhos", Json::array()},
                            {"chave", !req.has_header("X-API-KEY")                         ? "ausente"
                                      : req.get_header_value("X-API-KEY") == FConfig.chave ? "correta"
                                                                                           : "errada"},
                            {"corpo", req.body}};
            for (const auto& [nome, valor] : req.headers) chamada["cabecalhos"].push_back(nome);
            if (Autorizado(req, res)) (this->*tratador)(req, res);
            chamada["status"] = res.status;
            // Taken only after the handler, because the handlers lock FTrava themselves and one
            // thread cannot lock a std::mutex twice.
            std::lock_guard trava(FTrava);
            FChamadas.push_back(std::move(chamada));
            if (FChamadas.size() > kChamadasGuardadas) FChamadas.pop_front();
        });
    };
    rota(Metodo::Get, kBase, &TServicoVitrinet::Listar);
    rota(Metodo::Get, std::string(kBase) + "/([^/]+)", &TServicoVitrinet::BuscarPedido);
    // Group 1 is the order id and group 2 the command; Comando reads both by these positions.
    rota(Metodo::Post, std::string(kBase) + "/([^/]+)/(confirm|ready|cancel|finalize)",
         &TServicoVitrinet::Comando);
    RegistrarControle(servidor);
}

bool TServicoVitrinet::Autorizado(const httplib::Request& req, httplib::Response& res) {
    if (req.has_header("X-API-KEY") && req.get_header_value("X-API-KEY") == FConfig.chave) return true;
    ResponderErro(res, 401, "Unauthorized", "X-API-KEY ausente ou inválida");
    TServidorSandbox::Anotar(req.has_header("X-API-KEY") ? "X-API-KEY errada" : "sem X-API-KEY");
    return false;
}

// Without a "status[]" parameter every order is listed; the parameter may be repeated to ask for
// several states. The extra elements follow whatever the filter was.
void TServicoVitrinet::Listar(const httplib::Request& req, httplib::Response& res) {
    std::vector<std::string> estados;
    for (size_t i = 0; i < req.get_param_value_count("status[]"); ++i)
        estados.push_back(req.get_param_value("status[]", i));
    std::lock_guard trava(FTrava);
    Json lista = Json::array();
    for (const auto& p : FPedidos)
        if (estados.empty() || std::find(estados.begin(), estados.end(), p.estado) != estados.end())
            lista.push_back(p.Resumo());
    // Counted before the extras: with two matching orders and one extra the answer has three
    // elements and the note says 2.
    const size_t pedidos = lista.size();
    for (const auto& extra : FExtrasLista) lista.push_back(extra);
    ResponderJson(res, 200, lista);
    TServidorSandbox::Anotar(fmt::format("{} pedido(s)", pedidos));
}

void TServicoVitrinet::BuscarPedido(const httplib::Request& req, httplib::Response& res) {
    std::lock_guard trava(FTrava);
    const TPedidoSandbox* pedido = FPedidos.Buscar(req.matches[1]);
    if (!pedido) return ResponderErro(res, 404, "NotFound", "Pedido não encontrado");
    ResponderDocumento(res, pedido->texto, pedido->documento);
    TServidorSandbox::Anotar(fmt::format("pedido {} ({})", pedido->id, pedido->estado));
}

void TServicoVitrinet::Comando(const httplib::Request& req, httplib::Response& res) {
    if (!req.body.empty()) throw ERequisicaoInvalida("um comando não leva corpo");
    const std::string acao = req.matches[2];
    std::lock_guard trava(FTrava);
    TPedidoSandbox* pedido = FPedidos.Buscar(req.matches[1]);
    if (!pedido) return ResponderErro(res, 404, "NotFound", "Pedido não encontrado");
    // The route lets through just the four commands of the table, so the search finds a row and
    // its result can be used unchecked. A command added to the route needs a row too.
    const TTransicao& t = *std::find_if(kTransicoes.begin(), kTransicoes.end(),
                                        [&](const TTransicao& x) { return x.acao == acao; });
    const std::string anterior = pedido->estado;
    const bool permitido = std::find(t.origens.begin(), t.origens.end(), anterior) != t.origens.end();
    if (permitido) {
        pedido->estado = t.destino;
        // Keeps the document in step with the state, but adds no "status" to a document that has
        // none.
        if (pedido->documento.contains("status")) pedido->documento["status"] = pedido->estado;
        res.status = t.status;
        if (t.status == 200) ResponderJson(res, 200, Json{{"id", pedido->id}, {"status", pedido->estado}});
    } else {
        ResponderErro(res, 409, "InvalidState",
                      fmt::format("o pedido está {} e não aceita {}", anterior, acao));
    }
    // Refused commands are recorded too. A "ready" on an order in waiting_confirmation does not
    // find that state in its origins, so the state stays and the record has status 409.
    pedido->acoes.push_back(
        {{"acao", acao}, {"momento", MomentoAgora()}, {"estadoAnterior", anterior}, {"status", res.status}});
    Salvar();
    TServidorSandbox::Anotar(fmt::format("pedido {}: {} -> {}", pedido->id, anterior, pedido->estado));
}

void TServicoVitrinet::RegistrarControle(TServidorSandbox& servidor) {
    Json tipos = Json::array();
    for (auto t : TGeradorPedidosVitrinet::Tipos()) tipos.push_back(t);
    // CriarPedido locks FTrava itself, while Salvar expects it held; the code that calls these two
    // functions has to keep to that.
    RegistrarControlePedidos(servidor, FTrava, FPedidos,
                             {.prefixo = "/_sandbox/vitrinet",
                              .tipos = Json{{"tipos", tipos}},
                              .alteracaoSoObjeto = true,
                              .criar = [this](const Json& descricao) { return CriarPedido(descricao); },
                              .salvar = [this] { Salvar(); }});
    servidor.Controle(Metodo::Get, "/_sandbox/vitrinet/lista",
                      [this](const httplib::Request&, httplib::Response& res) {
                          std::lock_guard trava(FTrava);
                          ResponderJson(res, 200, FExtrasLista);
                      });
    servidor.Controle(Metodo::Post, "/_sandbox/vitrinet/lista",
                      [this](const httplib::Request& req, httplib::Response& res) {
                          const Json corpo = CorpoJson(req);
                          if (!corpo.is_object() || !corpo.contains("extras") || !corpo["extras"].is_array())
                              throw ERequisicaoInvalida("o corpo deve ser {\"extras\": [...]}");
                          std::lock_guard trava(FTrava);
                          FExtrasLista = corpo["extras"];
                          Salvar();
                          ResponderJson(res, 200, FExtrasLista);
                      });
    servidor.Controle(Metodo::Delete, "/_sandbox/vitrinet/lista",
                      [this](const httplib::Request&, httplib::Response& res) {
                          std::lock_guard trava(FTrava);
                          FExtrasLista = Json::array();
                          Salvar();
                          res.status = 204;
                      });
    servidor.Controle(Metodo::Get, "/_sandbox/vitrinet/chamadas",
                      [this](const httplib::Request& req, httplib::Response& res) {
                          // A missing parameter gives an empty prefix, which matches every record;
                          // rfind from position 0 is a test for the start of the path.
                          const std::string prefixo = req.get_param_value("caminho");
                          std::lock_guard trava(FTrava);
                          Json lista = Json::array();
                          for (const auto& c : FChamadas)
                              if (c["caminho"].get<std::string>().rfind(prefixo, 0) == 0) lista.push_back(c);
                          ResponderJson(res, 200, lista);
                      });
    servidor.Controle(Metodo::Delete, "/_sandbox/vitrinet/chamadas",
                      [this](const httplib::Request&, httplib::Response& res) {
                          std::lock_guard trava(FTrava);
                          FChamadas.clear();
                          res.status = 204;
                      });
}

// Locks FTrava, so it must not be called with the lock held. A bad description is refused before
// an order is stored.
Json TServicoVitrinet::CriarPedido(const Json& descricao) {
    if (!descricao.is_object()) throw ERequisicaoInvalida("o corpo deve ser um objeto");
    const std::string tipo = Membro<std::string>(descricao, "tipo", "aleatorio");
    const int64_t id = Membro<int64_t>(descricao, "id", 0);
    // 0 stands for "no id given", so an explicit 0 is refused here; otherwise it would pass for a
    // missing one.
    if (descricao.contains("id") && id <= 0)
        throw ERequisicaoInvalida("\"id\" deve ser um número acima de 0");

    std::lock_guard trava(FTrava);
    if (id > 0 && FPedidos.Buscar(std::to_string(id)))
        throw ERequisicaoInvalida(fmt::format("o pedido {} já existe", id));
    TPedidoSandbox pedido;
    try {
        auto gerado = FGerador.Gerar(tipo, id, TDateTime::AgoraUTC());
        pedido.documento = std::move(gerado.documento);
        pedido.tipo = std::move(gerado.tipo);
    } catch (const std::invalid_argument& e) {
        throw ERequisicaoInvalida(e.what());
    }
    pedido.id = pedido.documento["id"].get<int64_t>();
    pedido.estado = std::string(kAguardando);
    pedido.criadoEm = MomentoAgora();
    // Comes after the default state is set, so an "estado" in the description wins over
    // waiting_confirmation.
    pedido.Alterar(descricao);
    const TPedidoSandbox& novo = FPedidos.Adicionar(std::move(pedido));
    Salvar();
    TServidorSandbox::Imprimir(fmt::format("pedido Tavu Web {} criado ({})", novo.id, novo.tipo));
    return novo.Resumo();
}

void TServicoVitrinet::GerarPeriodicamente(int segundos) {
    FGeracao.Iniciar(segundos, "pedido Tavu Web", [this] { CriarPedido(Json{{"tipo", "aleatorio"}}); });
}

// The document is changed first and the state written into it after, so "estado" wins over a
// "status" in a new document.
void TServicoVitrinet::TPedidoSandbox::Alterar(const Json& alteracao) {
    AlterarDocumento(alteracao, documento, texto);
    if (alteracao.contains("estado")) {
        estado = Membro<std::string>(alteracao, "estado", estado);
        if (documento.contains("status")) documento["status"] = estado;
    }
}

// Members the document lacks come out as null, but value() throws unless the document is an
// object. The status is the service's own state, not the document's.
Json TServicoVitrinet::TPedidoSandbox::Resumo() const {
    return {{"id", id},
            {"code", documento.value("code", Json())},
            {"status", estado},
            {"order_type", documento.value("order_type", Json())},
            {"total", documento.value("total", Json())},
            {"created_at", criadoEm}};
}

// The form written to the state file; Restaurar reads the same keys, so a change here needs one
// there. An unset texto becomes null, which Restaurar leaves unset.
Json TServicoVitrinet::TPedidoSandbox::Completo() const {
    return {{"id", id},
            {"tipo", tipo},
            {"estado", estado},
            {"criadoEm", criadoEm},
            {"acoes", acoes},
            {"texto", texto ? Json(*texto) : Json()},
            {"documento", documento}};
}

Json TServicoVitrinet::Resumo() {
    std::lock_guard trava(FTrava);
    return {{"pedidos", FPedidos.Resumos()}, {"extrasLista", FExtrasLista}, {"chamadas", FChamadas.size()}};
}

// Each call writes the whole state, not just the change, and does nothing when no state file is
// active.
void TServicoVitrinet::Salvar() {
    if (!FEstado.Ativo()) return;
    Json pedidos = Json::array();
    for (const auto& p : FPedidos) pedidos.push_back(p.Completo());
    FEstado.Gravar(
        Nome(), Json{{"gerador", FGerador.Exportar()}, {"pedidos", pedidos}, {"extrasLista", FExtrasLista}});
}

// Anything but an object leaves the service as new, without orders. Missing members fall back to
// empty values.
void TServicoVitrinet::Restaurar(const Json& estado) {
    if (!estado.is_object()) return;
    FGerador.Importar(estado.value("gerador", Json()));
    for (const auto& p : estado.value("pedidos", Json::array())) {
        TPedidoSandbox pedido;
        pedido.id = p.value("id", int64_t{0});
        pedido.tipo = p.value("tipo", "");
        pedido.estado = p.value("estado", "");
        pedido.criadoEm = p.value("criadoEm", "");
        pedido.documento = p.value("documento", Json::object());
        if (p.contains("texto") && p["texto"].is_string()) pedido.texto = p["texto"].get<std::string>();
        pedido.acoes = p.value("acoes", Json::array());
        // Tells the generator which ids the restored orders hold; done before the move below hands
        // the order over to FPedidos.
        FGerador.Reservar(pedido.id);
        FPedidos.Adicionar(std::move(pedido));
    }
    FExtrasLista = estado.value("extrasLista", Json::array());
}

}  // namespace pedivia::sandbox
