#pragma once
// The Pedivia program as a process, end to end: the real program headless, the real pedivia-sandbox as
// iFood and a real point-of-sale database with the demo restaurant, and the calls a test makes on all
// three.
#include <gtest/gtest.h>

#include <QProcess>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "apoio_app.h"
#include "conexao_teste.h"
#include "db/database.h"
#include "db/dm.h"
#include "pasta_trabalho_teste.h"
#include "pg_database.h"
#include "sandbox_teste.h"

namespace pedivia::teste {

using namespace std::chrono_literals;
using Json = nlohmann::json;

inline const QString ExecutavelPedivia = PEDIVIA_BINARY_DIR "/src/app/pedivia";
inline constexpr const char* Merchant = "6b1f0a52-3c1e-4d8a-9f27-5e2c8d4b7a10";

// The real program against the real pedivia-sandbox as iFood and a real point-of-sale database with the
// demo restaurant, linked to the sandbox's store and with iFood switched on.
class TIfoodProcessoTeste : public ::testing::Test {
protected:
    void SetUp() override {
        teste::AppTeste();
        // The iFood columns come with the upgrade; the program reads the switch once, at start.
        teste::PrepararRestauranteDemo(FBanco);
        FBanco.Executar(std::string("UPDATE empresas SET ifood_ativo = true, ifood_merchantid = '") +
                        Merchant +
                        "', ifood_authorizationcode = 'SANDBOX-AUTORIZACAO', "
                        "ifood_authorizationcodeverifier = 'sandbox-verificador' WHERE emp_001 = 1");
        IniciarSandbox();
        EscreverConfiguracao();
    }

    void TearDown() override {
        if (FPrograma) Encerrar();
    }

    // The program's working folder and its program folder (the settings).
    virtual std::filesystem::path Trabalho() const { return FTrabalho.Pasta(); }
    virtual std::filesystem::path Programa() const { return Trabalho() / "programa"; }
    std::filesystem::path PastaSandbox() const { return FTrabalho.Pasta() / "sandbox"; }

    // The sandbox keeps its keys and its state in a folder of the test, so that one started again (on
    // the port of the one before) takes up its orders and still accepts the program's token.
    void IniciarSandbox(int porta = 0, const std::vector<std::string>& outros = {}) {
        FSandbox.reset();
        std::filesystem::create_directories(PastaSandbox());
        std::vector<std::string> argumentos{"--porta", std::to_string(porta), "--estado",
                                            (PastaSandbox() / "estado.json").string()};
        argumentos.insert(argumentos.end(), outros.begin(), outros.end());
        FSandbox = std::make_unique<TSandboxTeste>(argumentos, PastaSandbox());
    }

    void EscreverConfiguracao() {
        teste::EscreverConfigIni(Programa(), FBanco.host(), FBanco.nome());
        std::ofstream(Programa() / "pedivia.ini")
            << "[database]\nport=" << FBanco.porta()
            << "\npassword=\n\n[http]\nca_file=" << FSandbox->ArquivoCA().string()
            << "\n\n[ifood]\napi=" << FSandbox->Endereco()
            << "\nclient_id=sandbox-client\nclient_secret=sandbox-secret\n\n[postal_code]\nurl="
            << FSandbox->Endereco()
            << "ws/\n\n[dashboard]\nurl=" << FSandbox->Endereco().substr(0, FSandbox->Endereco().size() - 1)
            << "\n";
    }

    // The program's environment: its program folder, a runtime folder of the test's own.
    virtual QProcessEnvironment Ambiente() const { return AmbientePrograma(Programa(), FTrabalho.Pasta()); }

    // The built program headless, its cycle every second and its deferred jobs after a fifth of one.
    void Iniciar(const QStringList& extras = {}) {
        IniciarComo(ExecutavelPedivia,
                    QStringList{"--headless", "--intervalo-ifood=1000", "--atraso-tarefas=200"} + extras);
    }

    // Starts `executavel` in the working folder with Ambiente() and waits for its start line.
    void IniciarComo(const QString& executavel, const QStringList& argumentos) {
        FPrograma = std::make_unique<QProcess>();
        FPrograma->setProcessEnvironment(Ambiente());
        if (std::filesystem::exists(Trabalho()))
            FPrograma->setWorkingDirectory(QString::fromStdString(Trabalho().string()));
        FPrograma->start(executavel, argumentos);
        ASSERT_TRUE(FPrograma->waitForStarted(5000));
        ASSERT_TRUE(Esperar([&] { return Saida().find("em execução") != std::string::npos; })) << Saida();
    }

    void Encerrar() {
        FPrograma->terminate();
        ASSERT_TRUE(FPrograma->waitForFinished(60000));
        EXPECT_EQ(FPrograma->exitCode(), 0) << Erros();
        FPrograma.reset();
    }

