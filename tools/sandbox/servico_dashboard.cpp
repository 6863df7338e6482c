/*
 * Plays the pages that receive the store's reports and lets a test decide what each post gets
 * back. Registrar opens one route per kind of document, all leading to Receber, which checks the
 * body, settles on a status, answers, and then files a masked record of the request. The control
 * routes fill the rules that StatusPedido uses up as posts arrive, and read or empty the list of
 * records. Rules, records and the sequence counter are shared by concurrent requests, so the
 * handlers take FTrava before touching them.
 */
#include "servico_dashboard.h"

#include <fmt/format.h>
#include <httplib.h>

#include <algorithm>
#include <utility>

#include "segredos.h"
#include "servico_site.h"

namespace pedivia::sandbox {

namespace {

constexpr size_t kRecebidosGuardados = 10000;

}  // namespace

// FToken is derived from FConfig, not from the parameter, which has already been moved from by
// then. That works because the class declares FConfig before FToken, and members are initialised
// in declaration order.
TServicoDashboard::TServicoDashboard(TConfigDashboard config)
    : FConfig(std::move(config)),
      FToken(TServicoSite::Token(FConfig.prefixoToken, FConfig.email)),
      FDocumentos{{"rastreamento", "_capturaRastreamento.php", "Inserido com sucesso"},
                  {"vendas", "_capturaVendas.php", "Venda recebida"},
                  {"itens", "_capturaVendasItensMulti.php", "Itens recebidos"},
                  {"produtos", "_capturaProdutos.php", "Produtos recebidos"},
                  {"categorias", "_capturaCategorias.php", "Categorias recebidas"}} {}

// The handlers keep a reference to an element of FDocumentos. That vector must therefore stay as
// the constructor built it: adding an element later could move the others and leave the references
// dangling.
void TServicoDashboard::Registrar(TServidorSandbox& servidor) {
    for (const TDocumento& documento : FDocumentos) {
        servidor.Rota(Metodo::Post, "/dashboard/" + documento.pagina,
                      [this, &documento](const httplib::Request& req, httplib::Response& res) {
                          Receber(documento, req, res);
                      });
    }
    RegistrarControle(servidor);
}

// Uses the oldest rule for the document. With {vendas, 500, vezes 2} followed by {vendas, 401,
// vezes 1}, four posts of "vendas" get 500, 500, 401 and 200. A rule with vezes 0 or less is not
// counted down, so it hides later rules for the same document. The caller must hold FTrava.
int TServicoDashboard::StatusPedido(const std::string& documento) {
    for (auto it = FRegras.begin(); it != FRegras.end(); ++it) {
        if (it->documento != documento) continue;
        // Copied before the rule may be erased, since erasing it invalidates the iterator.
        const int status = it->status;
        if (it->vezes > 0 && --it->vezes == 0) FRegras.erase(it);
        return status;
    }
    return 200;
}

void TServicoDashboard::Receber(const TDocumento& documento, const httplib::Request& req,
                                httplib::Response& res) {
    // Parsed without exceptions, so that a malformed body still reaches the code below, where it
    // is answered with 400 and recorded.
    const Json corpo = Json::parse(req.body, nullptr, false);
    // Held to the end, so that rules are consumed and records numbered in the same order.
    std::lock_guard trava(FTrava);
    int status = 0;
    std::string nota;
    // Credentials are compared as soon as either one is present, the absent one counting as empty
    // text; a body with neither skips the check. Only a body that passes both tests reaches
    // StatusPedido, so a post refused here with 400 or 401 does not use up a rule.
    if (corpo.is_discarded() || !corpo.is_object()) {
        status = 400;
        nota = "o corpo não é um objeto JSON";
    } else if ((corpo.contains("token") || corpo.contains("email")) &&
               (corpo.value("email", "") != FConfig.email || corpo.value("token", "") != FToken)) {
        status = 401;
        nota = "nao autorizado";
    } else {
        status = StatusPedido(documento.nome);
        // The note carries the number of entries when the body has a list, such as "itens: 3
        // item(ns)", and otherwise just the document's name. It is also the answer's text when a
        // rule asks for a status other than 200 or 201.
        nota = fmt::format("{}{}", documento.nome,
                           corpo.contains("list") && corpo["list"].is_array()
                               ? fmt::format(": {} item(ns)", corpo["list"].size())
                               : "");
    }
    res.status = status;
    if (status == 200 || status == 201)
        res.set_content(documento.respostaAceita.empty() ? "OK" : documento.respostaAceita,
                        "text/html; charset=UTF-8");
    else
        res.set_content(nota.empty() ? "erro" : nota, "text/html; charset=UTF-8");
    TServidorSandbox::Anotar(nota);

    // Both forms of the body in the record come from this masked text, which is why it is parsed
    // again below instead of reusing corpo, which still holds the token.
    const std::string texto = MascararJson(req.body);
    Json recebido = {
        {"seq", ++FSeq},
        {"momento", MomentoAgora()},
        {"documento", documento.nome},
        {"serialHD", req.get_param_value("serialHD")},
        {"consulta", req.has_param("serialHD") ? "serialHD=" + req.get_param_value("serialHD") : ""},
        {"status", status},
        {"corpo", texto}};
    const Json lido = Json::parse(texto, nullptr, false);
    // A body that is not JSON has null here and can be read only as text in "corpo".
    recebido["json"] = lido.is_discarded() ? Json() : lido;
    FRecebidos.push_back(std::move(recebido));
    if (FRecebidos.size() > kRecebidosGuardados) FRecebidos.pop_front();
}

void TServicoDashboard::RegistrarControle(TServidorSandbox& servidor) {
    servidor.Controle(Metodo::Get, "/_sandbox/dashboard/recebidos",
                      [this](const httplib::Request& req, httplib::Response& res) {
                          const std::string documento = req.get_param_value("documento");
                          std::lock_guard trava(FTrava);
                          Json lista = Json::array();
                          for (const Json& r : FRecebidos)
                              if (documento.empty() || r["documento"] == documento) lista.push_back(r);
                          ResponderJson(res, 200, lista);
                      });
    servidor.Controle(Metodo::Delete, "/_sandbox/dashboard/recebidos",
                      [this](const httplib::Request&, httplib::Response& res) {
                          std::lock_guard trava(FTrava);
                          FRecebidos.clear();
                          res.status = 204;
                      });
    servidor.Controle(
        Metodo::Get, "/_sandbox/dashboard/respostas",
        [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard trava(FTrava);
            Json lista = Json::array();
            for (const TRegra& r : FRegras)
                lista.push_back({{"documento", r.documento}, {"status", r.status}, {"vezes", r.vezes}});
            ResponderJson(res, 200, lista);
        });
    // Takes one rule or a list of them. The whole request is validated before FRegras is touched,
    // so one unknown document or a status outside 100 to 599 means that none of its rules is
    // added. New rules go after the existing ones and wait for their turn.
    servidor.Controle(
        Metodo::Post, "/_sandbox/dashboard/respostas",
        [this](const httplib::Request& req, httplib::Response& res) {
            const Json corpo = CorpoJson(req);
            std::vector<TRegra> novas;
            for (const Json& item : corpo.is_array() ? corpo : Json::array({corpo})) {
                TRegra regra{Membro<std::string>(item, "documento", ""), Membro<int>(item, "status", 200),
                             Membro<int>(item, "vezes", 1)};
                const bool conhecido =
                    std::any_of(FDocumentos.begin(), FDocumentos.end(),
                                [&](const TDocumento& d) { return d.nome == regra.documento; });
                if (!conhecido)
                    throw ERequisicaoInvalida("documento desconhecido: \"" + regra.documento + "\"");
                if (regra.status < 100 || regra.status > 599) throw ERequisicaoInvalida("status inválido");
                novas.push_back(std::move(regra));
            }
            std::lock_guard trava(FTrava);
            FRegras.insert(FRegras.end(), novas.begin(), novas.end());
            ResponderJson(res, 201, Json{{"regras", FRegras.size()}});
        });
    servidor.Controle(Metodo::Delete, "/_sandbox/dashboard/respostas",
                      [this](const httplib::Request&, httplib::Response& res) {
                          std::lock_guard trava(FTrava);
                          FRegras.clear();
                          res.status = 204;
                      });
}

Json TServicoDashboard::Resumo() {
    std::lock_guard trava(FTrava);
    Json porDocumento = Json::object();
    // Starting from zero makes the kinds that have not arrived show up too. The counts cover the
    // records still held, so they drop when the records are cleared.
    for (const TDocumento& d : FDocumentos) porDocumento[d.nome] = 0;
    for (const Json& r : FRecebidos)
        porDocumento[r["documento"].get<std::string>()] =
            porDocumento[r["documento"].get<std::string>()].get<int>() + 1;
    return {{"recebidos", porDocumento}, {"regras", FRegras.size()}};
}

}  // namespace pedivia::sandbox
