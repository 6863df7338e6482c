/*
 * Finds credentials in a header value, a form or a JSON text and puts a masked form in their
 * place. Mascarar makes that form; the other three functions locate the value, copy what surrounds
 * it and hand only the value over. The form and JSON versions both ask CampoSecreto, so a name
 * added there takes effect in both. Nothing is kept between calls.
 */
#include "segredos.h"

#include <algorithm>
#include <array>

#include "common/texto.h"

namespace pedivia::sandbox {

namespace {

// The whole name has to match, in any letter case: "Token" is secret, "tokenType" is not. An
// underscore counts, hence the two spellings of some names.
bool CampoSecreto(std::string_view nome) {
    static constexpr std::array<std::string_view, 11> kSecretos = {
        "clientSecret",  "authorizationCode", "authorizationCodeVerifier",
        "refreshToken",  "accessToken",       "client_secret",
        "refresh_token", "access_token",      "token",
        "senha",         "password"};
    return std::any_of(kSecretos.begin(), kSecretos.end(),
                       [&](std::string_view s) { return IguaisSemCaixa(s, nome); });
}

}  // namespace

std::string Mascarar(std::string_view segredo) {
    if (segredo.empty()) return {};
    // Four visible characters out of eight would be half of the secret. With nine, "abcdefghi"
    // becomes "****fghi".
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
    // The bound is inclusive so that an empty last pair runs too: "a=1&" keeps its final '&'.
    while (inicio <= corpo.size()) {
        size_t fim = corpo.find('&', inicio);
        if (fim == std::string_view::npos) fim = corpo.size();
        const std::string_view par = corpo.substr(inicio, fim - inicio);
        const size_t igual = par.find('=');
        // Testing `inicio` as well keeps a leading '&', when the result is still empty at the
        // second pair.
        if (!resultado.empty() || inicio > 0) resultado += '&';
        if (igual != std::string_view::npos && CampoSecreto(par.substr(0, igual)))
            resultado += std::string(par.substr(0, igual + 1)) + Mascarar(par.substr(igual + 1));
        else
            resultado += par;
        inicio = fim + 1;
    }
    return resultado;
}

std::string MascararJson(std::string_view corpo) {
    std::string resultado;
    size_t i = 0;
    while (i < corpo.size()) {
        // A member name: a quoted text followed by a colon.
        const size_t aspas = corpo.find('"', i);
        if (aspas == std::string_view::npos) break;
        size_t fim = aspas + 1;
        while (fim < corpo.size() && corpo[fim] != '"') fim += corpo[fim] == '\\' ? 2 : 1;
        if (fim >= corpo.size()) break;
        const std::string_view nome = corpo.substr(aspas + 1, fim - aspas - 1);
        size_t valor = fim + 1;
        while (valor < corpo.size() && (corpo[valor] == ' ' || corpo[valor] == ':')) ++valor;
        // True only if a colon stands between the closing quote and `valor`; npos, the largest
        // value, makes it false.
        const bool membro = corpo.find(':', fim + 1) < valor;
        if (!membro || !CampoSecreto(nome) || valor >= corpo.size() || corpo[valor] != '"') {
            resultado.append(corpo.substr(i, fim + 1 - i));
            // Only this one text is passed over, so members of nested objects are still examined.
            i = fim + 1;
            continue;
        }
        size_t fimValor = valor + 1;
        while (fimValor < corpo.size() && corpo[fimValor] != '"') fimValor += corpo[fimValor] == '\\' ? 2 : 1;
        if (fimValor >= corpo.size()) break;
        resultado.append(corpo.substr(i, valor + 1 - i));
        resultado += Mascarar(corpo.substr(valor + 1, fimValor - valor - 1));
        resultado += '"';
        i = fimValor + 1;
    }
    resultado.append(corpo.substr(std::min(i, corpo.size())));
    return resultado;
}

}  // namespace pedivia::sandbox
