/*
 * Writes a record to its table by building a statement from the record's field list and binding
 * the values by name. GravarRegistro sets up a TTabela, picks INSERT or UPDATE from the mode and
 * the key, and runs it. The Preparar methods emit only names and placeholders; Vincular asks the
 * query for those names and looks each one up in the record, so values are read at the moment of
 * execution. The record and table name must be set before a statement is prepared, and the data
 * module before it is run.
 */
#include "sync/tabela.h"

#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "common/data_hora.h"
#include "common/texto.h"
#include "db/chave_nova.h"
#include "db/erro_banco.h"
#include "db/larguras_colunas.h"
#include "sync/log_sincronizacao.h"

namespace pedivia {

namespace {

// Decides which fields become columns: records, lists and fields of kind Nulo are left out of both
// statements, so an UPDATE does not touch a column of that name.
bool Escalar(const Campo& c) {
    switch (c.Tipo()) {
        case TipoCampo::Registro:
        case TipoCampo::Lista:
        case TipoCampo::Nulo:
            return false;
        default:
            return true;
    }
}

// Whole seconds: the columns take a date-time to the second.
TDateTime AoSegundo(TDateTime v) {
    // Rounds down on both sides of zero, where a plain % would give a negative remainder: 1999
    // becomes 1000, and -1 becomes -1000, since ((-1 % 1000) + 1000) % 1000 is 999.
    const int64_t ms = v.Milissegundos();
    return TDateTime::DeMilissegundos(ms - ((ms % 1000) + 1000) % 1000);
}

// The field's value as the parameter of its column. The zero date (and the zero date-time) is NULL.
void VincularCampo(TParametro& p, const Campo& c) {
    // The type the field points to picks the branch at compile time. A double is bound as
    // Currency, and a type without a branch raises instead of being bound.
    std::visit(
        [&](auto ref) {
            using T = decltype(ref);
            if constexpr (std::is_same_v<T, int32_t*>) {
                p.AsInteger(*ref);
            } else if constexpr (std::is_same_v<T, int64_t*>) {
                p.AsLargeInt(*ref);
            } else if constexpr (std::is_same_v<T, std::string*>) {
                p.AsString(*ref);
            } else if constexpr (std::is_same_v<T, Currency*>) {
                p.AsCurrency(*ref);
            } else if constexpr (std::is_same_v<T, double*>) {
                p.AsCurrency(Currency::DeDouble(*ref));
            } else if constexpr (std::is_same_v<T, bool*>) {
                p.AsBoolean(*ref);
            } else if constexpr (std::is_same_v<T, TDate*>) {
                if (FormatarDataHora("dd.mm.yyyy", *ref) == "30.12.1899")
                    p.Clear(TipoParametro::Data);
                else
                    p.AsDate(*ref);
            } else if constexpr (std::is_same_v<T, TDateTime*>) {
                // The time is part of the test: 30.12.1899 at another hour is kept as a value.
                if (FormatarDataHora("dd.mm.yyyy hh:nn:ss", *ref) == "30.12.1899 00:00:00")
                    p.Clear(TipoParametro::DataHora);
                else
                    p.AsDateTime(AoSegundo(*ref));
            } else {
                throw std::logic_error("TTabela: o campo \"" + c.nome + "\" não é uma coluna");
            }
        },
        c.ref);
}

// The catalogue's free texts (names and descriptions) are cut to what their columns hold, as an
// order's are; codes and every other column go as they are, so one that does not fit fails visibly.
bool TextoLivre(std::string_view tabela, std::string_view coluna) {
    static constexpr std::pair<std::string_view, std::string_view> Livres[] = {
        {"categoria", "cat_002"},
        {"materiais", "mat_003"},
        {"materiais", "descricao_cardapio"},
        {"materiais", "informacoes_nutricionais"},
    };
    // Both names are compared without regard to case, so the lower-case list also matches
    // "MATERIAIS" and "Mat_003".
    for (const auto& [t, c] : Livres)
        if (IguaisSemCaixa(t, tabela) && IguaisSemCaixa(c, coluna)) return true;
    return false;
}

void RegistrarFalha(const std::string& erro, const std::string& sql) {
    TFuncoesIFood::GravarLog("TTabela.ExecutarSQL: " + erro);
    TFuncoesIFood::GravarLog("TTabela.ExecutarSQL: " + sql);
}

}  // namespace

TTabela::TTabela() : FFuncao(std::make_unique<TFuncoesIFood>()) {}

TTabela::~TTabela() = default;

void TTabela::Vincular(TQuery& qry) const {
    const std::vector<std::string> nomes = qry.NomesParametros();
    // A statement without parameters needs no record, so GetLastID works whether or not one is
    // set.
    if (nomes.empty()) return;
    if (!FClasse) throw std::logic_error("TTabela: a instrução tem parâmetros e não há registro");
    const std::vector<Campo> campos = FClasse->Campos();
    for (const std::string& nome : nomes) {
        const Campo* c = BuscarCampo(campos, nome);
        if (!c) throw std::logic_error("TTabela: o registro não tem o campo \"" + nome + "\"");
        // Only string fields in the free-text list are fitted to their column, and only when there
        // is a data module to ask; the others go through VincularCampo.
        const auto* texto = std::get_if<std::string*>(&c->ref);
        if (texto && FDM && TextoLivre(FNomeTabela, c->nome))
            qry.ParamByName(nome).AsString(
                AjustarTextoAColuna(FDM->conexao, FNomeTabela, c->nome, **texto, AreaSincronizacao));
        else
            VincularCampo(qry.ParamByName(nome), *c);
    }
}

void TTabela::Executar(const std::string& sql) {
    FFuncao->GravarLog("SQL: " + sql);
    TQuery qry(FDM->conexao);
    qry.SQL(sql);
    // The parameter names come from the statement, so its text is set before the binding, and the
    // binding is done before the run.
    Vincular(qry);
    qry.ExecSQL();
}

bool TTabela::ExecutarSQL(const std::string& sql) {
    try {
        Executar(sql);
        return true;
    } catch (const std::exception& e) {
        RegistrarFalha(e.what(), sql);
        // Erro has a meaning only after an answer of false: a later success does not clear it.
        FErro = e.what();
        return false;
    }
}

std::unique_ptr<TQuery> TTabela::Open(const std::string& sql) {
    FFuncao->GravarLog("SQL: " + sql);
    auto qry = std::make_unique<TQuery>(FDM->conexao);
    qry->SQL(sql);
    Vincular(*qry);
    qry->Open();
    return qry;
}

int64_t TTabela::GetLastID(const std::string& pCampoID, const std::string& pTabela) {
    // On an empty table MAX gives NULL, and NULL + 1 reads as 0.
    auto qry = Open("SELECT MAX(COALESCE(" + pCampoID + ",0)) + 1 AS ID FROM " + pTabela);
    return qry->IsEmpty() ? 0 : qry->FieldByName("ID").AsLargeInt();
}

std::string TTabela::PrepararInsert() const {
    std::string nomes, valores;
    for (const Campo& c : FClasse->Campos()) {
        if (!Escalar(c)) continue;
        if (!nomes.empty()) {
            nomes += ',';
            valores += ',';
        }
        nomes += c.nome;
        // Name and placeholder are appended in the same pass, so the two lists stay paired.
        valores += ':' + c.nome;
    }
    return "INSERT INTO " + FNomeTabela + " (" + nomes + ") VALUES (" + valores + ")";
}

std::string TTabela::PrepararUpdate() const {
    std::string lista, condicao, separador;
    for (const Campo& c : FClasse->Campos()) {
        if (!Escalar(c)) continue;
        // Key fields go to the WHERE clause and not to SET. A published field has to bear the
        // key's name or ID, because the condition comes from nowhere else.
        if (IguaisSemCaixa(c.nome, "ID")) {
            condicao = " WHERE ID = :" + c.nome;
            continue;
        }
        if (IguaisSemCaixa(c.nome, FPrimaryKey)) {
            condicao = " WHERE " + FPrimaryKey + " = :" + c.nome;
            continue;
        }
        // The separator was chosen by the field before and starts empty: a Boolean a followed by b
        // gives "a=:a, b=:b", while other types leave out the space.
        lista += separador + c.nome + "=:" + c.nome;
        separador = c.Tipo() == TipoCampo::Booleano ? ", " : ",";
    }
    return "UPDATE " + FNomeTabela + " SET " + lista + condicao;
}

bool GravarRegistro(TRegistro& registro, TDM& dm, const std::string& tabela, const std::string& chave,
                    int32_t& valorChave, TGravacao modo, std::string* erro) {
    TTabela mapa;
    mapa.DM(&dm);
    mapa.Classe(&registro);
    mapa.NomeTabela(tabela);
    mapa.PrimaryKey(chave);
    // PelaChave with a key of 5 updates row 5; with 0 or -1 it goes on to the insertion under a
    // new number.
    if (modo == TGravacao::Incluir || modo == TGravacao::Atualizar || valorChave > 0) {
        const bool gravado =
            mapa.ExecutarSQL(modo == TGravacao::Incluir ? mapa.PrepararInsert() : mapa.PrepararUpdate());
        if (!gravado && erro) *erro = mapa.Erro();
        return gravado;
    }

    // The text holds placeholders and no values, so one INSERT serves each attempt, whatever the
    // number.
    const std::string sql = mapa.PrepararInsert();
    auto proximo = [&] { return mapa.GetLastID(chave, tabela); };
    const int64_t inicial = proximo();
    try {
        GravarComChaveNova(dm.conexao, inicial, proximo, [&](int64_t numero) {
            // valorChave must refer to the record's own key field: it is set before Executar so
            // that Vincular binds the new number. Executar is used rather than ExecutarSQL so that
            // a database error leaves the lambda and reaches GravarComChaveNova.
            valorChave = static_cast<int32_t>(numero);
            mapa.Executar(sql);
        });
        return true;
    } catch (const std::exception& e) {
        RegistrarFalha(e.what(), sql);
        if (erro) *erro = e.what();
        return false;
    }
}

}  // namespace pedivia
