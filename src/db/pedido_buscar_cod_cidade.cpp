/*
 * Finds a city's key from a postal code by way of its IBGE code. Preparar asks the service and
 * leaves the read bound but unopened in the shared query FDM.qry; Concluir takes the answer from
 * that same query, so nothing else may use FDM.qry in between. FPreparada and FPontuado carry the
 * state from one step to the other, and Executar simply runs both.
 */
#include "db/pedido_buscar_cod_cidade.h"

#include "common/log_diario.h"
#include "db/consulta_cep.h"
#include "db/dm.h"
#include "db/savepoint.h"

namespace pedivia {

namespace {

// substr raises when the start lies beyond the end of the text, so a code shorter than expected
// yields empty pieces here.
std::string Trecho(const std::string& texto, size_t inicio, size_t tamanho) {
    return inicio < texto.size() ? texto.substr(inicio, tamanho) : "";
}

}  // namespace

TPedidoBuscarCodCidade::TPedidoBuscarCodCidade(TDM& dm) : FDM(dm), FSQL(dm.conexao) {}

void TPedidoBuscarCodCidade::BuscarCodigos(const std::string& cep, std::string& bruto,
                                           std::string& pontuado) const {
    for (const std::string& ibge : TConsultaCep().BuscarIbge(cep)) {
        // For 3550308, bruto is 3550308 and pontuado is 35.503.08.
        bruto = ibge;
        // CIDADES keeps the code either as ABCDEFG or as AB.CDE.FG.
        pontuado = Trecho(ibge, 0, 2) + "." + Trecho(ibge, 2, 3) + "." + Trecho(ibge, 5, 2);
    }
}

TQuery& TPedidoBuscarCodCidade::PrepararCidade(const std::string& bruto, const std::string& pontuado) {
    TQuery& q = FDM.qry;
    q.SQL(FSQL.BuscarCidade());
    q.PrepararUmaVez();
    q.ParamByName("IBGE").AsString(pontuado);
    q.ParamByName("IBGE2").AsString(bruto);
    return q;
}

int32_t TPedidoBuscarCodCidade::BuscarCidade(const std::string& bruto, const std::string& pontuado) {
    return static_cast<int32_t>(PrepararCidade(bruto, pontuado).ValorInteiro("CID_001"));
}

void TPedidoBuscarCodCidade::Falhar(const std::exception& e) {
    GravarLog(std::string("TPedidoBuscarCodCidade.Executar(): ") + e.what());
}

void TPedidoBuscarCodCidade::Executar() {
    Preparar();
    Concluir();
}

TQuery* TPedidoBuscarCodCidade::Preparar() {
    Id_Cidade = 0;
    FPreparada = false;
    FPontuado.clear();
    if (Cep.empty()) return nullptr;
    try {
        std::string bruto;
        BuscarCodigos(Cep, bruto, FPontuado);
        // Set only once the service has answered, even with no address. If it raised, Concluir
        // does nothing and the store's postal code is not tried either.
        FPreparada = true;
        // A postal code the service does not know names no city: only the store's may be tried.
        return FPontuado.empty() ? nullptr : &PrepararCidade(bruto, FPontuado);
    } catch (const std::exception& e) {
        Falhar(e);
        return nullptr;
    }
}

void TPedidoBuscarCodCidade::Concluir() {
    if (!FPreparada) return;
    FPreparada = false;
    try {
        TSavepoint savepoint(FDM.conexao);
        int32_t id = 0;
        if (!FPontuado.empty()) {
            TQuery& q = FDM.qry;
            // The query is already active when the caller ran it in a batch with its own reads.
            if (!q.Active()) q.Open();
            id = q.Eof() ? 0 : static_cast<int32_t>(q.FieldByName("CID_001").AsLargeInt());
            q.Close();
        }
        if (id > 0) {
            Id_Cidade = id;
        } else if (Ifood) {
            std::string bruto, pontuado;
            BuscarCodigos(Cep_Restaurante, bruto, pontuado);
            id = BuscarCidade(bruto, pontuado);
            if (id > 0) Id_Cidade = id;
        }
        savepoint.Liberar();
    } catch (const std::exception& e) {
        Falhar(e);
    }
}

}  // namespace pedivia
