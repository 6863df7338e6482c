/*
 * Builds a printer's test page as bytes and delivers it to the configured port. The page text is
 * encoded to the printer's code page, with ESC/POS commands around it unless the model is plain
 * text. The port's text picks the route: a TCP connection, a print queue, or a device or file
 * path. TCP and path sends share one write loop that waits a bounded time whenever the port is
 * full, which relies on their descriptors being opened non-blocking, regular files aside. Failures
 * travel back as a Portuguese reason, which ends up in the message for the user.
 */
#include "printers/teste_impressora.h"

#include <fcntl.h>
#include <iconv.h>
#include <netdb.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "common/texto.h"
#include "printers/filas_cups.h"

namespace pedivia {

namespace {

constexpr char ESC = 0x1b;
constexpr char GS = 0x1d;

// Positions in PaginasDeCodigo().
enum PaginaCodigo { pcNone, pc437, pc850, pc852, pc860, pcUTF8, pc1252 };

// iconv's name of a code page, or nullptr when the text needs no conversion table.
const char* NomeIconv(int pagina) {
    // No table is named for pcNone, pcUTF8 and unknown positions; CodificarTexto passes UTF-8
    // through and reduces the rest to ASCII.
    switch (pagina) {
        case pc437:
            return "IBM437";
        case pc850:
            return "IBM850";
        case pc852:
            return "IBM852";
        case pc860:
            return "IBM860";
        case pc1252:
            return "CP1252";
        default:
            return nullptr;
    }
}

// The ESC t number that selects the code page on an Epson-compatible printer.
std::optional<int> NumeroEscPos(int pagina) {
    switch (pagina) {
        case pc437:
            return 0;
        case pc850:
            return 2;
        case pc852:
            return 18;
        case pc860:
            return 3;
        case pc1252:
            return 16;
        default:
            // Without a number no ESC t is sent, and the printer stays on the page it has after
            // its reset.
            return std::nullopt;
    }
}

std::string SoAscii(std::string_view utf8) {
    const std::string semAcentos = RemoverAcentos(utf8);
    std::string r;
    for (size_t i = 0; i < semAcentos.size();) {
        const TCaractereUtf8 c = LerCaractereUtf8(semAcentos, i);
        // Works by whole characters, not bytes, so a character of several bytes that is still
        // outside ASCII gives one "?".
        r += c.valido && c.codigo < 0x80 ? static_cast<char>(c.codigo) : '?';
        i += c.tamanho;
    }
    return r;
}

// A character the page lacks is written without its accent, or as "?", whatever the machine's locale.
std::string Converter(std::string_view utf8, const char* destino) {
    iconv_t cd = iconv_open(destino, "UTF-8");
    // The machine may lack this conversion table; plain ASCII is still readable on the code pages
    // listed here.
    if (cd == reinterpret_cast<iconv_t>(-1)) return SoAscii(utf8);
    std::string entrada(utf8), saida;
    char* in = entrada.data();
    size_t restante = entrada.size();
    char buffer[256];
    while (restante > 0) {
        char* out = buffer;
        size_t livre = sizeof buffer;
        const bool falhou = iconv(cd, &in, &restante, &out, &livre) == static_cast<size_t>(-1);
        saida.append(buffer, out);
        // E2BIG only means that the 256-byte buffer is full: its content is already saved and the
        // loop goes on with what remains. Any other error leaves `in` at the character that could
        // not be converted. For example, "ã" is not in code page 437, so "a" is written in its
        // place and conversion resumes after its two bytes.
        if (falhou && errno != E2BIG) {
            const TCaractereUtf8 c = LerCaractereUtf8(std::string_view(in, restante), 0);
            saida += SoAscii(std::string_view(in, c.valido ? c.tamanho : 1));
            in += c.tamanho;
            restante -= c.tamanho;
        }
    }
    iconv_close(cd);
    return saida;
}

std::string Nome(const std::vector<std::string>& lista, int posicao) {
    // A position outside the list is shown as its number, so a stored 99 prints as "99" instead of
    // reading past the end.
    return posicao >= 0 && posicao < static_cast<int>(lista.size()) ? lista[posicao]
                                                                    : std::to_string(posicao);
}

// A system error told in Portuguese, the system's own text after it in parentheses.
std::string Erro(int codigo) {
    const char* causa;
    switch (codigo) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            causa = "o dispositivo não existe ou não responde";
            break;
        case EACCES:
        case EPERM:
            causa = "sem permissão para usar a porta (o usuário está nos grupos lp e dialout?)";
            break;
        case EBUSY:
            causa = "a porta está em uso por outro programa";
            break;
        case ECONNREFUSED:
            causa = "a impressora recusou a conexão";
            break;
        case ETIMEDOUT:
            causa = "tempo esgotado";
            break;
        case EHOSTUNREACH:
        case ENETUNREACH:
            causa = "a impressora não pode ser alcançada pela rede";
            break;
        case ECONNRESET:
        case EPIPE:
            causa = "a impressora fechou a conexão";
            break;
        case EIO:
            causa = "falha de comunicação com a porta";
            break;
        default:
            causa = "falha ao enviar para a porta";
    }
    return std::string(causa) + " (" + std::strerror(codigo) + ")";
}

// Waits until the descriptor can take more bytes.
bool EsperarEscrita(int fd, std::chrono::milliseconds limite) {
    pollfd p{fd, POLLOUT, 0};
    int r;
    // A signal that interrupts the wait starts it again with the full limit.
    do r = ::poll(&p, 1, static_cast<int>(limite.count()));
    while (r < 0 && errno == EINTR);
    // An error or hang-up on the descriptor also ends the wait with a positive answer; the write
    // or SO_ERROR check that follows tells what happened.
    return r > 0;
}

// Writes everything, waiting at most `limite` for the port to take each part. A reader that went away
// (a closed socket, pipe or terminal) is a failure, never a signal that ends the program.
TResultadoEnvio EscreverTudo(int fd, std::string_view dados, std::chrono::milliseconds limite, bool soquete) {
    // MSG_NOSIGNAL works only for sockets, and write() has no such flag, so SIGPIPE is blocked on
    // this thread for the whole loop and its earlier mask is put back at the end.
    sigset_t sinalPipe, anterior;
    sigemptyset(&sinalPipe);
    sigaddset(&sinalPipe, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &sinalPipe, &anterior);
    TResultadoEnvio resultado{true, {}};
    size_t enviado = 0;
    while (enviado < dados.size()) {
        const char* parte = dados.data() + enviado;
        const size_t tamanho = dados.size() - enviado;
        const ssize_t n = soquete ? ::send(fd, parte, tamanho, MSG_NOSIGNAL) : ::write(fd, parte, tamanho);
        if (n > 0) {
            // The port may take only a part: if 200 of 500 bytes went, the next turn starts at
            // byte 200.
            enviado += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            resultado = {false, Erro(errno)};
            break;
        }
        // Reached when the port is full for now. The limit counts for each wait, so a slow printer
        // that keeps taking data may need longer than `limite` in total.
        if (!EsperarEscrita(fd, limite)) {
            resultado = {false, "a porta não aceitou os dados a tempo"};
            break;
        }
    }
    // A SIGPIPE raised meanwhile is taken off this thread before it is unblocked.
    const timespec agora{0, 0};
    // The zero timeout makes this a check that does not wait: it removes a pending signal and
    // stops when there is none.
    while (::sigtimedwait(&sinalPipe, nullptr, &agora) > 0) {
    }
    ::pthread_sigmask(SIG_SETMASK, &anterior, nullptr);
    return resultado;
}

// Owns a descriptor and closes it on every way out; a negative one, from a failed open, is left
// alone. Copies are forbidden because two owners would close the same number twice.
class TDescritor {
public:
    explicit TDescritor(int fd) : FFd(fd) {}
    ~TDescritor() {
        if (FFd >= 0) ::close(FFd);
    }
    TDescritor(const TDescritor&) = delete;
    TDescritor& operator=(const TDescritor&) = delete;
    int fd() const { return FFd; }

private:
    int FFd;
};

TResultadoEnvio EnviarTCP(std::string_view endereco, std::string_view dados,
                          std::chrono::milliseconds limite) {
    std::string host, porta;
    if (!endereco.empty() && endereco.front() == '[') {  // [IPv6]:port
        // "[::1]:9100" gives the host "::1" and the port "9100"; the brackets keep the address's
        // own colons apart from the one before the port.
        const size_t fim = endereco.find("]:");
        if (fim != std::string_view::npos) {
            host = endereco.substr(1, fim - 1);
            porta = endereco.substr(fim + 2);
        }
    } else if (const size_t dois = endereco.rfind(':'); dois != std::string_view::npos) {
        host = endereco.substr(0, dois);
        porta = endereco.substr(dois + 1);
    }
    // At most five digits are let through, so stoi cannot overflow; 99999 still gets that far and
    // is refused by the range. Text without a port leaves both parts empty and fails here too.
    const bool portaValida =
        !porta.empty() && porta.size() <= 5 &&
        std::all_of(porta.begin(), porta.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
        std::stoi(porta) > 0 && std::stoi(porta) <= 65535;
    if (host.empty() || !portaValida) return {false, "endereço inválido; use TCP:endereço:porta"};

    addrinfo dica{};
    dica.ai_socktype = SOCK_STREAM;
    // The port is already a number, so no service name is looked up.
    dica.ai_flags = AI_NUMERICSERV;
    addrinfo* enderecos = nullptr;
    if (int r = ::getaddrinfo(host.c_str(), porta.c_str(), &dica, &enderecos); r != 0)
        return {false,
                "o endereço da impressora não foi encontrado (" + std::string(::gai_strerror(r)) + ")"};
    TResultadoEnvio resultado{false, "nenhum endereço encontrado para " + host};
    // Addresses are tried in turn until one connects, and the reason kept is that of the last one
    // that failed. Each `continue` closes its socket through the TDescritor.
    for (addrinfo* a = enderecos; a; a = a->ai_next) {
        TDescritor s(::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol));
        if (s.fd() < 0) {
            resultado = {false, Erro(errno)};
            continue;
        }
        if (::connect(s.fd(), a->ai_addr, a->ai_addrlen) != 0) {
            // On a non-blocking socket EINPROGRESS means that the connection is still being made,
            // not that it failed.
            if (errno != EINPROGRESS) {
                resultado = {false, Erro(errno)};
                continue;
            }
            if (!EsperarEscrita(s.fd(), limite)) {
                resultado = {false, "a impressora não atendeu a tempo"};
                continue;
            }
            // The socket becomes writable when the attempt ends, whether it succeeded or not; only
            // SO_ERROR tells which.
            int erro = 0;
            socklen_t tamanho = sizeof erro;
            ::getsockopt(s.fd(), SOL_SOCKET, SO_ERROR, &erro, &tamanho);
            if (erro != 0) {
                resultado = {false, Erro(erro)};
                continue;
            }
        }
        resultado = EscreverTudo(s.fd(), dados, limite, true);
        if (resultado.enviado) ::shutdown(s.fd(), SHUT_WR);
        // Once connected, no other address is tried even if writing failed, since part of the page
        // may already have been printed.
        break;
    }
    ::freeaddrinfo(enderecos);
    return resultado;
}

// 9600 baud, 8 data bits, no parity, one stop bit, no flow control, bytes passed as they are.
void ConfigurarSerial(int fd) {
    termios t{};
    // A terminal whose settings cannot be read is used as it stands.
    if (::tcgetattr(fd, &t) != 0) return;
    ::cfmakeraw(&t);
    ::cfsetispeed(&t, B9600);
    ::cfsetospeed(&t, B9600);
    t.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
    // CLOCAL ignores the modem control lines, so a cable without carrier detect still works.
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    // cfmakeraw clears only IXON of these three, so the others are switched off here.
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    ::tcsetattr(fd, TCSANOW, &t);
}

TResultadoEnvio EnviarArquivo(const std::string& caminho, std::string_view dados,
                              std::chrono::milliseconds limite) {
    struct stat info {};
    const bool existe = ::stat(caminho.c_str(), &info) == 0;
    if (existe && S_ISDIR(info.st_mode)) return {false, "é uma pasta, não uma impressora"};
    // A device that is not there must not become a file of that name.
    if (!existe && caminho.rfind("/dev/", 0) == 0)
        return {false, "o dispositivo não existe neste computador"};
    // O_NOCTTY keeps a serial port from becoming the program's controlling terminal.
    int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC;
    if (!existe || S_ISREG(info.st_mode))
        flags |= O_CREAT | O_APPEND;  // a file printer
    else
        flags |= O_NONBLOCK;  // a printer that takes no data must not hold the sender forever
    TDescritor fd(::open(caminho.c_str(), flags, 0644));
    if (fd.fd() < 0) return {false, Erro(errno)};
    if (::isatty(fd.fd())) ConfigurarSerial(fd.fd());
    return EscreverTudo(fd.fd(), dados, limite, false);
}

}  // namespace

