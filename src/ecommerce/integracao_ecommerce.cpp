#include "ecommerce/integracao_ecommerce.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <stdexcept>

#include "common/configuracao.h"
#include "common/formato_regional.h"
#include "common/formulario_url.h"
#include "common/json_registro.h"
#include "common/log_diario.h"
#include "common/texto.h"
#include "db/dm.h"
#include "db/fracao_pizza.h"
#include "db/larguras_colunas.h"
#include "db/query.h"
#include "platform/pastas.h"

namespace pedivia {

using ecommerce::TComplementos;
using ecommerce::TECommercePedido;
using ecommerce::TECommercePedidos;
using ecommerce::TECommercePedidosCliente;

namespace {

// Both texts are compared with the trimmed answer character for character, so they must stay
// exactly as the site spells them, without accents.
constexpr const char* SemPedidosNovos = "sem pedidos novos";
constexpr const char* NaoAutorizado = "nao autorizado";

// The whole text as a number; nothing when it is not one.
template <class T>
std::optional<T> Numero(std::string_view texto) {
    T numero{};
    const char* fim = texto.data() + texto.size();
    auto [resto, erro] = std::from_chars(texto.data(), fim, numero);
    // The resto test rejects trailing text: "45x" converts 45 but stops at the x and yields
    // nothing. A number too large for T arrives as an error in erro.
    if (texto.empty() || erro != std::errc() || resto != fim) return std::nullopt;
    return numero;
}

// Every occurrence of `de` (ASCII letters without regard to case) replaced by `para`.
std::string SubstituirSemCaixa(std::string texto, std::string_view de, std::string_view para) {
    // The search runs on an upper-cased copy while the replacement is made in the original, which
    // works as long as MaiusculasAscii keeps the length. `de` must not be empty.
    const std::string alvo = MaiusculasAscii(de);
    // Each new search starts past the inserted text, so a replacement that itself contains the
    // pattern is not replaced again and the loop ends.
    for (size_t p = MaiusculasAscii(texto).find(alvo); p != std::string::npos;
         p = MaiusculasAscii(texto).find(alvo, p + para.size())) {
        texto.replace(p, de.size(), para);
    }
    return texto;
}

// The text as the content of a JSON string, without the quotes.
std::string ConteudoJson(std::string_view texto) {
    const std::string s = TextoJson(texto);
    // Relies on TextoJson putting exactly one quote on each side; the escapes between them stay,
    // so the result can stand inside an existing JSON string.
    return s.substr(1, s.size() - 2);
}

// The site's list of dishes without the stray `false` entries it carries among them; a field whose
// value is false keeps it. Raises when the answer is not JSON.
std::string SemFalsosAvulsos(const std::string& resposta) {
    nlohmann::ordered_json lista = nlohmann::ordered_json::parse(resposta);
    if (lista.is_array())
        lista.erase(std::remove(lista.begin(), lista.end(), nlohmann::ordered_json(false)), lista.end());
    return lista.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// The code of the product reserved for the site's code-less lines of that name: the mark "#SITE:",
// which the point of sale's codes never carry, and 12 hex digits of the MD5 of the name (trimmed, in
// upper case, each byte outside ASCII written as its hex value so no two names meet).
std::string CodigoReservado(std::string_view nome) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string chave;
    for (const char c : MaiusculasAscii(Aparar(nome))) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            chave += c;
        } else {
            chave += '%';
            chave += Hex[byte >> 4];
            chave += Hex[byte & 0x0F];
        }
    }
    return "#SITE:" + TFuncoesIFood().MD5(chave).substr(0, 12);
}

bool SemCodigo(const std::string& codigo) {
    return codigo.empty() || codigo == "0";
}

}  // namespace

TIntegracaoEcommerce::TIntegracaoEcommerce(TDM& dm, IPainelLog* memo)
    : FDM(dm), FSQL(dm.conexao), FAPI(true), FConfig(std::make_unique<TConfigECommerce>(dm)), Fmemo(memo) {
    DeleteFileOld(PastaSemCaixa(PastaTrabalho(), "Logs\\SITE\\"), 10, "txt");
}

