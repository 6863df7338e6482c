#include "common/log_diario.h"

#include <sys/stat.h>

#include <fstream>
#include <mutex>
#include <string>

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

void Acrescentar(const fs::path& arquivo, std::string_view linha) {
    std::ofstream out(arquivo, std::ios::binary | std::ios::app);
    if (!out) throw std::runtime_error("Não foi possível abrir " + arquivo.string());
    out << linha << "\r\n";
    if (!out.flush()) throw std::runtime_error("Não foi possível gravar " + arquivo.string());
}

// One attempt to leave a trace of a line that could not be written; never raises.
void RegistrarFalha(const fs::path& pasta, TDateTime momento, std::string_view msg, std::string_view erro) noexcept {
    try {
        fs::path pastaErro = PastaSemCaixa(pasta, "ERRO");
        fs::create_directories(pastaErro);
        Acrescentar(pastaErro / (FormatarDataHora("yyyy-mm-dd hh:nn:ss", momento) + ".txt"),
                    TextoDeUmaLinha(std::string(erro) + " - " + std::string(msg)));
    } catch (...) {
    }
}

}  // namespace

TDateTime DataUltimaGravacao(const fs::path& arquivo) {
    struct stat info {};
    if (::stat(arquivo.c_str(), &info) != 0)
        throw std::runtime_error("Não foi possível ler a data de " + arquivo.string());
    return TDateTime::DeUnix(info.st_mtime).UTCParaLocal().SoData();
}

fs::path PastaLog(std::string_view area) { return PastaSemCaixa(PastaTrabalho(), "LOGS\\" + std::string(area)); }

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
    std::lock_guard<std::mutex> trava(TravaLog());
    TDateTime momento = TDateTime::Agora();
    fs::path pasta;
    try {
        pasta = PastaLog(area);
        fs::create_directories(pasta);
        // An old file that cannot be deleted now is tried again with the next line; it must not cost
        // this one.
        try {
            DeleteFileOld(pasta, 10, "txt");
            DeleteFileOld(pasta, 10, "log");
        } catch (...) {
        }
        std::string linha =
            msg.empty() ? ""
                        : FormatarDataHora("yyyy-mm-dd hh:nn:ss", momento) + " - " + TextoDeUmaLinha(msg);
        Acrescentar(pasta / (FormatarDataHora("yyyy-mm-dd", momento) + ".txt"), linha);
    } catch (const std::exception& e) {
        if (!pasta.empty()) RegistrarFalha(pasta, momento, msg, e.what());
    } catch (...) {
    }
}

}  // namespace pedivia
