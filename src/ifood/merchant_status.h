#pragma once
// The store status of the iFood Merchant API ("merchant/v1.0/merchants/{id}/status"): one entry per
// sales operation. The service answers a JSON array; the receiver blanks its nulls and wraps it as the
// only member "Items" of an object before reading.
#include <memory>
#include <string>
#include <vector>

#include "common/json_registro.h"

namespace pedivia::merchant {

struct TMessage : TRegistroJson<TMessage> {
    std::string FDescription;
    std::string FSubtitle;
    std::string FTitle;
    std::vector<Campo> Campos() override { return {CAMPO(FDescription), CAMPO(FSubtitle), CAMPO(FTitle)}; }
};

struct TReopenable : TRegistroJson<TReopenable> {
    std::string FIdentifier;
    bool FReopenable = false;
    std::string FType;
    std::vector<Campo> Campos() override { return {CAMPO(FIdentifier), CAMPO(FReopenable), CAMPO(FType)}; }
};

// One check behind a state.
struct TValidations : TRegistroJson<TValidations> {
    std::string FCode;
    std::string FId;
    std::unique_ptr<TMessage> FMessage;
    std::string FState;
    std::vector<Campo> Campos() override {
        return {CAMPO(FCode), CAMPO(FId), CAMPO(FMessage), CAMPO(FState)};
    }
};

// The status of one sales operation.
struct TItem : TRegistroJson<TItem> {
    bool FAvailable = false;
    std::unique_ptr<TMessage> FMessage;
    std::string FOperation;
    std::unique_ptr<TReopenable> FReopenable;
    std::string FSalesChannel;
    std::string FState;
    std::vector<std::unique_ptr<TValidations>> FValidations;
    std::vector<Campo> Campos() override {
        return {CAMPO(FAvailable),    CAMPO(FMessage), CAMPO(FOperation),  CAMPO(FReopenable),
                CAMPO(FSalesChannel), CAMPO(FState),   CAMPO(FValidations)};
    }
};

struct TMerchantStatus : TRegistroJson<TMerchantStatus> {
    std::vector<std::unique_ptr<TItem>> FItems;
    std::vector<Campo> Campos() override { return {CAMPO(FItems)}; }
};

}  // namespace pedivia::merchant

namespace pedivia {
using merchant::TMerchantStatus;
}  // namespace pedivia
