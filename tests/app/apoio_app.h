#pragma once
// Helpers of the application tests: the one QApplication of the test program on Qt's offscreen
// platform, and waiting while its events flow.
#include <QApplication>

#include <chrono>
#include <functional>
#include <string>

namespace pedivia::teste {

// Created on first use; QT_QPA_PLATFORM is set to "offscreen" before it.
QApplication& AppTeste();

// Processes events until the condition holds or the time runs out; the condition's last answer.
bool EsperarAte(const std::function<bool()>& condicao, std::chrono::milliseconds limite);
// Processes events for the given time.
void Aguardar(std::chrono::milliseconds tempo);

// How many times the text occurs in the other.
int Ocorrencias(const std::string& texto, const std::string& procurado);

}  // namespace pedivia::teste
