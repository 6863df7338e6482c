#include "db/config_ecommerce.h"

#include <charconv>

#include "common/configuracao.h"
#include "common/texto.h"
#include "db/dm.h"
#include "platform/pastas.h"

namespace pedivia {

std::string TokenECommerce(const std::string& prefixo, const std::string& email) {
    std::string token = TFuncoesIFood().MD5(prefixo + Aparar(email));
    for (char& c : token)
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    return token;
}

TConfigECommerce::TConfigECommerce(TDM& dm) {
    TQuery& q = dm.qry;
    q.Close();
    q.SQL("SELECT * FROM EMPRESAS where emp_001 = 1");
    q.Open();
    FEmail = q.FieldByName("emp_014").AsString();
    FAtivo = q.FieldByName("ecommerce_ativo").AsBoolean();
    FCNPJ = q.FieldByName("emp_004").AsString();
    FIfoodAtivo = q.FieldByName("ifood_ativo").AsBoolean();
    FVendasAtivo = q.FieldByName("integracao_ativo").AsBoolean();
    FquantidadeNaDescricao = q.FieldByName("quantidadeNaDescricao").AsBoolean();
    std::string* codigos[] = {&F_1, &F_2, &F_3, &F_4, &F_5, &F_6, &F_7, &F_8, &F_9, &F_10};
    for (int i = 0; i < 10; ++i)
        *codigos[i] = q.FieldByName("ecommerce_id" + std::to_string(i + 1)).AsString();
    q.Close();

    FURL = Configuracao(TChaveConfiguracao::EcommerceUrl);
    FToken = TokenECommerce(Configuracao(TChaveConfiguracao::EcommerceTokenPrefix), FEmail);
}

void TConfigECommerce::Gravar() {
    FEmail.clear();
    FToken.clear();
    FFuncoes.GravarINI(PastaSemCaixa(PastaTrabalho(), "ECOMMERCE_CONFIG.INI"), "CONF", *this);
}

int32_t TConfigECommerce::FormaPagamento(int32_t codigoSite) const {
    const std::string* codigos[] = {&F_1, &F_2, &F_3, &F_4, &F_5, &F_6, &F_7, &F_8, &F_9, &F_10};
    if (codigoSite < 1 || codigoSite > 10) return 0;
    const std::string texto = Aparar(*codigos[codigoSite - 1]);
    int32_t forma = 0;
    const char* fim = texto.data() + texto.size();
    auto [resto, erro] = std::from_chars(texto.data(), fim, forma);
    return erro == std::errc() && resto == fim && !texto.empty() ? forma : 0;
}

std::vector<Campo> TConfigECommerce::Campos() {
    return {CAMPO(FURL),  CAMPO(FEmail),      CAMPO(FToken),       CAMPO(FAtivo),
            CAMPO(FCNPJ), CAMPO(FIfoodAtivo), CAMPO(FVendasAtivo), CAMPO(FquantidadeNaDescricao),
            CAMPO(F_1),   CAMPO(F_2),         CAMPO(F_3),          CAMPO(F_4),
            CAMPO(F_5),   CAMPO(F_6),         CAMPO(F_7),          CAMPO(F_8),
            CAMPO(F_9),   CAMPO(F_10)};
}

}  // namespace pedivia