bool TIntegracaoEcommerce::ConfigAceitaAutomaticamenteIntegracao() const {
    // The namespace prefix reaches the free function; without it the method would call itself.
    // ExibirLog below needs its prefix for a similar reason.
    return pedivia::ConfigAceitaAutomaticamenteIntegracao();
}

void TIntegracaoEcommerce::ExibirLog(std::string_view msg) {
    pedivia::ExibirLog(Fmemo, msg);
}

// Outcomes go through here to both the panel and the site's log; progress lines use ExibirLog
// alone.
void TIntegracaoEcommerce::Registrar(const std::string& msg) {
    ExibirLog(msg);
    GravarLog(msg, AreaLogSite);
}

void TIntegracaoEcommerce::Cabecalho() {
    // FAPI is reused, so the body of an earlier MotoboyAppDespachar would still be in Params.
    // Anything a request sets for itself must therefore come after this method.
    FAPI.Params.clear();
    TRequisicaoHTTP& requisicao = FAPI.IdHTTP.Requisicao;
    requisicao = TRequisicaoHTTP();
    requisicao.ContentType = "application/json";
    requisicao.CharSet = "UTF-8";
    requisicao.Accept = "Application/json";
    requisicao.CabecalhosExtras = {
        {"cache-control", "no-cache"}, {"Content-Type", "application/json"}, {"Accept", "application/json"}};
    // An error status then comes back with its body instead of raising, which lets RespostaDaBusca
    // recognise a refusal sent with such a status.
    FAPI.IdHTTP.RetornarErrosHTTP = true;
}

std::vector<std::pair<std::string_view, std::string>> TIntegracaoEcommerce::Credenciais(
    bool comSerial) const {
    std::vector<std::pair<std::string_view, std::string>> valores;
    // The three order fetches include the disk serial; the status and shop calls leave it out. The
    // keys are views and must outlive the list, which the literals used here do.
    if (comSerial) valores.emplace_back("serialHD", TFuncoesIFood::NumeroSerieHD("C"));
    valores.emplace_back("email", FConfig->FEmail);
    valores.emplace_back("token", FConfig->FToken);
    return valores;
}

// The path must already end in "?", since the first pair gets no separator: the pairs a=1 and b=2
// give "?a=1&b=2". Only values are encoded, not keys. Callers may append a further "&name=value"
// because the credentials guarantee at least one pair.
std::string TIntegracaoEcommerce::Endereco(
    std::string_view caminho, const std::vector<std::pair<std::string_view, std::string>>& consulta) const {
    std::string url = FConfig->FURL + std::string(caminho);
    bool primeiro = true;
    for (const auto& [chave, valor] : consulta) {
        url += (primeiro ? "" : "&") + std::string(chave) + "=" + CodificarURL(valor);
        primeiro = false;
    }
    return url;
}

namespace {

// The fetch's answer, without surrounding blanks; raises when no answer came or the site answered an
// error status with something else than its refusal.
std::string RespostaDaBusca(TAPI& api) {
    const std::string resposta = Aparar(api.Consumir());
    // Tested ahead of the status code, so that a refusal sent with a 4xx status is returned for
    // the caller to handle and not raised as a failure.
    if (resposta == NaoAutorizado || resposta == SemPedidosNovos) return resposta;
    // The address carries the e-mail and the token, so it goes into the message only through
    // URLParaLog.
    if (api.resposeCode < 0) throw std::runtime_error("o site não respondeu (" + URLParaLog(api.URL) + ")");
    if (api.resposeCode >= 400) throw std::runtime_error("o site respondeu " + api.LinhaStatus);
    return resposta;
}

}  // namespace

