#include "common/aviso_gravacao.h"

#include <map>
#include <mutex>
#include <set>
#include <system_error>

namespace pedivia {

namespace {

struct TEstadoRaiz {
    std::set<std::filesystem::path> falhando;
    std::filesystem::path avisada;  // the folder the failure warning named
};

struct TAvisos {
    std::mutex trava;
    TOuvinteGravacao ouvinte;
    std::map<std::filesystem::path, TEstadoRaiz> raizes;
};

TAvisos& Avisos() {
    static TAvisos avisos;
    return avisos;
}

}  // namespace

void DefinirOuvinteGravacao(TOuvinteGravacao ouvinte) {
    std::lock_guard trava(Avisos().trava);
    Avisos().ouvinte = std::move(ouvinte);
}

void RegistrarGravacao(const std::filesystem::path& raiz, const std::filesystem::path& pasta,
                       const std::string& falha) noexcept {
    try {
        std::string aviso;
        TOuvinteGravacao ouvinte;
        {
            TAvisos& avisos = Avisos();
            std::lock_guard trava(avisos.trava);
            TEstadoRaiz& estado = avisos.raizes[raiz];
            if (!falha.empty()) {
                if (estado.falhando.empty()) {
                    aviso = "Não foi possível gravar em " + pasta.string() + ": " + falha;
                    estado.avisada = pasta;
                }
                estado.falhando.insert(pasta);
            } else if (estado.falhando.erase(pasta) && estado.falhando.empty()) {
                aviso = "Voltou a ser possível gravar em " + estado.avisada.string();
            }
            ouvinte = avisos.ouvinte;
        }
        // Outside the lock: the listener may write a log line, which comes back here.
        if (!aviso.empty() && ouvinte) ouvinte(aviso);
    } catch (...) {
    }
}

std::string MotivoFalhaGravacao(const std::exception& e) {
    if (const auto* sistema = dynamic_cast<const std::system_error*>(&e)) return sistema->code().message();
    return e.what();
}

}  // namespace pedivia
