/*
 * Holds the queue of failure rules and hands them out call by call. DeJson turns a JSON rule into
 * a checked TFalha, Adicionar queues it as given, and Consumir takes one use from the first rule
 * that matches a call. One mutex guards the list; acting out the failure is left to whoever called
 * Consumir.
 */
#include "falhas_simuladas.h"

#include <stdexcept>

namespace pedivia::sandbox {

using Json = nlohmann::ordered_json;

std::string NomeFalha(TipoFalha tipo) {
    switch (tipo) {
        case TipoFalha::Erro:
            return "erro";
        case TipoFalha::Tempo:
            return "tempo";
        case TipoFalha::Fechar:
            return "fechar";
        case TipoFalha::Cortar:
            return "cortar";
    }
    return {};
}

bool TFalha::Atinge(std::string_view metodoRequisicao, std::string_view caminhoRequisicao) const {
    if (!metodo.empty() && metodo != metodoRequisicao) return false;
    if (!caminho.empty() && caminho.back() == '*')
        return caminhoRequisicao.substr(0, caminho.size() - 1) ==
               std::string_view(caminho).substr(0, caminho.size() - 1);
    return caminho == caminhoRequisicao;
}

TFalha TFalha::DeJson(const Json& json) {
    if (!json.is_object()) throw std::invalid_argument("a falha deve ser um objeto JSON");
    TFalha f;
    // A missing "caminho" or a member of the wrong type raises the library's exception, which the
    // handler turns into std::invalid_argument; the error for an unknown type is already one and
    // passes the handler untouched.
    try {
        f.caminho = json.at("caminho").get<std::string>();
        f.metodo = json.value("metodo", "");
        const std::string tipo = json.value("tipo", "erro");
        if (tipo == "erro")
            f.tipo = TipoFalha::Erro;
        else if (tipo == "tempo")
            f.tipo = TipoFalha::Tempo;
        else if (tipo == "fechar")
            f.tipo = TipoFalha::Fechar;
        else if (tipo == "cortar")
            f.tipo = TipoFalha::Cortar;
        else
            throw std::invalid_argument("tipo de falha desconhecido: " + tipo +
                                        " (erro, tempo, fechar ou cortar)");
        f.status = json.value("status", 500);
        f.retryAfter = json.value("retry_after", "");
        f.segundos = json.value("segundos", 35);
        f.bytes = json.value("bytes", 0);
        f.vezes = json.value("vezes", 1);
    } catch (const Json::exception& e) {
        throw std::invalid_argument(std::string("falha malformada: ") + e.what());
    }
    if (f.caminho.empty() || f.caminho[0] != '/')
        throw std::invalid_argument("\"caminho\" deve começar com /");
    // Consumir subtracts before it compares with 0, so a count starting at 0 would go to -1 and
    // the rule would not run out.
    if (f.vezes < 1) throw std::invalid_argument("\"vezes\" deve ser ao menos 1");
    if (f.status < 100 || f.status > 599) throw std::invalid_argument("\"status\" inválido");
    if (f.segundos < 0) throw std::invalid_argument("\"segundos\" inválido");
    if (f.bytes < 0) throw std::invalid_argument("\"bytes\" inválido");
    return f;
}

Json TFalha::ComoJson() const {
    Json j = {{"caminho", caminho}, {"metodo", metodo}, {"tipo", NomeFalha(tipo)}, {"vezes", vezes}};
    if (tipo == TipoFalha::Erro) j["status"] = status;
    if (tipo == TipoFalha::Erro && !retryAfter.empty()) j["retry_after"] = retryAfter;
    if (tipo == TipoFalha::Tempo) j["segundos"] = segundos;
    if (tipo == TipoFalha::Cortar) j["bytes"] = bytes;
    return j;
}

void TFalhasSimuladas::Adicionar(TFalha falha) {
    std::lock_guard trava(FTrava);
    FFalhas.push_back(std::move(falha));
}

std::optional<TFalha> TFalhasSimuladas::Consumir(std::string_view metodo, std::string_view caminho) {
    std::lock_guard trava(FTrava);
    for (auto it = FFalhas.begin(); it != FFalhas.end(); ++it) {
        if (!it->Atinge(metodo, caminho)) continue;
        // Copied first, because the erase destroys the rule. The copy's count still includes this
        // call: a rule with 2 is returned with 2, then with 1 and removed.
        TFalha usada = *it;
        if (--it->vezes == 0) FFalhas.erase(it);
        return usada;
    }
    return std::nullopt;
}

void TFalhasSimuladas::Limpar() {
    std::lock_guard trava(FTrava);
    FFalhas.clear();
}

Json TFalhasSimuladas::Listar() const {
    std::lock_guard trava(FTrava);
    Json lista = Json::array();
    for (const auto& f : FFalhas) lista.push_back(f.ComoJson());
    return lista;
}

}  // namespace pedivia::sandbox