void TIntegracaoEcommerce::Integrar() {
    FPedidos = std::make_unique<TECommercePedidos>();
    FNaoBuscados.clear();
    FPodeGravar = true;
    FtemPedido = false;
    FFalhou = false;
    FPedidosComFalha = 0;
    if (FConfig->FURL.empty()) {
        Registrar("E-commerce não configurado: o endereço do site ([ecommerce] url) está vazio");
        FFalhou = true;
        FPedidos.reset();
        return;
    }
    BuscarPedidos();
    for (auto& pedido : FPedidos->FItems) {
        if (pedido->Fintegrado != 0) continue;
        std::string motivo;
        try {
            motivo = BuscarCliente(*pedido);
            if (motivo.empty()) motivo = BuscarItensPedido(*pedido);
        } catch (const std::exception& e) {
            ExibirLog("TIntegracaoEcommerce.Integrar: Não foi possivel integerar o pedido " +
                      std::to_string(pedido->FidPedido));
            motivo = e.what();
        }
        // Only this order waits for the next run; the others are recorded as usual.
        if (!motivo.empty()) {
            FNaoBuscados.insert(pedido.get());
            FalhaDoPedido(*pedido, motivo);
        }
    }
    if (FPodeGravar) GravarPedidos();
    FPedidos.reset();
    FNaoBuscados.clear();
}

void TIntegracaoEcommerce::FalhaDoPedido(const TPedido& pedido, const std::string& motivo) {
    Registrar("Pedido " + std::to_string(pedido.FidPedido) +
              " não integrado, nova tentativa na próxima importação: " + motivo);
    FFalhou = true;
    ++FPedidosComFalha;
}

void TIntegracaoEcommerce::BuscarPedidos() {
    ExibirLog("Buscando pedidos no ECOMMERCE");
    FAPI.Dir_Log = AreaLogSite;
    try {
        Cabecalho();
        FAPI.Method = TMethod::GET;
        FAPI.URL = Endereco("/_pedidosNovos.php?", Credenciais(true));
        const std::string resposta = RespostaDaBusca(FAPI);
        if (resposta != SemPedidosNovos && resposta != NaoAutorizado) {
            // A null result leaves the empty batch made by Integrar in place, so FPedidos can
            // still be dereferenced after this method.
            if (auto lidos = TECommercePedidos::FromJsonString("{\"Items\":" + resposta + "}"))
                FPedidos = std::move(lidos);
        } else {
            Registrar(resposta);
            // Finding no new orders ends the run without counting as a failure; of the two texts
            // only the refusal sets FFalhou.
            FPodeGravar = false;
            if (resposta == NaoAutorizado) FFalhou = true;
        }
    } catch (const std::exception& e) {
        Registrar(std::string("TIntegracaoEcommerce.BuscarPedidos : ") + e.what());
        FPodeGravar = false;
        FFalhou = true;
    }
}

std::string TIntegracaoEcommerce::BuscarCliente(TPedido& pedido) {
    try {
        Cabecalho();
        FAPI.Method = TMethod::GET;
        auto consulta = Credenciais(true);
        consulta.emplace_back("idCliente", std::to_string(pedido.FidCliente));
        consulta.emplace_back("idEndereco", std::to_string(pedido.FidEndereco));
        FAPI.URL = Endereco("/_dadosCliente.php?", consulta);
        // The answer carries the customer's password.
        FAPI.MarcarCredencial();
        const std::string resposta = RespostaDaBusca(FAPI);
        if (resposta != NaoAutorizado)
            pedido.Fcliente = TECommercePedidosCliente::FromJsonString(resposta);
        else
            Registrar("TIntegracaoEcommerce.BuscarCliente: " + resposta);
        return "";
    } catch (const std::exception& e) {
        Registrar(std::string("TIntegracaoEcommerce.BuscarCliente: ") + e.what());
        return std::string("a busca do cliente falhou: ") + e.what();
    }
}

std::string TIntegracaoEcommerce::BuscarItensPedido(TPedido& pedido) {
    try {
        Cabecalho();
        FAPI.Method = TMethod::GET;
        auto consulta = Credenciais(true);
        consulta.emplace_back("idPedido", std::to_string(pedido.FidPedido));
        FAPI.URL = Endereco("/_detalhesPedido.php?", consulta);
        const std::string resposta = RespostaDaBusca(FAPI);
        if (resposta != NaoAutorizado)
            pedido.Fitems =
                TECommercePedido::FromJsonString("{\"Items\":" + SemFalsosAvulsos(resposta) + "}");
        else
            Registrar("TIntegracaoEcommerce.BuscarItensPedido: " + resposta);
        return "";
    } catch (const std::exception& e) {
        Registrar(std::string("TIntegracaoEcommerce.BuscarItensPedido: ") + e.what());
        return std::string("a busca dos itens falhou: ") + e.what();
    }
}

