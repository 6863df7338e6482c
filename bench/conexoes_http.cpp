// HTTP and log benchmark against a running pedivia-sandbox. A round is what one iFood order costs the
// program on the wire: an event poll, the order, its acknowledgement (one long-lived TAPI, as the
// Merchant client keeps it) and a postal-code lookup (TConsultaCep, as the customer resolver runs it).
// Then a burst of daily-log lines in a folder holding old logs. Reports wall time and client CPU per
// round and per line; run it under `strace -f -c -e trace=connect,openat,newfstatat,stat` for the
// system calls.
//
//   build/tools/sandbox/pedivia-sandbox --pasta /tmp/sb --atraso-ms 30 > /tmp/sb/saida.txt &
//   build/bench/conexoes_http https://127.0.0.1:$(cat /tmp/sb/porta)/ /tmp/sb/ca.pem [rounds] [lines]
#include <fmt/format.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "common/api.h"
#include "common/log_diario.h"
#include "db/consulta_cep.h"

namespace {

namespace fs = std::filesystem;
using Relogio = std::chrono::steady_clock;

// Client CPU (user and system) used by the process so far, in milliseconds.
double CPUms() {
    rusage uso{};
    ::getrusage(RUSAGE_SELF, &uso);
    auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(uso.ru_utime) + ms(uso.ru_stime);
}

struct TMedida {
    Relogio::time_point inicio = Relogio::now();
    double cpu = CPUms();

    void Relatar(const char* nome, int quantos) const {
        const double segundos = std::chrono::duration<double>(Relogio::now() - inicio).count();
        std::printf("%-22s %6d  %9.1f ms total  %8.3f ms/cada  CPU %8.3f ms/cada\n", nome, quantos,
                    segundos * 1000, segundos * 1000 / quantos, (CPUms() - cpu) / quantos);
    }
};

std::string Token(const std::string& base) {
    pedivia::TAPI api;
    api.URL = base + "authentication/v1.0/oauth/token";
    api.IdHTTP.Requisicao.ContentType = "application/x-www-form-urlencoded";
    auto resposta =
        api.Postar("grantType=client_credentials&clientId=sandbox-client&clientSecret=sandbox-secret");
    if (resposta.Status != 200) throw std::runtime_error("token recusado: " + resposta.LinhaStatus);
    return nlohmann::json::parse(resposta.Corpo).at("accessToken").get<std::string>();
}

void Rodada(pedivia::TAPI& api, const std::string& base, const std::string& token) {
    auto pedir = [&](pedivia::TMethod metodo, const std::string& caminho, std::vector<std::string> corpo) {
        api.URL = base + caminho;
        api.Method = metodo;
        api.Params = std::move(corpo);
        api.IdHTTP.Requisicao = {};
        api.IdHTTP.Requisicao.ContentType = "application/json";
        api.IdHTTP.Requisicao.DefinirCabecalho("Authorization", "Bearer " + token);
        api.IdHTTP.RetornarErrosHTTP = true;
        api.Consumir();
        if (api.resposeCode < 200 || api.resposeCode >= 300)
            throw std::runtime_error(fmt::format("{} respondeu {}", caminho, api.resposeCode));
    };
    pedir(pedivia::TMethod::GET, "order/v1.0/events:polling", {});
    pedir(pedivia::TMethod::GET, "merchant/v1.0/merchants/6b1f0a52-3c1e-4d8a-9f27-5e2c8d4b7a10/status", {});
    pedir(pedivia::TMethod::POST, "order/v1.0/events/acknowledgment", {"[]"});
    if (pedivia::TConsultaCep().BuscarIbge("01307-001").empty())
        throw std::runtime_error("o serviço de CEP não achou 01307-001");
}

// Old logs of both pruned kinds beside today's, as a folder looks after some days of running.
void PrepararLogsAntigos(const fs::path& pasta) {
    fs::create_directories(pasta);
    for (int dia = 1; dia <= 9; ++dia) {
        const fs::path arquivo = pasta / fmt::format("antigo_{}.txt", dia);
        std::ofstream(arquivo) << "linha\r\n";
        fs::last_write_time(arquivo, fs::file_time_type::clock::now() - std::chrono::hours(24 * dia));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "uso: conexoes_http <endereço do sandbox> <ca.pem> [rodadas] [linhas de log]\n");
        return 2;
    }
    std::string base = argv[1];
    if (base.back() != '/') base += '/';
    const std::string ca = fs::absolute(argv[2]).string();
    const int rodadas = argc > 3 ? std::max(1, std::atoi(argv[3])) : 200;
    const int linhas = argc > 4 ? std::max(1, std::atoi(argv[4])) : 2000;

    const fs::path pasta = fs::temp_directory_path() / ("pedivia_bench_http_" + std::to_string(::getpid()));
    try {
        fs::create_directories(pasta);
        std::ofstream(pasta / "pedivia.ini")
            << "[http]\nca_file=" << ca << "\n[postal_code]\nurl=" << base << "ws/\n";
        ::setenv("PEDIVIA_SETTINGS", (pasta / "pedivia.ini").c_str(), 1);
        fs::current_path(pasta);

        const std::string token = Token(base);
        pedivia::TAPI api;
        api.Dir_Log = "IFOOD\\";
        Rodada(api, base, token);  // the first connections and files are not what is measured

        TMedida http;
        for (int i = 0; i < rodadas; ++i) Rodada(api, base, token);
        http.Relatar("rodadas HTTP (4 req.)", rodadas);

        PrepararLogsAntigos(pedivia::PastaLog("BENCH\\"));
        pedivia::GravarLog("primeira", "BENCH\\");
        TMedida log;
        for (int i = 0; i < linhas; ++i)
            pedivia::GravarLog(fmt::format("linha {} de teste do log", i), "BENCH\\");
        log.Relatar("linhas de log", linhas);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "conexoes_http: %s\n", e.what());
        fs::remove_all(pasta);
        return 1;
    }
    fs::remove_all(pasta);
    return 0;
}
