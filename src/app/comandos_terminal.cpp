/*
 * Runs one import or upload from start to finish and turns its outcome into an exit code. Each
 * command makes its own TPromptTerminal and passes a lambda to ExecutarComBanco, which opens the
 * database, updates the schema and then calls the lambda with the data module and a panel.
 * Progress lines go through the panel, error messages through terminal.Erro. The lambdas capture
 * local variables by reference, which holds because ExecutarComBanco calls them before it returns.
 */
#include "app/comandos_terminal.h"

#include <exception>
#include <functional>

#include "app/prompt_terminal.h"
#include "common/data_hora.h"
#include "common/log_diario.h"
#include "dashboard/produtos_integrar.h"
#include "dashboard/vendas.h"
#include "dashboard/vendas_thread.h"
#include "db/database.h"
#include "db/dm.h"
#include "db/trava_importacao.h"
#include "ecommerce/integracao_ecommerce.h"

namespace pedivia {

namespace {

// Runs one command with the database of the local settings open and its schema up to date, its panel
// lines on standard output after `prefixo`. Answers the command's exit code; an error ends it with 1,
// the reason on standard error.
int ExecutarComBanco(TPromptTerminal& terminal, const char* prefixo,
                     const std::function<int(TDM&, TPainelTerminal&)>& comando) {
    TPainelTerminal painel(terminal, prefixo);
    try {
        // Lives inside the try: the data module outlasts the command but is already destroyed when
        // the catch block runs, so the handler can rely on the terminal alone.
        TDM dm;
        dm.DataModuleCreate();
        TDataBase banco(dm);
        banco.ExecutarQuerys();
        return comando(dm, painel);
    } catch (const std::exception& e) {
        terminal.Erro(e.what());
        return 1;
    }
}

bool DiaValido(const std::string& texto) {
    // The length test refuses a text with anything after the day, such as a time, even if
    // LerISO8601 can read it. EnviarVendasNoTerminal needs this fixed width to compare two days as
    // text.
    return texto.size() == 10 && LerISO8601(texto).has_value();
}

}  // namespace

int ImportarEcommerceNoTerminal() {
    TPromptTerminal terminal;
    return ExecutarComBanco(terminal, "[Ecommerce] ", [&](TDM& dm, TPainelTerminal& painel) {
        // One importer per store: the lock goes with the command's connection when it ends.
        TTravaImportacao trava(dm.conexao);
        // Taken before the importer is even built, so a run that finds the store busy leaves with
        // 1, having written the notice to the log and the terminal.
        if (!trava.Tomar()) {
            const std::string aviso = trava.AvisoOcupada();
            GravarLog(aviso, "SITE\\");
            terminal.Erro(aviso);
            return 1;
        }
        TIntegracaoEcommerce ecommerce(dm, &painel);
        ecommerce.Integrar();
        if (ecommerce.Config().FURL.empty()) return 1;
        // Read before BuscarDespacho runs, so the answer describes the import alone and decides
        // whether "nenhum pedido novo" is shown.
        const bool novos = ecommerce.TemPedido();
        ecommerce.BuscarDespacho();
        if (!novos && !ecommerce.Falhou()) ExibirLog(&painel, "nenhum pedido novo");
        if (ecommerce.Falhou()) {
            // Zero here means the run failed without a count of orders, which selects the general
            // message; 1 gives "1 pedido do site não integrado" and 3 gives "3 pedidos do site não
            // integrados".
            const int pedidos = ecommerce.PedidosComFalha();
            terminal.Erro(
                pedidos > 0
                    ? std::to_string(pedidos) +
                          (pedidos == 1 ? " pedido do site não integrado"
                                        : " pedidos do site não integrados") +
                          "; nova tentativa na próxima importação (veja as linhas acima e LOGS/SITE)"
                    : "a importação do e-commerce não foi concluída; veja as linhas acima e LOGS/SITE");
            return 1;
        }
        return 0;
    });
}

int EnviarVendasNoTerminal(bool manual, const std::optional<std::string>& de,
                           const std::optional<std::string>& ate) {
    TPromptTerminal terminal;
    // Both dates or neither: the first test refuses a lone one, so `*ate` can be read wherever
    // `de` is set, here and below. This comes before the database is opened, so unusable options
    // cost no connection.
    if (de.has_value() != ate.has_value() || (de && (!DiaValido(*de) || !DiaValido(*ate)))) {
        terminal.Erro("informe --de AAAA-MM-DD e --ate AAAA-MM-DD juntos, com datas válidas");
        return 2;
    }
    // Both are AAAA-MM-DD: their texts sort as their days.
    if (de && *de > *ate) {
        // The same day on both sides does not get here: it is a valid period of one day.
        terminal.Erro("a data de --de (" + *de + ") é posterior à de --ate (" + *ate + ")");
        return 2;
    }
    return ExecutarComBanco(terminal, "[Vendas] ", [&](TDM& dm, TPainelTerminal& painel) {
        TVendas vendas(dm, &painel);
        vendas.Manual = manual;
        // After the checks above the two dates are given together or left out together, so a given
        // day is not mixed with a default one.
        vendas.dataIni = de ? *de : TVendasThread::DataInicial();
        vendas.dataFim = ate ? *ate : TVendasThread::DataFinal();
        vendas.Executar();
        if (vendas.NaoConfigurado()) return 1;
        // Printed before the test for an unfinished upload, so the totals also appear when part of
        // it was not sent.
        ExibirLog(&painel, "vendas aceitas: " + std::to_string(vendas.VendasAceitas) +
                               ", recusadas: " + std::to_string(vendas.VendasRecusadas) +
                               "; itens de vendas aceitos: " + std::to_string(vendas.ItensAceitos) +
                               ", recusados: " + std::to_string(vendas.ItensRecusados));
        if (vendas.NaoEnviado()) {
            terminal.Erro("não enviado: " + vendas.MotivoNaoEnviado + " (" +
                          std::to_string(vendas.VendasNaoEnviadas) + " venda(s) e " +
                          std::to_string(vendas.ItensNaoEnviados) +
                          " lista(s) de itens; nova tentativa no próximo envio)");
            return 1;
        }
        return 0;
    });
}

int EnviarProdutosNoTerminal() {
    TPromptTerminal terminal;
    return ExecutarComBanco(terminal, "[Produtos] ", [&](TDM& dm, TPainelTerminal& painel) {
        TProdutosIntegrar produtos(dm);
        produtos.Executar();
        if (produtos.NaoConfigurado()) {
            terminal.Erro("dashboard não configurado ([dashboard] url vazio)");
            return 1;
        }
        // Words one outcome line, with the reason for not sending taking precedence over the
        // count: a total of 12 accepted gives "12 aceitos", a total of 0 "nenhum enviado". The two
        // words are parameters because "categorias" needs the feminine forms.
        auto resultado = [](int32_t total, bool aceito, const std::string& naoEnviado, const char* aceitos,
                            const char* recusados) {
            if (!naoEnviado.empty()) return "não enviado: " + naoEnviado;
            return total == 0 ? std::string("nenhum enviado")
                              : std::to_string(total) + " " + (aceito ? aceitos : recusados);
        };
        ExibirLog(&painel, "produtos: " + resultado(produtos.TotalProdutos(), produtos.ProdutosAceitos(),
                                                    produtos.ProdutosNaoEnviados(), "aceitos", "recusados"));
        ExibirLog(&painel,
                  "categorias: " + resultado(produtos.TotalCategorias(), produtos.CategoriasAceitas(),
                                             produtos.CategoriasNaoEnviadas(), "aceitas", "recusadas"));
        // One reason is enough for the error line: that of the products comes first, that of the
        // categories is used when the products have none. An outcome of "recusados" leaves both
        // empty and so still ends with 0.
        const std::string& naoEnviado = !produtos.ProdutosNaoEnviados().empty()
                                            ? produtos.ProdutosNaoEnviados()
                                            : produtos.CategoriasNaoEnviadas();
        if (!naoEnviado.empty()) {
            terminal.Erro("não enviado: " + naoEnviado + "; nova tentativa no próximo envio");
            return 1;
        }
        return 0;
    });
}

}  // namespace pedivia
