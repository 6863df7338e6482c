#include "ifood/pedidos_pendentes.h"

#include <stdexcept>
#include <string>

#include "common/funcoes_ifood.h"
#include "db/dm.h"
#include "db/query.h"
#include "ifood/ifood_comum.h"
#include "ifood/merchant_pedido.h"
#include "platform/pastas.h"

namespace pedivia {

namespace fs = std::filesystem;

namespace {

constexpr int64_t SegundosEspera = 300;

std::string LerPedidoGuardado(const fs::path& arquivo) {
    auto texto = LerLinhasJuntas(arquivo);
    if (!texto) throw std::runtime_error("Não foi possível ler " + arquivo.string());
    return std::move(*texto);
}

// Runs before a name is joined to a path, so a refused name raises before any folder or file is
// touched.
void ExigirNomeSimples(std::string_view nome) {
    if (!NomeArquivoSimples(nome))
        throw std::invalid_argument("nome de arquivo inválido: \"" + std::string(nome) + "\"");
}

}  // namespace

bool TemPedidosEmAprovacao(TDM& dm) {
    TQuery q(dm.conexao);
    q.SQL(
        "Select * from venda where canal in(1,2) and SIT_001 <> 2 and confirmou_ifood = false and "
        "cast(ven_004 as date) = current_date and cancelou_sistema = false");
    q.Open();
    return !q.Eof();
}

std::optional<fs::path> ArquivoToqueIfood() {
    fs::path arquivo = PastaSemCaixa(PastaPrograma(), "toque_ifood.mp3");
    std::error_code ec;
    // The error code overload makes a failed lookup count as an absent file instead of raising.
    if (!fs::is_regular_file(arquivo, ec)) return std::nullopt;
    return arquivo;
}

fs::path PastaPedidosDoDia(TDateTime momento) {
    return PastaSemCaixa(PastaTrabalho(), "Pedidos\\" + FormatarDataHora("dd-mm-yyyy", momento));
}

bool MoverArquivoPedido(std::string_view nome, std::string_view subpasta, TDateTime momento,
                        std::string_view novoNome) {
    if (novoNome.empty()) novoNome = nome;
    ExigirNomeSimples(nome);
    ExigirNomeSimples(novoNome);
    const fs::path pasta = PastaPedidosDoDia(momento);
    const fs::path origem = pasta / (std::string(nome) + ".txt");
    if (!fs::is_regular_file(origem)) return false;
    const fs::path destino = PastaSemCaixa(pasta, subpasta);
    CriarPastaPrivada(destino);
    fs::rename(origem, destino / (std::string(novoNome) + ".txt"));
    return true;
}

void VerificarPedido(TDateTime agora) {
    try {
        const fs::path pasta = PastaPedidosDoDia(agora);
        for (const std::string& nome : TFuncoesIFood().ListarArquivos(pasta, false, "")) {
            auto pedido = TMerchantPedido::FromJsonString(LerPedidoGuardado(pasta / nome));
            if (!pedido) throw std::runtime_error(nome + " não traz um pedido");
            const TDateTime limite = HoraDaLoja(pedido->FCreatedAt).SomarSegundos(SegundosEspera);
            if (agora >= limite) MoverArquivoPedido(pedido->FDisplayId, "Cancelados", agora);
        }
    } catch (...) {
        // Whatever stopped the scan is met again by the next one; the files after it wait till then.
    }
}

void VerificarPedido() {
    VerificarPedido(TDateTime::Agora());
}

}  // namespace pedivia
