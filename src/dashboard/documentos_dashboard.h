#pragma once
// The JSON documents the store posts to the reporting dashboard: one per sale, one per sale's item
// list, the product list and the category list, with their keys in the dashboard's order. They are
// written in the ASCII form (no white space; the quote, backslash and slash escaped; every character
// outside 32 to 127 as \uXXXX), money values as plain decimal numbers.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/json_registro.h"

namespace pedivia::dashboard {

template <class T>
using Lista = std::vector<std::unique_ptr<T>>;

// One sale. The operator goes twice: as the 18th key and as the last.
struct TDocumentoVenda : TRegistroJson<TDocumentoVenda> {
    std::string Femail;
    std::string Ftoken;
    int64_t FidVendaLocal = 0;
    std::string FdataHora;  // "YYYY-MM-DD HH:MM:SS"
    Currency Fsubtotal;
    Currency Fdescontos;
    Currency Facrescimos;
    Currency Ftotal;
    Currency FvalorCredito;
    Currency FvalorDebito;
    Currency FvalorDinheiro;
    Currency FvalorFiado;
    Currency FvalorTransferencia;
    Currency FvalorOnline;
    Currency FvalorOutros;
    Currency FvalorComissao;
    int32_t Fcanal = 0;
    std::string Foperador;
    std::string FtipoVenda;  // "BALCAO", "MESA", "DELIVERY", "PDV" or empty
    int64_t Fidcaixa = 0;
    std::string Fentregador;
    std::string Fvendedor;
    std::string Fgarcom;
    std::string Fstatus;     // the sale's situation as decimal text
    std::string FdataCaixa;  // "yyyy-mm-dd"
    std::string FnMesa;
    std::string Fjustificativa;
    std::vector<Campo> Campos() override {
        return {CAMPO(Femail),
                CAMPO(Ftoken),
                CAMPO(FidVendaLocal),
                CAMPO(FdataHora),
                CAMPO(Fsubtotal),
                CAMPO(Fdescontos),
                CAMPO(Facrescimos),
                CAMPO(Ftotal),
                CAMPO(FvalorCredito),
                CAMPO(FvalorDebito),
                CAMPO(FvalorDinheiro),
                CAMPO(FvalorFiado),
                CAMPO(FvalorTransferencia),
                CAMPO(FvalorOnline),
                CAMPO(FvalorOutros),
                CAMPO(FvalorComissao),
                CAMPO(Fcanal),
                CAMPO(Foperador),
                CAMPO(FtipoVenda),
                CAMPO(Fidcaixa),
                CAMPO(Fentregador),
                CAMPO(Fvendedor),
                CAMPO(Fgarcom),
                CAMPO(Fstatus),
                CAMPO(FdataCaixa),
                CAMPO(FnMesa),
                CAMPO(Fjustificativa),
                CAMPO(Foperador)};
    }
};

struct TItemVendaDashboard : TRegistroJson<TItemVendaDashboard> {
    int64_t FidVendaLocal = 0;
    int64_t FidItemLocal = 0;  // the item's product
    Currency FvalorItem;
    Currency Fqtde;
    std::vector<Campo> Campos() override {
        return {CAMPO(FidVendaLocal), CAMPO(FidItemLocal), CAMPO(FvalorItem), CAMPO(Fqtde)};
    }
};

struct TProdutoDashboard : TRegistroJson<TProdutoDashboard> {
    int64_t FidLocal = 0;
    std::string FidCategoriaLocal;  // the category number as text
    std::string FnomeProduto;
    int64_t FestoqueAtual = 0;
    int64_t FestoqueMin = 0;
    Currency Fcusto;
    Currency Fvalor;
    std::vector<Campo> Campos() override {
        return {CAMPO(FidLocal),      CAMPO(FidCategoriaLocal), CAMPO(FnomeProduto),
                CAMPO(FestoqueAtual), CAMPO(FestoqueMin),       CAMPO(Fcusto),
                CAMPO(Fvalor)};
    }
};

struct TCategoriaDashboard : TRegistroJson<TCategoriaDashboard> {
    int64_t FidCategoriaLocal = 0;
    std::string FnomeCategoria;
    std::vector<Campo> Campos() override { return {CAMPO(FidCategoriaLocal), CAMPO(FnomeCategoria)}; }
};

// The credentials followed by a list: the items of one sale, the products, the categories.
template <class T>
struct TDocumentoLista : TRegistroJson<TDocumentoLista<T>> {
    std::string Femail;
    std::string Ftoken;
    Lista<T> Flist;
    std::vector<Campo> Campos() override { return {CAMPO(Femail), CAMPO(Ftoken), CAMPO(Flist)}; }
};

// The document's text for the dashboard, and the same with the token's value masked, for the log.
template <class T>
std::string TextoDocumento(const T& documento) {
    return documento.ToJsonString(FormaJson::Ascii);
}
template <class T>
std::string TextoParaLog(T& documento) {
    const std::string token = documento.Ftoken;
    documento.Ftoken = "********";
    std::string texto = documento.ToJsonString(FormaJson::Ascii);
    documento.Ftoken = token;
    return texto;
}

}  // namespace pedivia::dashboard
