// The version marker, alone in its unit: a program built one version ahead (the newer release of the
// updater's demo and tests) links its own marker, compiled with PEDIVIA_VERSAO_MARCA, and the library's
// copy of this unit is then never linked in, so the program file carries one marker only.
#include "platform/versao.h"

#ifndef PEDIVIA_VERSAO_MARCA
#define PEDIVIA_VERSAO_MARCA PEDIVIA_VERSAO
#endif

namespace pedivia {

// Kept by the compiler and the linker although nothing but VersaoPrograma reads it: it is there for
// file scans.
__attribute__((used, retain, section(".pedivia_versao"))) extern const char MarcaVersao[] =
    "PEDIVIA-VERSION:" PEDIVIA_VERSAO_MARCA;

}  // namespace pedivia
