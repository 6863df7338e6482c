// Ed25519 signatures: what one key signs verifies with its public key only, any change to the bytes or
// the signature fails, and the form is the one the openssl command line makes and checks.
#include "common/assinatura_ed25519.h"

#include <gtest/gtest.h>

#include "pasta_teste.h"
#include "platform/processo.h"

namespace pedivia {
namespace {

// GoogleTest builds a new fixture object for each test, so every test signs with a key pair of its
// own.
class AssinaturaEd25519 : public teste::TPastaTeste {
protected:
    const TParChavesEd25519 FChaves = GerarChavesEd25519();
};

TEST_F(AssinaturaEd25519, AssinaturaConfereSoComOsMesmosBytesEAMesmaChave) {
    // The zero byte is appended separately, because inside the literal it would end the text.
    // Signing and verifying must go by the length of the data, or the bytes after the zero would
    // not be covered.
    const std::string dados = std::string("PK\3\4 arquivo da versão") + std::string(1, '\0') + "fim";
    const std::string assinatura = AssinarEd25519(dados, FChaves.Privada);
    // Stops the test here if the length is wrong, since the index 63 and the substr calls below
    // count on 64 bytes.
    ASSERT_EQ(assinatura.size(), TamanhoAssinaturaEd25519);
    EXPECT_TRUE(VerificarAssinaturaEd25519(dados, assinatura, FChaves.Publica));
    EXPECT_EQ(ChavePublicaEd25519(FChaves.Privada), FChaves.Publica);

    std::string alterado = dados;
    // Changes a single bit: byte 5 is the 'a' of "arquivo", 0x61, which becomes 0x60. The
    // signature gets the same treatment in the top bit of its last byte.
    alterado[5] ^= 1;
    std::string assinaturaAlterada = assinatura;
    assinaturaAlterada[63] ^= 0x80;
    const TParChavesEd25519 outra = GerarChavesEd25519();
    struct {
        const char* nome;
        std::string dados, assinatura, chave;
    } casos[] = {
        {"um bit dos dados", alterado, assinatura, FChaves.Publica},
        {"dados truncados", dados.substr(0, dados.size() - 1), assinatura, FChaves.Publica},
        {"dados com um byte a mais", dados + "x", assinatura, FChaves.Publica},
        {"um bit da assinatura", dados, assinaturaAlterada, FChaves.Publica},
        {"assinatura curta", dados, assinatura.substr(0, 63), FChaves.Publica},
        {"assinatura vazia", dados, "", FChaves.Publica},
        {"assinatura com um byte a mais", dados, assinatura + "x", FChaves.Publica},
        {"outra chave", dados, assinatura, outra.Publica},
    };
    // A signature of the wrong length or from another key is an ordinary false, not an exception.
    // Exceptions are kept for a key that cannot be used at all, as the next test shows.
    for (const auto& c : casos)
        EXPECT_FALSE(VerificarAssinaturaEd25519(c.dados, c.assinatura, c.chave)) << c.nome;
    EXPECT_NE(ImpressaoChaveEd25519(FChaves.Publica), ImpressaoChaveEd25519(outra.Publica));
    EXPECT_EQ(ImpressaoChaveEd25519(FChaves.Publica).size(), 16u);
}

TEST_F(AssinaturaEd25519, ChaveQueNaoServeEhRecusadaComOMotivo) {
    // A well-formed key of another algorithm, which must be told apart from text that is no key.
    // The openssl program has to be on the PATH for this.
    ASSERT_EQ(ExecutarProcessoEEsperar({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt",
                                        "rsa_keygen_bits:1024", "-out", "rsa.pem"}),
              0);
    ASSERT_EQ(
        ExecutarProcessoEEsperar({"openssl", "pkey", "-in", "rsa.pem", "-pubout", "-out", "rsa_pub.pem"}), 0);
    struct {
        // A private key given as the public one counts as unreadable PEM, while the RSA key is
        // read and then refused for its type.
        const char* nome;
        std::string chave;
        const char* motivo;
    } casos[] = {
        {"vazia", "", "não é uma chave PEM legível"},
        {"lixo", "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n",
         "não é uma chave PEM legível"},
        {"RSA", Ler("rsa_pub.pem"), "não é uma chave Ed25519"},
        {"privada no lugar da pública", FChaves.Privada, "não é uma chave PEM legível"},
    };
    for (const auto& c : casos) {
        try {
            // The signature has the right length, so the key is the only thing left to refuse.
            VerificarAssinaturaEd25519("dados", std::string(64, 'a'), c.chave);
            ADD_FAILURE() << c.nome << ": aceita";
        } catch (const EChaveInvalida& e) {
            EXPECT_NE(std::string(e.what()).find(c.motivo), std::string::npos) << c.nome << ": " << e.what();
        }
    }
    // Signing applies the same rule to its key: neither an RSA private key nor a public key will
    // do.
    EXPECT_THROW(AssinarEd25519("dados", Ler("rsa.pem")), EChaveInvalida);
    EXPECT_THROW(AssinarEd25519("dados", FChaves.Publica), EChaveInvalida);
}

TEST_F(AssinaturaEd25519, MesmaFormaDaLinhaDeComandoDoOpenSSL) {
    Escrever("privada.pem", FChaves.Privada);
    Escrever("publica.pem", FChaves.Publica);
    const std::string dados(200000, 'z');
    Escrever("Pedivia.zip", dados);

    // With -rawin openssl takes the message itself rather than a digest of it, which is how
    // Ed25519 signs. Each side then checks what the other signed, so an error shared by our two
    // functions would still show.
    ASSERT_EQ(ExecutarProcessoEEsperar({"openssl", "pkeyutl", "-sign", "-rawin", "-inkey", "privada.pem",
                                        "-in", "Pedivia.zip", "-out", "openssl.sig"}),
              0);
    EXPECT_TRUE(VerificarAssinaturaEd25519(dados, Ler("openssl.sig"), FChaves.Publica));

    // The signature file holds the 64 raw bytes, with no text encoding around them.
    Escrever("nossa.sig", AssinarEd25519(dados, FChaves.Privada));
    EXPECT_EQ(ExecutarProcessoEEsperar({"openssl", "pkeyutl", "-verify", "-rawin", "-pubin", "-inkey",
                                        "publica.pem", "-in", "Pedivia.zip", "-sigfile", "nossa.sig"}),
              0);
}

}  // namespace
}  // namespace pedivia
