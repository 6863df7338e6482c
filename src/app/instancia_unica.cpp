/*
 * Owning the listening end of one local socket is what makes a process the running instance.
 * Assumir tries to listen through Escutar; if that fails, Entregar connects to the same path and
 * sends the arguments as one serialised QStringList. In the running instance NovaConexao gathers
 * those bytes until the sender disconnects, then emits ArgumentosRecebidos. That side is driven by
 * signals, so it needs a running event loop in the object's thread.
 */
#include "app/instancia_unica.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <memory>

#include "platform/pastas.h"

namespace pedivia {

namespace {

constexpr int EsperaSocketMs = 2000;
constexpr unsigned long IntervaloReinicioMs = 200;

// The user's runtime folder, or a private folder of the user's own under the temporary folder.
QString PastaExecucao() {
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && QFileInfo(xdg).isDir()) return xdg;
    // The result of mkdir is ignored because the folder normally exists from an earlier start; the
    // lstat below decides whether it can be used. lstat does not follow a symbolic link, so a link
    // fails the directory test. Mode 0700 passes, while 0750 leaves 050 after the mask and is
    // rejected.
    const QByteArray pasta = (QDir::tempPath() + "/pedivia-" + QString::number(getuid())).toLocal8Bit();
    mkdir(pasta.constData(), 0700);
    struct stat info {};
    if (lstat(pasta.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
        (info.st_mode & 077) == 0)
        return QString::fromLocal8Bit(pasta);
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

}  // namespace

QString TInstanciaUnica::NomePadrao() {
    const QString pasta = PastaExecucao();
    std::error_code ec;
    // Resolving links gives the same name whichever path leads to the folder. If resolution fails,
    // the unresolved path is hashed instead.
    std::filesystem::path programa = std::filesystem::weakly_canonical(PastaPrograma(), ec);
    if (ec) programa = PastaPrograma();
    const QByteArray chave =
        QCryptographicHash::hash(QByteArray::fromStdString(programa.string()), QCryptographicHash::Sha1)
            .toHex();
    // Twelve hex digits keep the name's length fixed however deep the program folder is; Unix
    // socket paths are limited to roughly a hundred bytes.
    return pasta + "/pedivia-" + QString::fromLatin1(chave.left(12)) + ".sock";
}

TInstanciaUnica::TInstanciaUnica(QString nome) : FNome(std::move(nome)) {
    // The folder is the user's own. No access option: with one, Qt would put a new socket in place of a
    // running instance's instead of failing.
    connect(&FServidor, &QLocalServer::newConnection, this, &TInstanciaUnica::NovaConexao);
}

TInstanciaUnica::TResultado TInstanciaUnica::Assumir(const QStringList& argumentos, bool esperarSaida,
                                                     std::chrono::milliseconds espera) {
    QDeadlineTimer prazo(espera);
    // Without esperarSaida there is a single attempt. With it, the attempt repeats every 200 ms
    // until the deadline, and each round may also spend up to 2 s in the probe.
    while (!Escutar()) {
        if (!esperarSaida || prazo.hasExpired()) {
            Entregar(argumentos);
            return TResultado::OutraEmExecucao;
        }
        QThread::msleep(IntervaloReinicioMs);
    }
    return TResultado::Primeira;
}

bool TInstanciaUnica::Escutar() {
    if (FServidor.listen(FNome)) return true;
    // Only an address in use can mean a leftover socket file, and it is removed only when nobody
    // answers on it. Removing it unprobed would cut a live instance off from later starts.
    if (FServidor.serverError() != QAbstractSocket::AddressInUseError || OutraRespondendo()) return false;
    // A socket left behind by an instance that did not end cleanly.
    QLocalServer::removeServer(FNome);
    return FServidor.listen(FNome);
}

bool TInstanciaUnica::OutraRespondendo() const {
    QLocalSocket socket;
    socket.connectToServer(FNome);
    const bool respondeu = socket.waitForConnected(EsperaSocketMs);
    socket.abort();
    return respondeu;
}

bool TInstanciaUnica::Entregar(const QStringList& argumentos) const {
    QLocalSocket socket;
    socket.connectToServer(FNome);
    if (!socket.waitForConnected(EsperaSocketMs)) return false;
    QByteArray dados;
    QDataStream saida(&dados, QIODevice::WriteOnly);
    saida << argumentos;
    socket.write(dados);
    const bool enviado = socket.waitForBytesWritten(EsperaSocketMs);
    // Disconnecting marks the end of the message, since the receiver decodes only then. The wait
    // is skipped when the socket is already unconnected.
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(EsperaSocketMs);
    return enviado;
}

void TInstanciaUnica::NovaConexao() {
    while (QLocalSocket* socket = FServidor.nextPendingConnection()) {
        // Both lambdas share this buffer, which lives as long as their connections. The list may
        // arrive in several pieces, so nothing is decoded before the disconnect.
        auto recebido = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this,
                [socket, recebido] { recebido->append(socket->readAll()); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, recebido] {
            // Picks up bytes still unread at the disconnect. deleteLater is needed because the
            // socket is still emitting this signal.
            recebido->append(socket->readAll());
            socket->deleteLater();
            // A restart only probes whether this instance still runs, and sends nothing.
            if (recebido->isEmpty()) return;
            QDataStream entrada(*recebido);
            QStringList argumentos;
            entrada >> argumentos;
            // A list cut short leaves the stream in an error status and is dropped.
            if (entrada.status() == QDataStream::Ok) emit ArgumentosRecebidos(argumentos);
        });
    }
}

}  // namespace pedivia
