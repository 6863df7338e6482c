#pragma once
// The real pedivia-release program for the tests: key pairs and published releases, made as a
// publisher makes them.
#include <filesystem>
#include <string>
#include <vector>

namespace pedivia::teste {

// PEDIVIA_RELEASE_BIN when set, otherwise the one built with the tests.
std::filesystem::path ProgramaRelease();

// Runs pedivia-release with the arguments and waits; its exit status.
int ExecutarRelease(const std::vector<std::string>& argumentos);

}  // namespace pedivia::teste
