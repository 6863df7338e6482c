/*
 * Takes the partner address from the installation settings, then the key and switch from company
 * row 1.
 */
#include "partner/config_vitrinet.h"

#include "common/configuracao.h"
#include "db/dm.h"

namespace pedivia {

TConfigVitrinet::TConfigVitrinet(TDM& dm) : URL(Configuracao(TChaveConfiguracao::PartnerApi)) {
    TQuery& q = dm.qry;
    q.SQL("SELECT * FROM EMPRESAS where emp_001 = 1");
    q.Open();
    if (!q.Eof()) {
        Token = q.FieldByName("vitrinet_token").AsString();
        IntegracaoAtiva = q.FieldByName("vitrinet_ativo").AsBoolean();
    }
    // The query is shared, so its result is released here.
    q.Close();
}

}  // namespace pedivia