std::string CodificarTexto(std::string_view utf8, int paginaDeCodigo) {
    // Must come before the table lookup, which has no name for UTF-8 and would let the text fall
    // through to ASCII.
    if (paginaDeCodigo == pcUTF8) return std::string(utf8);
    if (const char* nome = NomeIconv(paginaDeCodigo)) return Converter(utf8, nome);
    return SoAscii(utf8);
}

std::string PaginaTeste(const TImpressora& impressora, TDateTime quando) {
    const bool comandos = impressora.FModelo != 0;  // ppTexto takes plain text only
    const int pagina = impressora.FPaginaDeCodigo;
    // Bounds only the separator: 0 columns still draws one dash, while the "Colunas" line shows
    // the stored value.
    const int colunas = std::clamp(impressora.FColunas, 1, 999);
    // The line feed is added after conversion, so it is the same byte on every code page.
    auto linha = [&](std::string_view texto) { return CodificarTexto(texto, pagina) + "\n"; };
    const std::string separador(static_cast<size_t>(colunas), '-');

    std::string d;
    if (comandos) {
        // The reset comes first because it would undo the code page and line spacing set after it.
        d += {ESC, '@'};
        if (auto n = NumeroEscPos(pagina)) d += {ESC, 't', static_cast<char>(*n)};
        // The spacing travels in one byte, so 300 is sent as 255; zero or less leaves the
        // printer's default.
        if (impressora.FEspacoEntreLinhas > 0)
            d += {ESC, '3', static_cast<char>(std::min(impressora.FEspacoEntreLinhas, 255))};
        d += {ESC, 'E', '\x01'};
    }
    d += linha("TESTE DE IMPRESSÃO");
    // Bold ends after the title. The braces append a list of characters, so the zero byte is kept;
    // as a text literal it would end the string early.
    if (comandos) d += {ESC, 'E', '\x00'};
    d += linha("Impressora: " + impressora.FDescricao);
    d += linha("Modelo: " + Nome(ModelosImpressora(), impressora.FModelo));
    d += linha("Porta: " + impressora.FPorta);
    d += linha("Colunas: " + std::to_string(impressora.FColunas));
    d += linha("Página de código: " + Nome(PaginasDeCodigo(), pagina));
    d += separador + "\n";
    d += linha("Acentuação: áéíóú âêô ãõ ç ÁÉÍÓÚ ÂÊÔ ÃÕ Ç");
    d += separador + "\n";
    d += linha("Pedivia " + FormatarDataHora("dd/mm/yyyy hh:nn:ss", quando));
    d += std::string(static_cast<size_t>(std::clamp(impressora.FLinhasPular, 0, 255)), '\n');
    if (comandos && impressora.FCortarPapel == 1) d += {GS, 'V', 'B', '\x00'};  // feed to the cutter, cut
    return d;
}

