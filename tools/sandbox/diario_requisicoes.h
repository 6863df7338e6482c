#pragma once
// The calls the simulated services received, newest last, so that tests can look at what the program
// sent. Credentials are kept masked.
#include <cstdint>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace pedivia::sandbox {

struct TRequisicaoRegistrada {
    int64_t seq = 0;
    std::string momento;  // ISO 8601, UTC
    std::string metodo;
    std::string caminho;
    std::string consulta;     // the query string, without "?"
    std::string autorizacao;  // the "Authorization" header, masked
    std::string tipoConteudo;
    std::string lojas;  // the "x-polling-merchants" header of iFood's polling
    std::string corpo;  // form credentials masked
    int status = 0;     // 0 when no answer was sent
    std::string falha;  // the simulated failure that answered it, if any
};

class TDiarioRequisicoes {
public:
    static constexpr size_t kMaximo = 10000;

    void Registrar(TRequisicaoRegistrada requisicao);
    // The calls after sequence number `desde`, those whose path starts with `prefixo` (any when empty).
    nlohmann::ordered_json Listar(int64_t desde, std::string_view prefixo) const;
    void Limpar();
    int64_t Ultima() const;

private:
    mutable std::mutex FTrava;
    std::deque<TRequisicaoRegistrada> FRequisicoes;
    int64_t FSeq = 0;
};

}  // namespace pedivia::sandbox
