/*
 * Polls the partner for orders awaiting confirmation, hands each one not yet sold to the import
 * code, and sends the order commands. Requests go through one helper that joins the base address
 * and the path. Answers are reduced to US-ASCII before their fields are looked up by name. An
 * unreachable partner arrives as an EFalhaVitrinet exception, while a returned status means it
 * answered; the import cycle and the commands both rely on that split to choose between stopping,
 * refusing and trying again later.
 */
#include "partner/integracao_vitrinet.h"

#include <array>
#include <atomic>
#include <charconv>
#include <nlohmann/json.hpp>

#include "common/funcoes_ifood.h"
#include "common/log_diario.h"
#include "common/texto.h"
#include "db/dm.h"
#include "db/query.h"

namespace pedivia {

namespace {

using Json = nlohmann::ordered_json;

// The request of each order command, and its panel lines: the success line has the id in place of
// "%s"; the error line is followed by the id.
struct TDefinicaoComando {
    // Last segment of the POST path, after the order id.
    std::string_view acao;
    // Must contain "%s": EnviarComando replaces it without checking, and a failed search would
    // throw after the partner had accepted, turning the result into "not delivered".
    std::string_view sucesso;
    std::string_view erro;
};

const TDefinicaoComando& Definicao(TComandoVitrinet comando) {
    static constexpr std::array<TDefinicaoComando, 4> definicoes = {{
        {"confirm", "Pedido %s Aceito.", "Pedido Aceito: "},
        {"ready", "Pedido %s Despachado.", "Pedido Pronto: "},
        {"cancel", "Pedido %s Cancelado.", "Pedido Cancelado: "},
        {"finalize", "Pedido %s Finalizado.", "Pedido Finalizado: "},
    }};
    // The enum value is the index, so the rows must stay in the order of TComandoVitrinet: Aceitar
    // 0, Pronto 1, Cancelar 2, Finalizar 3.
    return definicoes[static_cast<size_t>(comando)];
}

// Strings lose their quotes and other values become their JSON text, so an id sent as 57 or as
// "57" reads the same.
std::string TextoDoValor(const Json& valor) {
    if (valor.is_string()) return valor.get<std::string>();
    if (valor.is_null()) return "null";
    return valor.dump();
}

// `aninhados`: whether nested objects are searched too, depth-first.
std::string Buscar(const Json& objeto, std::string_view chave, bool aninhados) {
    // Member order decides which match wins. In {"customer": {"id": 7}, "id": 9}, looking for "id"
    // gives "7" with nested search and "9" without it.
    for (auto membro = objeto.begin(); membro != objeto.end(); ++membro) {
        // A member holding an object is only searched or skipped, never matched by its own name.
        if (membro->is_object()) {
            if (!aninhados) continue;
            std::string achado = Buscar(*membro, chave, true);
            if (!achado.empty()) return achado;
            continue;
        }
        // An array can match by name, giving its JSON text, but its elements are not searched.
        if (IguaisSemCaixa(Aparar(membro.key()), chave)) return TextoDoValor(*membro);
    }
    return "";
}

// The text as a whole number; −1 when it is not one.
int64_t Inteiro(std::string_view texto) {
    int64_t numero = 0;
    const char* fim = texto.data() + texto.size();
    // The whole text must be consumed: "12a" stops early, " 12" fails at the blank and a number
    // beyond 64 bits overflows, so each gives -1.
    auto [resto, erro] = std::from_chars(texto.data(), fim, numero);
    return erro == std::errc() && resto == fim && !texto.empty() ? numero : -1;
}

// Shared by the whole process, because a client lasts only one cycle and a flag in it would repeat
// the warning every time.
std::atomic<bool> gAvisouSemEndereco{false};

// The partner's own sales: the site's are channel 2 as well, numbered on their own, and carry user 3.
constexpr const char* VendaDoParceiro = "CANAL = 2 AND USU_001_1 = 1";

}  // namespace

std::string TextoUsAscii(std::string_view texto) {
    const std::string semAcentos = RemoverAcentos(texto);
    std::string ascii;
    ascii.reserve(semAcentos.size());
    for (size_t i = 0; i < semAcentos.size();) {
        const TCaractereUtf8 c = LerCaractereUtf8(semAcentos, i);
        // Advancing by the character's full size below makes a multi-byte character one "?", not
        // one per byte.
        ascii += c.valido && c.codigo < 0x80 ? static_cast<char>(c.codigo) : '?';
        i += c.tamanho;
    }
    return ascii;
}

int32_t CodigoMetodoPagamento(std::string_view metodo) {
    // The position plus one is the code, so "pix" at index 3 gives 4. These codes are matched
    // against FORMAPGTO.LINK_VITRINET; inserting or reordering names would link payments to other
    // forms.
    static constexpr std::array<std::string_view, 13> metodos = {
        "money",        "credit_card",        "debit_card",    "pix",       "pix_auto",
        "meal_voucher", "food_voucher",       "bank_transfer", "bank_slip", "picpay",
        "debt_book",    "online_credit_card", "ifood"};
    for (size_t i = 0; i < metodos.size(); ++i)
        if (metodos[i] == metodo) return static_cast<int32_t>(i + 1);
    return 0;
}

// Keeps references to `dm` and `rest`, and FFormas uses the connection of `dm`, so both must
// outlive this object.
TIntegracaoVitrinet::TIntegracaoVitrinet(TDM& dm, TRestVitrinet& rest, IPainelLog* memo)
    : memo(memo), FDM(dm), FRest(rest), FConfig(dm), FFormas(dm.conexao) {
    DeleteFileOld(PastaLog(AreaLogVitrinet), 10, "txt");
}

void TIntegracaoVitrinet::ExibirLog(std::string_view msg) {
    pedivia::ExibirLog(memo, msg);
}

bool TIntegracaoVitrinet::Configurado() {
    if (!FConfig.URL.empty()) return true;
    // The exchange sets the flag and returns its old value in one step, so only the first caller
    // warns.
    if (!gAvisouSemEndereco.exchange(true)) {
        const std::string aviso =
            "O endereço da API do Tavu Web não está configurado ([partner] api do pedivia.ini): nenhum "
            "pedido "
            "é buscado e nenhum comando é enviado.";
        ExibirLog(aviso);
        GravarLog(aviso, AreaLogVitrinet);
    }
    return false;
}

TRespostaVitrinet TIntegracaoVitrinet::Requisitar(TMethod metodo, const std::string& caminho) {
    // The base address ends with a slash and every path starts with one: one of them is enough.
    const bool barraDupla =
        !FConfig.URL.empty() && FConfig.URL.back() == '/' && !caminho.empty() && caminho.front() == '/';
    return FRest.Executar(metodo, FConfig.URL + (barraDupla ? caminho.substr(1) : caminho), FConfig.Token);
}

std::string TIntegracaoVitrinet::getCamposJsonString(std::string_view json, std::string_view chave) {
    // Parsing without exceptions yields a discarded value for malformed text; that is not an
    // object, so the lookup returns empty.
    return getCamposJson(Json::parse(TextoUsAscii(json), nullptr, false), chave);
}

std::string TIntegracaoVitrinet::CampoDoPedido(std::string_view json, std::string_view chave) {
    return CampoDoPedidoLido(Json::parse(TextoUsAscii(json), nullptr, false), chave);
}

std::string TIntegracaoVitrinet::getCamposJson(const Json& objeto, std::string_view chave) {
    return objeto.is_object() ? Buscar(objeto, chave, true) : "";
}

std::string TIntegracaoVitrinet::CampoDoPedidoLido(const Json& objeto, std::string_view chave) {
    return objeto.is_object() ? Buscar(objeto, chave, false) : "";
}

bool TIntegracaoVitrinet::PedidoIntegrado(int64_t pIdPedido) {
    TQuery q(FDM.conexao);
    // Any matching sale counts as imported, even one not confirmed yet, so an order still waiting
    // at the partner is not written twice.
    q.SQL(std::string("SELECT * FROM VENDA WHERE PEDIDO_IFOOD = :PED AND ") + VendaDoParceiro);
    q.ParamByName("PED").AsString(std::to_string(pIdPedido));
    q.Open();
    return !q.Eof();
}

bool TIntegracaoVitrinet::ConfigAceitaAutomaticamenteIntegracao() const {
    return pedivia::ConfigAceitaAutomaticamenteIntegracao();
}

void TIntegracaoVitrinet::ConfirmarVenda(int64_t pIdPedido) {
    TQuery q(FDM.conexao);
    q.SQL(std::string("UPDATE VENDA SET IMPRIMIR_AUTOMATICO = TRUE, CONFIRMOU_IFOOD = TRUE "
                      "WHERE PEDIDO_IFOOD = :PED AND ") +
          VendaDoParceiro);
    q.ParamByName("PED").AsString(std::to_string(pIdPedido));
    q.ExecSQLAoConfirmar();
}

TResultadoComando TIntegracaoVitrinet::EnviarComando(TComandoVitrinet comando, int64_t pIdPedido) {
    const TDefinicaoComando& definicao = Definicao(comando);
    const std::string id = std::to_string(pIdPedido);
    TResultadoComando resultado;
    try {
        // Thrown inside the try, so a missing address is reported as not delivered, with its
        // reason, and no request goes out.
        if (FConfig.URL.empty()) throw EFalhaVitrinet("o endereço da API do Tavu Web não está configurado");
        const TRespostaVitrinet resposta =
            Requisitar(TMethod::POST, "/orders/" + id + "/" + std::string(definicao.acao));
        resultado.Status = resposta.Status;
        if (resposta.Status == 200 || resposta.Status == 204) {
            resultado.Entrega = TResultadoComando::Aceito;
            std::string linha(definicao.sucesso);
            linha.replace(linha.find("%s"), 2, id);
            ExibirLog(linha);
        } else {
            resultado.Entrega = TResultadoComando::Recusado;
        }
    } catch (const std::exception& e) {
        // Drops whatever was filled in before the exception, going back to NaoEntregue with status
        // 0.
        resultado = {};
        resultado.Erro = e.what();
        // Only this exception type carries the partner's requested wait; any other failure leaves
        // it unset.
        if (const auto* falha = dynamic_cast<const EFalhaVitrinet*>(&e))
            resultado.EsperarSegundos = falha->EsperarSegundos;
        ExibirLog(std::string(definicao.erro) + id);
    }
    return resultado;
}

// False covers both a refusal and a failed delivery, here and in the three methods below; a caller
// that must tell them apart uses EnviarComando.
bool TIntegracaoVitrinet::AceitarPedido(int64_t pIdPedido) {
    return EnviarComando(TComandoVitrinet::Aceitar, pIdPedido).Entrega == TResultadoComando::Aceito;
}

bool TIntegracaoVitrinet::PedidoPronto(int64_t pIdPedido) {
    return EnviarComando(TComandoVitrinet::Pronto, pIdPedido).Entrega == TResultadoComando::Aceito;
}

bool TIntegracaoVitrinet::CancelarPedido(int64_t pIdPedido) {
    return EnviarComando(TComandoVitrinet::Cancelar, pIdPedido).Entrega == TResultadoComando::Aceito;
}

bool TIntegracaoVitrinet::FinalizarPedido(int64_t pIdPedido) {
    return EnviarComando(TComandoVitrinet::Finalizar, pIdPedido).Entrega == TResultadoComando::Aceito;
}

void TIntegracaoVitrinet::BuscarPedidos() {
    if (!Configurado()) return;
    const auto registrar = [](const std::string& msg) {
        GravarLog("TIntegracaoVitrinet.BuscarPedidos: " + msg, AreaLogVitrinet);
    };
    TRespostaVitrinet lista;
    try {
        // Only EFalhaVitrinet is caught here; another kind of exception leaves the cycle.
        lista = Requisitar(TMethod::GET, "/orders?status[]=waiting_confirmation");
    } catch (const EFalhaVitrinet& e) {
        FFalhaConexao = e.what();
        registrar(std::string("a lista de pedidos não pôde ser obtida: ") + e.what());
        return;
    }
    if (lista.Status != 200) {
        // An answer with another status is no connection failure, so it is logged but
        // FFalhaConexao is not set.
        registrar("o parceiro respondeu " + std::to_string(lista.Status) + " à lista de pedidos");
        return;
    }

    ExibirLog("Buscando Pedidos.");
    std::vector<int64_t> ids;
    try {
        ids = IdsDaLista(lista.Conteudo);
    } catch (const std::exception& e) {
        const std::string msg = std::string("A lista de pedidos do Tavu Web não pôde ser lida: ") + e.what();
        ExibirLog(msg);
        registrar(msg);
        return;
    }
    for (int64_t id : ids) {
        // Checked just before each import, so an id listed twice is skipped the second time if the
        // first was written.
        if (PedidoIntegrado(id)) continue;
        try {
            // A bad status or an order that could not be written is reported inside this call and
            // returns normally, so the loop goes on to the next id.
            IntegrarPedido(id);
        } catch (const EFalhaVitrinet& e) {
            // The partner cannot be reached: the rest of the list waits for the next cycle.
            FFalhaConexao = e.what();
            FalharPedido(id, e.what());
            return;
        }
    }
}

std::vector<int64_t> TIntegracaoVitrinet::IdsDaLista(const std::string& conteudo) {
    // Text that is not valid JSON throws here, and BuscarPedidos reports it and ends the cycle.
    const Json lista = Json::parse(TextoUsAscii("{\"pedidos\": " + conteudo + "}"));
    const Json& pedidos = lista.at("pedidos");
    if (!pedidos.is_array()) throw std::runtime_error("a resposta não é uma lista");
    std::vector<int64_t> ids;
    for (const Json& pedido : pedidos)
        if (const int64_t id = Inteiro(CampoDoPedidoLido(pedido, "id")); id > 0) ids.push_back(id);
    return ids;
}

void TIntegracaoVitrinet::FalharPedido(int64_t id, const std::string& motivo) {
    // An empty reason gets a general text, so the message never ends at the colon.
    const std::string msg = "Pedido " + std::to_string(id) +
                            " não integrado, nova tentativa no próximo ciclo: " +
                            (motivo.empty() ? "a venda não pôde ser gravada" : motivo);
    ExibirLog(msg);
    GravarLog(msg, AreaLogVitrinet);
}

}  // namespace pedivia
