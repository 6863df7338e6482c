/*
 * Carries a signal out of its handler through a pipe: the handler writes a byte, the notifier
 * wakes in the event loop and Encerrar leads to quit. The application object must exist before
 * this one is built.
 */
#include "app/sinais_encerramento.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>

namespace pedivia {

namespace {

int GPipe[2] = {-1, -1};

void AoSinal(int) {
    const char c = 1;
    // Only async-signal-safe work here; the event loop does the rest.
    [[maybe_unused]] ssize_t n = write(GPipe[1], &c, 1);
}

}  // namespace

TSinaisEncerramento::TSinaisEncerramento() {
    if (GPipe[0] < 0 && pipe2(GPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    FAviso = std::make_unique<QSocketNotifier>(GPipe[0], QSocketNotifier::Read);
    connect(FAviso.get(), &QSocketNotifier::activated, this, [this] {
        char c[16];
        // Emptying the pipe stops the notifier from firing again; being non-blocking, the last
        // read fails instead of waiting. Signals that pile up give one Encerrar.
        while (read(GPipe[0], c, sizeof c) > 0) {
        }
        emit Encerrar();
    });
    connect(this, &TSinaisEncerramento::Encerrar, QCoreApplication::instance(), &QCoreApplication::quit);
    struct sigaction acao {};
    acao.sa_handler = AoSinal;
    sigemptyset(&acao.sa_mask);
    acao.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &acao, nullptr);
    sigaction(SIGINT, &acao, nullptr);
}

TSinaisEncerramento::~TSinaisEncerramento() {
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
}

}  // namespace pedivia
