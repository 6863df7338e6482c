#pragma once
// The automatic updater. Once per start the engine asks the update server ("[update] url") for the
// number of its current release, "/Pedivia/versao"; when it is newer than the program's own, the update
// runs on a thread of its own: it downloads the release archive "/Pedivia/Pedivia.zip" and its detached
// Ed25519 signature "/Pedivia/Pedivia.zip.sig" into the program folder, checks the signature against the
// publisher's public key (built into the program, or the PEM file "[update] public_key") and only then
// installs the release (TInstalacaoAtualizacao); an archive that does not verify is never unpacked. The
// user is told to restart; the running program keeps its old code until then.
//
// What the user sees of an update (the updater's window with its progress bar and its own
// notification-area icon, or lines on the terminal) is an IJanelaAtualizador; the class knows no Qt.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace pedivia {

// The updater's window. Called from the update's own thread: an implementation hands each call to the
// thread that shows it.
class IJanelaAtualizador {
public:
    virtual ~IJanelaAtualizador() = default;
    // A new updater window in place of any earlier one: hidden (background mode, only its icon will show)
    // or shown modally (foreground mode).
    virtual void Abrir(bool modal) = 0;
    // Makes the window's notification-area icon visible and shows the balloon "Atualização do Sistema".
    virtual void MostrarBalao(const std::string& texto) = 0;
    // The download's progress: bytes received and the total (0 while unknown).
    virtual void DefinirProgresso(int64_t posicao, int64_t maximo) = 0;
    // Closes and frees the window, its icon with it.
    virtual void Fechar() = 0;
};

// Where one update comes from and goes to.
struct TParametrosAtualizacao {
    std::string Url;                           // the update server's base address
    std::filesystem::path ChavePublica;        // the publisher's PEM key file; empty: the built-in key
    std::filesystem::path PastaPrograma;       // holds "pedivia", "Pedivia.zip", "pedivia.old"
    std::filesystem::path ProgramaEmExecucao;  // must be PastaPrograma/pedivia, or nothing is replaced
    std::string VersaoAtual;
    // Foreground mode, once the release is in place: starts the new program and ends this one.
    std::function<void()> Reiniciar;
    // Background mode: how long the final balloon stays before the window closes.
    std::chrono::milliseconds EsperaAoConcluir{5000};

    // This installation's: pedivia.ini, the program folder, the running program and its version.
    static TParametrosAtualizacao DaInstalacao();
};

class TfAtualizadorAutomatico {
public:
    // The daily log area of everything the updater writes, its HTTP calls included.
    static constexpr const char* AreaLog = "ATUALIZACAO\\";

    // True when the server's release number is greater than the program's own. An unreachable server
    // answers false silently; a malformed answer raises.
    static bool ExisteAtualizacao();
    // The same against a given version.
    static bool ExisteAtualizacao(const std::string& VersaoAtual);
    // Replaces any updater in progress by a new one with this installation's parameters and starts it:
    // in the background (window hidden, balloons on its icon) or in the foreground (window shown modally;
    // at the end the new program is started and this one ends). Failures here are logged and go no
    // further.
    static void AtualizarVersao(bool _AEmSegundoPlano);
    // The program's own version ("1.0.0.0" when it cannot be read).
    static std::string GetVersaoExecutavelAtual();
    // The server's release number, trailing characters that are not digits removed; the program's own
    // version when the server cannot be read or is not configured.
    static std::string GetVersaoExecutavelSite();
    // False when the texts are equal; otherwise whether VersaoAtual's number is below VersaoRequerida's,
    // a.b.c.d counting a × 1000000 + b × 1000 + c × 1000 + d (so 1.1.0.0 and 1.0.1.0 are equal). Raises
    // for a text without four numeric parts.
    static bool VersaoDesatualizada(const std::string& VersaoAtual, const std::string& VersaoRequerida);

    // The window AtualizarVersao shows the update in (the engine's); nullptr shows nothing.
    static void DefinirJanela(IJanelaAtualizador* janela);
    // At the program's end: stops a download in progress and waits for the update's thread.
    static void Encerrar();

    // One update, not started yet.
    TfAtualizadorAutomatico(TParametrosAtualizacao parametros, IJanelaAtualizador& janela);
    // Stops a download in progress and waits for the update's thread to end.
    ~TfAtualizadorAutomatico();
    TfAtualizadorAutomatico(const TfAtualizadorAutomatico&) = delete;
    TfAtualizadorAutomatico& operator=(const TfAtualizadorAutomatico&) = delete;

    // Opens the window and starts ExecutarAtualizacao on the update's own thread.
    void Iniciar(bool emSegundoPlano);
    // Whether the update's thread has finished its work, done or failed.
    bool Concluido() const { return FConcluido; }

private:
    void ExecutarAtualizacao();
    void MostrarBalao(const std::string& texto);
    void Baixar(const std::string& caminho, const std::filesystem::path& destino, bool comProgresso);
    void ConferirAssinatura(const std::filesystem::path& zip, const std::filesystem::path& assinatura) const;
    void ConferirProgramaEmExecucao() const;
    // Waits for the time, or less when the update is being stopped.
    void Aguardar(std::chrono::milliseconds tempo);

    TParametrosAtualizacao FParametros;
    IJanelaAtualizador& FJanela;
    bool FEmSegundoPlano = true;
    std::atomic<bool> FParar{false};
    std::atomic<bool> FConcluido{false};
    std::mutex FTrava;
    std::condition_variable FSinal;
    std::thread FThread;
};

}  // namespace pedivia
