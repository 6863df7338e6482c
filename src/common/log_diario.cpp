#include "common/log_diario.h"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <string>

#include "common/aviso_gravacao.h"
#include "common/data_hora.h"
#include "common/texto.h"
#include "platform/pastas.h"

namespace pedivia {

namespace fs = std::filesystem;

namespace {

std::mutex& TravaLog() {
    static std::mutex trava;
    return trava;
}

// One attempt to leave a trace of a line that could not be written in the area's folder (found again
// when `pasta` is empty); never raises.
void RegistrarFalha(const fs::path& pasta, std::string_view area, TDateTime momento, std::string_view msg,
                    std::string_view erro) noexcept {
    try {
        fs::path pastaErro = PastaSemCaixa(pasta.empty() ? PastaLog(area) : pasta, "ERRO");
        CriarPastaPrivada(pastaErro);
        GravarArquivoPrivado(pastaErro / (FormatarDataHora("yyyy-mm-dd hh:nn:ss", momento) + ".txt"),
                             TextoDeUmaLinha(std::string(erro) + " - " + std::string(msg)) + "\r\n", true);
    } catch (...) {
    }
}

// What the writer keeps of an area of one working folder between lines: where its folder is, and the
// day it was last pruned. Pruning and finding the folder happen at the area's first line of each day;
// the other lines cost one open, one write and one close.
struct TAreaLog {
    fs::path Pasta;
    TDateTime Podada;
};

std::map<std::pair<fs::path, std::string>, TAreaLog>& AreasLog() {
    static std::map<std::pair<fs::path, std::string>, TAreaLog> areas;
    return areas;
}

fs::path PrepararPasta(std::string_view area) {
    fs::path pasta = PastaLog(area);
    CriarPastaPrivada(pasta);
    return pasta;
}

}  // namespace

TDateTime DataUltimaGravacao(const fs::path& arquivo) {
    struct stat info {};
    if (::stat(arquivo.c_str(), &info) != 0)
        throw std::runtime_error("Não foi possível ler a data de " + arquivo.string());
    return TDateTime::DeUnix(info.st_mtime).UTCParaLocal().SoData();
}

fs::path PastaLog(std::string_view area) {
    return PastaSemCaixa(PastaTrabalho(), "LOGS\\" + std::string(area));
}

void DeleteFileOld(const fs::path& pasta, int dias, std::string_view extensao) {
    TDateTime limite = TDateTime::Agora().SomarDias(-dias);
    std::error_code ec;
    for (const auto& entrada : fs::directory_iterator(pasta, ec)) {
        if (!entrada.is_regular_file(ec)) continue;
        std::string ext = entrada.path().extension().string();
        if (ext.empty() || !IguaisSemCaixa(std::string_view(ext).substr(1), extensao)) continue;
        if (DataUltimaGravacao(entrada.path()) <= limite) fs::remove(entrada.path());
    }
}

void GravarLog(std::string_view msg, std::string_view area) {
    GravarLogs({msg}, area);
}

void GravarLogs(std::initializer_list<std::string_view> mensagens, std::string_view area) {
    GravarLogs(std::vector<std::string_view>(mensagens), area);
}

void GravarLogs(const std::vector<std::string_view>& mensagens, std::string_view area) {
    if (mensagens.empty()) return;
    fs::path pasta;
    std::string falha;
    {
        std::lock_guard<std::mutex> trava(TravaLog());
        TDateTime momento = TDateTime::Agora();
        std::string texto;
        try {
            TAreaLog& estado = AreasLog()[{PastaTrabalho(), std::string(area)}];
            const TDateTime hoje = momento.SoData();
            if (estado.Pasta.empty() || estado.Podada != hoje) {
                estado.Pasta = PrepararPasta(area);
                // An old file that cannot be deleted now is tried again with the next line; it must not
                // cost this one.
                try {
                    DeleteFileOld(estado.Pasta, 10, "txt");
                    DeleteFileOld(estado.Pasta, 10, "log");
                    estado.Podada = hoje;
                } catch (...) {
                }
            }
            pasta = estado.Pasta;
            const std::string carimbo = FormatarDataHora("yyyy-mm-dd hh:nn:ss", momento) + " - ";
            for (std::string_view msg : mensagens) {
                if (!msg.empty()) texto += carimbo + TextoDeUmaLinha(msg);
                texto += "\r\n";
            }
            const std::string nome = FormatarDataHora("yyyy-mm-dd", momento) + ".txt";
            if (!GravarArquivoPrivado(pasta / nome, texto, true)) {
                // The folder went away since the day's first line.
                estado.Pasta = pasta = PrepararPasta(area);
                if (!GravarArquivoPrivado(pasta / nome, texto, true))
                    throw std::runtime_error("Não foi possível abrir " + (pasta / nome).string());
            }
        } catch (const std::exception& e) {
            falha = MotivoFalhaGravacao(e);
            for (std::string_view msg : mensagens) RegistrarFalha(pasta, area, momento, msg, e.what());
        } catch (...) {
            falha = "erro desconhecido";
        }
    }
    // After the lock: the warning's listener writes a log line itself.
    try {
        RegistrarGravacao(PastaLog(""), pasta.empty() ? PastaLog(area) : pasta, falha);
    } catch (...) {
    }
}

}  // namespace pedivia
