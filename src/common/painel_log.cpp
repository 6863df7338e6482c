#include "common/painel_log.h"

#include "common/data_hora.h"

namespace pedivia {

std::string LinhaPainel(std::string_view msg) {
    return FormatarDataHora("dd/mm/yyyy hh:nn:ss", TDateTime::Agora()) + " : " + std::string(msg);
}

void ExibirLog(IPainelLog* memo, std::string_view msg) {
    if (memo) memo->InserirLinha(LinhaPainel(msg));
}

}  // namespace pedivia