void TIntegracaoEcommerce::GravarPedidos() {
    for (auto& pedido : FPedidos->FItems) {
        const std::string id = std::to_string(pedido->FidPedido);
        // An order the site already knows as imported is skipped before anything is said about it.
        if (pedido->Fintegrado != 0 || FNaoBuscados.count(pedido.get())) continue;
        if (!pedido->Fcliente || pedido->Fcliente->Fnome.empty()) {
            Registrar("PEDIDO " + id + " NÃO INTEGRADO, CLIENTE NÃO IDENTIFICADO");
            continue;
        }
        if (!pedido->Fitems || pedido->Fitems->FItems.empty()) {
            Registrar("PEDIDO " + id + " NÃO INTEGRADO, PRODUTOS NÃO IDENTIFICADO");
            continue;
        }
        GravarPedido(*pedido);
    }
}

void TIntegracaoEcommerce::GravarPedido(TPedido& pedido) {
    const int64_t idPedido = pedido.FidPedido;
    const std::string id = std::to_string(idPedido);
    const bool aceitaAutomatico = ConfigAceitaAutomaticamenteIntegracao();

    // A sale kept while the site never heard of it (its answer was lost) is not written twice.
    if (const int64_t existente = VendaDoPedido(idPedido); existente > 0) {
        Registrar("PEDIDO " + id + " já integrado na venda " + std::to_string(existente) +
                  "; informando o site novamente");
        if (!StatusIntegrado(idPedido))
            Registrar("PEDIDO " + id +
                      ": o site não confirmou a integração; nova tentativa na próxima importação");
        StatusClienteIntegrado(idPedido);
        return;
    }

    const TResultadoPedido resultado = GravarVenda(pedido, aceitaAutomatico);
    if (!resultado.Gravado()) {
        Registrar("PEDIDO " + id + " NÃO INTEGRADO, venda NÃO gerada: " + resultado.motivo +
                  "; o pedido continua no site para a próxima importação");
        FFalhou = true;
        ++FPedidosComFalha;
        return;
    }

    // The sale is kept from here on; the site hears of it only now.
    if (!StatusIntegrado(idPedido))
        Registrar("PEDIDO " + id +
                  ": o site não confirmou a integração; nova tentativa na próxima importação");
    StatusClienteIntegrado(idPedido);
    FtemPedido = true;
    ExibirLog("PEDIDO " + id + " integrado");
    if (aceitaAutomatico && !StatusEmPreparo(idPedido))
        Registrar("PEDIDO " + id + ": o site não confirmou a situação em preparo");
}

TResultadoPedido TIntegracaoEcommerce::GravarVenda(TPedido& pedido, bool aceitaAutomatico) {
    if (!pedido.Fcliente || !pedido.Fitems || pedido.Fitems->FItems.empty())
        return {-1, "o pedido não tem cliente ou pratos"};
    const auto painel = [this](const std::string& msg) { ExibirLog(msg); };
    TIntegracaoPedido escritor(FDM);
    escritor.DefinirDir(AreaLogSite);
    TPedidoVenda venda;
    venda.painel = painel;
    ProdutosDoPedido(pedido, venda);
    venda.cliente = [&pedido](TPedidoCliente& cliente) { PreencherCliente(pedido, cliente); };
    venda.cabecalho = [&pedido, aceitaAutomatico](TIntegracaoPedido& cabecalho) {
        PreencherVenda(pedido, aceitaAutomatico, cabecalho);
        return true;
    };
    // A header that was not written has no key to show: the failure says why.
    venda.aoGravarCabecalho = [this](int64_t idVenda) {
        if (idVenda > 0) ExibirLog("venda gerada com ID " + std::to_string(idVenda));
    };
    venda.linhas = [this, &pedido, pais = PaisDoPedido(pedido, venda)](
                       int64_t, const std::vector<TProdutoPedido>& produtos) {
        return LinhasVenda(pedido, produtos, pais);
    };
    venda.pagamentos = [this, &pedido](int64_t) { return std::vector<TPagamentoVenda>{Pagamento(pedido)}; };
    venda.marcarFinalizada = true;
    venda.aceite.imprimir = aceitaAutomatico;
    return escritor.IntegrarPedido(venda);
}

