/*
 * Fills the settings object from two sources and writes part of it back. The constructor reads the
 * row of EMPRESAS where emp_001 is 1, and takes the API address and client credentials from
 * Configuracao. GravarConfig later updates that same row from the fields in memory. Both work
 * through the query object of the TDM they are given, so each closes it before setting its own
 * SQL.
 */
#include "ifood/ifood_config.h"

#include <filesystem>

#include "common/configuracao.h"
#include "db/dm.h"
#include "platform/pastas.h"

namespace pedivia {

namespace {

bool MarcadorExiste(std::string_view nome) {
    // With the error code, a failed existence check returns false instead of raising, and the
    // marker counts as absent.
    std::error_code ec;
    return std::filesystem::exists(PastaSemCaixa(PastaTrabalho(), nome), ec);
}

}  // namespace

TIFoodConfig::TIFoodConfig(TDM& dm) : FDM(dm) {
    TQuery& q = FDM.qry;
    q.Close();
    q.SQL("SELECT * FROM EMPRESAS where emp_001 = 1");
    q.Open();

    API = Configuracao(TChaveConfiguracao::IfoodApi);
    EscolherCredenciais();

    UserCode = q.FieldByName("ifood_UserCode").AsString();
    authorizationCodeVerifier = q.FieldByName("ifood_authorizationCodeVerifier").AsString();
    authorizationCode = q.FieldByName("ifood_authorizationCode").AsString();
    refreshToken = q.FieldByName("ifood_refreshToken").AsString();
    MerchantID = q.FieldByName("ifood_merchantid").AsString();
    Login = q.FieldByName("ifood_login").AsString();
    Senha = q.FieldByName("ifood_senha").AsString();
    TOKEN = q.FieldByName("ifood_token").AsString();
    validade = q.FieldByName("ifood_validade").AsDateTime();
    Ativo = q.FieldByName("ifood_ativo").AsBoolean();
    integracao_ativo = q.FieldByName("integracao_ativo").AsBoolean();
}

// A marker file in the working folder (only its existence counts) chooses a test pair; the first
// test pair wins when both are there.
void TIFoodConfig::EscolherCredenciais() {
    using enum TChaveConfiguracao;
    // Id and secret are chosen as keys and always switched together, so a client id is never
    // paired with another pair's secret. Without a marker the regular pair stays.
    TChaveConfiguracao id = IfoodClientId, segredo = IfoodClientSecret;
    if (MarcadorExiste("Homologação_jan.txt")) {
        id = IfoodTest1ClientId;
        segredo = IfoodTest1ClientSecret;
    } else if (MarcadorExiste("Homologação.txt")) {
        id = IfoodTest2ClientId;
        segredo = IfoodTest2ClientSecret;
    }
    ClientID = Configuracao(id);
    ClientSecret = Configuracao(segredo);
}

void TIFoodConfig::GravarConfig() {
    TQuery& q = FDM.qry;
    q.Close();
    q.SQL("");
    // Versao starts empty and is not loaded, so an owner that leaves it unset gets the full
    // update. That update writes all six values from this copy, including those unchanged since it
    // was loaded.
    if (Versao != "pos-api") {
        q.SQL(
            "UPDATE EMPRESAS SET ifood_validade = :ifood_validade, ifood_token = :ifood_token, "
            "ifood_UserCode = :ifood_UserCode, "
            "ifood_authorizationCodeVerifier = :ifood_authorizationCodeVerifier, "
            "ifood_authorizationCode = :ifood_authorizationCode, ifood_refreshToken = :ifood_refreshToken "
            "WHERE emp_001  = 1");
        q.ParamByName("ifood_validade").AsDateTime(validade);
        q.ParamByName("ifood_token").AsString(TOKEN);
        q.ParamByName("ifood_UserCode").AsString(UserCode);
        q.ParamByName("ifood_authorizationCodeVerifier").AsString(authorizationCodeVerifier);
        q.ParamByName("ifood_authorizationCode").AsString(authorizationCode);
        q.ParamByName("ifood_refreshToken").AsString(refreshToken);
    } else {
        q.SQL(
            "UPDATE EMPRESAS SET ifood_validade = :ifood_validade, ifood_token = :ifood_token "
            "WHERE emp_001  = 1");
        q.ParamByName("ifood_validade").AsDateTime(validade);
        q.ParamByName("ifood_token").AsString(TOKEN);
    }
    q.ExecSQL();
}

}  // namespace pedivia
