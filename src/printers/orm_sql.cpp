/*
 * Builds the record mapper's SQL text and binds a record's values to it. Colunas picks the fields
 * that are columns; Insert and UpDate turn their names into text with parameters, and Vincular
 * later finds those parameters by the same names. The fields point into the record, so GetNewID
 * writes new keys straight into it and a following Vincular sends them. Names are joined into the
 * text as they are, so each statement builder checks them first.
 */
#include "printers/orm_sql.h"

#include <stdexcept>
#include <type_traits>
#include <variant>

#include "common/log_diario.h"
#include "db/query.h"

namespace pedivia::orm {

namespace {

bool InicioNome(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool ParteNome(char c) {
    return InicioNome(c) || (c >= '0' && c <= '9');
}

bool Coluna(const Campo& c) {
    const TipoCampo t = c.Tipo();
    return t != TipoCampo::Registro && t != TipoCampo::Lista && t != TipoCampo::Nulo;
}

void ValidarColunas(const std::vector<Campo>& colunas) {
    if (colunas.empty()) throw std::logic_error("O registro não publica nenhum campo");
    for (const Campo& c : colunas) ValidarIdentificador(c.nome);
}

// A date-time as the statements carry it: to the second.
TDateTime AoSegundo(TDateTime valor) {
    // Drops the milliseconds: 12345 becomes 12345 - 345 = 12000.
    return TDateTime::DeMilissegundos(valor.Milissegundos() - valor.Milissegundos() % 1000);
}

}  // namespace

void ValidarTabela(std::string_view tabela) {
    // TORMSQL passes an empty name for a class without a table, which gets this clearer message.
    if (tabela.empty()) throw std::logic_error("O registro não declara a tabela em que é gravado (Tabela)");
    // A table may be named with its schema.
    const size_t ponto = tabela.find('.');
    if (ponto == std::string_view::npos) {
        ValidarIdentificador(tabela);
        return;
    }
    // The split is at the first dot, so "a.b.c" leaves "b.c" as the second part and is refused, as
    // is an empty part on either side.
    ValidarIdentificador(tabela.substr(0, ponto));
    ValidarIdentificador(tabela.substr(ponto + 1));
}

void ValidarIdentificador(std::string_view nome) {
    // Accepts ASCII letters, digits and underscores, with no digit in front. Spaces, quotes and
    // accented letters are refused, which keeps a name from altering the statement it is joined
    // to.
    bool valido = !nome.empty() && InicioNome(nome[0]);
    for (char c : nome) valido = valido && ParteNome(c);
    if (!valido)
        throw std::invalid_argument("\"" + std::string(nome) + "\" não é um nome de tabela ou coluna");
}

std::vector<Campo> Colunas(TRegistro& registro) {
    std::vector<Campo> colunas;
    // The list is a temporary, so its fields can be moved out; their pointers still lead to the
    // record, which must outlive the result.
    for (Campo& c : registro.Campos())
        if (Coluna(c)) colunas.push_back(std::move(c));
    return colunas;
}

std::string Insert(std::string_view tabela, const std::vector<Campo>& colunas) {
    ValidarTabela(tabela);
    ValidarColunas(colunas);
    std::string nomes, valores;
    for (const Campo& c : colunas) {
        nomes += c.nome + ",";
        valores += ":" + c.nome + ",";
    }
    // Removes the trailing comma; ValidarColunas has refused an empty list, so there is one to
    // remove. Columns ID and NOME of table T give "INSERT INTO T (ID,NOME) VALUES (:ID,:NOME)".
    nomes.pop_back();
    valores.pop_back();
    return "INSERT INTO " + std::string(tabela) + " (" + nomes + ") VALUES (" + valores + ")";
}

std::string UpDate(std::string_view tabela, const std::vector<Campo>& colunas) {
    ValidarTabela(tabela);
    ValidarColunas(colunas);
    std::string lista, condicao;
    std::string separador;
    for (const Campo& c : colunas) {
        // A key column goes into both the condition and the SET list under one parameter name.
        // With key ID and text NOME the result is "UPDATE T SET ID=:ID,NOME=:NOME WHERE ID = :ID";
        // a second key would be added with AND.
        if (c.chave) condicao += (condicao.empty() ? " WHERE " : " AND ") + c.nome + " = :" + c.nome;
        lista += separador + c.nome + "=:" + c.nome;
        // Chosen by the column just written, for use before the next one; the two forms differ
        // only in spacing.
        separador = c.Tipo() == TipoCampo::Booleano ? ", " : ",";
    }
    // Without a key the statement would change every row of the table.
    if (condicao.empty()) throw std::logic_error("O registro não declara a sua chave (Pk)");
    return "UPDATE " + std::string(tabela) + " SET " + lista + condicao;
}

std::string Find(std::string_view tabela) {
    ValidarTabela(tabela);
    return "SELECT * FROM " + std::string(tabela);
}

std::string FindIdentificador(std::string_view tabela) {
    // Compares the column named ID, without looking at which fields are marked as key.
    return Find(tabela) + " WHERE ID = :" + std::string(ParametroIdentificador);
}

void Vincular(TQuery& query, const std::vector<Campo>& colunas) {
    for (const Campo& c : colunas) {
        // The query must already hold a statement built from these same columns, since parameters
        // are looked up by column name.
        TParametro& p = query.ParamByName(c.nome);
        std::visit(
            [&p](auto ref) {
                using R = decltype(ref);
                if constexpr (std::is_same_v<R, int32_t*>) {
                    p.AsInteger(*ref);
                } else if constexpr (std::is_same_v<R, int64_t*>) {
                    p.AsLargeInt(*ref);
                } else if constexpr (std::is_same_v<R, std::string*>) {
                    p.AsString(*ref);
                } else if constexpr (std::is_same_v<R, Currency*>) {
                    p.AsCurrency(*ref);
                } else if constexpr (std::is_same_v<R, bool*>) {
                    p.AsBoolean(*ref);
                } else if constexpr (std::is_same_v<R, double*>) {
                    // Other floating values are stored as money.
                    p.AsCurrency(Currency::DeDouble(*ref));
                } else if constexpr (std::is_same_v<R, TDate*>) {
                    // The NULL still carries its type, here and for an empty date-time below.
                    if (ref->SoData().Vazio())
                        p.Clear(TipoParametro::Data);
                    else
                        p.AsDate(*ref);
                } else if constexpr (std::is_same_v<R, TDateTime*>) {
                    // Cut to the second before the test for empty, so that the test sees the value
                    // that would be stored.
                    const TDateTime valor = AoSegundo(*ref);
                    if (valor.Vazio())
                        p.Clear(TipoParametro::DataHora);
                    else
                        p.AsDateTime(valor);
                }
            },
            c.ref);
    }
}

int64_t GetNewID(TConexao& conexao, std::string_view tabela, std::string_view campo) {
    ValidarTabela(tabela);
    ValidarIdentificador(campo);
    TQuery q(conexao);
    // MAX over an empty table is NULL, which COALESCE turns into 0, so the first key is 1; a
    // highest key of 41 gives 42. Nothing reserves the number, so another writer can get the same
    // one before the insert, which is why TDAO retries.
    q.SQL("SELECT COALESCE(MAX(" + std::string(campo) + "),0) + 1 AS ID FROM " + std::string(tabela));
    return q.ValorInteiro("ID", 1);
}

void GetNewID(TConexao& conexao, std::string_view tabela, const std::vector<Campo>& colunas) {
    for (const Campo& c : colunas) {
        // Each key column gets its own MAX + 1, independent of the other key columns. Fields that
        // are not keys keep their values.
        if (!c.chave) continue;
        if (auto* v = std::get_if<int32_t*>(&c.ref))
            **v = static_cast<int32_t>(GetNewID(conexao, tabela, c.nome));
        else if (auto* v64 = std::get_if<int64_t*>(&c.ref))
            **v64 = GetNewID(conexao, tabela, c.nome);
        else
            throw std::logic_error("A chave " + c.nome + " não é um campo inteiro");
    }
}

// TORMSQL calls this while handling an exception that it then rethrows, so the failure is logged
// and still reaches the caller.
void Registrar(std::string_view prefixo, const std::exception& e) {
    GravarLog(std::string(prefixo) + e.what());
}

}  // namespace pedivia::orm
