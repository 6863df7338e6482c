// pedivia-sandbox: the local simulator of Pedivia's outside services on 127.0.0.1, for the demo and the
// end-to-end tests. See README.md beside this file.
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <thread>

#include "arquivo_estado.h"
#include "certificados_sandbox.h"
#include "opcoes_sandbox.h"
#include "servico_atualizacao.h"
#include "servico_cep.h"
#include "servico_dashboard.h"
#include "servico_dropbox.h"
#include "servico_ifood.h"
#include "servico_site.h"
#include "servico_vitrinet.h"
#include "servidor_ftp_sandbox.h"
#include "servidor_sandbox.h"
#include "tokens_sandbox.h"

using namespace pedivia::sandbox;

namespace {

// The chosen port for scripts that start the sandbox in the background; written whole or not at all.
void GravarPorta(const std::filesystem::path& pasta, int porta) {
    // Kept in the same folder as the final file, so that the rename stays within one file system
    // and can replace an earlier "porta" in a single step.
    const auto novo = pasta / "porta.novo";
    {
        // The inner block closes the stream, and so flushes it, before the rename; otherwise the
        // final name could appear while the number was still in the buffer.
        std::ofstream saida(novo);
        saida << porta << '\n';
    }
    std::filesystem::rename(novo, pasta / "porta");
}

uint64_t SementeAleatoria() {
    std::random_device origem;
    // Each draw of random_device gives an unsigned int, so two draws are joined: one fills the
    // upper 32 bits, the other the lower 32.
    return (static_cast<uint64_t>(origem()) << 32) | origem();
}

}  // namespace

