#pragma once

namespace pedivia {

// `pedivia --sincronizar`: opens the database from the local settings, brings its schema up to date
// and runs one inter-store synchronisation cycle, its panel lines on standard output as
// "[Sincronização] …". 0 when the cycle ran to its end, 1 when it could not (the reason on standard
// error).
int SincronizarNoTerminal();

}  // namespace pedivia
