#include "db/dm.h"

#include <charconv>
#include <pugixml.hpp>
#include <stdexcept>

#include "common/configuracao.h"
#include "common/ini.h"
#include "common/texto.h"
#include "platform/pastas.h"

namespace pedivia {

namespace {

constexpr const char* SecaoBanco = "BANCO_DADOS";

TIniFile ConfigIni() {
    return TIniFile(PastaSemCaixa(PastaPrograma(), "config.ini"));
}

TParametrosConexao ParametrosIniciais() {
    TParametrosConexao p;
    p.servidor = "localhost";
    p.banco = "LOJAMESTRE";
    p.usuario = "postgres";
    p.senha = Configuracao(TChaveConfiguracao::DatabaseInitialPassword);
    p.porta = PortaBancoConfigurada();
    return p;
}

}  // namespace

int PortaBancoConfigurada() {
    using enum TChaveConfiguracao;
    std::string texto = Aparar(Configuracao(DatabasePort));
    if (texto.empty()) texto = DefinicaoConfiguracao(DatabasePort).padrao;
    int porta = 0;
    const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), porta);
    if (erro != std::errc() || fim != texto.data() + texto.size() || porta < 1 || porta > 65535)
        throw std::runtime_error(ArquivoConfiguracao().string() + ": [database] port=" + texto +
                                 " não é uma porta (um número de 1 a 65535)");
    return porta;
}

std::string LerServidorXml(const std::string& arquivo) {
    pugi::xml_document doc;
    pugi::xml_parse_result lido = doc.load_file(arquivo.c_str());
    if (!lido) throw std::runtime_error("Não foi possível ler " + arquivo + ": " + lido.description());
    // With no match the node is null and tests false, which separates a readable file without rows
    // from one that fails to load.
    pugi::xml_node linha = doc.select_node("//ROWDATA/ROW").node();
    if (!linha) throw std::runtime_error("O arquivo " + arquivo + " não tem dados");
    for (pugi::xml_attribute a : linha.attributes())
        if (IguaisSemCaixa(a.name(), "SERVER")) return a.value();
    return "";
}

bool ConfigAceitaAutomaticamenteIntegracao() {
    return TIniFile(PastaSemCaixa(PastaPrograma(), "configuracao.ini"))
        .LerBooleano("GERAL", "INTEGRACAO_ACEITA_AUTOMATICO", false);
}

TDM::TDM() : conexao(ParametrosIniciais()) {}

TDM::TDM(TParametrosConexao parametros) : conexao(std::move(parametros)) {}

bool TDM::ConfigBdExiste() const {
    return ConfigIni().SecaoExiste(SecaoBanco);
}

std::string TDM::ConfigServerBD() const {
    return ConfigIni().LerTexto(SecaoBanco, "SERVER");
}

std::string TDM::ConfigNomeBD() const {
    return ConfigIni().LerTexto(SecaoBanco, "NOMEBD");
}

void TDM::DataModuleCreate() {
    std::string servidor, banco;
    if (ConfigBdExiste()) {
        servidor = ConfigServerBD();
        banco = ConfigNomeBD();
    } else {
        // Whoever reads the failure must learn where config.ini was looked for, not only that the
        // fallback is missing as well.
        const std::filesystem::path ini = PastaSemCaixa(PastaPrograma(), "config.ini");
        const std::string semIni = std::filesystem::exists(ini)
                                       ? "O arquivo config.ini da pasta do programa " +
                                             PastaPrograma().string() + " não tem a seção [BANCO_DADOS]"
                                       : "Não há config.ini na pasta do programa " + PastaPrograma().string();
        try {
            servidor = LerServidorXml(PastaSemCaixa(PastaPrograma(), "CONF\\SERVER.XML").string());
        } catch (const std::exception& e) {
            throw std::runtime_error(semIni +
                                     ", e CONF/SERVER.XML, que o substitui, não pôde ser usado: " + e.what());
        }
        banco = "TAVU";
    }
    TParametrosConexao p;
    p.servidor = servidor;
    p.banco = banco;
    p.usuario = "postgres";
    p.senha = Configuracao(TChaveConfiguracao::DatabasePassword);
    p.porta = PortaBancoConfigurada();
    conexao.DefinirParametros(std::move(p));
    conexao.Abrir();
}

// PostgreSQL does not roll back nextval, so an abandoned number leaves a gap. The call replaces
// the statement in the shared qry.
int32_t TDM::nextID(const std::string& sequencia) {
    qry.SQL("SELECT nextval(:SEQUENCIA) as sequencia;");
    qry.ParamByName("SEQUENCIA").AsString(sequencia);
    return static_cast<int32_t>(qry.ValorInteiro("sequencia"));
}

}  // namespace pedivia
