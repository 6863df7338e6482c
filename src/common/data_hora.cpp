#include "common/data_hora.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <stdexcept>

namespace pedivia {

namespace {

using namespace std::chrono;

// Days from 30/12/1899 to 01/01/1970.
constexpr int64_t DiasAteUnix = 25569;

// Without the ok() check the conversion to sys_days would roll an impossible day over, turning
// 31/04 into 1 May. 01/01/1970 gives 25569.
int64_t DiasCivis(int ano, int mes, int dia) {
    year_month_day ymd{year{ano}, month{static_cast<unsigned>(mes)}, day{static_cast<unsigned>(dia)}};
    if (!ymd.ok()) throw std::invalid_argument("Data inválida");
    return sys_days{ymd}.time_since_epoch().count() + DiasAteUnix;
}

// Rounds down where C++ division truncates toward zero: -1 / 86400000 is 0, but the millisecond
// before the epoch belongs to day -1.
int64_t PisoDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

}  // namespace

TDateTime TDateTime::DeDias(double dias) {
    return DeMilissegundos(static_cast<int64_t>(std::llround(dias * MsPorDia)));
}

TDateTime TDateTime::Codificar(int ano, int mes, int dia, int hora, int minuto, int segundo,
                               int milissegundo) {
    if (hora < 0 || hora > 23 || minuto < 0 || minuto > 59 || segundo < 0 || segundo > 59 ||
        milissegundo < 0 || milissegundo > 999)
        throw std::invalid_argument("Hora inválida");
    int64_t ms = ((static_cast<int64_t>(hora) * 60 + minuto) * 60 + segundo) * 1000 + milissegundo;
    return DeMilissegundos(DiasCivis(ano, mes, dia) * MsPorDia + ms);
}

TDateTime TDateTime::AgoraUTC() {
    auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    return DeMilissegundos(ms + DiasAteUnix * MsPorDia);
}

TDateTime TDateTime::Agora() {
    return AgoraUTC().UTCParaLocal();
}

TDateTime TDateTime::Hoje() {
    return Agora().SoData();
}

TDateTime::Partes TDateTime::Decodificar() const {
    int64_t dias = PisoDiv(FMs, MsPorDia);
    // With dias rounded down, resto lies between 0 and 86399999, so no clock part is negative: -1
    // ms decodes as 23:59:59.999.
    int64_t resto = FMs - dias * MsPorDia;
    year_month_day ymd{sys_days{days{dias - DiasAteUnix}}};
    Partes p{};
    p.ano = static_cast<int>(ymd.year());
    p.mes = static_cast<int>(static_cast<unsigned>(ymd.month()));
    p.dia = static_cast<int>(static_cast<unsigned>(ymd.day()));
    p.hora = static_cast<int>(resto / 3600000);
    p.minuto = static_cast<int>(resto / 60000 % 60);
    p.segundo = static_cast<int>(resto / 1000 % 60);
    p.milissegundo = static_cast<int>(resto % 1000);
    return p;
}

TDateTime TDateTime::SoData() const {
    return DeMilissegundos(PisoDiv(FMs, MsPorDia) * MsPorDia);
}

int TDateTime::DiaDaSemana() const {
    weekday wd{sys_days{days{PisoDiv(FMs, MsPorDia) - DiasAteUnix}}};
    // c_encoding counts from Sunday as 0; day 0 of this scale was a Saturday and gives 7.
    return static_cast<int>(wd.c_encoding()) + 1;
}

int64_t TDateTime::ComoUnix() const {
    return PisoDiv(FMs - DiasAteUnix * MsPorDia, 1000);
}

TDateTime TDateTime::DeUnix(int64_t segundos) {
    return DeMilissegundos((segundos + DiasAteUnix * 86400) * 1000);
}

TDateTime TDateTime::UTCParaLocal() const {
    time_t t = static_cast<time_t>(ComoUnix());
    struct tm local {};
    localtime_r(&t, &local);
    // tm_gmtoff is the offset in force at that instant, daylight saving included. Adding it to FMs
    // keeps the milliseconds: UTC-3 adds -10800 s.
    return DeMilissegundos(FMs + static_cast<int64_t>(local.tm_gmtoff) * 1000);
}

TDateTime TDateTime::LocalParaUTC() const {
    Partes p = Decodificar();
    struct tm local {};
    local.tm_year = p.ano - 1900;
    local.tm_mon = p.mes - 1;
    local.tm_mday = p.dia;
    local.tm_hour = p.hora;
    local.tm_min = p.minuto;
    local.tm_sec = p.segundo;
    // A negative value lets mktime work out from the zone rules whether daylight saving applied at
    // that wall-clock time.
    local.tm_isdst = -1;
    time_t t = mktime(&local);
    // struct tm has no milliseconds, so they are added back here.
    return DeMilissegundos((static_cast<int64_t>(t) + DiasAteUnix * 86400) * 1000 + p.milissegundo);
}

std::string FormatarDataHora(std::string_view formato, TDateTime valor) {
    const TDateTime::Partes p = valor.Decodificar();
    std::string saida;
    auto dois = [](int v) { return v < 10 ? "0" + std::to_string(v) : std::to_string(v); };
    // Length of the run of one letter from i, upper and lower case alike; c must be lower case.
    auto contar = [&](size_t i, char c) {
        size_t n = 0;
        while (i + n < formato.size() && (formato[i + n] | 0x20) == c) ++n;
        return n;
    };
    // Set by an hour and kept across separators, so in "hh:mm dd/mm" the first "mm" is minutes and
    // the second, after the flag is cleared, the month.
    bool depoisDeHora = false;
    for (size_t i = 0; i < formato.size();) {
        char c = formato[i];
        char m = static_cast<char>(c | 0x20);
        if (c == '"' || c == '\'') {
            size_t fim = formato.find(c, i + 1);
            // An unclosed quote copies the rest of the picture; i then passes the end and the loop
            // stops.
            if (fim == std::string_view::npos) fim = formato.size();
            saida.append(formato.substr(i + 1, fim - i - 1));
            i = fim + 1;
            continue;
        }
        size_t n = (m >= 'a' && m <= 'z') ? contar(i, m) : 0;
        switch (n ? m : '\0') {
            case 'y':
                saida += n <= 2 ? dois(p.ano % 100) : std::to_string(p.ano);
                depoisDeHora = false;
                break;
            case 'm':
                if (depoisDeHora) {
                    saida += n >= 2 ? dois(p.minuto) : std::to_string(p.minuto);
                    depoisDeHora = false;
                } else {
                    saida += n >= 2 ? dois(p.mes) : std::to_string(p.mes);
                }
                break;
            case 'd':
                saida += n >= 2 ? dois(p.dia) : std::to_string(p.dia);
                depoisDeHora = false;
                break;
            case 'h':
                saida += n >= 2 ? dois(p.hora) : std::to_string(p.hora);
                depoisDeHora = true;
                break;
            case 'n':
                saida += n >= 2 ? dois(p.minuto) : std::to_string(p.minuto);
                depoisDeHora = false;
                break;
            case 's':
                saida += n >= 2 ? dois(p.segundo) : std::to_string(p.segundo);
                depoisDeHora = false;
                break;
            case 'z': {
                std::string ms = std::to_string(p.milissegundo);
                // 7 ms gives "007" for "zzz" and "7" for a shorter run.
                saida += n >= 3 ? std::string(3 - ms.size(), '0') + ms : ms;
                break;
            }
            default:
                // Copies one byte at a time, so punctuation, digits and letters without a meaning
                // come out unchanged.
                saida += c;
                i += 1;
                continue;
        }
        i += n;
    }
    return saida;
}

std::optional<TDateTime> LerISO8601(std::string_view t) {
    size_t i = 0;
    auto numero = [&](size_t digitos, int& destino) {
        if (i + digitos > t.size()) return false;
        int v = 0;
        for (size_t k = 0; k < digitos; ++k) {
            char c = t[i + k];
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        destino = v;
        i += digitos;
        return true;
    };
    auto literal = [&](char c) {
        if (i < t.size() && t[i] == c) {
            ++i;
            return true;
        }
        return false;
    };
    while (i < t.size() && t[i] == ' ') ++i;
    int ano, mes, dia, hora = 0, minuto = 0, segundo = 0, ms = 0;
    if (!numero(4, ano) || !literal('-') || !numero(2, mes) || !literal('-') || !numero(2, dia))
        return std::nullopt;
    int64_t deslocamentoMin = 0;
    if (i < t.size() && (t[i] == 'T' || t[i] == 't' || t[i] == ' ')) {
        ++i;
        if (!numero(2, hora) || !literal(':') || !numero(2, minuto)) return std::nullopt;
        if (literal(':')) {
            if (!numero(2, segundo)) return std::nullopt;
            if (literal('.') || literal(',')) {
                size_t inicio = i;
                int escala = 100;
                while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
                    ms += (t[i] - '0') * escala;
                    escala /= 10;
                    ++i;
                }
                if (i == inicio) return std::nullopt;
            }
        }
        if (i < t.size()) {
            if (t[i] == 'Z' || t[i] == 'z') {
                ++i;
            } else if (t[i] == '+' || t[i] == '-') {
                int sinal = t[i] == '-' ? -1 : 1;
                ++i;
                int zh, zm = 0;
                if (!numero(2, zh)) return std::nullopt;
                literal(':');
                if (i < t.size()) numero(2, zm);
                deslocamentoMin = sinal * (zh * 60 + zm);
            }
        }
    }
    while (i < t.size() && t[i] == ' ') ++i;
    if (i != t.size()) return std::nullopt;
    try {
        return TDateTime::Codificar(ano, mes, dia, hora, minuto, segundo, ms).SomarMinutos(-deslocamentoMin);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

std::string EscreverISO8601(TDateTime valor) {
    return FormatarDataHora("yyyy-mm-dd'T'hh:nn:ss.zzz'Z'", valor);
}

}  // namespace pedivia
