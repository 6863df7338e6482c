#pragma once
// The customer resolver of the sale writer: finds the buyer among the point of sale's customers by the
// exact text of the telephone, brings that row up to date with the incoming data or creates a new one,
// and answers the customer key for the sale. The city key comes from the postal code when not given.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "db/sql.h"
#include "db/unidade_pedido.h"

namespace pedivia {

class TDM;
class TQuery;

class TPedidoCliente {
public:
    // Failed writes of the customer row are recorded in the order's unit of work.
    TPedidoCliente(TDM& dm, TUnidadePedido& unidade);

    // Clears every field (texts empty, numbers 0), before the fields of a new buyer are filled.
    void Inicializar();

    // Resolves the customer and answers its key (also left in `id`). A failure of the telephone
    // lookup or of the key allocation raises. A failure of the insert or update is logged to the main
    // daily log and recorded in the order's failures; the key is answered all the same, even a new one
    // whose row was not written.
    int64_t BuscarCliente();

    // The reads of the order that go with the telephone lookup in its round trip (the sale writer's
    // new keys, the channel's own), asked for at each lookup; none: empty. Should that round trip fail,
    // the lookup runs again on its own, so that what fails and how is as without the reads, and the
    // reads are left undone (their queries closed) for their owners to run. In a whole order
    // (TUnidadePedido::GravarAoConfirmar) they go without a savepoint, and their failure is the order's.
    std::function<std::vector<TQuery*>()> LeiturasConjuntas;

    int64_t id = 0;
    int32_t id_empresa = 0;
    std::string nome_fantasia;  // stored upper-case, as are all texts below unless marked otherwise
    std::string razao;
    std::string telefone;  // as given: the matching key
    std::string cpf;       // as given
    std::string complemento;
    std::string logradouro;
    int32_t id_bairro = 0;
    std::string bairro;
    int32_t id_cidade = 0;  // below 1: looked up from `cep`
    std::string cep;        // as given
    std::string cidade_desc;
    std::string uf;
    std::string numero;
    std::string referencia;
    int64_t id_ifood = 0;         // not 0 also marks an iFood buyer for the city lookup
    std::string Cep_Restaurante;  // the store's own postal code, for the city lookup's second attempt

private:
    int64_t NovoId();
    void Preparar(const std::string& sql);
    // Logs a write of the customer that failed and records it for the order.
    void Falhar(const std::string& motivo);

    TDM& FDM;
    TUnidadePedido& FUnidade;
    TSQL FSQL;
};

}  // namespace pedivia
