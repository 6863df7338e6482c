#include "printers/portas_impressora.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "printers/filas_cups.h"

namespace pedivia {

namespace {

struct TDispositivo {
    int ordem;  // the prefix's place in the list
    long numero;
    std::string caminho;
};

// The number after the prefix, or -1 when the rest of the name is not all digits.
long NumeroApos(const std::string& nome, const std::string& prefixo) {
    if (nome.size() <= prefixo.size() || nome.compare(0, prefixo.size(), prefixo) != 0) return -1;
    const std::string resto = nome.substr(prefixo.size());
    if (resto.size() > 6 ||
        !std::all_of(resto.begin(), resto.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    return std::stol(resto);
}

// The devices of the folder named by one of the prefixes and a number, ordered by prefix and number.
std::vector<TDispositivo> Dispositivos(const std::filesystem::path& pasta,
                                       const std::vector<std::string>& prefixos) {
    std::vector<TDispositivo> achados;
    std::error_code erro;
    for (const auto& entrada : std::filesystem::directory_iterator(pasta, erro)) {
        const std::string nome = entrada.path().filename().string();
        for (size_t i = 0; i < prefixos.size(); ++i) {
            const long numero = NumeroApos(nome, prefixos[i]);
            if (numero >= 0) achados.push_back({static_cast<int>(i), numero, entrada.path().string()});
        }
    }
    std::sort(achados.begin(), achados.end(), [](const TDispositivo& a, const TDispositivo& b) {
        return a.ordem != b.ordem ? a.ordem < b.ordem : a.numero < b.numero;
    });
    return achados;
}

// The kernel gives each serial line the type of its UART; 0 means none was found at that address.
bool UartPresente(const TLocalPortas& local, const std::string& nome) {
    std::ifstream tipo(local.classeTty / nome / "type");
    int valor = -1;
    if (!(tipo >> valor)) return true;  // not told: the device file is all we know
    return valor != 0;
}

}  // namespace

std::vector<std::string> AcharPortasSeriais(const TLocalPortas& local) {
    std::vector<std::string> portas;
    for (const TDispositivo& d : Dispositivos(local.dev, {"ttyS", "ttyUSB", "ttyACM"})) {
        if (portas.size() >= static_cast<size_t>(MaximoPortasSeriais)) break;
        const std::string nome = std::filesystem::path(d.caminho).filename().string();
        if (d.ordem == 0 && !UartPresente(local, nome)) continue;
        portas.push_back(d.caminho);
    }
    return portas;
}

std::vector<std::string> AcharPortasUSB(const TLocalPortas& local) {
    std::vector<std::string> portas;
    for (const TDispositivo& d : Dispositivos(local.dev / "usb", {"lp"})) portas.push_back(d.caminho);
    return portas;
}

std::vector<std::string> AcharPortasRAW() {
    std::vector<std::string> portas;
    for (const std::string& fila : FilasImpressao()) portas.push_back("RAW:" + fila);
    return portas;
}

const std::vector<std::string>& PortasFixas() {
    static const std::vector<std::string> fixas = {"/dev/lp0", "/tmp/ecf.txt", "TCP:192.168.0.31:9100"};
    return fixas;
}

std::vector<std::string> ListarPortas(const TLocalPortas& local) {
    std::vector<std::string> portas = AcharPortasSeriais(local);
    for (std::vector<std::string> parte : {AcharPortasUSB(local), AcharPortasRAW(), PortasFixas()})
        portas.insert(portas.end(), parte.begin(), parte.end());
    return portas;
}

}  // namespace pedivia
