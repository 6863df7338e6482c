#pragma once
// The two folders every part of the program works from: the program folder (settings files, sound,
// updater files) and the working folder (logs, order files, backups).
#include <filesystem>
#include <string_view>

namespace pedivia {

// The program file itself (the running executable), as it was named when the program started.
std::filesystem::path ArquivoPrograma();

// The folder of the program file, or PEDIVIA_HOME when it is set.
std::filesystem::path PastaPrograma();

// What starts this installation again: the launcher of the installed package when it started the
// program (PEDIVIA_LAUNCHER; it gives the program the user's folders), otherwise the program file.
std::filesystem::path LancadorPrograma();

// The process's current folder.
std::filesystem::path PastaTrabalho();

}  // namespace pedivia

namespace pedivia {

// `relativo` under `base`, with each folder matched to an existing one without regard to case, as the
// program's folder names are ("LOGS" and "Logs" are one folder). Backslashes separate folders, as in
// the areas "IFOOD\" and "Pedidos\IFOOD\"; a folder that does not exist yet keeps the given spelling.
std::filesystem::path PastaSemCaixa(const std::filesystem::path& base, std::string_view relativo);

// Creates the folder with its missing parents, each readable by the program's user only (0700), for
// what holds customers' data (logs, order files). Folders that exist keep their mode. Raises on failure.
void CriarPastaPrivada(const std::filesystem::path& pasta);

// Writes the text to the file in one write (appended, or replacing what it held), the file created
// readable by its owner only (0600) when missing; an existing file keeps its mode. False when the
// file's folder does not exist; raises std::system_error on any other failure.
bool GravarArquivoPrivado(const std::filesystem::path& arquivo, std::string_view texto, bool acrescentar);

// The file's whole content, byte for byte. Raises std::runtime_error when it cannot be read.
std::string LerArquivo(const std::filesystem::path& arquivo);

// True when a name taken from outside (an order number, say) is a plain file name: not empty, not "."
// or "..", without folder separators or NUL, so it cannot lead out of the folder it is put in.
bool NomeArquivoSimples(std::string_view nome);

}  // namespace pedivia
