#pragma once
// The FTP backup schedule, kept as JSON text in EMPRESAS.horario_bkp (the point-of-sale writes it; this
// program only reads it): up to three times of day, each with its own switch.
//   {"hora1": {"hora": "02:30", "ativo": 1}, "hora2": {...}, "hora3": {...}}
#include <memory>
#include <string>
#include <vector>

#include "common/json_registro.h"

namespace pedivia {

// One time of the schedule.
struct THorario : TRegistroJson<THorario> {
    std::string FHora;   // "hh:mm", 24-hour clock
    int32_t FAtivo = 0;  // 1: this time is on

    const std::string& Hora() const { return FHora; }
    int32_t Ativo() const { return FAtivo; }

    std::vector<Campo> Campos() override { return {CAMPO(FHora), CAMPO(FAtivo)}; }
};

// The three times. A time missing from the text (or null there) reads as an empty one that is off.
struct TBackupFtpConfig : TRegistroJson<TBackupFtpConfig> {
    std::unique_ptr<THorario> Fhora1 = std::make_unique<THorario>();
    std::unique_ptr<THorario> Fhora2 = std::make_unique<THorario>();
    std::unique_ptr<THorario> Fhora3 = std::make_unique<THorario>();

    const THorario& hora1() const { return OuVazio(Fhora1); }
    const THorario& hora2() const { return OuVazio(Fhora2); }
    const THorario& hora3() const { return OuVazio(Fhora3); }

    std::vector<Campo> Campos() override { return {CAMPO(Fhora1), CAMPO(Fhora2), CAMPO(Fhora3)}; }

private:
    static const THorario& OuVazio(const std::unique_ptr<THorario>& horario) {
        static const THorario vazio;
        return horario ? *horario : vazio;
    }
};

}  // namespace pedivia
