#pragma once
// The simulated e-commerce site of the restaurant, under "/gerente1/": its PHP endpoints for new orders,
// customers, dishes, status reports and the store's opening, answering as the real site does (bare
// JSON arrays and objects, the texts "sem pedidos novos" and "nao autorizado", status answers as bare
// numbers). Only the store's e-mail with its token (MD5 of the token prefix and the e-mail) is
// accepted. Orders stay new (listed) until their status moves past 1; an imported order is listed with
// "integrado" 1. Control routes under "/_sandbox/site/".
#include <cstdint>
#include <mutex>
#include <string>

#include "geracao_periodica.h"
#include "gerador_pedidos_site.h"
#include "pedidos_sandbox.h"
#include "servidor_sandbox.h"

namespace pedivia::sandbox {

class TArquivoEstado;

struct TConfigSite {
    std::string email;         // the store's e-mail on the site
    std::string prefixoToken;  // the 10 characters shared with the store's installation
    uint64_t semente = 0;
};

class TServicoSite : public IServicoSandbox {
public:
    TServicoSite(TConfigSite config, TArquivoEstado& estado);

    std::string Nome() const override { return "site"; }
    void Registrar(TServidorSandbox& servidor) override;
    Json Resumo() override;

    // Places a generated order every `segundos` seconds on a thread of its own, until destroyed.
    void GerarPeriodicamente(int segundos);
    // Places an order as POST /_sandbox/site/pedidos describes it and answers its summary.
    Json CriarPedido(const Json& descricao);

    // The token the site expects for an e-mail.
    static std::string Token(const std::string& prefixo, const std::string& email);

private:
    struct TPedidoSite {
        TPedidoSiteGerado gerado;
        bool clienteIntegrado = false;
        Json historico = Json::array();  // the status reports received

        std::string Chave() const { return std::to_string(gerado.idPedido); }
        Json Resumo() const;
        Json Completo() const;  // its customer without the password
        void Alterar(const Json& alteracao);
    };

    // Whether the request carries the store's credentials (and, for reads, an installation id).
    bool Autorizado(const httplib::Request& req, bool leitura) const;
    void Tratar(const httplib::Request& req, httplib::Response& res, bool leitura,
                std::string (TServicoSite::*tratador)(const httplib::Request&));
    std::string PedidosNovos(const httplib::Request& req);
    std::string DadosCliente(const httplib::Request& req);
    std::string DetalhesPedido(const httplib::Request& req);
    std::string IntegracaoPedido(const httplib::Request& req);
    std::string ClienteIntegrado(const httplib::Request& req);
    std::string MudancaStatus(const httplib::Request& req);
    std::string TestaLoja(const httplib::Request& req);
    std::string AbreLoja(const httplib::Request& req);
    std::string FechaLoja(const httplib::Request& req);
    void RegistrarControle(TServidorSandbox& servidor);

    // All below run with FTrava held.
    void Anotar(TPedidoSite& pedido, const std::string& acao);
    void Salvar();
    void Restaurar(const Json& estado);

    TConfigSite FConfig;
    std::string FToken;
    TArquivoEstado& FEstado;

    std::mutex FTrava;
    TGeradorPedidosSite FGerador;
    TPedidosSandbox<TPedidoSite> FPedidos;
    bool FLojaAberta = true;

    TGeracaoPeriodica FGeracao;  // last: stops before the orders it places into go away
};

}  // namespace pedivia::sandbox