int64_t TIntegracaoEcommerce::VendaDoPedido(int64_t idPedido) {
    // The partner's sales are channel 2 too; the site's carry the integration user 3.
    TQuery q(FDM.conexao);
    // The filter has to keep matching what GerarPedido sets: channel 2, user 3 and the order
    // number as plain text. If they drift apart, an order offered again would be written as a
    // second sale.
    q.SQL(
        "SELECT VEN_001 FROM VENDA WHERE PEDIDO_IFOOD = :PEDIDO AND CANAL = 2 AND USU_001_1 = 3 "
        "ORDER BY VEN_001");
    q.ParamByName("PEDIDO").AsString(std::to_string(idPedido));
    // With several matches the lowest VEN_001 comes first. Callers take 0 or less as no sale.
    return q.ValorInteiro("VEN_001");
}

void TIntegracaoEcommerce::ProdutosDoPedido(TPedido& pedido, TPedidoVenda& venda) {
    // The order's products, dishes each followed by their complements, tied at once. A line on a
    // reserved product is never linked to a product of the point of sale.
    auto incluir = [&venda](const std::string& nome, std::string& codigo, Currency valor,
                            bool& naoVinculado) {
        naoVinculado = SemCodigo(codigo);
        if (naoVinculado) codigo = CodigoReservado(nome);
        venda.produtos.push_back({codigo, codigo, nome, valor});
    };
    for (auto& prato : pedido.Fitems->FItems) {
        incluir(prato->FnomePrato, prato->FcodigoPDV, prato->Fvalor, prato->Fitem_nao_vinculado);
        venda.painelProdutos.push_back("Consistindo produto " + prato->FnomePrato + " código " +
                                       prato->FcodigoPDV);
        for (auto& complemento : prato->Fcomplementos) {
            incluir(complemento->Fnome, complemento->FcodigoPDV, complemento->Fvalor,
                    complemento->Fitem_nao_vinculado);
            venda.painelProdutos.push_back("Consistindo complemento " + complemento->Fnome + " código " +
                                           complemento->FcodigoPDV);
        }
    }
}

void TIntegracaoEcommerce::PreencherCliente(const TPedido& pedido, TPedidoCliente& cliente) {
    const TECommercePedidosCliente& comprador = *pedido.Fcliente;
    cliente.id_empresa = 1;
    cliente.nome_fantasia = comprador.Fnome;
    cliente.razao = comprador.Fnome;
    cliente.telefone = comprador.Ftelefone;
    cliente.complemento = comprador.Fcomplemento;
    cliente.logradouro = comprador.Fendereco;
    cliente.id_bairro = -1;
    cliente.bairro = comprador.FnomeBairro;
    cliente.id_cidade = -1;
    cliente.uf = comprador.Festado;
    cliente.numero = comprador.Fnumero;
    cliente.referencia = comprador.Freferencia;
}

void TIntegracaoEcommerce::PreencherVenda(const TPedido& pedido, bool aceitaAutomatico,
                                          TIntegracaoPedido& venda) {
    venda.id_empresa = 1;
    venda.id_usuario = 3;
    venda.entrega = pedido.Ffrete;
    venda.total = pedido.Ftotal + pedido.Fdesconto;
    venda.tipo = "D";
    venda.data_hora = TDateTime::Agora();
    venda.data_hora2 = venda.data_hora;
    venda.ven_023 = "N";
    venda.pedido_ifood = std::to_string(pedido.FidPedido);
    venda.id_ifood_novo = venda.pedido_ifood;
    venda.desconto = pedido.Fdesconto;
    venda.desconto_total = pedido.Fdesconto;
    venda.ifood_status = 0;
    venda.canal = 2;
    venda.b_taxa_entrega = pedido.FtipoRetirada == 0;
    venda.RETIRADA_BALCAO = !venda.b_taxa_entrega;
    venda.TrocoIfood = pedido.Ftroco;
    venda.TROCO_NOVO = pedido.Ftroco;
    venda.status = 8;
    venda.confirmou_ifood = aceitaAutomatico;
}

