#pragma once
// Dates and date-times on the scale the point-of-sale and its peers use: days since 30/12/1899, with
// the time of day as the fraction; zero means "no date". Held as whole milliseconds so that values
// compare exactly. `TDate` is the same value for fields that carry a calendar date only.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pedivia {

class TDateTime {
public:
    static constexpr int64_t MsPorDia = 86400000;

    constexpr TDateTime() = default;
    static constexpr TDateTime DeMilissegundos(int64_t ms) {
        TDateTime d;
        d.FMs = ms;
        return d;
    }
    // From the day-count scale (whole days plus the fraction of the day), to the nearest millisecond.
    static TDateTime DeDias(double dias);
    // Calendar and clock parts; throws std::invalid_argument for an impossible date or time.
    static TDateTime Codificar(int ano, int mes, int dia, int hora = 0, int minuto = 0, int segundo = 0,
                               int milissegundo = 0);

    static TDateTime Agora();     // local wall-clock time
    static TDateTime AgoraUTC();  // UTC
    static TDateTime Hoje();      // local date at midnight

    constexpr int64_t Milissegundos() const { return FMs; }
    double Dias() const { return static_cast<double>(FMs) / MsPorDia; }
    constexpr bool Vazio() const { return FMs == 0; }

    struct Partes {
        int ano, mes, dia, hora, minuto, segundo, milissegundo;
    };
    Partes Decodificar() const;
    TDateTime SoData() const;  // midnight of the same day
    int DiaDaSemana() const;   // 1 = Sunday … 7 = Saturday

    TDateTime SomarDias(double dias) const {
        return DeMilissegundos(FMs + static_cast<int64_t>(dias * MsPorDia));
    }
    TDateTime SomarHoras(int64_t horas) const { return DeMilissegundos(FMs + horas * 3600000); }
    TDateTime SomarMinutos(int64_t minutos) const { return DeMilissegundos(FMs + minutos * 60000); }
    TDateTime SomarSegundos(int64_t segundos) const { return DeMilissegundos(FMs + segundos * 1000); }

    // The same instant between the local zone of this machine and UTC.
    TDateTime UTCParaLocal() const;
    TDateTime LocalParaUTC() const;

    // Seconds since 1970-01-01 when this value is read as UTC, and back.
    int64_t ComoUnix() const;
    static TDateTime DeUnix(int64_t segundos);

    constexpr auto operator<=>(const TDateTime&) const = default;

private:
    int64_t FMs = 0;
};

class TDate : public TDateTime {
public:
    constexpr TDate() = default;
    explicit TDate(TDateTime d) : TDateTime(d.SoData()) {}
};

// Formats with the picture letters of the point-of-sale's own tools: yyyy yy mm m dd d hh h nn n ss s
// zzz; "mm" right after an hour means minutes; text between quotes is copied; other characters stay.
std::string FormatarDataHora(std::string_view formato, TDateTime valor);

// ISO 8601: "2024-05-10", "2024-05-10T01:30:00", with optional fractions of a second and a zone suffix
// ("Z", "+03:00", "-0300"). A suffix converts to UTC; without one the value is taken as it stands.
std::optional<TDateTime> LerISO8601(std::string_view texto);
// "yyyy-mm-ddThh:nn:ss.zzzZ" of the value as it stands.
std::string EscreverISO8601(TDateTime valor);

}  // namespace pedivia
