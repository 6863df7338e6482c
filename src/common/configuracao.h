#pragma once
// The installation settings, "pedivia.ini" in the program folder (or the file named by PEDIVIA_SETTINGS):
// service base addresses, credentials and passwords. Read afresh on every call so that a changed file
// takes effect without a restart; keys missing from the file take their built-in default.
#include <filesystem>
#include <string>
#include <string_view>

namespace pedivia {

std::filesystem::path ArquivoConfiguracao();

// The value of a setting, or its default when the file lacks it (empty for settings without one).
std::string Configuracao(std::string_view secao, std::string_view chave);

// Writes one setting, keeping the rest of the file; the file is readable by its owner only.
void GravarConfiguracao(std::string_view secao, std::string_view chave, std::string_view valor);

}  // namespace pedivia
