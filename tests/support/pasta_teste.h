#pragma once
// A fixture that runs each test in a fresh temporary folder made the process's working folder, and
// removes it afterwards; helpers to read and write files and to age them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace pedivia::teste {

class TPastaTeste : public ::testing::Test {
  protected:
    void SetUp() override {
        FAnterior = std::filesystem::current_path();
        std::string modelo = (std::filesystem::temp_directory_path() / "pedivia_teste_XXXXXX").string();
        ASSERT_NE(::mkdtemp(modelo.data()), nullptr);
        FPasta = modelo;
        std::filesystem::current_path(FPasta);
    }
    void TearDown() override {
        std::filesystem::current_path(FAnterior);
        std::error_code ec;
        std::filesystem::remove_all(FPasta, ec);
    }

    const std::filesystem::path& Pasta() const { return FPasta; }

  public:
    static void Escrever(const std::filesystem::path& arquivo, const std::string& texto) {
        if (arquivo.has_parent_path()) std::filesystem::create_directories(arquivo.parent_path());
        std::ofstream(arquivo, std::ios::binary) << texto;
    }
    static std::string Ler(const std::filesystem::path& arquivo) {
        std::ifstream in(arquivo, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Sets the file's last-write time.
    static void DefinirModificacao(const std::filesystem::path& arquivo, std::time_t quando) {
        struct timespec tempos[2] = {{quando, 0}, {quando, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, arquivo.c_str(), tempos, 0), 0) << arquivo;
    }

  private:
    std::filesystem::path FAnterior;
    std::filesystem::path FPasta;
};

}  // namespace pedivia::teste
