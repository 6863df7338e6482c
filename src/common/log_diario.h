#pragma once
// The daily logs: one text file per day and area under "LOGS" of the working folder. A line is the
// local time "yyyy-mm-dd hh:mm:ss", " - " and the message, kept on its one line (line breaks and control
// characters become blanks). The day's first line of an area prunes its folder of files ten days old or
// older, so none survives it; the day's other lines only append (an old file that cannot be deleted is
// tried again with the next line). Writing never raises: a line that cannot be written is recorded once
// under the area's "ERRO" folder, and lost when even that fails.
// The folders and files a log creates are its user's only (0700 and 0600): lines name customers.
#include <filesystem>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "common/data_hora.h"

namespace pedivia {

// Appends one line to today's log of the area ("IFOOD\", "VENDAS\"; empty for the main log).
// Safe to call from any thread.
void GravarLog(std::string_view msg, std::string_view area = "");
// Appends several lines at once (one write), in order, as many GravarLog calls would.
void GravarLogs(const std::vector<std::string_view>& mensagens, std::string_view area = "");
void GravarLogs(std::initializer_list<std::string_view> mensagens, std::string_view area = "");

// The folder of an area's daily logs.
std::filesystem::path PastaLog(std::string_view area);

// The local date (at midnight) of the file's last write; raises when it cannot be read.
TDateTime DataUltimaGravacao(const std::filesystem::path& arquivo);

// Deletes each file of the folder with that extension (no dot) whose last-write date, taken at
// midnight, is `dias` days before now or earlier. Raises when a file's date cannot be read.
void DeleteFileOld(const std::filesystem::path& pasta, int dias, std::string_view extensao);

}  // namespace pedivia
