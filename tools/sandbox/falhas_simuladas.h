#pragma once
// Failures the tests ask for: the next N calls of a path answer an error status, hang past the client's
// time-out, lose their connection without an answer, or have their answer's body cut short.
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pedivia::sandbox {

enum class TipoFalha { Erro, Tempo, Fechar, Cortar };

struct TFalha {
    std::string caminho;  // exact path, or a prefix when it ends with "*"
    std::string metodo;   // empty: any method
    TipoFalha tipo = TipoFalha::Erro;
    int status = 500;        // for Erro
    std::string retryAfter;  // for Erro: the Retry-After header sent with it; empty: none
    int segundos = 35;       // for Tempo: longer than the program's 30-second read time-out
    int bytes = 0;           // for Cortar: how much of the body is sent
    int vezes = 1;           // calls still to fail

    bool Atinge(std::string_view metodoRequisicao, std::string_view caminhoRequisicao) const;

    // {"caminho", "metodo"?, "tipo": "erro"|"tempo"|"fechar"|"cortar", "status"?, "retry_after"?,
    // "segundos"?, "bytes"?, "vezes"?};
    // raises std::invalid_argument for a malformed rule.
    static TFalha DeJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json ComoJson() const;
};

class TFalhasSimuladas {
public:
    void Adicionar(TFalha falha);
    // The first rule that applies to the call, used up by it; nothing when none applies.
    std::optional<TFalha> Consumir(std::string_view metodo, std::string_view caminho);
    void Limpar();
    nlohmann::ordered_json Listar() const;

private:
    mutable std::mutex FTrava;
    std::vector<TFalha> FFalhas;
};

std::string NomeFalha(TipoFalha tipo);

}  // namespace pedivia::sandbox
