#pragma once
// A GoogleTest fixture that runs each test in its own temporary working folder (TPastaTrabalhoTeste),
// with small helpers to write, read and age files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "pasta_trabalho_teste.h"

namespace pedivia::teste {

class TPastaTeste : public ::testing::Test {
protected:
    void SetUp() override { FTrabalho.emplace(); }
    void TearDown() override { FTrabalho.reset(); }

    const std::filesystem::path& Pasta() const { return FTrabalho->Pasta(); }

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
    std::optional<TPastaTrabalhoTeste> FTrabalho;
};

}  // namespace pedivia::teste
