// The point-of-sale's postal-code client against the sandbox's ViaCEP-compatible service.
#include <gtest/gtest.h>

#include "db/consulta_cep.h"
#include "pasta_trabalho_teste.h"
#include "sandbox_teste.h"
#include "servidor_https.h"

namespace pedivia {
namespace {

// Looks up city codes through TConsultaCep against a running sandbox, which must be up before its
// CA file and address can be written to the configuration the client works with.
TEST(SandboxCep, CodigoIbgeDaCidade) {
    teste::TPastaTrabalhoTeste pasta;
    teste::TConfiguracaoTeste config;
    teste::TSandboxTeste sandbox;
    config.Definir("http", "ca_file", sandbox.ArquivoCA().string());
    config.Definir("postal_code", "url", sandbox.Endereco() + "ws/");

    const TConsultaCep cep;
    EXPECT_EQ(cep.BuscarIbge("01307-001"), std::vector<std::string>{"3550308"});
    // The hyphen is optional: both spellings of a postal code are accepted.
    EXPECT_EQ(cep.BuscarIbge("13015002"), std::vector<std::string>{"3509502"});
    EXPECT_TRUE(cep.BuscarIbge("99999999").empty());
}

}  // namespace
}  // namespace pedivia
