#pragma once
// Tells of the folders of logs and order files that cannot be written (a full disk, a folder that is
// not writable): once when writing under one of them starts failing, "Não foi possível gravar em
// <pasta>: <motivo>", and once when every folder that failed there is written again. The writers go on
// as before: no line or file failing holds an order back. The program's listener shows the warnings
// in the panel and the status line.
#include <exception>
#include <filesystem>
#include <functional>
#include <string>

namespace pedivia {

// Receives each warning, on the thread whose write changed things; it may write logs itself. Empty: none.
using TOuvinteGravacao = std::function<void(const std::string& aviso)>;
void DefinirOuvinteGravacao(TOuvinteGravacao ouvinte);

// The outcome of one write into `pasta`, a folder under `raiz` (the working folder's "LOGS" or
// "Pedidos"): the reason it failed, or empty when it went through. Any thread; never raises. Must not
// be called while holding a lock the listener's own writes take.
void RegistrarGravacao(const std::filesystem::path& raiz, const std::filesystem::path& pasta,
                       const std::string& falha) noexcept;

// The reason of a failed write for the warning: the system's words for its error when it carries one.
std::string MotivoFalhaGravacao(const std::exception& e);

}  // namespace pedivia
