// The command line: each interval option sets its own interval, and a value the program cannot use
// makes the option unknown (the start is refused).
#include "app/argumentos.h"

#include <gtest/gtest.h>

namespace pedivia {
namespace {

using std::chrono::milliseconds;
using TCampo = std::optional<milliseconds> TArgumentos::*;

// The table pairs each option with a pointer to its member of TArgumentos, so a new interval
// option needs one more row here.
TEST(Argumentos, CadaIntervaloVaiParaOSeuCampo) {
    const struct {
        const char* opcao;
        TCampo campo;
    } casos[] = {
        {"--intervalo-ifood", &TArgumentos::intervaloIfood},
        {"--atraso-tarefas", &TArgumentos::atrasoTarefas},
        {"--intervalo-vitrinet", &TArgumentos::intervaloVitrinet},
        {"--intervalo-eventos-vitrinet", &TArgumentos::intervaloEventosVitrinet},
        {"--intervalo-vendas", &TArgumentos::intervaloVendas},
        {"--intervalo-sincronizacao", &TArgumentos::intervaloSincronizacao},
    };
    for (const auto& caso : casos) {
        const TArgumentos lidos = LerArgumentos({"pedivia", "--headless", QString(caso.opcao) + "=1500"});
        EXPECT_TRUE(lidos.desconhecidos.isEmpty()) << caso.opcao;
        EXPECT_TRUE(lidos.headless) << caso.opcao;
        // Compares all six fields for each option: the one it names must hold 1500 ms and the
        // other five must stay unset, which catches an option written to a neighbour's field.
        for (const auto& outro : casos)
            EXPECT_EQ(lidos.*outro.campo,
                      outro.campo == caso.campo ? std::optional(milliseconds(1500)) : std::nullopt)
                << caso.opcao << " / " << outro.opcao;
    }
}

// Covers zero, a negative number, text, a missing value, digits followed by a letter, and a
// shortened option name. The refused argument must come back exactly as it was given, value
// included, and the field must stay unset.
TEST(Argumentos, IntervaloSemNumeroPositivoEDesconhecido) {
    for (const char* argumento :
         {"--intervalo-ifood=0", "--intervalo-ifood=-5", "--intervalo-ifood=abc",
          "--intervalo-ifood=", "--intervalo-ifood", "--intervalo-ifood=10x", "--intervalo=100"}) {
        const TArgumentos lidos = LerArgumentos({"pedivia", argumento});
        EXPECT_EQ(lidos.desconhecidos, QStringList{argumento}) << argumento;
        EXPECT_FALSE(lidos.intervaloIfood.has_value()) << argumento;
    }
}

}  // namespace
}  // namespace pedivia
