/*
 * Runs an action of a printer window and turns its exception into a log line and a message box, so
 * the caller sees only true or false.
 */
#include "printers/ui/janela_impressora.h"

#include <QMessageBox>
#include <exception>
#include <string>

#include "common/log_diario.h"
#include "db/erro_banco.h"

namespace pedivia {

namespace {

void Mostrar(QWidget* janela, const char* titulo, const char* prefixo, const char* mensagem) {
    // Logged first, because critical() returns only once the operator closes the box.
    GravarLog(std::string(prefixo) + mensagem);
    QMessageBox::critical(janela, titulo, QString::fromUtf8(mensagem));
}

}  // namespace

bool ExecutarAcaoJanela(QWidget* janela, const std::function<void()>& acao) {
    try {
        acao();
        return true;
    } catch (const EDatabaseError& e) {
        Mostrar(janela, "Erro de banco de dados", "Erro de banco de dados: ", e.what());
    } catch (const std::exception& e) {
        Mostrar(janela, "Erro", "Erro de integração: ", e.what());
    }
    return false;
}

}  // namespace pedivia
