#include "db/consulta_cep.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <stdexcept>

#include "common/api.h"
#include "common/configuracao.h"

namespace pedivia {

namespace {

using nlohmann::json;

// Boolean true and the string "true" both count as the flag; other values do not.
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

// The answers kept while a TRespostasGuardadas lives, by the address asked. A code being asked by one
// thread is waited for by the others instead of asked again.
struct TRespostas {
    std::mutex trava;
    std::condition_variable respondida;
    int guardas = 0;
    std::map<std::string, std::vector<std::string>> porEndereco;
    std::set<std::string> perguntadas;  // asked now, not answered yet

    // The kept answer; nothing when the caller is to ask (and then end with Concluir).
    std::optional<std::vector<std::string>> Buscar(const std::string& url) {
        std::unique_lock bloqueio(trava);
        respondida.wait(bloqueio, [&] { return !perguntadas.count(url); });
        const auto it = porEndereco.find(url);
        if (it != porEndereco.end()) return it->second;
        if (guardas > 0) perguntadas.insert(url);
        return std::nullopt;
    }
    // The end of the caller's question: its answer, or none when it failed.
    void Concluir(const std::string& url, const std::vector<std::string>* codigos) {
        {
            std::lock_guard bloqueio(trava);
            if (!perguntadas.erase(url)) return;
            if (codigos && guardas > 0) porEndereco.emplace(url, *codigos);
        }
        respondida.notify_all();
    }
};

TRespostas& Respostas() {
    static TRespostas respostas;
    return respostas;
}

}  // namespace

TConsultaCep::TRespostasGuardadas::TRespostasGuardadas() {
    std::lock_guard bloqueio(Respostas().trava);
    ++Respostas().guardas;
}

TConsultaCep::TRespostasGuardadas::~TRespostasGuardadas() {
    std::lock_guard bloqueio(Respostas().trava);
    if (--Respostas().guardas == 0) Respostas().porEndereco.clear();
}

std::vector<std::string> TConsultaCep::BuscarIbge(std::string_view cep) const {
    std::string digitos;
    for (char c : cep)
        if (c >= '0' && c <= '9') digitos += c;
    if (digitos.size() != 8) throw std::runtime_error("CEP inválido: \"" + std::string(cep) + "\"");

    const std::string url = Configuracao(TChaveConfiguracao::PostalCodeUrl) + digitos + "/json/";
    if (auto guardada = Respostas().Buscar(url)) return *guardada;
    // A question that fails lets the next asker try again.
    struct TConclusao {
        const std::string& url;
        std::optional<std::vector<std::string>> codigos;
        ~TConclusao() { Respostas().Concluir(url, codigos ? &*codigos : nullptr); }
    } conclusao{url, std::nullopt};
    TAPI api;
    api.SemCredenciais = true;
    api.URL = url;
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
    conclusao.codigos = codigos;
    return codigos;
}

}  // namespace pedivia
