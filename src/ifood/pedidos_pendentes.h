#pragma once
// Keeping imported orders in view until the point of sale takes them: the check behind the
// pending-order sound, and the day folders of order texts under "Pedidos" of the working folder
// ("Pedidos\<dd-mm-yyyy>\<DisplayId>.txt"), whose files are moved into sub-folders by outcome
// ("Integrados", "Canceledos", and "Cancelados" for orders left waiting more than five minutes).
#include <filesystem>
#include <optional>
#include <string_view>

#include "common/data_hora.h"

namespace pedivia {

class TDM;

// True when a sale of today from iFood or the e-commerce site still waits for the point of sale's
// confirmation (not finished, not cancelled by the system). Database failures raise.
bool TemPedidosEmAprovacao(TDM& dm);

// The sound file played while sales wait: "toque_ifood.mp3" of the program folder, when it exists.
std::optional<std::filesystem::path> ArquivoToqueIfood();

// The day folder of the local date of `momento` ("Pedidos\dd-mm-yyyy" under the working folder).
std::filesystem::path PastaPedidosDoDia(TDateTime momento);

// Moves "<nome>.txt" of the day folder into its sub-folder `subpasta`, created when missing, as
// "<novoNome>.txt" (the same name when empty). A missing file is no error: the answer says whether a
// file was moved. Raises when a name is not a plain file name or the move fails.
bool MoverArquivoPedido(std::string_view nome, std::string_view subpasta,
                        TDateTime momento = TDateTime::Agora(), std::string_view novoNome = {});

// One scan of today's day folder: every order file whose order was created (CreatedAt, UTC, taken at
// the store's fixed UTC−3) five minutes or more before `agora` moves to "Cancelados". The files go in
// name order; the first that cannot be read or moved ends the scan silently, and the rest wait for the
// next one.
void VerificarPedido(TDateTime agora);
void VerificarPedido();

}  // namespace pedivia
