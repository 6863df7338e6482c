#include "ifood/negociacoes_abertas.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "common/log_diario.h"
#include "ifood/ifood_comum.h"

namespace pedivia {

namespace {

constexpr const char* Prefixo = "negociacao_";

}  // namespace

TNegociacoesAbertas::TNegociacoesAbertas(std::filesystem::path pasta) : FPasta(std::move(pasta)) {
    std::error_code erro;
    for (const auto& entrada : std::filesystem::directory_iterator(FPasta, erro)) {
        if (entrada.path().filename().string().rfind(Prefixo, 0) != 0) continue;
        try {
            // The event's JSON text holds no line break of its own.
            TNegociacaoIfood n = LerNegociacao(LerLinhasJuntas(entrada.path()).value_or(""));
            // The key is copied first: the value is built (and `n` moved from) before the key is read.
            std::string id = n.disputeId;
            FAbertas[std::move(id)] = {std::move(n), false};
        } catch (const std::exception& e) {
            GravarLog("TNegociacoesAbertas.TNegociacoesAbertas: " + entrada.path().string() +
                          " ilegível: " + e.what(),
                      AreaLogIfood);
        }
    }
}

std::filesystem::path TNegociacoesAbertas::ArquivoDe(const std::string& disputeId) const {
    // The id was checked to be letters, digits, '-' and '_' when it was read.
    return FPasta / (Prefixo + disputeId + ".txt");
}

bool TNegociacoesAbertas::Abrir(const TNegociacaoIfood& negociacao, const std::string& textoEvento) {
    if (!FAbertas.try_emplace(negociacao.disputeId, TAberta{negociacao, false}).second) return false;
    std::error_code erro;
    std::filesystem::create_directories(FPasta, erro);
    std::ofstream arquivo(ArquivoDe(negociacao.disputeId), std::ios::binary | std::ios::trunc);
    arquivo << textoEvento << '\n';
    if (!arquivo)
        GravarLog("TNegociacoesAbertas.Abrir: falhou gravar " + ArquivoDe(negociacao.disputeId).string(),
                  AreaLogIfood);
    return true;
}

const TNegociacaoIfood* TNegociacoesAbertas::Buscar(const std::string& disputeId) const {
    const auto it = FAbertas.find(disputeId);
    return it == FAbertas.end() ? nullptr : &it->second.negociacao;
}

void TNegociacoesAbertas::Respondida(const std::string& disputeId) {
    if (auto it = FAbertas.find(disputeId); it != FAbertas.end()) it->second.respondida = true;
}

void TNegociacoesAbertas::Encerrar(const std::string& disputeId) {
    if (FAbertas.erase(disputeId) == 0) return;
    std::error_code erro;
    std::filesystem::remove(ArquivoDe(disputeId), erro);
}

std::vector<TNegociacaoIfood> TNegociacoesAbertas::AguardandoResposta(TDateTime agoraUTC) const {
    std::vector<TNegociacaoIfood> aguardando;
    for (const auto& [id, aberta] : FAbertas)
        if (!aberta.respondida && aberta.negociacao.prazo > agoraUTC) aguardando.push_back(aberta.negociacao);
    std::sort(aguardando.begin(), aguardando.end(),
              [](const auto& a, const auto& b) { return a.prazo < b.prazo; });
    return aguardando;
}

}  // namespace pedivia
