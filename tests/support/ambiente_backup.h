#pragma once
// What the backup tests (of the jobs and of their triggers) share: a working folder with the two settings
// files, an installation settings file, a point-of-sale database with the demo restaurant, the real pg_dump
// and pg_restore, and the sandbox's FTP server when a test asks for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "backup/dump_banco.h"
#include "conexao_teste.h"
#include "db/conexao.h"
#include "pasta_teste.h"
#include "pasta_trabalho_teste.h"
#include "pg_database.h"
#include "platform/processo.h"
#include "sandbox_teste.h"
#include "servidor_https.h"

namespace pedivia::teste {

// How many times the text occurs in the other.
inline int Contar(const std::string& texto, const std::string& procurado) {
    int n = 0;
    for (size_t p = texto.find(procurado); p != std::string::npos;
         p = texto.find(procurado, p + procurado.size()))
        ++n;
    return n;
}

// Every file under the folder with its text, for looking for what must not be anywhere.
inline std::string TodosOsTextos(const std::filesystem::path& pasta) {
    std::string tudo;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(pasta, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file()) tudo += it->path().string() + "\n" + TPastaTeste::Ler(it->path()) + "\n";
    return tudo;
}

class TAmbienteBackup : public ::testing::Test {
protected:
    TAmbienteBackup() {
        FBanco.Executar(TPastaTeste::Ler(PEDIVIA_FIXTURES "/../../scripts/demo_seed.sql"));
        GravarArquivo(Trabalho() / "config.ini", "[BANCO_DADOS]\nSERVER=127.0.0.1\nNOMEBD=TAVU\n");
        GravarArquivo(Trabalho() / "configuracao.ini", "[GERAL]\nINTEGRACAO_ACEITA_AUTOMATICO=0\n");
        FConfiguracao.Definir("backup", "ftp_database", FBanco.nome());
    }

    const std::filesystem::path& Trabalho() const { return FTrabalho.Pasta(); }
    TParametrosConexao Parametros() const { return ParametrosTeste(FBanco); }
    void Definir(const std::string& secao, const std::string& chave, const std::string& valor) {
        FConfiguracao.Definir(secao, chave, valor);
    }

    // The sandbox with its FTP server on `pastaFtp`, and [ftp] pointing at it. `falhaEnvio` "recusar"
    // or "cortar" makes every upload fail so.
    void IniciarFtp(bool listagemComPasta = false, const std::string& falhaEnvio = "") {
        FPastaFtp = Trabalho() / "servidor_ftp";
        std::vector<std::string> argumentos = {
            "--ftp-pasta",    FPastaFtp.string(),
            "--ftp-usuario",  "loja",
            "--ftp-senha",    "s3nh@ FTP",
            "--ftp-listagem", listagemComPasta ? "com-pasta" : "sem-pasta"};
        if (!falhaEnvio.empty()) argumentos.insert(argumentos.end(), {"--ftp-falha-envio", falhaEnvio});
        FSandbox = std::make_unique<TSandboxTeste>(argumentos);
        Definir("ftp", "server", "127.0.0.1");
        Definir("ftp", "port", std::to_string(std::stoi(FSandbox->Valor("FTP_PORTA"))));
        Definir("ftp", "user", "loja");
        Definir("ftp", "password", "s3nh@ FTP");
    }

    // [dropbox] (and the CA trusted) pointing at the sandbox's Dropbox, with the app and token it knows.
    void DefinirDropboxDoSandbox(const TSandboxTeste& sandbox) {
        Definir("http", "ca_file", sandbox.ArquivoCA().string());
        Definir("dropbox", "app_key", "sandboxdropbox1");
        Definir("dropbox", "app_secret", "sandboxsegredo1");
        Definir("dropbox", "refresh_token", "sandbox-dropbox-refresh-token");
        Definir("dropbox", "api", sandbox.Endereco());
        Definir("dropbox", "content", sandbox.Endereco());
    }

    // The files of a folder of the FTP server, by name.
    std::vector<std::string> NoFtp(const std::string& pasta) const {
        std::vector<std::string> nomes;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(FPastaFtp / pasta, ec))
            nomes.push_back(e.path().filename().string());
        std::sort(nomes.begin(), nomes.end());
        return nomes;
    }

    // An archive name stamped `horas` hours ago.
    static std::string ArquivoDeHorasAtras(int horas) {
        return "Backup_" + CarimboBackup(TDateTime::Agora().SomarHoras(-horas)) + ".zip";
    }

    // The file names of the dump folder.
    std::vector<std::string> NaPastaDump() const {
        std::vector<std::string> nomes;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(PastaDump(), ec))
            nomes.push_back(e.path().filename().string());
        std::sort(nomes.begin(), nomes.end());
        return nomes;
    }

    // Restores a dump into a new empty database with the real pg_restore; the database's rows of
    // `sql` (one value), or the failure.
    std::string Restaurar(const std::filesystem::path& dump, const std::string& sql) {
        TBancoTeste restaurado(TModeloBanco::Vazio);
        const std::string versao = FBanco.ConsultarValor("SHOW server_version_num").value_or("0");
        const auto pgRestore = LocalizarPgDump(std::stoi(versao)).parent_path() / "pg_restore";
        const int codigo = ExecutarProcessoEEsperar(
            {pgRestore.string(), "-h", restaurado.host(), "-p", std::to_string(restaurado.porta()), "-U",
             restaurado.usuario(), "-d", restaurado.nome(), "--no-owner", dump.string()});
        if (codigo != 0) return "pg_restore terminou com o código " + std::to_string(codigo);
        return restaurado.ConsultarValor(sql).value_or("NULL");
    }

    TPastaTrabalhoTeste FTrabalho;
    TConfiguracaoTeste FConfiguracao;
    TBancoTeste FBanco;
    std::unique_ptr<TSandboxTeste> FSandbox;
    std::filesystem::path FPastaFtp;
};

}  // namespace pedivia::teste