std::vector<int32_t> TIntegracaoEcommerce::PaisDoPedido(const TPedido& pedido, TPedidoVenda& venda) {
    std::vector<int32_t> pais;
    for (const auto& prato : pedido.Fitems->FItems) {
        if (prato->Fcomplementos.empty()) {
            pais.push_back(0);
            continue;
        }
        venda.pais.push_back({prato->FcodigoPDV, prato->FcodigoPDV, prato->FnomePrato});
        pais.push_back(static_cast<int32_t>(venda.pais.size()));
    }
    return pais;
}

std::vector<TLinhaVenda> TIntegracaoEcommerce::LinhasVenda(TPedido& pedido,
                                                           const std::vector<TProdutoPedido>& produtos,
                                                           const std::vector<int32_t>& pais) const {
    // A product the writer created is not linked either.
    size_t produto = 0;
    for (auto& prato : pedido.Fitems->FItems) {
        prato->Fitem_nao_vinculado = prato->Fitem_nao_vinculado || produtos.at(produto++).criado;
        for (auto& complemento : prato->Fcomplementos)
            complemento->Fitem_nao_vinculado =
                complemento->Fitem_nao_vinculado || produtos.at(produto++).criado;
    }
    std::vector<TLinhaVenda> linhas;
    const bool quantidadeNaDescricao = FConfig->FquantidadeNaDescricao;
    for (size_t k = 0; k < pedido.Fitems->FItems.size(); ++k) {
        const auto& prato = pedido.Fitems->FItems[k];
        TLinhaVenda& linha = linhas.emplace_back();
        linha.item_nao_vinculado = prato->Fitem_nao_vinculado;
        linha.valor_unitario = prato->Fvalor;
        linha.ExternalCode = linha.ExternalId = prato->FcodigoPDV;
        linha.quantidade = prato->Fqtde;
        linha.descricao = prato->FnomePrato;
        linha.obs = prato->Fobservacao;
        linha.painel = {"Venda item gravada " + prato->FnomePrato};

        const bool pizza = MaiusculasAscii(prato->FnomePrato).find("PIZZA") != std::string::npos;
        // The pizza modes write the complements once per whole pizza of the line, and once more for
        // the part of a pizza left over (half a pizza), their quantities scaled to that part.
        std::vector<Currency> partes{Currency::DeInteiro(1)};
        if (quantidadeNaDescricao || pizza) {
            const int64_t inteiras = prato->Fqtde.Bruto() / Currency::Escala;
            partes.assign(static_cast<size_t>(std::max<int64_t>(inteiras, 0)), Currency::DeInteiro(1));
            const Currency resto = prato->Fqtde - Currency::DeInteiro(inteiras);
            if (resto > Currency()) partes.push_back(resto);
        }
        for (const Currency parte : partes) {
            for (const auto& complemento : prato->Fcomplementos) {
                TLinhaVenda& opcao = linhas.emplace_back();
                opcao.item_nao_vinculado = complemento->Fitem_nao_vinculado;
                opcao.descricao = complemento->Fnome;
                opcao.ExternalCode = opcao.ExternalId = complemento->FcodigoPDV;
                const auto fracao = FracaoPizza(complemento->Fnome);
                if (quantidadeNaDescricao) {
                    opcao.quantidade = (fracao ? fracao->parte : Currency::DeInteiro(1)) * parte;
                    opcao.valor_unitario =
                        fracao ? complemento->Fvalor * fracao->inteiro : complemento->Fvalor;
                } else if (pizza) {
                    opcao.quantidade =
                        (fracao ? complemento->Fqtde * fracao->parte : Currency::DeInteiro(1)) * parte;
                    opcao.valor_unitario =
                        fracao ? complemento->Fvalor * fracao->inteiro : complemento->Fvalor;
                } else {
                    opcao.quantidade = prato->Fqtde * complemento->Fqtde;
                    opcao.valor_unitario = complemento->Fvalor;
                }
                // Under its dish, for the kitchen ticket.
                opcao.pai = pais[k];
                opcao.item_fracionado = pais[k] > 0 ? 1 : 0;
                opcao.Tipo_produto = 1;
                opcao.painel = {"Venda item complemento gravada " + complemento->Fnome};
            }
        }
    }
    return linhas;
}

