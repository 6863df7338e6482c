#include "ifood/motivo_cancelamento.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "common/texto.h"

namespace pedivia {

namespace {

// The text's words in upper-case ASCII, without accents or punctuation.
std::vector<std::string> Palavras(std::string_view texto) {
    std::vector<std::string> palavras;
    std::string atual;
    for (char c : MaiusculasAscii(RemoverAcentos(texto))) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            atual += c;
        } else if (!atual.empty()) {
            palavras.push_back(std::move(atual));
            atual.clear();
        }
    }
    if (!atual.empty()) palavras.push_back(std::move(atual));
    return palavras;
}

// Short words and words that say nothing of the reason: sharing them makes no two reasons alike ("Cliente
// desistiu" is not "CLIENTE GOLPISTA / TROTE").
bool PalavraVazia(const std::string& palavra) {
    static constexpr std::array<std::string_view, 4> vazias = {"PEDIDO", "CLIENTE", "RESTAURANTE", "LOJA"};
    return palavra.size() < 4 || std::find(vazias.begin(), vazias.end(), palavra) != vazias.end();
}

// Two words count as one when equal, or when one starts the other and both have four letters or more
// ("ITENS" and "ITEM" do not; "INDISPONIVEIS" and "INDISPONIVEL" share "INDISPONIVE").
bool MesmaPalavra(const std::string& a, const std::string& b) {
    if (a == b) return true;
    if (a.size() < 4 || b.size() < 4) return false;
    size_t comum = 0;
    while (comum < a.size() && comum < b.size() && a[comum] == b[comum]) ++comum;
    return comum >= std::min(a.size(), b.size()) - 1 && comum >= 4;
}

}  // namespace

std::vector<TMotivoCancelamento> LerMotivosCancelamento(std::string_view texto) {
    const nlohmann::json lista = nlohmann::json::parse(texto, nullptr, false);
    if (!lista.is_array()) throw std::runtime_error("a resposta não é uma lista de motivos");
    std::vector<TMotivoCancelamento> motivos;
    for (const nlohmann::json& item : lista) {
        if (!item.is_object() || !item.contains("cancelCodeId") || !item["cancelCodeId"].is_string())
            throw std::runtime_error("um motivo da lista não traz \"cancelCodeId\"");
        const auto descricao = item.find("description");
        motivos.push_back(
            {item["cancelCodeId"].get<std::string>(),
             descricao != item.end() && descricao->is_string() ? descricao->get<std::string>() : ""});
    }
    return motivos;
}

std::optional<TMotivoCancelamento> EscolherMotivoCancelamento(
    std::string_view motivoPdv, const std::vector<TMotivoCancelamento>& permitidos, bool& exato) {
    exato = false;
    if (permitidos.empty()) return std::nullopt;
    const std::vector<std::string> palavras = Palavras(motivoPdv);
    if (!palavras.empty()) {
        for (const TMotivoCancelamento& m : permitidos)
            if (palavras.front() == m.codigo || palavras == Palavras(m.descricao)) {
                exato = true;
                return m;
            }
    }
    const TMotivoCancelamento* melhor = &permitidos.front();
    size_t melhorComuns = 0;
    for (const TMotivoCancelamento& m : permitidos) {
        size_t comuns = 0;
        for (const std::string& p : Palavras(m.descricao))
            for (const std::string& q : palavras)
                if (!PalavraVazia(p) && MesmaPalavra(p, q)) {
                    ++comuns;
                    break;
                }
        if (comuns > melhorComuns) {
            melhor = &m;
            melhorComuns = comuns;
        }
    }
    return *melhor;
}

}  // namespace pedivia
