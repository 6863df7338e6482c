#pragma once
// A production printer of the store (kitchen, bar: ESC/POS printers) with the settings the point of
// sale drives it with, one row of IMPRESSORA. Fields in the order of the table's statements.
#include <cstdint>
#include <string>
#include <vector>

#include "common/registro.h"
#include "printers/orm_atributos.h"

namespace pedivia {

class TImpressora : public TRegistro {
public:
    static constexpr Tabela AtributoTabela{"IMPRESSORA"};

    int32_t FId = 0;                 // the printer's number
    std::string FDescricao;          // its name
    int32_t FModelo = 0;             // position in ModelosImpressora()
    std::string FPorta;              // the port, as chosen or typed
    std::string FDeviceParams;       // device parameters; the window stores it empty
    int32_t FColunas = 0;            // characters per line
    int32_t FEspacoEntreLinhas = 0;  // line spacing
    int32_t FLinhasBuffer = 0;
    int32_t FLinhasPular = 0;     // lines fed before the cut
    int32_t FCortarPapel = 0;     // 1: the paper is cut
    int32_t FControlePort = 0;    // 1: the port is opened for each command and closed after it
    int32_t FTraduzirTags = 0;    // 1: formatting and barcode tags are translated
    int32_t FIgnorarTags = 0;     // 1: tags are printed as plain text
    int32_t FPaginaDeCodigo = 0;  // position in PaginasDeCodigo()

    std::vector<Campo> Campos() override {
        return {Pk(CAMPO(FId)),
                CAMPO(FDescricao),
                CAMPO(FModelo),
                CAMPO(FPorta),
                CAMPO(FDeviceParams),
                CAMPO(FColunas),
                CAMPO(FEspacoEntreLinhas),
                CAMPO(FLinhasBuffer),
                CAMPO(FLinhasPular),
                CAMPO(FCortarPapel),
                CAMPO(FControlePort),
                CAMPO(FTraduzirTags),
                CAMPO(FIgnorarTags),
                CAMPO(FPaginaDeCodigo)};
    }
};

// The printer models, in the order their positions are stored (ppTexto = 0).
const std::vector<std::string>& ModelosImpressora();
// The code pages, in the order their positions are stored (pcNone = 0).
const std::vector<std::string>& PaginasDeCodigo();

}  // namespace pedivia
