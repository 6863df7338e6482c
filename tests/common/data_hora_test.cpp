/*
 * Checks date-times counted in days from 30 December 1899, with the time of day as the fraction,
 * and the texts written from and read into them. Formatting follows letter patterns, and ISO 8601
 * texts with an offset are brought to UTC. Text that is not a valid date gives an empty result,
 * whereas building an impossible date from numbers throws.
 */
#include "common/data_hora.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/formato_regional.h"

namespace pedivia {
namespace {

TEST(FormatoRegional, RealComoOPrintfDoSistemaComVirgula) {
    // The values surround the point where %.15g changes form: 999999999999999 still fits in 15
    // digits, 1e15 is written with an exponent. 0.1 + 0.2 must come out as 0,3.
    for (double v :
         {0.0, -0.0, 1.0, -3.0, 2.5, 0.25, 1e14, 999999999999999.0, 1e15, -1e15, 1e300, 0.1 + 0.2}) {
        char esperado[64];
        std::snprintf(esperado, sizeof esperado, "%.15g", v);
        std::string texto(esperado);
        for (char& c : texto)
            if (c == '.') c = ',';
        EXPECT_EQ(regional::Real(v), texto) << esperado;
    }
}

TEST(TDateTime, EscalaDeDiasDesde1899) {
    EXPECT_EQ(TDateTime::Codificar(1899, 12, 30).Milissegundos(), 0);
    EXPECT_DOUBLE_EQ(TDateTime::Codificar(1900, 1, 1).Dias(), 2.0);
    // 45422 whole days, and noon is half a day.
    EXPECT_DOUBLE_EQ(TDateTime::Codificar(2024, 5, 10, 12).Dias(), 45422.5);
    EXPECT_EQ(TDateTime::DeDias(45422.5), TDateTime::Codificar(2024, 5, 10, 12));
    auto p = TDateTime::Codificar(2024, 2, 29, 23, 59, 58, 7).Decodificar();
    EXPECT_EQ(p.ano, 2024);
    EXPECT_EQ(p.mes, 2);
    EXPECT_EQ(p.dia, 29);
    EXPECT_EQ(p.hora, 23);
    EXPECT_EQ(p.minuto, 59);
    EXPECT_EQ(p.segundo, 58);
    EXPECT_EQ(p.milissegundo, 7);
    // 2023 is not a leap year; the date is refused, not rolled over to 1 March.
    EXPECT_THROW(TDateTime::Codificar(2023, 2, 29), std::invalid_argument);
    EXPECT_EQ(TDateTime::Codificar(2024, 5, 12).DiaDaSemana(), 1);  // a Sunday
    EXPECT_EQ(TDateTime::DeUnix(0), TDateTime::Codificar(1970, 1, 1));
}

TEST(FormatarDataHora, FigurasDoSistema) {
    // Month 3 and minute 5 differ so that the first pattern proves its point: mm is the month, but
    // after hh it is the minutes.
    TDateTime d = TDateTime::Codificar(2026, 3, 7, 9, 5, 4, 45);
    struct {
        const char* formato;
        const char* esperado;
    } casos[] = {
        {"yyyy-mm-dd hh:mm:ss", "2026-03-07 09:05:04"},
        {"dd/mm/yyyy hh:nn:ss", "07/03/2026 09:05:04"},
        {"dd-mm-yyyy", "07-03-2026"},
        {"d/m/yy", "7/3/26"},
        {"hh:nn:ss.zzz", "09:05:04.045"},
        {"yyyy-mm-dd'T'hh:nn:ss", "2026-03-07T09:05:04"},
    };
    for (const auto& c : casos) EXPECT_EQ(FormatarDataHora(c.formato, d), c.esperado) << c.formato;
    EXPECT_EQ(regional::DataCurta(d), "07/03/2026");
}

TEST(LerISO8601, FormasDoMarketplace) {
    // An offset is taken off to reach UTC: 22:30 at -03:00 is 01:30 of the next day. A text
    // without an offset is read as UTC already, and the fraction .123456 gives 123 milliseconds.
    struct {
        const char* texto;
        TDateTime esperado;
    } casos[] = {
        {"2024-05-10T01:30:00.000Z", TDateTime::Codificar(2024, 5, 10, 1, 30)},
        {"2024-05-10T01:30:00Z", TDateTime::Codificar(2024, 5, 10, 1, 30)},
        {"2024-05-10T01:30:00.123456Z", TDateTime::Codificar(2024, 5, 10, 1, 30, 0, 123)},
        {"2024-05-09T22:30:00-03:00", TDateTime::Codificar(2024, 5, 10, 1, 30)},
        {"2024-05-10T04:30:00+0300", TDateTime::Codificar(2024, 5, 10, 1, 30)},
        {"2024-05-10T01:30:00", TDateTime::Codificar(2024, 5, 10, 1, 30)},
        {"2024-05-10 01:30", TDateTime::Codificar(2024, 5, 10, 1, 30)},
        {"2024-05-10", TDateTime::Codificar(2024, 5, 10)},
    };
    for (const auto& c : casos) {
        auto lido = LerISO8601(c.texto);
        ASSERT_TRUE(lido) << c.texto;
        EXPECT_EQ(*lido, c.esperado) << c.texto;
    }
    for (const char* invalido : {"", "2024-13-01", "2024-05-10T25:00:00", "10/05/2024", "2024-05-10Tx"})
        EXPECT_FALSE(LerISO8601(invalido)) << invalido;
    EXPECT_EQ(EscreverISO8601(TDateTime::Codificar(2024, 5, 10, 1, 30, 0, 5)), "2024-05-10T01:30:00.005Z");
}

TEST(TDateTime, LocalEUTCSaoInversos) {
    TDateTime utc = TDateTime::Codificar(2024, 7, 1, 15, 0);
    // Only the round trip is compared, so the expected value does not depend on the machine's time
    // zone.
    EXPECT_EQ(utc.UTCParaLocal().LocalParaUTC(), utc);
}

}  // namespace
}  // namespace pedivia
