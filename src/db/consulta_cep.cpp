#include "db/consulta_cep.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "common/api.h"
#include "common/configuracao.h"

namespace pedivia {

namespace {

using nlohmann::json;

bool Erro(const json& endereco) {
    auto erro = endereco.find("erro");
    if (erro == endereco.end()) return false;
    return (erro->is_boolean() && erro->get<bool>()) ||
           (erro->is_string() && erro->get<std::string>() == "true");
}

// The IBGE code of one address of the answer; empty when the object is no address.
std::string Ibge(const json& endereco) {
    if (!endereco.is_object() || Erro(endereco)) return "";
    auto ibge = endereco.find("ibge");
    if (ibge == endereco.end() || !ibge->is_string()) return "";
    return ibge->get<std::string>();
}

}  // namespace

std::vector<std::string> TConsultaCep::BuscarIbge(std::string_view cep) const {
    std::string digitos;
    for (char c : cep)
        if (c >= '0' && c <= '9') digitos += c;
    if (digitos.size() != 8) throw std::runtime_error("CEP inválido: \"" + std::string(cep) + "\"");

    TAPI api;
    api.SemCredenciais = true;
    api.URL = Configuracao(TChaveConfiguracao::PostalCodeUrl) + digitos + "/json/";
    api.Method = TMethod::GET;
    api.IdHTTP.Requisicao.Accept = "application/json";
    std::string texto = api.Consumir();
    if (api.resposeCode != 200)
        throw std::runtime_error("O serviço de CEP não respondeu à consulta do CEP " + digitos + " (código " +
                                 std::to_string(api.resposeCode) + ")");

    json resposta = json::parse(texto, nullptr, false);
    if (resposta.is_discarded() || !(resposta.is_object() || resposta.is_array()))
        throw std::runtime_error("Resposta inválida do serviço de CEP para o CEP " + digitos);

    std::vector<std::string> codigos;
    const json lista = resposta.is_array() ? resposta : json::array({resposta});
    for (const json& endereco : lista)
        if (std::string ibge = Ibge(endereco); !ibge.empty()) codigos.push_back(std::move(ibge));
    return codigos;
}

}  // namespace pedivia
