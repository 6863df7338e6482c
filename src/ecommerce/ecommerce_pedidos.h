#pragma once
// The e-commerce site's answers as records: the batch of new orders, an order's customer, and an
// order's dishes with their complements. The site answers its lists as bare JSON arrays; the import
// wraps each as the value of "Items" before reading it. The two "TItems" records, an order and a dish,
// live in namespaces of their own.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/json_registro.h"

namespace pedivia::ecommerce {

template <class T>
using Lista = std::vector<std::unique_ptr<T>>;

// The customer of an order. `senha` is a credential the site sends along: it is never used, shown or
// logged.
struct TECommercePedidosCliente : TRegistroJson<TECommercePedidosCliente> {
    std::string Femail;
    std::string FdataNascimento;
    int32_t Fstatus = 0;
    std::string Fsenha;
    int32_t FidCliente = 0;
    std::string Fnome;
    std::string Ftelefone;
    std::string Fnumero;
    std::string Ftelefone2;
    std::string Fcomplemento;
    std::string Freferencia;
    std::string Fcidade;
    std::string Fendereco;
    std::string Festado;
    std::string FnomeBairro;
    std::vector<Campo> Campos() override {
        return {CAMPO(Femail),     CAMPO(FdataNascimento), CAMPO(Fstatus),     CAMPO(Fsenha),
                CAMPO(FidCliente), CAMPO(Fnome),           CAMPO(Ftelefone),   CAMPO(Fnumero),
                CAMPO(Ftelefone2), CAMPO(Fcomplemento),    CAMPO(Freferencia), CAMPO(Fcidade),
                CAMPO(Fendereco),  CAMPO(Festado),         CAMPO(FnomeBairro)};
    }
};

// A complement of a dish; a name starting "1/2", "1/3" or "1/4" is a pizza fraction.
struct TComplementos : TRegistroJson<TComplementos> {
    std::string Fnome;
    Currency Fqtde;
    Currency Fvalor;  // unit price
    std::string FcodigoPDV;
    bool Fitem_nao_vinculado = false;  // set by the import
    std::vector<Campo> Campos() override {
        return {CAMPO(Fnome), CAMPO(Fqtde), CAMPO(Fvalor), CAMPO(FcodigoPDV), CAMPO(Fitem_nao_vinculado)};
    }
};

namespace itens {

// One dish of an order.
struct TItems : TRegistroJson<TItems> {
    Currency FvalorExtra;
    std::string Fobservacao;  // the line's remark
    Currency Fvalor;          // unit price
    int32_t FidPrato = 0;
    std::string FfotoPrato;
    std::string Fdetalhes;
    int32_t Fid = 0;
    Currency Fqtde;
    std::string FnomePrato;
    int32_t FidPedido = 0;
    std::string FcodigoPDV;  // the point of sale's product code; empty or "0" when the site knows none
    bool Fitem_nao_vinculado = false;  // set by the import
    Lista<TComplementos> Fcomplementos;
    std::vector<Campo> Campos() override {
        return {CAMPO(FvalorExtra),  CAMPO(Fobservacao), CAMPO(Fvalor),     CAMPO(FidPrato),
                CAMPO(FfotoPrato),   CAMPO(Fdetalhes),   CAMPO(Fid),        CAMPO(Fqtde),
                CAMPO(FnomePrato),   CAMPO(FidPedido),   CAMPO(FcodigoPDV), CAMPO(Fitem_nao_vinculado),
                CAMPO(Fcomplementos)};
    }
};

}  // namespace itens

// An order's dishes.
struct TECommercePedido : TRegistroJson<TECommercePedido> {
    Lista<itens::TItems> FItems;
    std::vector<Campo> Campos() override { return {CAMPO(FItems)}; }
};

namespace pedidos {

// One order of the batch. `cliente` and `items` come from requests of their own.
struct TItems : TRegistroJson<TItems> {
    Currency Ftaxa;
    std::string Fobs;
    Currency Fdesconto;
    Currency Ftroco;  // change to bring for a cash payment
    int32_t Fcanal = 0;
    std::string FdataPedido;
    int32_t FformaPagamento = 0;  // the site's payment code, 1 to 10
    Currency FvalorPedido;
    int32_t FidEndereco = 0;
    Currency Ftotal;  // after the discount
    int32_t Fsituacao = 0;
    Currency FvalorPagamento;
    int64_t FidPedido = 0;
    int32_t FtipoRetirada = 0;  // 0: delivery; otherwise pick-up at the counter
    int32_t FidCliente = 0;
    Currency Ffrete;
    int32_t FidMotoqueiro = 0;
    std::unique_ptr<TECommercePedidosCliente> Fcliente;
    std::unique_ptr<TECommercePedido> Fitems;
    int32_t Fintegrado = 0;  // 0: not imported yet
    std::vector<Campo> Campos() override {
        return {CAMPO(Ftaxa),         CAMPO(Fobs),          CAMPO(Fdesconto),       CAMPO(Ftroco),
                CAMPO(Fcanal),        CAMPO(FdataPedido),   CAMPO(FformaPagamento), CAMPO(FvalorPedido),
                CAMPO(FidEndereco),   CAMPO(Ftotal),        CAMPO(Fsituacao),       CAMPO(FvalorPagamento),
                CAMPO(FidPedido),     CAMPO(FtipoRetirada), CAMPO(FidCliente),      CAMPO(Ffrete),
                CAMPO(FidMotoqueiro), CAMPO(Fcliente),      CAMPO(Fitems),          CAMPO(Fintegrado)};
    }
};

}  // namespace pedidos

// The batch of new orders.
struct TECommercePedidos : TRegistroJson<TECommercePedidos> {
    Lista<pedidos::TItems> FItems;
    std::vector<Campo> Campos() override { return {CAMPO(FItems)}; }
};

}  // namespace pedivia::ecommerce
