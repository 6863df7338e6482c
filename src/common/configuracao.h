#pragma once
// The installation settings, "pedivia.ini" in the program folder (or the file named by PEDIVIA_SETTINGS):
// service base addresses, credentials and passwords. Read afresh on every call so that a changed file
// takes effect without a restart; keys missing from the file take their built-in default.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pedivia {

std::filesystem::path ArquivoConfiguracao();

// The value of a setting, or its default when the file lacks it (empty for settings without one).
std::string Configuracao(std::string_view secao, std::string_view chave);

// Writes one setting, keeping the rest of the file; the file is readable by its owner only.
void GravarConfiguracao(std::string_view secao, std::string_view chave, std::string_view valor);

// A service address of the settings that is refused: its section ("ifood", "partner" …) and the text
// that says so, "endereço sem https recusado: [secao] chave = <endereço>".
struct TEnderecoRecusado {
    std::string secao;
    std::string mensagem;
};

// The addresses of the services that carry a token or a password (iFood, the partner, the e-commerce
// site, the dashboard, Dropbox) that are plain http off the loopback address; their clients send them
// nothing (TAPI).
std::vector<TEnderecoRecusado> EnderecosRecusados();

}  // namespace pedivia
