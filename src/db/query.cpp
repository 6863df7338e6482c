/*
 * Runs SQL with named parameters on PostgreSQL through libpq and reads the rows back by column
 * name. A text given to SQL is scanned for :NAME markers, which become $n; ParamByName then takes
 * the values, held as text with a type beside them, and Comando joins both into what the
 * connection sends. Receber takes the result in, and Eof and Next walk it. The order is SQL, every
 * parameter, then a run: at once with Open or ExecSQL, with other queries in a batch, or with the
 * transaction's commit.
 */
#include "db/query.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "common/texto.h"
#include "db/conexao.h"
#include "db/erro_banco.h"

namespace pedivia {

namespace {

// PostgreSQL type OIDs.
constexpr unsigned OidBool = 16, OidInt8 = 20, OidInt2 = 21, OidInt4 = 23, OidFloat4 = 700, OidFloat8 = 701,
                   OidDate = 1082, OidTime = 1083, OidTimestamp = 1114, OidTimestampTz = 1184,
                   OidNumeric = 1700;

unsigned OidDe(TipoParametro t) {
    switch (t) {
        case TipoParametro::Inteiro:
            return OidInt4;
        case TipoParametro::Inteiro64:
            return OidInt8;
        case TipoParametro::Moeda:
            return OidNumeric;
        case TipoParametro::Booleano:
            return OidBool;
        case TipoParametro::Real:
            return OidFloat8;
        case TipoParametro::Data:
            return OidDate;
        case TipoParametro::Hora:
            return OidTime;
        case TipoParametro::DataHora:
            return OidTimestamp;
        case TipoParametro::Texto:
            break;
    }
    return 0;  // unknown: the server types it from its place, as it would a quoted literal
}

// The array type of each parameter type; a text array is text[] (a lone text is left to the server).
unsigned OidLista(TipoParametro t) {
    switch (t) {
        case TipoParametro::Texto:
            return 1009;
        case TipoParametro::Inteiro:
            return 1007;
        case TipoParametro::Inteiro64:
            return 1016;
        case TipoParametro::Moeda:
            return 1231;
        case TipoParametro::Booleano:
            return 1000;
        case TipoParametro::Real:
            return 1022;
        case TipoParametro::Data:
            return 1182;
        case TipoParametro::Hora:
            return 1183;
        case TipoParametro::DataHora:
            return 1115;
    }
    return 0;
}

// The cast matters: isalpha on a negative char is undefined, and the bytes of accented UTF-8
// letters are negative where char is signed. A digit cannot start a name, so the slice in `v[1:2]`
// is not taken for a marker.
bool InicioNome(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool ParteNome(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

}  // namespace

// PostgreSQL text cannot hold a zero byte, so each becomes a space and the length stays the same.
TParametro& TParametro::AsString(std::string_view v) {
    std::string texto(v);
    std::replace(texto.begin(), texto.end(), '\0', ' ');
    return Definir(TipoParametro::Texto, std::move(texto));
}

// The text a"b and a null give {"a\"b",NULL}, and an empty list gives {}. Quoting every value
// keeps a text that reads NULL apart from a real null, and commas or braces inside a value from
// splitting it.
TParametro& TParametro::AsArray(TipoParametro tipo, const std::vector<TParametro>& elementos) {
    // The array's text form: every element quoted, with its quotes and backslashes escaped.
    size_t tamanho = 2;
    // Three more per element for its two quotes and comma, four for the word NULL. Escapes are not
    // counted, so the string may still grow.
    for (const TParametro& e : elementos) tamanho += (e.Valor() ? e.Valor()->size() : 4) + 3;
    std::string texto;
    texto.reserve(tamanho);
    texto += '{';
    for (const TParametro& e : elementos) {
        // Only the opening brace is there before the first element, so a longer text means a comma
        // is due.
        if (texto.size() > 1) texto += ',';
        if (!e.Valor()) {
            texto += "NULL";
            continue;
        }
        texto += '"';
        // Runs without a quote or a backslash go across whole.
        const std::string_view valor = *e.Valor();
        for (size_t i = 0; i < valor.size();) {
            size_t especial = i;
            while (especial < valor.size() && valor[especial] != '"' && valor[especial] != '\\') ++especial;
            texto.append(valor, i, especial - i);
            if (especial == valor.size()) break;
            texto += '\\';
            texto += valor[especial];
            i = especial + 1;
        }
        texto += '"';
    }
    texto += '}';
    Definir(tipo, std::move(texto));
    // Has to follow Definir, which turns the flag off; Comando chooses the array OID by it.
    FLista = true;
    return *this;
}

TParametro& TParametro::AsFloat(double v) {
    char buf[64];
    // 17 significant digits bring any finite double back unchanged: 0.1 goes as
    // 0.10000000000000001.
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return Definir(TipoParametro::Real, buf);
}

// A null is a value that was set: it keeps its type and passes Comando, which refuses a parameter
// never set.
TParametro& TParametro::Clear(TipoParametro tipo) {
    FTipo = tipo;
    FValor.reset();
    FDefinido = true;
    FLista = false;
    return *this;
}

TParametro& TParametro::Definir(TipoParametro tipo, std::string valor) {
    FTipo = tipo;
    FValor = std::move(valor);
    FDefinido = true;
    FLista = false;
    return *this;
}

// Null and empty text both read as "". The server's t and f become True and False.
std::string TCampoConsulta::AsString() const {
    if (!FValor) return "";
    if (FTipo == OidBool) return FValor[0] == 't' ? "True" : "False";
    return FValor;
}

int64_t TCampoConsulta::AsLargeInt() const {
    if (!FValor || !*FValor) return 0;
    if (FTipo == OidBool) return FValor[0] == 't' ? 1 : 0;
    char* fim = nullptr;
    // strtoll sets errno on overflow but does not clear it, so an old error would spoil the test
    // below.
    errno = 0;
    long long v = std::strtoll(FValor, &fim, 10);
    if (errno == 0 && fim && *fim == '\0') return v;
    // For text strtoll did not read whole, such as a numeric with decimals: "12.50" stops at the
    // point, is read as 12.5 and rounds half away from zero to 13.
    double d = std::strtod(FValor, &fim);
    if (fim && *fim == '\0') return static_cast<int64_t>(std::llround(d));
    throw EDatabaseError("'" + std::string(FValor) + "' não é um valor inteiro válido para o campo " + FNome);
}

int32_t TCampoConsulta::AsInteger() const {
    return static_cast<int32_t>(AsLargeInt());
}

// Null and empty read as zero; text Currency cannot parse raises with the column's name.
Currency TCampoConsulta::AsCurrency() const {
    if (!FValor || !*FValor) return Currency();
    if (FTipo == OidBool) return Currency::DeInteiro(FValor[0] == 't' ? 1 : 0);
    if (auto c = Currency::DeTexto(FValor)) return *c;
    throw EDatabaseError("'" + std::string(FValor) + "' não é um valor monetário válido para o campo " +
                         FNome);
}

double TCampoConsulta::AsFloat() const {
    if (!FValor || !*FValor) return 0;
    if (FTipo == OidBool) return FValor[0] == 't' ? 1 : 0;
    char* fim = nullptr;
    double d = std::strtod(FValor, &fim);
    if (fim && *fim == '\0') return d;
    throw EDatabaseError("'" + std::string(FValor) + "' não é um número válido para o campo " + FNome);
}

// Null and empty are false. Besides the listed words a whole number is taken, where 0 is false and
// the rest true; other text, such as "yes", raises.
bool TCampoConsulta::AsBoolean() const {
    if (!FValor) return false;
    std::string_view v(FValor);
    if (v == "t" || v == "true" || v == "T" || v == "True" || v == "TRUE") return true;
    if (v == "f" || v == "false" || v == "F" || v == "False" || v == "FALSE" || v.empty()) return false;
    char* fim = nullptr;
    long long n = std::strtoll(FValor, &fim, 10);
    if (fim && *fim == '\0') return n != 0;
    throw EDatabaseError("'" + std::string(FValor) + "' não é um valor lógico válido para o campo " + FNome);
}

TDateTime TCampoConsulta::AsDateTime() const {
    if (!FValor || !*FValor) return TDateTime();
    std::string_view v(FValor);
    // A colon at the third character tells a time from a date, whose third character is a digit of
    // the year.
    if (FTipo == OidTime || (v.size() >= 5 && v[2] == ':')) {
        int h = 0, m = 0;
        double s = 0;
        // Two fields are enough, so seconds may be missing. "14:30:15.5" gives 870 minutes, or
        // 52200000 ms, plus 15500: 52215500 ms with no date part.
        if (std::sscanf(FValor, "%d:%d:%lf", &h, &m, &s) >= 2)
            return TDateTime::DeMilissegundos(((h * 60LL + m) * 60) * 1000 + std::llround(s * 1000));
    }
    // A zone suffix of timestamptz is dropped: the session shows it in the local zone already.
    std::string texto(v);
    // The first 19 characters are date and time to the second, so searching from there misses the
    // date's hyphens: "2024-05-01 10:20:30.5-03" loses only "-03".
    if (FTipo == OidTimestampTz && texto.size() > 19) {
        size_t pos = texto.find_first_of("+-", 19);
        if (pos != std::string::npos) texto.erase(pos);
    }
    if (auto d = LerISO8601(texto)) return *d;
    throw EDatabaseError("'" + std::string(FValor) + "' não é uma data válida para o campo " + FNome);
}

TQuery::~TQuery() {
    Close();
}

namespace {

// Finds the :NAME markers of a text, past quotes, comments and casts, and builds the text the server
// gets, each distinct name as one $n in order of first appearance.
TAnaliseSQL AnalisarTexto(const std::string& t) {
    // "a = :ID OR b = :id OR c = :X" becomes "a = $1 OR b = $1 OR c = $2" with the names ID and X:
    // names are compared in upper case, and a repeated one keeps its number.
    TAnaliseSQL analise;
    // The first character not yet copied; the text between markers goes across in whole runs.
    size_t copiado = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        if (c == '\'' || c == '"') {
            size_t j = i + 1;
            while (j < t.size()) {
                if (t[j] == c) {
                    // A doubled quote is a quote inside the literal, so the scan goes on past
                    // both.
                    if (j + 1 < t.size() && t[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // On the closing quote, which the loop's ++i steps over; an unclosed one ends the
            // scan.
            i = j;
        } else if (c == '-' && i + 1 < t.size() && t[i + 1] == '-') {
            while (i < t.size() && t[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < t.size() && t[i + 1] == '*') {
            size_t fim = t.find("*/", i + 2);
            i = fim == std::string::npos ? t.size() : fim + 1;
        } else if (c == ':') {
            if (i + 1 < t.size() && t[i + 1] == ':') {
                // Skips the second colon too, or `x::date` would yield a marker named DATE.
                ++i;  // a cast
            } else if (i + 1 < t.size() && InicioNome(t[i + 1])) {
                size_t j = i + 1;
                while (j < t.size() && ParteNome(t[j])) ++j;
                std::string nome = MaiusculasAscii(std::string_view(t).substr(i + 1, j - i - 1));
                auto pos = std::find(analise.nomes.begin(), analise.nomes.end(), nome);
                // For a new name `pos` is the end, so this is the number it gets once added.
                // Worked out before push_back, which may invalidate `pos`.
                const size_t n = static_cast<size_t>(pos - analise.nomes.begin()) + 1;
                if (pos == analise.nomes.end()) analise.nomes.push_back(std::move(nome));
                analise.textoServidor.append(t, copiado, i - copiado);
                analise.textoServidor += "$" + std::to_string(n);
                copiado = j;
                // One short of the character after the name, since the loop adds one.
                i = j - 1;
            }
        }
    }
    analise.textoServidor.append(t, copiado, std::string::npos);
    return analise;
}

// The same statements come back order after order: each text is analysed once per thread. A text
// with values formatted in is new each time, so the memory is forgotten now and then.
std::shared_ptr<const TAnaliseSQL> Analisar(const std::string& texto) {
    thread_local std::unordered_map<std::string, std::shared_ptr<const TAnaliseSQL>> analisados;
    if (const auto it = analisados.find(texto); it != analisados.end()) return it->second;
    // A query still using a forgotten analysis keeps it alive through its shared_ptr.
    if (analisados.size() >= 256) analisados.clear();
    auto analise = std::make_shared<const TAnaliseSQL>(AnalisarTexto(texto));
    analisados.emplace(texto, analise);
    return analise;
}

}  // namespace

void TQuery::SQL(std::string texto) {
    Close();
    // Off again with every text, a repeated one included, so a caller that wants it sets it after
    // SQL.
    FPreparar = false;
    // A query given its own text again, order after order, keeps its analysis and its parameters'
    // places; only their values go.
    if (FAnalise && texto == FTexto) {
        // Back to not set, so a parameter forgotten in this round raises in Comando instead of
        // sending the last round's value.
        for (auto& [nome, parametro] : FParametros) parametro = TParametro();
        return;
    }
    FTexto = std::move(texto);
    FAnalise = Analisar(FTexto);
    FParametros.clear();
    for (const std::string& nome : FAnalise->nomes) FParametros.try_emplace(nome);
}

TParametro& TQuery::ParamByName(std::string_view nome) {
    // The names are stored in upper case; only a name with lower-case letters needs a converted
    // copy. The reference returned holds until SQL brings a different text.
    const bool maiusculo =
        std::none_of(nome.begin(), nome.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    auto it = maiusculo ? FParametros.find(nome) : FParametros.find(MaiusculasAscii(nome));
    if (it == FParametros.end()) throw EDatabaseError("Parâmetro '" + std::string(nome) + "' não encontrado");
    return it->second;
}

std::vector<std::string> TQuery::NomesParametros() const {
    return FAnalise ? FAnalise->nomes : std::vector<std::string>();
}

void TQuery::Open() {
    Executar(true);
}

int64_t TQuery::ExecSQL() {
    Executar(false);
    return FLinhasAfetadas;
}

// `seVazio` answers only for a result without rows; a null in the first row gives 0. The rows are
// dropped before returning, which leaves a shared query free.
int64_t TQuery::ValorInteiro(std::string_view campo, int64_t seVazio) {
    Open();
    int64_t valor = Eof() ? seVazio : FieldByName(campo).AsLargeInt();
    Close();
    return valor;
}

TComando TQuery::Comando() const {
    TComando comando;
    comando.texto = FAnalise ? FAnalise->textoServidor : FTexto;
    comando.preparar = FPreparar;
    if (!FAnalise) return comando;
    comando.tipos.reserve(FAnalise->nomes.size());
    comando.valores.reserve(FAnalise->nomes.size());
    // Walks the names in $n order, so types[0] and values[0] belong to $1. A parameter without a
    // value stops the statement before it reaches the server.
    for (const std::string& nome : FAnalise->nomes) {
        const TParametro& p = FParametros.at(nome);
        if (!p.Definido()) throw EDatabaseError("Parâmetro '" + nome + "' sem valor");
        comando.tipos.push_back(p.Lista() ? OidLista(p.Tipo()) : OidDe(p.Tipo()));
        comando.valores.push_back(p.Valor());
    }
    return comando;
}

void TQuery::Receber(TResultado resultado, bool exigirLinhas) {
    Close();
    // Read before the move below leaves `resultado` empty. libpq answers an empty string for a
    // command that has no count, which becomes 0.
    const char* afetadas = PQcmdTuples(resultado.get());
    FLinhasAfetadas = (afetadas && *afetadas) ? std::atoll(afetadas) : 0;
    if (PQresultStatus(resultado.get()) == PGRES_TUPLES_OK) {
        FResultado = std::move(resultado);
        FLinha = 0;
    } else if (exigirLinhas) {
        throw EDatabaseError("O comando não devolveu linhas");
    }
}

void TQuery::Executar(bool comLinhas) {
    Close();
    const TComando comando = Comando();
    TResultado resultado = FConexao.ExecutarComando(comando);
    Receber(std::move(resultado), comLinhas);
    // ExecSQL keeps no rows.
    if (!comLinhas) Close();
}

void TQuery::ExecSQLAoConfirmar(std::function<void()> gravado,
                                std::function<void(const EDatabaseError&)> falhou) {
    // Built first in every case, so a missing value raises here to the caller and not at the
    // commit.
    TComando comando = Comando();
    // A lost transaction is not treated as none: run now, the statement would stand on its own,
    // outside the order it belongs to. When it does run now, a failure reaches the caller as an
    // exception and `falhou` is not called.
    if (!FConexao.EmTransacao() && !FConexao.TransacaoPerdida()) {
        ExecSQL();
        if (gravado) gravado();
        return;
    }
    comando.aoConfirmar = std::move(gravado);
    comando.aoFalhar = std::move(falhou);
    FConexao.ExecutarAoConfirmar(std::move(comando));
}

void ExecutarEmLote(const std::vector<TQuery*>& consultas) {
    std::vector<TComando> comandos;
    for (TQuery* q : consultas) {
        q->Close();
        comandos.push_back(q->Comando());
    }
    // The pointers are taken only once `comandos` has stopped growing, because push_back may move
    // its elements.
    std::vector<const TComando*> lista;
    for (const TComando& c : comandos) lista.push_back(&c);
    if (lista.empty()) return;
    // Everything goes over the first query's connection, so the queries of a batch have to share
    // one.
    std::vector<TResultado> resultados = (*consultas.begin())->Conexao().ExecutarComandos(lista);
    size_t i = 0;
    // Results are matched to queries by position. A statement that returns no rows is accepted
    // here and leaves its query at Eof.
    for (TQuery* q : consultas) q->Receber(std::move(resultados[i++]), false);
}

// Text, parameters and affected count stay, so the same statement can run again.
void TQuery::Close() {
    FResultado.reset();
    FLinha = 0;
}

// A closed query counts as at its end, so a loop over it does nothing.
bool TQuery::Eof() const {
    return !FResultado || FLinha >= PQntuples(FResultado.get());
}

void TQuery::Next() {
    if (FResultado && FLinha < PQntuples(FResultado.get())) ++FLinha;
}

int TQuery::RecordCount() const {
    return FResultado ? PQntuples(FResultado.get()) : 0;
}

// Case is ignored, and of two columns with the same name the first is found; a join that needs
// both has to give them aliases.
int TQuery::IndiceCampo(std::string_view nome) const {
    if (!FResultado) return -1;
    int n = PQnfields(FResultado.get());
    for (int i = 0; i < n; ++i) {
        const char* campo = PQfname(FResultado.get(), i);
        if (IguaisSemCaixa(campo, nome)) return i;
    }
    return -1;
}

// No value means there is no such column or no open result. A column that is there, but null or
// past the last row, comes back as a field without a value, which reads as 0, false or "".
std::optional<TCampoConsulta> TQuery::FindField(std::string_view nome) const {
    int i = IndiceCampo(nome);
    if (i < 0) return std::nullopt;
    const char* valor = nullptr;
    // The null test is needed because PQgetvalue answers an empty string for a null. The field
    // points into the result, so it has to be read before the query is closed or run again.
    if (!Eof() && !PQgetisnull(FResultado.get(), FLinha, i)) valor = PQgetvalue(FResultado.get(), FLinha, i);
    return TCampoConsulta(PQfname(FResultado.get(), i), valor, PQftype(FResultado.get(), i));
}

// Raises for a closed query or an unknown column, but not at Eof, where the field reads as null.
TCampoConsulta TQuery::FieldByName(std::string_view nome) const {
    if (!FResultado) throw EDatabaseError("A consulta não está aberta: campo '" + std::string(nome) + "'");
    auto campo = FindField(nome);
    if (!campo) throw EDatabaseError("Campo '" + std::string(nome) + "' não encontrado");
    return *campo;
}

// A result without rows still names its columns; a closed query gives an empty list.
std::vector<std::string> TQuery::NomesCampos() const {
    std::vector<std::string> nomes;
    if (FResultado)
        for (int i = 0; i < PQnfields(FResultado.get()); ++i)
            nomes.emplace_back(PQfname(FResultado.get(), i));
    return nomes;
}

}  // namespace pedivia