    // Everything the program printed so far.
    const std::string& Saida() {
        if (FPrograma) FSaida += FPrograma->readAllStandardOutput().toStdString();
        return FSaida;
    }

    bool Esperar(const std::function<bool()>& condicao, std::chrono::milliseconds limite = 30s) {
        return teste::EsperarAte(condicao, limite);
    }

    // Polls the program made so far.
    int Polls() { return teste::Ocorrencias(Saida(), "Buscando pedidos IFOOD"); }
    // Lets `n` more cycles run.
    void EsperarCiclos(int n, std::chrono::milliseconds limite = 30s) {
        const int alvo = Polls() + n;
        ASSERT_TRUE(Esperar([&] { return Polls() >= alvo; }, limite)) << Saida();
    }

    // One call to the sandbox's control API; the answer's JSON, null for an empty body.
    Json Controle(const std::string& metodo, const std::string& caminho, const Json& corpo = nullptr) {
        return FSandbox->Controle(metodo, caminho, corpo);
    }

    // A new order and its event (PLACED unless told otherwise; null for none).
    Json CriarPedido(Json corpo = Json::object()) { return Controle("POST", "_sandbox/pedidos", corpo); }
    Json CriarEvento(const std::string& pedido, const std::string& fullCode, const std::string& code = "",
                     const Json& metadata = nullptr) {
        Json corpo{{"pedido", pedido}, {"fullCode", fullCode}};
        if (!code.empty()) corpo["code"] = code;
        if (!metadata.is_null()) corpo["metadata"] = metadata;
        return Controle("POST", "_sandbox/eventos", corpo);
    }
    // A new order whose document is changed by `mudar` before its PLACED event is queued; the summary.
    Json CriarPedidoAlterado(const Json& tipo, const std::function<void(Json&)>& mudar) {
        Json corpo = tipo;
        corpo["evento"] = nullptr;
        Json criado = CriarPedido(corpo);
        const std::string id = criado["id"];
        Json documento = Controle("GET", "_sandbox/pedidos/" + id)["documento"];
        mudar(documento);
        Controle("POST", "_sandbox/pedidos/" + id, {{"documento", documento}});
        criado["evento"] = CriarEvento(id, "PLACED")["id"];
        return criado;
    }
    // Everything the program wrote on standard error so far.
    const std::string& Erros() {
        if (FPrograma) FErros += FPrograma->readAllStandardError().toStdString();
        return FErros;
    }
    void Falhar(const Json& regras) { Controle("POST", "_sandbox/falhas", regras); }

    // Whether the event is in the sandbox's list "pendentes" or "reconhecidos".
    bool NaLista(const std::string& lista, const std::string& evento) {
        const Json eventos = Controle("GET", "_sandbox/eventos");
        for (const Json& e : eventos[lista])
            if (e["id"] == evento) return true;
        return false;
    }
    bool Reconhecido(const std::string& evento) { return NaLista("reconhecidos", evento); }
    bool Pendente(const std::string& evento) { return NaLista("pendentes", evento); }
    // The acknowledgement requests that named the event.
    int Reconhecimentos(const std::string& evento) {
        int n = 0;
        for (const Json& r :
             Controle("GET", "_sandbox/requisicoes?caminho=/order/v1.0/events/acknowledgment"))
            if (r["corpo"].get<std::string>().find(evento) != std::string::npos) ++n;
        return n;
    }
    // The calls of the Merchant API the sandbox received (its control API aside).
    Json Chamadas(const std::string& prefixo = "/") {
        return Controle("GET", "_sandbox/requisicoes?caminho=" + prefixo);
    }

    std::string Valor(const std::string& sql, const std::string& parametro) {
        return FBanco.ConsultarValor(sql, {parametro}).value_or("");
    }
    int Vendas(const std::string& pedido) {
        return std::stoi(Valor("SELECT count(*) FROM venda WHERE pedido_ifood = $1", pedido));
    }
    std::string Coluna(const std::string& coluna, const std::string& pedido) {
        return Valor("SELECT " + coluna + " FROM venda WHERE pedido_ifood = $1", pedido);
    }

    // Waits for the order of `criado` to be one sale with its PLACED event acknowledged.
    void EsperarImportado(const Json& criado, std::chrono::milliseconds limite = 30s) {
        const std::string id = criado["id"];
        const std::string evento = criado["evento"];
        ASSERT_TRUE(Esperar([&] { return Vendas(id) == 1 && Reconhecido(evento); }, limite)) << Saida();
    }

    teste::TPastaTrabalhoTeste FTrabalho;
    TBancoTeste FBanco;
    std::unique_ptr<TSandboxTeste> FSandbox;
    std::unique_ptr<QProcess> FPrograma;
    std::string FSaida;
    std::string FErros;
};

}  // namespace pedivia::teste