TPagamentoVenda TIntegracaoEcommerce::Pagamento(const TPedido& pedido) const {
    TPagamentoVenda pagamento;
    pagamento.id_formapgto = FConfig->FormaPagamento(pedido.FformaPagamento);
    pagamento.valor = pedido.Ftotal + pedido.Ftroco;
    pagamento.painel = "Gerando pagamento ID " + std::to_string(pedido.FformaPagamento) + " valor " +
                       regional::Numero(pagamento.valor);
    return pagamento;
}

void TIntegracaoEcommerce::LerResposta(const std::string& resposta) {
    // An answer that is not a whole number becomes -1, which equals neither the 1 of a
    // confirmation nor a situation from 2 to 5.
    FResponse = Numero<int32_t>(Aparar(resposta)).value_or(-1);
}

bool TIntegracaoEcommerce::StatusIntegrado(int64_t id) {
    try {
        Cabecalho();
        FAPI.Method = TMethod::POST;
        auto consulta = Credenciais(false);
        consulta.emplace_back("idPedido", std::to_string(id));
        FAPI.URL = Endereco("/_integracaoPedido.php?", consulta) + "&integrado=1";
        LerResposta(FAPI.Consumir());
    } catch (const std::exception& e) {
        GravarLog(std::string("TIntegracaoEcommerce.StatusIntegrado: ") + e.what(), AreaLogSite);
        // Without this the number left by an earlier request would be compared below and could
        // pass for a confirmation.
        FResponse = -1;
    }
    return FResponse == 1;
}

// The answer stays in FResponse but is not returned, and GravarPedido does not act on it. A
// failure is only logged, so it cannot undo or stop the import of a sale already committed.
void TIntegracaoEcommerce::StatusClienteIntegrado(int64_t id) {
    try {
        Cabecalho();
        FAPI.Method = TMethod::GET;
        auto consulta = Credenciais(false);
        consulta.emplace_back("idPedido", std::to_string(id));
        FAPI.URL = Endereco("/_clienteIntegrado.php?", consulta) + "&canal=Site";
        LerResposta(FAPI.Consumir());
    } catch (const std::exception& e) {
        GravarLog(std::string("TIntegracaoEcommerce.StatusClienteIntegrado: ") + e.what(), AreaLogSite);
        FResponse = -1;
    }
}

// The site confirms by answering the situation it was asked to set: a request for 3 succeeds only
// if the answer reads 3.
bool TIntegracaoEcommerce::MudarStatus(int64_t id, int32_t situacao) {
    try {
        Cabecalho();
        FAPI.Method = TMethod::GET;
        auto consulta = Credenciais(false);
        consulta.emplace_back("idPedido", std::to_string(id));
        FAPI.URL = Endereco("/_mudancaStatus.php?", consulta) + "&situacao=" + std::to_string(situacao);
        LerResposta(FAPI.Consumir());
    } catch (const std::exception& e) {
        GravarLog(std::string("TIntegracaoEcommerce.MudarStatus: ") + e.what(), AreaLogSite);
        FResponse = -1;
    }
    return FResponse == situacao;
}

bool TIntegracaoEcommerce::StatusEmPreparo(int64_t id) {
    return MudarStatus(id, 2);
}
bool TIntegracaoEcommerce::StatusEntrega(int64_t id) {
    return MudarStatus(id, 3);
}
bool TIntegracaoEcommerce::StatusEntregue(int64_t id) {
    return MudarStatus(id, 4);
}
bool TIntegracaoEcommerce::StatusCancelado(int64_t id) {
    return MudarStatus(id, 5);
}

