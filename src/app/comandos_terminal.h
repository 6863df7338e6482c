#pragma once
// The one-shot commands of the program's command line that run an integration once on the terminal and
// end, beside or without a running Pedivia: each opens the database from the local settings, brings its
// schema up to date and prints its panel lines on standard output. Exit codes: 0 when the run
// completed, 1 when it failed (the reason on standard error), 2 for options it cannot use.
#include <optional>
#include <string>

namespace pedivia {

// `pedivia --ecommerce-importar`: one import of the e-commerce site's new orders, then the report of
// the dispatched site sales; lines as "[Ecommerce] …".
int ImportarEcommerceNoTerminal();

// `pedivia --enviar-vendas [--manual] [--de AAAA-MM-DD --ate AAAA-MM-DD]`: one sales upload to the
// dashboard, of the given days or of the last ten as the periodic upload does; lines as "[Vendas] …",
// then how many documents the dashboard accepted. A refused document still completes the run.
int EnviarVendasNoTerminal(bool manual, const std::optional<std::string>& de,
                           const std::optional<std::string>& ate);

// `pedivia --enviar-produtos`: one product and category upload to the dashboard; its outcome as
// "[Produtos] …" lines.
int EnviarProdutosNoTerminal();

}  // namespace pedivia
