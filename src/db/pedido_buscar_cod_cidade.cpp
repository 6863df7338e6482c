/*
 * Turns a postal code into a city key in two steps: the postal-code service gives IBGE codes, and
 * CIDADES is then searched by both spellings of the code. Executar runs them inside one savepoint,
 * once for the buyer and, if allowed, again for the store, and leaves the answer in Id_Cidade.
 */
#include "db/pedido_buscar_cod_cidade.h"

#include "common/log_diario.h"
#include "db/consulta_cep.h"
#include "db/dm.h"
#include "db/savepoint.h"

namespace pedivia {

namespace {

std::string Trecho(const std::string& texto, size_t inicio, size_t tamanho) {
    return inicio < texto.size() ? texto.substr(inicio, tamanho) : "";
}

}  // namespace

TPedidoBuscarCodCidade::TPedidoBuscarCodCidade(TDM& dm) : FDM(dm), FSQL(dm.conexao) {}

// With several addresses the last one wins; with none, both codes keep what they held. "3550308"
// becomes "35.503.08".
void TPedidoBuscarCodCidade::BuscarCodigos(const std::string& cep, std::string& bruto,
                                           std::string& pontuado) const {
    for (const std::string& ibge : TConsultaCep().BuscarIbge(cep)) {
        bruto = ibge;
        // CIDADES keeps the code either as ABCDEFG or as AB.CDE.FG.
        pontuado = Trecho(ibge, 0, 2) + "." + Trecho(ibge, 2, 3) + "." + Trecho(ibge, 5, 2);
    }
}

int32_t TPedidoBuscarCodCidade::BuscarCidade(const std::string& bruto, const std::string& pontuado) {
    TQuery& q = FDM.qry;
    q.SQL(FSQL.BuscarCidade());
    q.PrepararUmaVez();
    q.ParamByName("IBGE").AsString(pontuado);
    q.ParamByName("IBGE2").AsString(bruto);
    return static_cast<int32_t>(q.ValorInteiro("CID_001"));
}

void TPedidoBuscarCodCidade::Executar() {
    Id_Cidade = 0;
    if (Cep.empty()) return;
    try {
        TSavepoint savepoint(FDM.conexao);
        std::string bruto, pontuado;
        BuscarCodigos(Cep, bruto, pontuado);
        int32_t id = BuscarCidade(bruto, pontuado);
        // Without a code the query ran on empty texts, so a row it matched does not count.
        if (id > 0 && !pontuado.empty()) {
            Id_Cidade = id;
        } else if (Ifood) {
            BuscarCodigos(Cep_Restaurante, bruto, pontuado);
            id = BuscarCidade(bruto, pontuado);
            if (id > 0) Id_Cidade = id;
        }
        // Reached only without an exception.
        savepoint.Liberar();
    } catch (const std::exception& e) {
        GravarLog(std::string("TPedidoBuscarCodCidade.Executar(): ") + e.what());
    }
}

}  // namespace pedivia