void TIntegracaoEcommerce::BuscarDespacho() {
    TQuery& q = FDM.venda;
    q.SQL(FSQL.BuscarDespachoSite());
    q.Open();
    // The numbers are gathered and the shared query closed before the first request goes out. The
    // set keeps an order found in several rows from being reported twice, and a pedido_ifood that
    // is not wholly numeric is passed over, since GerarPedido stores plain numbers for the site's
    // orders.
    std::set<int64_t> pedidos;
    for (; !q.Eof(); q.Next())
        if (auto id = Numero<int64_t>(Aparar(q.FieldByName("pedido_ifood").AsString()))) pedidos.insert(*id);
    q.Close();
    for (const int64_t idPedido : pedidos) {
        // The partner's dispatched sales come with the site's; only the site hears of its own.
        const int64_t idVenda = VendaDoPedido(idPedido);
        if (idVenda <= 0) continue;
        const std::string id = std::to_string(idPedido);
        // The site is told first and the sale marked afterwards, so a dispatch the site did not
        // confirm leaves retorno_despachar untouched.
        if (!StatusEntrega(idPedido)) {
            Registrar("PEDIDO " + id +
                      ": o site não confirmou o despacho; nova tentativa na próxima importação");
            continue;
        }
        TQuery atualizar(FDM.conexao);
        atualizar.SQL("UPDATE VENDA SET retorno_despachar = :RETORNO WHERE VEN_001 = :VEN_001");
        // LinhaStatus belongs to the request StatusEntrega has just made; another request through
        // FAPI in between would replace it. The text is fitted to the column before it is stored.
        atualizar.ParamByName("RETORNO").AsString(
            AjustarTextoAColuna(FDM.conexao, "venda", "retorno_despachar", FAPI.LinhaStatus, AreaLogSite));
        atualizar.ParamByName("VEN_001").AsLargeInt(idVenda);
        atualizar.ExecSQL();
        Registrar("PEDIDO " + id + " despachado informado ao site");
    }
}

// Unlike the order status calls, the three shop calls catch nothing, so an exception reaches the
// caller. Any answer but exactly "aberto", surrounding blanks aside, counts as closed.
bool TIntegracaoEcommerce::StatusLojaAberto() {
    Cabecalho();
    FAPI.Method = TMethod::GET;
    FAPI.URL = Endereco("/_testaLoja.php?", Credenciais(false));
    return Aparar(FAPI.Consumir()) == "aberto";
}

void TIntegracaoEcommerce::AbrirLoja() {
    Cabecalho();
    FAPI.Method = TMethod::GET;
    FAPI.URL = Endereco("/_abreLoja.php?", Credenciais(false));
    // The answer is discarded; StatusLojaAberto is the way to learn whether the shop really
    // opened. The same holds for FecharLoja.
    FAPI.Consumir();
}

void TIntegracaoEcommerce::FecharLoja() {
    Cabecalho();
    FAPI.Method = TMethod::GET;
    FAPI.URL = Endereco("/_fechaLoja.php?", Credenciais(false));
    FAPI.Consumir();
}

bool TIntegracaoEcommerce::MotoboyAppDespachar(const std::string& pJson) {
    FResposta.clear();
    const std::string base = Configuracao(TChaveConfiguracao::DashboardUrl);
    if (base.empty()) {
        GravarLog(
            "TIntegracaoEcommerce.MotoboyAppDespachar: dashboard não configurado ([dashboard] url vazio)",
            AreaLogSite);
        return false;
    }
    const std::string email = ConteudoJson(FConfig->FEmail);
    const std::string texto = SubstituirSemCaixa(
        SubstituirSemCaixa(pJson, "[TOKEN]", ConteudoJson(FConfig->FToken)), "[EMAIL]", email);
    Cabecalho();
    FAPI.Method = TMethod::POST;
    FAPI.URL = base + "/dashboard/_capturaRastreamento.php";
    FAPI.Params = {texto};
    GravarLog(FAPI.URL, AreaLogSite);
    GravarLog(SubstituirSemCaixa(SubstituirSemCaixa(pJson, "[TOKEN]", "********"), "[EMAIL]", email),
              AreaLogSite);
    FResposta = MaiusculasAscii(FAPI.Consumir());
    GravarLog(FResposta, AreaLogSite);
    return FResposta.find("INSERIDO COM SUCESSO") != std::string::npos;
}

}  // namespace pedivia
