#pragma once
// The one-shot commands of the program's command line that run an integration once on the terminal and
// end, beside or without a running Pedivia: each opens the database from the local settings, brings its
// schema up to date and prints its panel lines on standard output. Exit codes: 0 when the run
// completed, 1 when it failed (the reason on standard error).

namespace pedivia {

// `pedivia --ecommerce-importar`: one import of the e-commerce site's new orders, then the report of
// the dispatched site sales; lines as "[Ecommerce] …".
int ImportarEcommerceNoTerminal();

}  // namespace pedivia
