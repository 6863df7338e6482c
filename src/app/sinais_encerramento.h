#pragma once
// Ends the program cleanly on SIGTERM and SIGINT: the signal is turned into a quit of the event loop
// of the thread that created this object, so the usual shutdown runs instead of a hard stop.
#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace pedivia {

class TSinaisEncerramento : public QObject {
    Q_OBJECT
public:
    TSinaisEncerramento();
    ~TSinaisEncerramento() override;

signals:
    void Encerrar();

private:
    std::unique_ptr<QSocketNotifier> FAviso;
};

}  // namespace pedivia
