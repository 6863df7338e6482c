// The port list of the edit window: the devices found in a folder laid out like /dev and
// /sys/class/tty, in their order and by number, then the print queues and the fixed entries.
#include "printers/portas_impressora.h"

#include <gtest/gtest.h>

#include "pasta_teste.h"

namespace pedivia {
namespace {

class PortasTest : public teste::TPastaTeste {
protected:
    TLocalPortas Local() const { return {Pasta() / "dev", Pasta() / "sys"}; }
    std::string Dev(const std::string& nome) const { return (Pasta() / "dev" / nome).string(); }
    void Dispositivo(const std::string& nome) { Escrever(Pasta() / "dev" / nome, ""); }
    void Uart(const std::string& nome, const std::string& tipo) {
        Escrever(Pasta() / "sys" / nome / "type", tipo + "\n");
    }
};

TEST_F(PortasTest, SerialPortsThatExistByKindAndNumber) {
    for (const char* nome : {"ttyS10", "ttyS2", "ttyS1", "ttyS0", "ttyUSB1", "ttyUSB0", "ttyACM0", "ttySX",
                             "tty0", "ttyS", "lp0"})
        Dispositivo(nome);
    Uart("ttyS0", "4");
    Uart("ttyS1", "0");  // the driver's placeholder: no UART at that address
    Uart("ttyS10", "4");
    // ttyS2 has no type to read: the device file is taken as it is.
    EXPECT_EQ(AcharPortasSeriais(Local()),
              (std::vector<std::string>{Dev("ttyS0"), Dev("ttyS2"), Dev("ttyS10"), Dev("ttyUSB0"),
                                        Dev("ttyUSB1"), Dev("ttyACM0")}));
}

TEST_F(PortasTest, AtMostSixtyFourSerialPorts) {
    for (int i = 0; i < 70; ++i) Dispositivo("ttyUSB" + std::to_string(i));
    const std::vector<std::string> portas = AcharPortasSeriais(Local());
    ASSERT_EQ(portas.size(), 64u);
    EXPECT_EQ(portas.front(), Dev("ttyUSB0"));
    EXPECT_EQ(portas.back(), Dev("ttyUSB63"));
}

TEST_F(PortasTest, ThePortListInItsOrder) {
    for (const char* nome : {"ttyUSB0", "usb/lp1", "usb/lp0", "usb/hiddev0"}) Dispositivo(nome);
    EXPECT_EQ(AcharPortasUSB(Local()), (std::vector<std::string>{Dev("usb/lp0"), Dev("usb/lp1")}));
    EXPECT_EQ(PortasFixas(), (std::vector<std::string>{"/dev/lp0", "/tmp/ecf.txt", "TCP:192.168.0.31:9100"}));

    std::vector<std::string> esperadas = {Dev("ttyUSB0"), Dev("usb/lp0"), Dev("usb/lp1")};
    for (const std::string& fila : AcharPortasRAW()) {
        EXPECT_EQ(fila.rfind("RAW:", 0), 0u) << fila;
        esperadas.push_back(fila);
    }
    esperadas.insert(esperadas.end(), PortasFixas().begin(), PortasFixas().end());
    EXPECT_EQ(ListarPortas(Local()), esperadas);

    // A computer without such devices still offers the fixed entries.
    const std::vector<std::string> vazia = ListarPortas({Pasta() / "nada", Pasta() / "nada"});
    ASSERT_GE(vazia.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(vazia.end() - 3, vazia.end()), PortasFixas());
}

}  // namespace
}  // namespace pedivia
