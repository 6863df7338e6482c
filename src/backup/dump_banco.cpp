/*
 * Finds a pg_dump that suits the server, writes a shell script that calls it, runs the script and
 * checks the result. GerarScript has to come before Executar, since it sets the script and dump
 * paths used there and by Deletar. The password never enters the script: it reaches pg_dump
 * through the environment. The program's messages go to a log file, from which MotivoFalha draws
 * the reason for an error, so Deletar must wait until that has been read.
 */
#include "backup/dump_banco.h"

#include <fmt/format.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>
#include <vector>

#include "common/configuracao.h"
#include "common/funcoes_ifood.h"
#include "db/dm.h"
#include "platform/pastas.h"

namespace pedivia {

namespace fs = std::filesystem;

namespace {

constexpr const char* NomeScript = "bkp.sh";
constexpr const char* NomeMensagens = "bkp.log";

bool Executavel(const fs::path& arquivo) {
    std::error_code ec;
    // The error code makes a missing path answer false instead of raising. The file test is needed
    // because access also grants X_OK on folders.
    return fs::is_regular_file(arquivo, ec) && ::access(arquivo.c_str(), X_OK) == 0;
}

// A server version as libpq gives it (150018, 90624) reduced to its major version (150000, 90600).
int VersaoPrincipal(int versao) {
    return versao >= 100000 ? versao / 10000 * 10000 : versao / 100 * 100;
}

std::string TextoVersao(int versao) {
    // 150000 gives "15"; 90600 gives 9 and 906 % 100 = 6, so "9.6".
    return versao >= 100000 ? std::to_string(versao / 10000)
                            : fmt::format("{}.{}", versao / 10000, versao / 100 % 100);
}

// A folder name of an installation ("15", "9.6") as a major version; 0 when it is none.
int VersaoDaPasta(const std::string& nome) {
    int principal = 0, secundaria = 0;
    char resto = 0;
    // The trailing %c detects leftovers: "9.6.1" reads three items and is refused. Comparing with
    // the rebuilt name catches the rest, such as "15beta" or "9.06". "9.6" gives 90600.
    const int lidos = std::sscanf(nome.c_str(), "%d.%d%c", &principal, &secundaria, &resto);
    if (lidos == 1 && principal >= 10 && nome == std::to_string(principal)) return principal * 10000;
    if (lidos == 2 && principal < 10 && nome == fmt::format("{}.{}", principal, secundaria))
        return principal * 10000 + secundaria * 100;
    return 0;
}

// Quoted for sh: nothing inside single quotes is interpreted; a quote itself is closed, escaped and
// reopened.
std::string Aspas(std::string_view valor) {
    std::string resultado = "'";
    // For example, it's becomes 'it'\''s'.
    for (char c : valor) resultado += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return resultado + "'";
}

bool DumpCompleto(const fs::path& arquivo) {
    std::ifstream entrada(arquivo, std::ios::binary);
    char inicio[5] = {};
    // Every dump of the custom format starts with this mark.
    return entrada.read(inicio, sizeof inicio) && std::string_view(inicio, sizeof inicio) == "PGDMP";
}

}  // namespace

fs::path PastaDump() {
    return PastaSemCaixa(PastaTrabalho(), "BKP_FTP");
}

std::string CarimboBackup(TDateTime momento) {
    // The stamp ends at the minute, so two backups within one minute share a name; Executar
    // removes an earlier dump for that reason.
    return FormatarDataHora("dd_mm_yyyy_hh_nn", momento);
}

void PodarArquivosLocais() {
    TFuncoesIFood::DeleteFileOld(PastaDump(), 2, "zip");
}

fs::path LocalizarPgDump(int versaoServidor, const fs::path& instalacoes) {
    const std::string configurado = Configuracao(TChaveConfiguracao::BackupPgDump);
    if (!configurado.empty()) {
        // A configured program that cannot run is an error, with no fallback to the search, so a
        // wrong setting does not go unnoticed.
        if (!Executavel(configurado))
            throw std::runtime_error(
                "o pg_dump informado em [backup] pg_dump não existe ou não pode ser executado: " +
                configurado);
        return configurado;
    }
    const int principal = VersaoPrincipal(versaoServidor);
    std::map<int, fs::path> instalados;
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives no entries, and the search moves
    // on to PATH.
    for (const fs::directory_entry& pasta : fs::directory_iterator(instalacoes, ec)) {
        const int versao = VersaoDaPasta(pasta.path().filename().string());
        const fs::path pgDump = pasta.path() / "bin" / "pg_dump";
        if (versao > 0 && Executavel(pgDump)) instalados[versao] = pgDump;
    }
    // pg_dump refuses a server of a newer major version, so the lowest installed version not below
    // the server's is chosen. For server 140011, with 13, 15 and 16 installed, that is 15.
    if (auto it = instalados.lower_bound(principal); it != instalados.end()) return it->second;
    if (const char* caminho = std::getenv("PATH")) {
        std::string_view resto(caminho);
        while (true) {
            const size_t fim = resto.find(':');
            const std::string_view pasta = resto.substr(0, fim);
            // Folders are tried in PATH order, without comparing versions. Empty entries, which
            // would mean the current folder, are skipped.
            if (!pasta.empty() && Executavel(fs::path(pasta) / "pg_dump")) return fs::path(pasta) / "pg_dump";
            if (fim == std::string_view::npos) break;
            resto.remove_prefix(fim + 1);
        }
    }
    throw std::runtime_error("pg_dump não encontrado para o PostgreSQL " + TextoVersao(principal) +
                             ": instale o cliente dessa versão ou informe o programa em [backup] pg_dump");
}

TOrigemDump OrigemDump(const TParametrosConexao& conexao, std::string banco, std::string senha) {
    // The values go in by position, password before database, the reverse of the parameters. Both
    // are strings, so the compiler would not notice a swap.
    return {conexao.servidor, conexao.porta, conexao.usuario, std::move(senha), std::move(banco)};
}

std::string TextoScriptDump(const fs::path& pgDump, const TOrigemDump& origem, const fs::path& arquivoDump) {
    // -w: a password pg_dump lacks must fail the run, never wait for someone to type it.
    std::string comando = "exec " + Aspas(pgDump.string());
    if (!origem.servidor.empty()) comando += " -h " + Aspas(origem.servidor);
    comando += " -p " + Aspas(std::to_string(origem.porta));
    if (!origem.usuario.empty()) comando += " -U " + Aspas(origem.usuario);
    comando += " -w -F c -b -v -f " + Aspas(arquivoDump.string()) + " " + Aspas(origem.banco);
    return "#!/bin/sh\numask 077\n" + comando + "\n";
}

TDumpBanco::TDumpBanco(TDM& dm, TOrigemDump origem, std::stop_token parar)
    : FDM(dm), FOrigem(std::move(origem)), FParar(std::move(parar)) {}

fs::path TDumpBanco::GerarScript(const fs::path& arquivoDump) {
    const fs::path pasta = PastaDump();
    // Dumps hold every row of the database: a folder made here is for the program's own user only.
    CriarPastaPrivada(pasta);
    // Located before any file is written, so a missing pg_dump leaves no script behind and both
    // paths unset.
    const fs::path pgDump = LocalizarPgDump(PQserverVersion(FDM.conexao.Garantir()));
    FArquivoDump = arquivoDump;
    FScript = pasta / NomeScript;
    std::ofstream script(FScript, std::ios::binary | std::ios::trunc);
    script << TextoScriptDump(pgDump, FOrigem, FArquivoDump);
    // The stream buffers its output; without the flush a full disk could go unnoticed until the
    // script ran cut short.
    if (!script.flush()) throw std::runtime_error("Não foi possível gravar " + FScript.string());
    script.close();
    fs::permissions(FScript, fs::perms::owner_all);
    return FScript;
}

void TDumpBanco::Executar(const TFuncoesIFood& funcoes) {
    TOpcoesProcesso opcoes;
    // Without a password the variable is not set here; -w then makes pg_dump fail if the server
    // asks for one that libpq cannot find elsewhere.
    if (!FOrigem.senha.empty()) opcoes.Ambiente.emplace_back("PGPASSWORD", FOrigem.senha);
    opcoes.Saida = PastaDump() / NomeMensagens;
    opcoes.Parar = FParar;
    // A dump left by an earlier run of the same minute must not pass for this one's.
    std::error_code ec;
    fs::remove(FArquivoDump, ec);
    int codigo = -1;
    if (!funcoes.ExecutarEEsperar({"/bin/sh", FScript.string()}, opcoes, &codigo))
        throw std::runtime_error("não foi possível executar " + FScript.string());
    // Tested before the exit code, because a run ended by the stop can also leave a non-zero code
    // and would be reported as a pg_dump failure.
    if (FParar.stop_requested())
        throw std::runtime_error("o BKP foi interrompido pelo encerramento do programa");
    if (codigo != 0)
        throw std::runtime_error(
            fmt::format("o pg_dump terminou com o código {}: {}", codigo, MotivoFalha()));
    if (!DumpCompleto(FArquivoDump))
        throw std::runtime_error("o pg_dump não gerou um arquivo de backup válido em " +
                                 FArquivoDump.string());
}

std::string TDumpBanco::MotivoFalha() const {
    std::ifstream mensagens(PastaDump() / NomeMensagens, std::ios::binary);
    std::string linha, erros, ultima;
    while (std::getline(mensagens, linha)) {
        while (!linha.empty() && (linha.back() == '\r' || linha.back() == ' ')) linha.pop_back();
        if (linha.empty()) continue;
        ultima = linha;
        // The -v option fills the log with progress lines, so those with "error:" are gathered and
        // joined by spaces. Without one, the last non-empty line serves; an empty or missing log
        // gives "sem mensagem".
        if (linha.find("error:") != std::string::npos) erros += (erros.empty() ? "" : " ") + linha;
    }
    std::string motivo = !erros.empty() ? erros : !ultima.empty() ? ultima : "sem mensagem";
    // Limits the reason to 1000 bytes plus the ellipsis, since it ends up inside an exception
    // text.
    return motivo.size() > 1000 ? motivo.substr(0, 1000) + "…" : motivo;
}

void TDumpBanco::Deletar() {
    std::error_code ec;
    // Works after a failure at any step: paths not set yet are skipped, and files that do not
    // exist or cannot be removed raise nothing.
    for (const fs::path& arquivo : {FScript, PastaDump() / NomeMensagens, FArquivoDump})
        if (!arquivo.empty()) fs::remove(arquivo, ec);
}

}  // namespace pedivia
