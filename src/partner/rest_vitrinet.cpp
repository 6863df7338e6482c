#include "partner/rest_vitrinet.h"

#include "common/transporte_http.h"

namespace pedivia {

TRespostaVitrinet TRestVitrinet::Executar(TMethod metodo, const std::string& url, const std::string& chave) {
    FAPI.URL = url;
    FAPI.IdHTTP.Requisicao = {};
    FAPI.IdHTTP.Requisicao.DefinirCabecalho("X-API-KEY", chave);
    FAPI.IdHTTP.RetornarErrosHTTP = true;
    TResultadoHTTP resposta;
    try {
        resposta = FAPI.Requisitar(metodo);
    } catch (const std::exception& e) {
        throw EFalhaVitrinet(e.what());
    }
    // A time-out or too many requests: the partner did not take the request and asks for it later.
    const bool depois = resposta.Status == 408 || resposta.Status == 429;
    if (resposta.Status >= 500 || depois) {
        // "HTTP/1.1 503 Service Unavailable" is told as "503 Service Unavailable".
        const size_t espaco = resposta.LinhaStatus.find(' ');
        throw EFalhaVitrinet(
            "o parceiro respondeu " + (espaco == std::string::npos ? std::to_string(resposta.Status)
                                                                   : resposta.LinhaStatus.substr(espaco + 1)),
            SegundosRetryAfter(resposta.RetryAfter));
    }
    return {resposta.Status, std::move(resposta.Corpo)};
}

}  // namespace pedivia
