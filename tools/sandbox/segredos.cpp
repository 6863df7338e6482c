#include "segredos.h"

#include <algorithm>
#include <array>

#include "common/texto.h"

namespace pedivia::sandbox {

namespace {

bool CampoSecreto(std::string_view nome) {
    static constexpr std::array<std::string_view, 8> kSecretos = {
        "clientSecret", "authorizationCode", "authorizationCodeVerifier",
        "refreshToken", "accessToken",       "client_secret",
        "password",     "access_token"};
    return std::any_of(kSecretos.begin(), kSecretos.end(),
                       [&](std::string_view s) { return IguaisSemCaixa(s, nome); });
}

}  // namespace

std::string Mascarar(std::string_view segredo) {
    if (segredo.empty()) return {};
    if (segredo.size() <= 8) return "****";
    return "****" + std::string(segredo.substr(segredo.size() - 4));
}

std::string MascararAutorizacao(std::string_view valor) {
    const auto espaco = valor.find(' ');
    if (espaco == std::string_view::npos) return Mascarar(valor);
    return std::string(valor.substr(0, espaco + 1)) + Mascarar(valor.substr(espaco + 1));
}

std::string MascararFormulario(std::string_view corpo) {
    std::string resultado;
    size_t inicio = 0;
    while (inicio <= corpo.size()) {
        size_t fim = corpo.find('&', inicio);
        if (fim == std::string_view::npos) fim = corpo.size();
        const std::string_view par = corpo.substr(inicio, fim - inicio);
        const size_t igual = par.find('=');
        if (!resultado.empty() || inicio > 0) resultado += '&';
        if (igual != std::string_view::npos && CampoSecreto(par.substr(0, igual)))
            resultado += std::string(par.substr(0, igual + 1)) + Mascarar(par.substr(igual + 1));
        else
            resultado += par;
        inicio = fim + 1;
    }
    return resultado;
}

}  // namespace pedivia::sandbox
