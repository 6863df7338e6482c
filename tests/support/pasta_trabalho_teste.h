#pragma once
// A temporary working folder for one test: created empty and made the process's current folder, so
// that the daily logs, order files and backups of the code under test land there. The previous
// current folder comes back and the temporary one is removed when the object goes away.
#include <filesystem>
#include <string>
#include <string_view>

namespace pedivia::teste {

class TPastaTrabalhoTeste {
public:
    TPastaTrabalhoTeste();
    ~TPastaTrabalhoTeste();
    TPastaTrabalhoTeste(const TPastaTrabalhoTeste&) = delete;
    TPastaTrabalhoTeste& operator=(const TPastaTrabalhoTeste&) = delete;

    const std::filesystem::path& Pasta() const { return FPasta; }

    // The text of the daily log files of an area ("IFOOD\"; empty for the main log) under LOGS,
    // oldest day first, as written (lines end in "\r\n"); empty when there is none.
    std::string LerLog(std::string_view area = "") const;

private:
    std::filesystem::path FPasta;
    std::filesystem::path FAnterior;
};

}  // namespace pedivia::teste
