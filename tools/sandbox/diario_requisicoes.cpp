/*
 * Keeps a bounded log of calls in arrival order behind one mutex, numbering each as it is added,
 * so a reader can ask for what came after a number it remembers.
 */
#include "diario_requisicoes.h"

namespace pedivia::sandbox {

using Json = nlohmann::ordered_json;

void TDiarioRequisicoes::Registrar(TRequisicaoRegistrada requisicao) {
    std::lock_guard trava(FTrava);
    // Numbered under the lock, so queue order and number order agree; a number set by the caller
    // is overwritten.
    requisicao.seq = ++FSeq;
    FRequisicoes.push_back(std::move(requisicao));
    if (FRequisicoes.size() > kMaximo) FRequisicoes.pop_front();
}

Json TDiarioRequisicoes::Listar(int64_t desde, std::string_view prefixo) const {
    std::lock_guard trava(FTrava);
    Json lista = Json::array();
    for (const auto& r : FRequisicoes) {
        if (r.seq <= desde || r.caminho.compare(0, prefixo.size(), prefixo) != 0) continue;
        Json j = {{"seq", r.seq},
                  {"momento", r.momento},
                  {"metodo", r.metodo},
                  {"caminho", r.caminho},
                  {"consulta", r.consulta},
                  {"autorizacao", r.autorizacao},
                  {"tipoConteudo", r.tipoConteudo},
                  {"lojas", r.lojas},
                  {"corpo", r.corpo},
                  {"status", r.status}};
        if (!r.falha.empty()) j["falha"] = r.falha;
        lista.push_back(std::move(j));
    }
    return lista;
}

void TDiarioRequisicoes::Limpar() {
    std::lock_guard trava(FTrava);
    // The counter is not reset, so a position read earlier stays usable: cleared after call 40,
    // the log goes on with 41.
    FRequisicoes.clear();
}

int64_t TDiarioRequisicoes::Ultima() const {
    std::lock_guard trava(FTrava);
    return FSeq;
}

}  // namespace pedivia::sandbox
