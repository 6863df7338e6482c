#pragma once
// The ports a POS printer can be reached on from this computer, for the edit window's port list: the
// serial ports that exist, the USB printer devices, the installed print queues ("RAW:" + the queue's
// name), then the fixed entries for a parallel port, a file and a network printer.
#include <filesystem>
#include <string>
#include <vector>

namespace pedivia {

// Where devices are looked for; tests point it at a folder of their own.
struct TLocalPortas {
    std::filesystem::path dev = "/dev";
    std::filesystem::path classeTty = "/sys/class/tty";
};

inline constexpr int MaximoPortasSeriais = 64;

// ttyS<n> whose UART the kernel found (the built-in serial driver lists ports that are not there),
// ttyUSB<n> and ttyACM<n>, in that order and by number; at most MaximoPortasSeriais.
std::vector<std::string> AcharPortasSeriais(const TLocalPortas& local = {});
// usb/lp<n>, by number.
std::vector<std::string> AcharPortasUSB(const TLocalPortas& local = {});
// "RAW:" followed by each installed print queue.
std::vector<std::string> AcharPortasRAW();
// The parallel port, a file printer and a network printer.
const std::vector<std::string>& PortasFixas();

// Everything above, in that order.
std::vector<std::string> ListarPortas(const TLocalPortas& local = {});

}  // namespace pedivia
