/*
 * Answers postal code lookups from the fixed list given by LogradourosConhecidos. The one route
 * cleans and checks the code from the path, then looks it up: a malformed code gets 400, while a
 * well-formed but unknown one gets 200 with an "erro" member.
 */
#include "servico_cep.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>

#include "dados_ficticios.h"

namespace pedivia::sandbox {

void TServicoCep::Registrar(TServidorSandbox& servidor) {
    servidor.Rota(
        Metodo::Get, R"(/ws/([^/]+)/json/?)", [](const httplib::Request& req, httplib::Response& res) {
            // The pattern accepts any text without a slash, so malformed codes reach the check
            // below and get its 400 page.
            std::string cep = req.matches[1];
            // Hyphens are dropped wherever they stand: "01310-100" becomes "01310100", the form
            // compared with the list.
            cep.erase(std::remove(cep.begin(), cep.end(), '-'), cep.end());
            if (cep.size() != 8 ||
                !std::all_of(cep.begin(), cep.end(), [](unsigned char c) { return std::isdigit(c); })) {
                res.status = 400;
                res.set_content("<h2>Bad Request (400)</h2>", "text/html");
                return;
            }
            // Held in a local variable because the iterator found below points into it.
            const auto conhecidos = LogradourosConhecidos();
            const auto it = std::find_if(conhecidos.begin(), conhecidos.end(),
                                         [&](const TLogradouro& l) { return l.cep == cep; });
            if (it == conhecidos.end()) {
                // The status stays 200, so a client has to look for "erro" in the body.
                ResponderJson(res, 200, Json{{"erro", true}});
                TServidorSandbox::Anotar("CEP desconhecido");
                return;
            }
            // The code goes out with its hyphen put back after the fifth digit, however it was
            // asked for.
            ResponderJson(res, 200,
                          Json{{"cep", cep.substr(0, 5) + "-" + cep.substr(5)},
                               {"logradouro", it->logradouro},
                               {"complemento", ""},
                               {"unidade", ""},
                               {"bairro", it->bairro},
                               {"localidade", it->cidade},
                               {"uf", it->uf},
                               {"estado", it->estado},
                               {"ibge", it->ibge},
                               {"gia", it->gia},
                               {"ddd", it->ddd},
                               {"siafi", it->siafi}});
            TServidorSandbox::Anotar(std::string(it->logradouro) + ", " + std::string(it->cidade));
        });
}

Json TServicoCep::Resumo() {
    return {{"cepsConhecidos", LogradourosConhecidos().size()}};
}

}  // namespace pedivia::sandbox