int main(int argc, char** argv) {
    TOpcoesSandbox opcoes;
    try {
        // The program name is dropped here, so LerOpcoes sees the first option at index 0.
        opcoes = LerOpcoes(argc - 1, argv + 1);
    } catch (const EOpcaoInvalida& e) {
        std::cerr << "pedivia-sandbox: " << e.what() << "\n\n" << TextoAjuda();
        // Status 2 means a bad command line, while 1, at the end of main, means a failure while
        // starting or serving.
        return 2;
    }
    if (opcoes.ajuda) {
        std::cout << TextoAjuda();
        return 0;
    }

    // A dropped connection must not end the process, and SIGINT/SIGTERM go to one waiting thread so
    // that the server stops cleanly.
    signal(SIGPIPE, SIG_IGN);
    sigset_t sinais;
    sigemptyset(&sinais);
    sigaddset(&sinais, SIGINT);
    sigaddset(&sinais, SIGTERM);
    // New threads inherit this mask, so it must be set before the first one is started. A thread
    // with these signals unblocked could receive one and end the process by default action, past
    // the sigwait below. A signal that arrives during start-up stays pending until that sigwait.
    pthread_sigmask(SIG_BLOCK, &sinais, nullptr);

    try {
        const TCertificadosSandbox certificados(opcoes.pasta);
        // Locals are destroyed in reverse order, so tokens and estado, declared before the
        // services that receive them, outlive those services.
        TTokensSandbox tokens(opcoes.pasta);
        TArquivoEstado estado(opcoes.estado);
        // Tests whether a seed was given, not its value, so --semente 0 is a seed like others. The
        // three order services share this number, and it is printed as SEMENTE so that a run with
        // a drawn seed can be started again with the same one.
        const uint64_t semente = opcoes.semente ? *opcoes.semente : SementeAleatoria();

        TServidorSandbox servidor(certificados, std::chrono::milliseconds(opcoes.atrasoMs));
        TServicoIfood ifood(
            {opcoes.merchantId,
             opcoes.nomeLoja,
             semente,
             {opcoes.clientId, opcoes.clientSecret, opcoes.codigoAutorizacao, opcoes.verificador,
              opcoes.validadeToken, opcoes.usuarioPosApi, opcoes.senhaPosApi},
             opcoes.eventosForaDeOrdem,
             opcoes.prazoConfirmacao,
             opcoes.limitesIfood},
            tokens, estado);
        TServicoCep cep;
        TServicoVitrinet vitrinet({opcoes.chaveParceiro, semente}, estado);
        TServicoDropbox dropbox({opcoes.dropboxAppKey, opcoes.dropboxAppSecret, opcoes.dropboxRefreshToken,
                                 opcoes.dropboxValidadeToken},
                                tokens, opcoes.pasta / "dropbox");
        TServicoSite site({opcoes.emailLoja, opcoes.prefixoToken, semente}, estado);
        TServicoDashboard dashboard({opcoes.emailLoja, opcoes.prefixoToken});
        servidor.Adicionar(ifood);
        servidor.Adicionar(cep);
        servidor.Adicionar(vitrinet);
        servidor.Adicionar(dropbox);
        servidor.Adicionar(site);
        servidor.Adicionar(dashboard);
        // Stays null without an FTP folder; the FTP lines of the output below depend on this
        // pointer.
        std::unique_ptr<TServidorFtpSandbox> ftp;
        if (!opcoes.ftpPasta.empty())
            ftp = std::make_unique<TServidorFtpSandbox>(
                TConfigFtp{opcoes.ftpPasta, opcoes.ftpPorta, opcoes.ftpUsuario, opcoes.ftpSenha,
                           opcoes.ftpListagemComPasta, opcoes.ftpFalhaEnvio});
        // Releases are fetched over plain HTTP, from a server of their own.
        TServidorSandbox servidorAtualizacao(std::chrono::milliseconds(opcoes.atrasoMs));
        TServicoAtualizacao atualizacao(opcoes.atualizacoes);
        servidorAtualizacao.Adicionar(atualizacao);

        // The returned port is the one to announce, since opcoes.porta may be 0, which asks for a
        // free one. Both servers open their ports before the port file and the output are written.
        const int porta = servidor.Abrir(opcoes.porta);
        servidorAtualizacao.Abrir(opcoes.portaAtualizacao);
        // Served on a thread of its own for as long as the main server serves.
        struct TExecucaoParalela {
            // Members are initialised in this order, and the thread's initialiser already uses
            // servidor, so the reference must stay first. The thread also holds this object's
            // address, so the object must not be copied or moved.
            TServidorSandbox& servidor;
            std::thread execucao{[this] { servidor.Executar(); }};
            // Runs on normal exit and when an exception leaves the block. Stopping comes first, as
            // join would otherwise wait for Executar for ever; without the join, destroying a
            // running std::thread would terminate the process. Being declared after the update
            // server and its service, this object ends the thread before they are destroyed.
            ~TExecucaoParalela() {
                servidor.Parar();
                execucao.join();
            }
        } execucaoAtualizacao{servidorAtualizacao};
        servidorAtualizacao.EsperarExecucao();
        GravarPorta(opcoes.pasta, porta);
        // One KEY=value pair per line for scripts to read. Endereco ends in a slash, which is why
        // paths are appended directly and DASHBOARD cuts the last character. ESTADO is left empty
        // when no state file is in use.
        std::cout << "PORTA=" << porta << '\n'
                  << "ENDERECO=" << servidor.Endereco() << '\n'
                  << "CA=" << std::filesystem::absolute(certificados.ArquivoCA()).string() << '\n'
                  << "ATUALIZACAO=" << servidorAtualizacao.Endereco() << '\n'
                  << "ATUALIZACOES=" << std::filesystem::absolute(atualizacao.Pasta()).string() << '\n'
                  << "MERCHANT_ID=" << opcoes.merchantId << '\n'
                  << "PARCEIRO=" << servidor.Endereco() << "api/partner/v1/" << '\n'
                  << "SITE=" << servidor.Endereco() << "gerente1" << '\n'
                  << "DASHBOARD=" << servidor.Endereco().substr(0, servidor.Endereco().size() - 1) << '\n'
                  << "SEMENTE=" << semente << '\n'
                  << "ESTADO=" << (estado.Ativo() ? std::filesystem::absolute(estado.Arquivo()).string() : "")
                  << '\n'
                  << "DROPBOX=" << std::filesystem::absolute(opcoes.pasta / "dropbox").string() << '\n';
        if (ftp)
            std::cout << "FTP_PORTA=" << ftp->Porta() << '\n'
                      << "FTP_PASTA=" << std::filesystem::absolute(opcoes.ftpPasta).string() << '\n';
        // Output to a pipe or file is normally buffered in full, so a script waiting for these
        // lines could see nothing until the program ended.
        std::cout << std::flush;
        TServidorSandbox::Imprimir("pedivia-sandbox ouvindo em " + servidor.Endereco() +
                                   (certificados.CriouCA() ? " (nova CA criada)" : ""));

        if (opcoes.pedidosACada > 0) ifood.GerarPeriodicamente(opcoes.pedidosACada);
        if (opcoes.pedidosParceiroACada > 0) vitrinet.GerarPeriodicamente(opcoes.pedidosParceiroACada);
        if (opcoes.pedidosSiteACada > 0) site.GerarPeriodicamente(opcoes.pedidosSiteACada);
        // Captures sinais and servidor by reference, so it has to be joined before they go out of
        // scope. Parar makes the Executar call below return.
        std::thread esperaSinal([&] {
            int sinal = 0;
            sigwait(&sinais, &sinal);
            servidor.Parar();
        });
        servidor.Executar();
        // Wakes the waiting thread when the server ended for another reason.
        pthread_kill(esperaSinal.native_handle(), SIGTERM);
        // Must follow the pthread_kill, as the handle is valid only until the join. When the
        // server ended by itself, the thread wakes from that signal and calls Parar on a server
        // that has already left Executar.
        esperaSinal.join();
        TServidorSandbox::Imprimir("pedivia-sandbox encerrado");
    } catch (const std::exception& e) {
        std::cerr << "pedivia-sandbox: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
