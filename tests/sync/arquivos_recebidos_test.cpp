// The order in which received files are applied: the date and time written at the start of their names.
#include "sync/arquivos_recebidos.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pedivia {
namespace {

// The result packs the date as one number, year first, so that numeric order is chronological:
// 05_03_2024_14_07_09 becomes 20240305140709.
TEST(ArquivosRecebidosTest, DataHoraDoNomeSoQuandoValida) {
    struct Caso {
        const char* nome;
        std::optional<int64_t> esperado;
    };
    // Beside the valid names stand values out of range (29 February of a common year, day 32,
    // month 13, hour 24, minute 60) and wrong shapes: a one-digit day, hyphens, no underscore
    // after the seconds, no date and an empty name.
    for (const Caso& caso : std::vector<Caso>{
             {"05_03_2024_14_07_09_12_CAT.json", 20240305140709},
             {"29_02_2024_23_59_59_1MAT.json", 20240229235959},
             {"29_02_2023_10_00_00_1MAT.json", std::nullopt},  // no such day
             {"32_01_2024_10_00_00_1MAT.json", std::nullopt},
             {"01_13_2024_10_00_00_1MAT.json", std::nullopt},
             {"01_01_2024_24_00_00_1MAT.json", std::nullopt},
             {"01_01_2024_10_60_00_1MAT.json", std::nullopt},
             {"1_01_2024_10_00_00_1MAT.json", std::nullopt},
             {"01-01-2024_10_00_00_1MAT.json", std::nullopt},
             {"01_01_2024_10_00_001MAT.json", std::nullopt},
             {"produto_1MAT.json", std::nullopt},
             {"", std::nullopt},
         })
        EXPECT_EQ(DataHoraDoNome(caso.nome), caso.esperado) << caso.nome;
}

// The input is shuffled so that no expected neighbours start out right.
TEST(ArquivosRecebidosTest, MaisAntigoPrimeiroESemDataNoFimPeloNome) {
    std::vector<TArquivoRecebido> arquivos{
        {"a", "zz_sem_data_1MAT.json", 0},         {"a", "01_02_2024_00_00_00_1MAT.json", 0},
        {"b", "31_01_2024_23_59_59_2MAT.json", 1}, {"a", "Aa_sem_data_3MAT.json", 0},
        {"a", "31_12_2023_10_00_00_4MAT.json", 0}, {"b", "01_02_2024_00_00_00_1MAT.json", 1},
        {"a", "01_02_2024_00_00_00_0MAT.json", 1},
    };
    OrdenarPelaDataHora(arquivos);
    std::vector<std::string> ordem;
    for (const TArquivoRecebido& a : arquivos) ordem.push_back(a.pasta.string() + "/" + a.arquivo);
    // Two ties are covered. At the same date, 0MAT comes before 1MAT although it was listed last;
    // for identical names, folder a comes before b. Undated names follow the dated ones, "Aa"
    // before "zz".
    EXPECT_EQ(ordem,
              (std::vector<std::string>{"a/31_12_2023_10_00_00_4MAT.json", "b/31_01_2024_23_59_59_2MAT.json",
                                        "a/01_02_2024_00_00_00_0MAT.json", "a/01_02_2024_00_00_00_1MAT.json",
                                        "b/01_02_2024_00_00_00_1MAT.json", "a/Aa_sem_data_3MAT.json",
                                        "a/zz_sem_data_1MAT.json"}));
}

}  // namespace
}  // namespace pedivia
