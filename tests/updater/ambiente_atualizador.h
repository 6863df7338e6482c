#pragma once
// The updater's test bench: a working folder with the program folder "programa" (version 1.0.0.24 and a
// text file), the publisher's keys, and the sandbox serving the release folder "publicadas"; what the
// update showed, in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apoio_atualizacao.h"
#include "common/api.h"
#include "common/data_hora.h"
#include "espera_teste.h"
#include "pasta_teste.h"
#include "release_teste.h"
#include "sandbox_teste.h"
#include "servidor_https.h"
#include "updater/atualizador_automatico.h"

namespace pedivia::teste {

// What the update showed, in order.
class TJanelaRegistrada : public IJanelaAtualizador {
public:
    void Abrir(bool modal) override { Registrar(modal ? "abrir modal" : "abrir"); }
    void MostrarBalao(const std::string& texto) override { Registrar("balão: " + texto); }
    void DefinirProgresso(int64_t posicao, int64_t maximo) override {
        std::lock_guard trava(FTrava);
        FProgresso.emplace_back(posicao, maximo);
    }
    void Fechar() override { Registrar("fechar"); }

    std::vector<std::string> Eventos() const {
        std::lock_guard trava(FTrava);
        return FEventos;
    }
    std::vector<std::pair<int64_t, int64_t>> Progresso() const {
        std::lock_guard trava(FTrava);
        return FProgresso;
    }

private:
    void Registrar(std::string evento) {
        std::lock_guard trava(FTrava);
        FEventos.push_back(std::move(evento));
    }

    mutable std::mutex FTrava;
    std::vector<std::string> FEventos;
    std::vector<std::pair<int64_t, int64_t>> FProgresso;
};

class AmbienteAtualizador : public TPastaTeste {
protected:
    void SetUp() override {
        TPastaTeste::SetUp();
        GravarProgramaInicial();
        ASSERT_EQ(ExecutarRelease({"chaves", (Pasta() / "chaves").string()}), 0);
        FSandbox.emplace(std::vector<std::string>{"--atualizacoes", (Pasta() / "publicadas").string()});
        FUrl = FSandbox->Valor("ATUALIZACAO");
        ASSERT_EQ(FUrl.rfind("http://127.0.0.1:", 0), 0u) << FUrl;
        FConfig.Definir("update", "url", FUrl);
    }

    std::filesystem::path Programa() const { return Pasta() / "programa"; }
    void GravarProgramaInicial() {
        std::filesystem::remove_all(Programa());
        GravarProgramaTeste(Programa() / "pedivia", "1.0.0.24");
        Escrever(Programa() / "leia.txt", "texto antigo");
    }
    std::filesystem::path Publicada(const std::string& nome) const {
        return Pasta() / "publicadas" / "Pedivia" / nome;
    }
    std::filesystem::path ChavePublica() const { return Pasta() / "chaves" / "chave_publica.pem"; }

    // Publishes a build of the given version (a program file and a new text file) with pedivia-release.
    void Publicar(const std::string& versao, const std::filesystem::path& chaves = {}) {
        const std::filesystem::path build = Pasta() / ("build-" + versao);
        GravarProgramaTeste(build / "pedivia", versao);
        Escrever(build / "leia.txt", "texto da versão " + versao);
        const std::filesystem::path chave =
            (chaves.empty() ? Pasta() / "chaves" : chaves) / "chave_privada.pem";
        ASSERT_EQ(ExecutarRelease({"publicar", "--programa", (build / "pedivia").string(), "--chave",
                                   chave.string(), "--destino", (Pasta() / "publicadas").string(),
                                   "--incluir", (build / "leia.txt").string()}),
                  0);
    }

    void PublicarVersao(const std::string& texto) { Escrever(Publicada("versao"), texto); }

    TParametrosAtualizacao Parametros() {
        TParametrosAtualizacao p;
        p.Url = FUrl;
        p.ChavePublica = ChavePublica();
        p.PastaPrograma = Programa();
        p.ProgramaEmExecucao = Programa() / "pedivia";
        p.VersaoAtual = "1.0.0.24";
        p.Reiniciar = [this] { ++FReinicios; };
        p.EsperaAoConcluir = std::chrono::milliseconds(50);
        return p;
    }

    // Runs one update to its end.
    void Atualizar(TParametrosAtualizacao parametros, bool emSegundoPlano = true) {
        TfAtualizadorAutomatico atualizador(std::move(parametros), FJanela);
        atualizador.Iniciar(emSegundoPlano);
        ASSERT_TRUE(EsperarQue([&] { return atualizador.Concluido(); }, std::chrono::seconds(60)));
    }

    // The next call of a path fails as the rule says (the sandbox's control API).
    void SimularFalha(const std::string& regra) {
        TAPI controle(false);
        controle.URL = FUrl + "_sandbox/falhas";
        controle.Params = {regra};
        controle.Consumir();
        ASSERT_EQ(controle.resposeCode, 201) << regra;
    }

    // The sandbox's recorded calls of exactly this path.
    int Requisicoes(const std::string& caminho) {
        TAPI api(false);
        api.Method = TMethod::GET;
        api.URL = FUrl + "_sandbox/requisicoes?caminho=" + caminho;
        const auto lista = nlohmann::json::parse(api.Consumir(), nullptr, false);
        if (!lista.is_array()) return -1;
        return static_cast<int>(std::count_if(
            lista.begin(), lista.end(), [&](const auto& r) { return r.value("caminho", "") == caminho; }));
    }

    std::string LogAtualizacao() const { return Ler(Pasta() / "LOGS" / "ATUALIZACAO" / ArquivoDeHoje()); }
    static std::string ArquivoDeHoje() { return FormatarDataHora("yyyy-mm-dd", TDateTime::Agora()) + ".txt"; }

    TConfiguracaoTeste FConfig;
    std::optional<TSandboxTeste> FSandbox;
    std::string FUrl;
    TJanelaRegistrada FJanela;
    int FReinicios = 0;
};

}  // namespace pedivia::teste
