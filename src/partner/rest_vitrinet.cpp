/*
 * Turns one HTTP exchange into either a status with its body or an EFalhaVitrinet, so callers
 * check refusals on the result and handle an unreachable partner in one catch.
 */
#include "partner/rest_vitrinet.h"

namespace pedivia {

TRespostaVitrinet TRestVitrinet::Executar(TMethod metodo, const std::string& url, const std::string& chave) {
    FAPI.URL = url;
    // FAPI is reused between calls, so the request is emptied before the new key is set.
    FAPI.IdHTTP.Requisicao = {};
    FAPI.IdHTTP.Requisicao.DefinirCabecalho("X-API-KEY", chave);
    FAPI.IdHTTP.RetornarErrosHTTP = true;
    TResultadoHTTP resposta;
    try {
        resposta = FAPI.Requisitar(metodo);
    } catch (const std::exception& e) {
        throw EFalhaVitrinet(e.what());
    }
    if (resposta.Status >= 500) {
        // "HTTP/1.1 503 Service Unavailable" is told as "503 Service Unavailable".
        const size_t espaco = resposta.LinhaStatus.find(' ');
        throw EFalhaVitrinet("o parceiro respondeu " + (espaco == std::string::npos
                                                            ? std::to_string(resposta.Status)
                                                            : resposta.LinhaStatus.substr(espaco + 1)));
    }
    return {resposta.Status, std::move(resposta.Corpo)};
}

}  // namespace pedivia
