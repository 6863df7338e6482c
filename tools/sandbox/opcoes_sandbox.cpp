/*
 * Turns the command line into a TOpcoesSandbox and supplies the help text. LerOpcoes starts from
 * the structure's defaults and overwrites a field for each option it meets, passing numbers
 * through Numero, which checks the form and the lower bound. Upper bounds for ports and the
 * default that depends on another option are settled after the loop, once the arguments have all
 * been read. Bad input raises EOpcaoInvalida, which main reports together with TextoAjuda.
 */
#include "opcoes_sandbox.h"

#include <fmt/format.h>

#include <charconv>
#include <string_view>

namespace pedivia::sandbox {

namespace {

// T sets the accepted range as well as the result type: for uint64_t a minus sign is not accepted
// at all, while for int "-1" is parsed and then refused by minimo. from_chars ignores the locale
// and takes neither leading spaces nor a plus sign.
template <class T>
T Numero(std::string_view opcao, std::string_view texto, T minimo) {
    T valor{};
    auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
    // The three tests catch different input: erro is set for empty or non-numeric text and for
    // overflow, such as 99999999999 for an int; fim stops early on a trailing character, as in
    // "80x"; and minimo refuses a well-formed number that is too small, such as 0 for
    // --validade-token.
    if (erro != std::errc() || fim != texto.data() + texto.size() || valor < minimo)
        throw EOpcaoInvalida(fmt::format("valor inválido para {}: \"{}\"", opcao, texto));
    return valor;
}

}  // namespace

// Expects the arguments without the program name. When an option is repeated, the last value wins,
// but an earlier invalid one still raises.
TOpcoesSandbox LerOpcoes(int argc, char** argv) {
    TOpcoesSandbox o;
    for (int i = 0; i < argc; ++i) {
        const std::string_view opcao = argv[i];
        // Help takes no value, so this test has to come before the one that demands a following
        // argument. Parsing goes on afterwards, and a later mistake still raises: "--ajuda --porta
        // x" ends in an error, not in the help.
        if (opcao == "--ajuda" || opcao == "-h" || opcao == "--help") {
            o.ajuda = true;
            continue;
        }
        // The name has not been compared with the known options yet, so a last argument standing
        // alone may be either a misspelt option or one that lacks its value; the message covers
        // both.
        if (i + 1 >= argc) throw EOpcaoInvalida(fmt::format("opção sem valor ou desconhecida: {}", opcao));
        // The next argument is taken as the value whatever it looks like. With "--loja --porta 80"
        // the shop is named "--porta", and "80" is then read as an option without a value and
        // raises.
        const std::string_view valor = argv[++i];
        // A new numeric option needs the right minimum: 0 where zero has a meaning of its own,
        // such as a free port or no periodic orders, and 1 for token lifetimes. A new option also
        // needs its line in TextoAjuda, which is not built from this chain.
        if (opcao == "--pasta")
            o.pasta = std::string(valor);
        else if (opcao == "--porta")
            o.porta = Numero<int>(opcao, valor, 0);
        else if (opcao == "--pedidos-a-cada")
            o.pedidosACada = Numero<int>(opcao, valor, 0);
        else if (opcao == "--eventos-fora-de-ordem")
            o.eventosForaDeOrdem = Numero<int>(opcao, valor, 0);
        else if (opcao == "--estado")
            o.estado = std::string(valor);
        else if (opcao == "--semente")
            o.semente = Numero<uint64_t>(opcao, valor, 0);
        else if (opcao == "--client-id")
            o.clientId = valor;
        else if (opcao == "--client-secret")
            o.clientSecret = valor;
        else if (opcao == "--merchant-id")
            o.merchantId = valor;
        else if (opcao == "--loja")
            o.nomeLoja = valor;
        else if (opcao == "--codigo-autorizacao")
            o.codigoAutorizacao = valor;
        else if (opcao == "--verificador")
            o.verificador = valor;
        else if (opcao == "--validade-token")
            o.validadeToken = Numero<int>(opcao, valor, 1);
        else if (opcao == "--prazo-confirmacao")
            o.prazoConfirmacao = Numero<int>(opcao, valor, 0);
        else if (opcao == "--limites-ifood") {
            // Only these exact spellings pass, lower case and without the accent. Without this
            // check the comparison below would quietly read "Sim" as no and switch the limits off.
            if (valor != "sim" && valor != "nao")
                throw EOpcaoInvalida(fmt::format("valor inválido para {}: \"{}\"", opcao, valor));
            o.limitesIfood = valor == "sim";
        } else if (opcao == "--chave-parceiro")
            o.chaveParceiro = valor;
        else if (opcao == "--pedidos-parceiro-a-cada")
            o.pedidosParceiroACada = Numero<int>(opcao, valor, 0);
        else if (opcao == "--usuario-pos-api")
            o.usuarioPosApi = valor;
        else if (opcao == "--senha-pos-api")
            o.senhaPosApi = valor;
        else if (opcao == "--dropbox-app-key")
            o.dropboxAppKey = valor;
        else if (opcao == "--dropbox-app-secret")
            o.dropboxAppSecret = valor;
        else if (opcao == "--dropbox-refresh-token")
            o.dropboxRefreshToken = valor;
        else if (opcao == "--dropbox-validade-token")
            o.dropboxValidadeToken = Numero<int>(opcao, valor, 1);
        else if (opcao == "--ftp-pasta")
            o.ftpPasta = std::string(valor);
        else if (opcao == "--ftp-porta")
            o.ftpPorta = Numero<int>(opcao, valor, 0);
        else if (opcao == "--ftp-usuario")
            o.ftpUsuario = valor;
        else if (opcao == "--ftp-senha")
            o.ftpSenha = valor;
        else if (opcao == "--ftp-listagem") {
            // Checked for the same reason as --limites-ifood: the field is a yes or no, and a
            // misspelt word would otherwise count as "sem-pasta".
            if (valor != "com-pasta" && valor != "sem-pasta")
                throw EOpcaoInvalida(fmt::format("valor inválido para {}: \"{}\"", opcao, valor));
            o.ftpListagemComPasta = valor == "com-pasta";
        } else if (opcao == "--ftp-falha-envio") {
            // Unlike the two options above, the word itself is stored. No word stands for normal
            // uploads; they are what remains when the option is left out.
            if (valor != "recusar" && valor != "cortar")
                throw EOpcaoInvalida(fmt::format("valor inválido para {}: \"{}\"", opcao, valor));
            o.ftpFalhaEnvio = valor;
        } else if (opcao == "--atraso-ms")
            o.atrasoMs = Numero<int>(opcao, valor, 0);
        else if (opcao == "--email-loja")
            o.emailLoja = valor;
        else if (opcao == "--prefixo-token")
            o.prefixoToken = valor;
        else if (opcao == "--pedidos-site-a-cada")
            o.pedidosSiteACada = Numero<int>(opcao, valor, 0);
        else if (opcao == "--atualizacoes")
            o.atualizacoes = std::string(valor);
        else if (opcao == "--porta-atualizacao")
            o.portaAtualizacao = Numero<int>(opcao, valor, 0);
        else
            throw EOpcaoInvalida(fmt::format("opção desconhecida: {}", opcao));
    }
    // Numero knows only a lower bound, so the ports' upper bound is tested here: 65535 passes,
    // 65536 raises. These tests also run when help was asked for.
    if (o.porta > 65535) throw EOpcaoInvalida("valor inválido para --porta");
    if (o.portaAtualizacao > 65535) throw EOpcaoInvalida("valor inválido para --porta-atualizacao");
    if (o.ftpPorta > 65535) throw EOpcaoInvalida("valor inválido para --ftp-porta");
    // Has to wait until the loop is over, because --pasta may come after other options. With
    // "--pasta /tmp/x" and no --atualizacoes the folder becomes /tmp/x/atualizacoes; an empty
    // value for --atualizacoes gives the same result.
    if (o.atualizacoes.empty()) o.atualizacoes = o.pasta / "atualizacoes";
    return o;
}

// main prints this to standard output when help is asked for, and to standard error after the
// message of an invalid option.
std::string TextoAjuda() {
    // The defaults quoted here are plain text, separate from the values in TOpcoesSandbox, so a
    // change to one must be made in the other too. In the raw string a closing parenthesis
    // followed directly by a double quote would end the literal. The DIR in the default of
    // --atualizacoes is the one given to --pasta.
    return R"(pedivia-sandbox: simulador local dos serviços externos do Pedivia (iFood, Tavu Web, CEP,
DropBox, FTP, atualização, site de e-commerce, dashboard)

Uso: pedivia-sandbox [opções]
  --pasta DIR                 certificados (ca.pem), chave dos tokens e o arquivo "porta" (padrão: sandbox)
  --porta N                   porta em 127.0.0.1; 0 escolhe uma livre (padrão: 0)
  --pedidos-a-cada SEGUNDOS   gera um pedido iFood a cada intervalo; 0 só sob pedido (padrão: 0)
  --eventos-fora-de-ordem N   a cada N respostas do polling com dois ou mais eventos, lista-os do mais
                              novo ao mais antigo, como o iFood avisa que pode acontecer (padrão: 0, nunca)
  --estado ARQUIVO            guarda pedidos, eventos e vínculos neste JSON e os retoma ao reiniciar
  --semente N                 semente do gerador de pedidos (padrão: aleatória, mostrada ao iniciar)
  --client-id ID              credenciais aceitas pelo serviço de token (padrão: sandbox-client)
  --client-secret SEGREDO     (padrão: sandbox-secret)
  --merchant-id ID            identificador da loja no iFood
  --loja NOME                 nome da loja nos pedidos (padrão: Cantina Bella Napoli)
  --codigo-autorizacao COD    vínculo pronto: código de autorização aceito sem o diálogo de vinculação
  --verificador VER           e o verificador que o acompanha
  --validade-token SEGUNDOS   validade dos tokens de acesso (padrão: 21600)
  --prazo-confirmacao SEGUNDOS
                              o iFood cancela o pedido não confirmado após este prazo, contado da
                              criação (do início do preparo, se agendado); 0 nunca (padrão: 480)
  --limites-ifood sim|nao     responde 429 além dos limites de chamadas por minuto publicados pelo
                              iFood (padrão: sim)
  --chave-parceiro CHAVE      a X-API-KEY aceita pela API do Tavu Web
  --pedidos-parceiro-a-cada SEGUNDOS
                              gera um pedido Tavu Web a cada intervalo; 0 só sob pedido (padrão: 0)
  --usuario-pos-api USUARIO   login da loja aceito pela API POS antiga (padrão: sandbox-usuario)
  --senha-pos-api SENHA       e a senha que o acompanha (padrão: sandbox-senha)
  --dropbox-app-key CHAVE     credenciais aceitas pelo DropBox (padrão: sandboxdropbox1)
  --dropbox-app-secret SEGREDO  (padrão: sandboxsegredo1)
  --dropbox-refresh-token TOKEN (padrão: sandbox-dropbox-refresh-token)
  --dropbox-validade-token SEGUNDOS  validade dos tokens de acesso do DropBox (padrão: 14400)
  --ftp-pasta DIR             inicia também um servidor FTP cuja conta tem esta pasta (padrão: nenhum)
  --ftp-porta N               porta do FTP em 127.0.0.1; 0 escolhe uma livre (padrão: 0)
  --ftp-usuario USUARIO       conta do FTP (padrão: pedivia)
  --ftp-senha SENHA           (padrão: sandbox-ftp)
  --ftp-listagem com-pasta|sem-pasta  "NLST pasta" responde "pasta/nome" ou só "nome" (padrão: sem-pasta)
  --ftp-falha-envio recusar|cortar  todo envio é recusado (552) ou cortado após 1 KiB (426), deixando o
                              arquivo parcial no servidor (padrão: envios normais)
  --atraso-ms MS              segura cada resposta por MS milissegundos, como num link real (padrão: 0)
  --email-loja EMAIL          e-mail da loja no site de e-commerce e no dashboard
                              (padrão: contato@bellanapoli.com.br)
  --prefixo-token TEXTO       prefixo do token da loja (o token é o MD5 do prefixo e do e-mail)
  --pedidos-site-a-cada S     gera um pedido do site a cada intervalo; 0 só sob pedido (padrão: 0)
  --atualizacoes DIR          pasta das versões publicadas com pedivia-release (padrão: DIR/atualizacoes)
  --porta-atualizacao N       porta HTTP do servidor de atualização; 0 escolhe uma livre (padrão: 0)
)";
}

}  // namespace pedivia::sandbox
