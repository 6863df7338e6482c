#include "db/query.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/texto.h"
#include "db/conexao.h"
#include "db/erro_banco.h"

namespace pedivia {

namespace {

// PostgreSQL type OIDs.
constexpr unsigned OidBool = 16, OidInt8 = 20, OidInt2 = 21, OidInt4 = 23, OidFloat4 = 700, OidFloat8 = 701,
                   OidDate = 1082, OidTime = 1083, OidTimestamp = 1114, OidTimestampTz = 1184, OidNumeric = 1700;

unsigned OidDe(TipoParametro t) {
    switch (t) {
        case TipoParametro::Inteiro: return OidInt4;
        case TipoParametro::Inteiro64: return OidInt8;
        case TipoParametro::Moeda: return OidNumeric;
        case TipoParametro::Booleano: return OidBool;
        case TipoParametro::Real: return OidFloat8;
        case TipoParametro::Data: return OidDate;
        case TipoParametro::Hora: return OidTime;
        case TipoParametro::DataHora: return OidTimestamp;
        case TipoParametro::Texto: break;
    }
    return 0;  // unknown: the server types it from its place, as it would a quoted literal
}

bool InicioNome(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool ParteNome(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

TParametro& TParametro::AsString(std::string_view v) {
    std::string texto(v);
    std::replace(texto.begin(), texto.end(), '\0', ' ');
    return Definir(TipoParametro::Texto, std::move(texto));
}

TParametro& TParametro::AsFloat(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return Definir(TipoParametro::Real, buf);
}

TParametro& TParametro::Clear(TipoParametro tipo) {
    FTipo = tipo;
    FValor.reset();
    FDefinido = true;
    return *this;
}

TParametro& TParametro::Definir(TipoParametro tipo, std::string valor) {
    FTipo = tipo;
    FValor = std::move(valor);
    FDefinido = true;
    return *this;
}

std::string TCampoConsulta::AsString() const {
    if (!FValor) return "";
    if (FTipo == OidBool) return FValor[0] == 't' ? "True" : "False";
    return FValor;
}

int64_t TCampoConsulta::AsLargeInt() const {
    if (!FValor || !*FValor) return 0;
    if (FTipo == OidBool) return FValor[0] == 't' ? 1 : 0;
    char* fim = nullptr;
    errno = 0;
    long long v = std::strtoll(FValor, &fim, 10);
    if (errno == 0 && fim && *fim == '\0') return v;
    double d = std::strtod(FValor, &fim);
    if (fim && *fim == '\0') return static_cast<int64_t>(std::llround(d));
    throw EDatabaseError("'" + std::string(FValor) + "' não é um valor inteiro válido para o campo " + FNome);
}

int32_t TCampoConsulta::AsInteger() const { return static_cast<int32_t>(AsLargeInt()); }

Currency TCampoConsulta::AsCurrency() const {
    if (!FValor || !*FValor) return Currency();
    if (FTipo == OidBool) return Currency::DeInteiro(FValor[0] == 't' ? 1 : 0);
    if (auto c = Currency::DeTexto(FValor)) return *c;
    throw EDatabaseError("'" + std::string(FValor) + "' não é um valor monetário válido para o campo " + FNome);
}

double TCampoConsulta::AsFloat() const {
    if (!FValor || !*FValor) return 0;
    if (FTipo == OidBool) return FValor[0] == 't' ? 1 : 0;
    char* fim = nullptr;
    double d = std::strtod(FValor, &fim);
    if (fim && *fim == '\0') return d;
    throw EDatabaseError("'" + std::string(FValor) + "' não é um número válido para o campo " + FNome);
}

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
    if (FTipo == OidTime || (v.size() >= 5 && v[2] == ':')) {
        int h = 0, m = 0;
        double s = 0;
        if (std::sscanf(FValor, "%d:%d:%lf", &h, &m, &s) >= 2)
            return TDateTime::DeMilissegundos(((h * 60LL + m) * 60) * 1000 + std::llround(s * 1000));
    }
    // A zone suffix of timestamptz is dropped: the session shows it in the local zone already.
    std::string texto(v);
    if (FTipo == OidTimestampTz && texto.size() > 19) {
        size_t pos = texto.find_first_of("+-", 19);
        if (pos != std::string::npos) texto.erase(pos);
    }
    if (auto d = LerISO8601(texto)) return *d;
    throw EDatabaseError("'" + std::string(FValor) + "' não é uma data válida para o campo " + FNome);
}

TQuery::~TQuery() { Close(); }

void TQuery::SQL(std::string texto) {
    Close();
    FTexto = std::move(texto);
    FMarcadores.clear();
    FParametros.clear();
    const std::string& t = FTexto;
    for (size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        if (c == '\'' || c == '"') {
            size_t j = i + 1;
            while (j < t.size()) {
                if (t[j] == c) {
                    if (j + 1 < t.size() && t[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            i = j;
        } else if (c == '-' && i + 1 < t.size() && t[i + 1] == '-') {
            while (i < t.size() && t[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < t.size() && t[i + 1] == '*') {
            size_t fim = t.find("*/", i + 2);
            i = fim == std::string::npos ? t.size() : fim + 1;
        } else if (c == ':') {
            if (i + 1 < t.size() && t[i + 1] == ':') {
                ++i;  // a cast
            } else if (i + 1 < t.size() && InicioNome(t[i + 1])) {
                size_t j = i + 1;
                while (j < t.size() && ParteNome(t[j])) ++j;
                Marcador m{i, j, MaiusculasAscii(std::string_view(t).substr(i + 1, j - i - 1))};
                FParametros.try_emplace(m.nome);
                FMarcadores.push_back(std::move(m));
                i = j - 1;
            }
        }
    }
}

TParametro& TQuery::ParamByName(std::string_view nome) {
    auto it = FParametros.find(MaiusculasAscii(nome));
    if (it == FParametros.end()) throw EDatabaseError("Parâmetro '" + std::string(nome) + "' não encontrado");
    return it->second;
}

std::vector<std::string> TQuery::NomesParametros() const {
    std::vector<std::string> nomes;
    for (const auto& m : FMarcadores)
        if (std::find(nomes.begin(), nomes.end(), m.nome) == nomes.end()) nomes.push_back(m.nome);
    return nomes;
}

void TQuery::Open() { Executar(true); }

int64_t TQuery::ExecSQL() {
    Executar(false);
    return FLinhasAfetadas;
}

int64_t TQuery::ValorInteiro(std::string_view campo, int64_t seVazio) {
    Open();
    int64_t valor = Eof() ? seVazio : FieldByName(campo).AsLargeInt();
    Close();
    return valor;
}

void TQuery::Executar(bool comLinhas) {
    Close();
    // Each distinct name becomes one $n, in order of first appearance.
    std::vector<std::string> ordem;
    std::string texto;
    size_t copiado = 0;
    for (const Marcador& m : FMarcadores) {
        auto pos = std::find(ordem.begin(), ordem.end(), m.nome);
        size_t n = static_cast<size_t>(pos - ordem.begin()) + 1;
        if (pos == ordem.end()) ordem.push_back(m.nome);
        texto.append(FTexto, copiado, m.inicio - copiado);
        texto += "$" + std::to_string(n);
        copiado = m.fim;
    }
    texto.append(FTexto, copiado, std::string::npos);

    std::vector<unsigned> tipos;
    std::vector<const char*> valores;
    for (const std::string& nome : ordem) {
        const TParametro& p = FParametros.at(nome);
        if (!p.Definido()) throw EDatabaseError("Parâmetro '" + nome + "' sem valor");
        tipos.push_back(OidDe(p.Tipo()));
        valores.push_back(p.Valor() ? p.Valor()->c_str() : nullptr);
    }

    PGconn* conn = FConexao.Garantir();
    FConexao.ContarComando();
    PGresult* res = PQexecParams(conn, texto.c_str(), static_cast<int>(ordem.size()), tipos.data(), valores.data(),
                                 nullptr, nullptr, 0);
    ExecStatusType st = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        EDatabaseError erro = ErroDoComando(res, conn);
        if (res) PQclear(res);
        FConexao.VerificarSaude();
        throw erro;
    }
    const char* afetadas = PQcmdTuples(res);
    FLinhasAfetadas = (afetadas && *afetadas) ? std::atoll(afetadas) : 0;
    if (comLinhas && st == PGRES_TUPLES_OK) {
        FResultado = res;
        FLinha = 0;
    } else {
        if (comLinhas) {
            PQclear(res);
            throw EDatabaseError("O comando não devolveu linhas");
        }
        PQclear(res);
    }
}

void TQuery::Close() {
    if (FResultado) PQclear(FResultado);
    FResultado = nullptr;
    FLinha = 0;
}

bool TQuery::Eof() const { return !FResultado || FLinha >= PQntuples(FResultado); }

void TQuery::Next() {
    if (FResultado && FLinha < PQntuples(FResultado)) ++FLinha;
}

int TQuery::RecordCount() const { return FResultado ? PQntuples(FResultado) : 0; }

int TQuery::IndiceCampo(std::string_view nome) const {
    if (!FResultado) return -1;
    int n = PQnfields(FResultado);
    for (int i = 0; i < n; ++i) {
        const char* campo = PQfname(FResultado, i);
        if (IguaisSemCaixa(campo, nome)) return i;
    }
    return -1;
}

std::optional<TCampoConsulta> TQuery::FindField(std::string_view nome) const {
    int i = IndiceCampo(nome);
    if (i < 0) return std::nullopt;
    const char* valor = nullptr;
    if (!Eof() && !PQgetisnull(FResultado, FLinha, i)) valor = PQgetvalue(FResultado, FLinha, i);
    return TCampoConsulta(PQfname(FResultado, i), valor, PQftype(FResultado, i));
}

TCampoConsulta TQuery::FieldByName(std::string_view nome) const {
    if (!FResultado) throw EDatabaseError("A consulta não está aberta: campo '" + std::string(nome) + "'");
    auto campo = FindField(nome);
    if (!campo) throw EDatabaseError("Campo '" + std::string(nome) + "' não encontrado");
    return *campo;
}

std::vector<std::string> TQuery::NomesCampos() const {
    std::vector<std::string> nomes;
    if (FResultado)
        for (int i = 0; i < PQnfields(FResultado); ++i) nomes.emplace_back(PQfname(FResultado, i));
    return nomes;
}

}  // namespace pedivia
