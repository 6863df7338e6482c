#pragma once
// A statement on a connection, in the manner of the point-of-sale's own data access: SQL text with
// `:NAME` parameters bound by name to typed values, run with Open (rows) or ExecSQL (no rows), and the
// current row's fields read by name without regard to case. Parameters travel apart from the text
// (PQexecParams), so no value can change what a statement does.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/currency.h"
#include "common/data_hora.h"
#include "db/conexao.h"

namespace pedivia {

enum class TipoParametro { Texto, Inteiro, Inteiro64, Moeda, Booleano, Real, Data, Hora, DataHora };

class TParametro {
public:
    // An array of values of one type (text[], integer[], numeric[] …), each element as it would be bound
    // alone, NULL included: the rows of a whole order go to one statement (unnest) this way.
    TParametro& AsArray(TipoParametro tipo, const std::vector<TParametro>& elementos);

    // A NUL in the text becomes a blank: libpq would end the value there and store it cut short.
    TParametro& AsString(std::string_view v);
    TParametro& AsInteger(int32_t v) { return Definir(TipoParametro::Inteiro, std::to_string(v)); }
    TParametro& AsLargeInt(int64_t v) { return Definir(TipoParametro::Inteiro64, std::to_string(v)); }
    TParametro& AsCurrency(Currency v) { return Definir(TipoParametro::Moeda, v.ComoTexto()); }
    TParametro& AsBoolean(bool v) { return Definir(TipoParametro::Booleano, v ? "t" : "f"); }
    TParametro& AsFloat(double v);
    TParametro& AsDate(TDateTime v) {
        return Definir(TipoParametro::Data, FormatarDataHora("yyyy-mm-dd", v));
    }
    TParametro& AsTime(TDateTime v) {
        return Definir(TipoParametro::Hora, FormatarDataHora("hh:nn:ss.zzz", v));
    }
    TParametro& AsDateTime(TDateTime v) {
        return Definir(TipoParametro::DataHora, FormatarDataHora("yyyy-mm-dd hh:nn:ss.zzz", v));
    }
    // A NULL of the given type.
    TParametro& Clear(TipoParametro tipo = TipoParametro::Texto);

    bool Definido() const { return FDefinido; }
    bool Nulo() const { return !FValor.has_value(); }
    TipoParametro Tipo() const { return FTipo; }
    bool Lista() const { return FLista; }
    const std::optional<std::string>& Valor() const { return FValor; }

private:
    TParametro& Definir(TipoParametro tipo, std::string valor);
    TipoParametro FTipo = TipoParametro::Texto;
    std::optional<std::string> FValor;
    bool FDefinido = false;
    bool FLista = false;
};

// One field of the current row. NULL reads as empty text, 0 or false.
class TCampoConsulta {
public:
    TCampoConsulta(std::string nome, const char* valor, unsigned tipo)
        : FNome(std::move(nome)), FValor(valor), FTipo(tipo) {}

    const std::string& Nome() const { return FNome; }
    bool IsNull() const { return FValor == nullptr; }
    std::string AsString() const;
    int32_t AsInteger() const;
    int64_t AsLargeInt() const;
    Currency AsCurrency() const;
    double AsFloat() const;
    bool AsBoolean() const;
    TDateTime AsDateTime() const;

private:
    std::string FNome;
    const char* FValor;  // NULL, or the server's text form
    unsigned FTipo;      // type OID
};

// A statement's text as the server gets it: each :NAME replaced by $n, and the distinct names (upper-
// cased) in the order of their n.
struct TAnaliseSQL {
    std::string textoServidor;
    std::vector<std::string> nomes;
};

class TQuery {
public:
    explicit TQuery(TConexao& conexao) : FConexao(conexao) {}
    ~TQuery();
    TQuery(const TQuery&) = delete;
    TQuery& operator=(const TQuery&) = delete;

    TConexao& Conexao() { return FConexao; }

    // Closes the query and replaces its text; parameters start unset.
    void SQL(std::string texto);
    // The text is prepared once per connection and reused by every later run of the same text: for the
    // statements every order runs, which the server would otherwise parse and plan each time.
    void PrepararUmaVez() { FPreparar = true; }
    const std::string& Texto() const { return FTexto; }

    // The parameter of that name (without the colon, any case); raises when the text has none.
    TParametro& ParamByName(std::string_view nome);
    std::vector<std::string> NomesParametros() const;

    // Runs the statement and keeps its rows, positioned on the first.
    void Open();
    // Runs the statement; answers the number of rows it changed.
    int64_t ExecSQL();
    // Inside a transaction, leaves the statement to go with the COMMIT (its failure then makes the
    // commit raise); outside one, runs it now. For an order's own writes, which nothing reads back.
    // `gravado` runs once the statement is committed, `falhou` with its failure at the commit (neither
    // may raise); a failure now (outside a transaction, or a lost one) raises instead.
    void ExecSQLAoConfirmar(std::function<void()> gravado = {},
                            std::function<void(const EDatabaseError&)> falhou = {});
    // Runs the selection and answers a field of its first row as an integer (`seVazio` when it returns
    // no row), closing the query again: the one-value lookups of keys, counters and codes.
    int64_t ValorInteiro(std::string_view campo, int64_t seVazio = 0);
    void Close();
    bool Active() const { return FResultado != nullptr; }

    bool Eof() const;
    bool IsEmpty() const { return RecordCount() == 0; }
    void First() { FLinha = 0; }
    void Next();
    int RecordCount() const;
    int64_t RowsAffected() const { return FLinhasAfetadas; }

    // A field of the current row; raises EDatabaseError when there is no such field or no row.
    TCampoConsulta FieldByName(std::string_view nome) const;
    std::optional<TCampoConsulta> FindField(std::string_view nome) const;
    std::vector<std::string> NomesCampos() const;

    // The statement as it goes to the server; raises when a parameter has no value.
    TComando Comando() const;
    // Takes the server's answer to Comando: the rows, when it returned any, or the count of changed
    // rows. With `exigirLinhas`, an answer without rows raises.
    void Receber(TResultado resultado, bool exigirLinhas);

private:
    void Executar(bool comLinhas);
    int IndiceCampo(std::string_view nome) const;

    TConexao& FConexao;
    std::string FTexto;
    std::shared_ptr<const TAnaliseSQL> FAnalise;
    std::map<std::string, TParametro, std::less<>> FParametros;  // by upper-cased name
    TResultado FResultado;
    bool FPreparar = false;
    int FLinha = 0;
    int64_t FLinhasAfetadas = 0;
};

// Runs the queries in one round trip, in order, as Open (when a query returns rows) or ExecSQL would
// one after the other: for lookups and writes that do not depend on each other. The first failure
// raises; the queries after it did not run. Outside a transaction they run as one (the server's
// implicit transaction of a pipeline): all of them or none.
void ExecutarEmLote(const std::vector<TQuery*>& consultas);
inline void ExecutarEmLote(std::initializer_list<TQuery*> consultas) {
    ExecutarEmLote(std::vector<TQuery*>(consultas));
}

}  // namespace pedivia
