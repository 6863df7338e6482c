#pragma once
// The single-instance guard: one running Pedivia per installation (program folder) and user. The first
// start listens on a local socket in the user's runtime folder; a later start hands its arguments to it
// and ends. A restart waits for the old instance to go instead of being turned away.
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>

namespace pedivia {

class TInstanciaUnica : public QObject {
    Q_OBJECT
public:
    // The socket of this installation: a name derived from the program folder, in the runtime folder.
    static QString NomePadrao();

    explicit TInstanciaUnica(QString nome = NomePadrao());

    enum class TResultado { Primeira, OutraEmExecucao };

    // Becomes the running instance, or hands `argumentos` to the one that runs. With `esperarSaida`
    // (a restart) it first waits up to `espera` for the running one to end.
    TResultado Assumir(const QStringList& argumentos, bool esperarSaida,
                       std::chrono::milliseconds espera = std::chrono::seconds(30));

signals:
    // A later start handed over its arguments.
    void ArgumentosRecebidos(const QStringList& argumentos);

private:
    bool Escutar();
    bool OutraRespondendo() const;
    bool Entregar(const QStringList& argumentos) const;
    void NovaConexao();

    QString FNome;
    QLocalServer FServidor;
};

}  // namespace pedivia