TResultadoEnvio EnviarParaPorta(const std::string& porta, std::string_view dados,
                                std::chrono::milliseconds limite) {
    if (porta.empty()) return {false, "nenhuma porta informada"};
    // Only the copy used for comparing is in capitals: "tcp:" works as well, and a queue's name
    // keeps its case.
    const std::string prefixo = MaiusculasAscii(porta.substr(0, 4));
    if (prefixo == "TCP:") return EnviarTCP(std::string_view(porta).substr(4), dados, limite);
    if (prefixo == "RAW:") {
        // The queue takes the job through the print system, so `limite` plays no part here.
        if (auto motivo = ImprimirNaFila(porta.substr(4), "Pedivia - teste de impressão", dados))
            return {false, *motivo};
        return {true, {}};
    }
    // Only absolute paths count as a device or file; other text, such as "COM1", is refused below.
    if (porta.front() == '/') return EnviarArquivo(porta, dados, limite);
    return {false, "a porta não existe neste computador"};
}

TResultadoTeste ImprimirPaginaTeste(const TImpressora& impressora, std::chrono::milliseconds limite) {
    if (impressora.FPorta.empty()) return {false, "Informe a porta da impressora."};
    const TResultadoEnvio envio =
        EnviarParaPorta(impressora.FPorta, PaginaTeste(impressora, TDateTime::Agora()), limite);
    // Success means that the port or queue accepted every byte, not that the paper came out.
    if (envio.enviado) return {true, "Página de teste enviada para " + impressora.FPorta + "."};
    return {false,
            "Não foi possível imprimir a página de teste em " + impressora.FPorta + ": " + envio.motivo};
}

}  // namespace pedivia
