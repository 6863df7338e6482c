#include "apoio_app.h"

#include <QThread>

namespace pedivia::teste {

QApplication& AppTeste() {
    static int argc = 1;
    static char nome[] = "test_app";
    static char* argv[] = {nome, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

bool EsperarAte(const std::function<bool()>& condicao, std::chrono::milliseconds limite) {
    const auto fim = std::chrono::steady_clock::now() + limite;
    while (!condicao()) {
        if (std::chrono::steady_clock::now() >= fim) return condicao();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

void Aguardar(std::chrono::milliseconds tempo) {
    EsperarAte([] { return false; }, tempo);
}

int Ocorrencias(const std::string& texto, const std::string& procurado) {
    int n = 0;
    for (size_t p = texto.find(procurado); p != std::string::npos; p = texto.find(procurado, p + procurado.size()))
        ++n;
    return n;
}

}  // namespace pedivia::teste
