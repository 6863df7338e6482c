#pragma once
// One order of the older iFood POS API ("v3.0/orders/{reference}") as a typed record, field by field in
// the order the records declare them, read and written like the Merchant API's records. Its buyer,
// lines, payments and discounts have shapes of their own (pedivia::posapi); the delivery address and the
// store are the Merchant order's records. Date-time fields hold UTC.
#include <memory>
#include <string>
#include <vector>

#include "common/json_registro.h"
#include "ifood/merchant_pedido.h"

namespace pedivia::posapi {

using merchant::Lista;
using merchant::TAddress;
using merchant::TCoordinates;
using merchant::TDeliveryAddress;
using merchant::TMerchant;

struct TCustomer : TRegistroJson<TCustomer> {
    std::string FId;
    std::string FName;
    int32_t FOrdersCountOnRestaurant = 0;
    std::string FPhone;
    std::string FTaxPayerIdentificationNumber;  // the buyer's CPF
    std::vector<Campo> Campos() override {
        return {CAMPO(FId), CAMPO(FName), CAMPO(FOrdersCountOnRestaurant), CAMPO(FPhone),
                CAMPO(FTaxPayerIdentificationNumber)};
    }
};

// An option of a line, or of another option.
struct TSubItems : TRegistroJson<TSubItems> {
    Currency FAddition;
    Currency FDiscount;
    std::string FId;
    std::string FName;  // "1/2", "1/3", "1/4" at the start mark a fraction of a pizza
    Currency FPrice;
    Currency FQuantity;
    Currency FTotalPrice;
    Lista<TSubItems> FSubItems;
    std::string Fobservations;
    std::string FExternalCode;
    bool Fitem_nao_vinculado = false;  // not sent by iFood; the import keeps the tie of its own
    std::vector<Campo> Campos() override {
        return {CAMPO(FAddition),
                CAMPO(FDiscount),
                CAMPO(FId),
                CAMPO(FName),
                CAMPO(FPrice),
                CAMPO(FQuantity),
                CAMPO(FTotalPrice),
                CAMPO(FSubItems),
                CAMPO(Fobservations),
                CAMPO(FExternalCode),
                CAMPO(Fitem_nao_vinculado)};
    }
};

struct TItems : TRegistroJson<TItems> {
    Currency FAddition;
    Currency FDiscount;
    std::string FExternalCode;  // the point-of-sale's product code as registered on iFood
    std::string FExternalId;
    std::string FId;
    std::string FName;
    Currency FPrice;     // unit price
    Currency FQuantity;  // may be a part of a unit (weighed goods)
    Currency FSubItemsPrice;
    Currency FTotalPrice;
    Lista<TSubItems> FSubItems;
    std::string Fobservations;
    bool Fitem_nao_vinculado = false;  // not sent by iFood; the import keeps the tie of its own
    std::vector<Campo> Campos() override {
        return {CAMPO(FAddition),
                CAMPO(FDiscount),
                CAMPO(FExternalCode),
                CAMPO(FExternalId),
                CAMPO(FId),
                CAMPO(FName),
                CAMPO(FPrice),
                CAMPO(FQuantity),
                CAMPO(FSubItemsPrice),
                CAMPO(FTotalPrice),
                CAMPO(FSubItems),
                CAMPO(Fobservations),
                CAMPO(Fitem_nao_vinculado)};
    }
};

struct TPayments : TRegistroJson<TPayments> {
    Currency FChangeFor;  // the note the buyer pays cash with
    std::string FCode;
    std::string FName;  // "DINHEIRO" for cash
    bool FPrepaid = false;
    Currency FValue;
    std::string Fcollector;
    std::string Ftransaction;
    std::string Fissuer;
    std::vector<Campo> Campos() override {
        return {CAMPO(FChangeFor), CAMPO(FCode),      CAMPO(FName),        CAMPO(FPrepaid),
                CAMPO(FValue),     CAMPO(Fcollector), CAMPO(Ftransaction), CAMPO(Fissuer)};
    }
};

// Who pays a discount: iFood's share and the store's.
struct TSponsorshipValues : TRegistroJson<TSponsorshipValues> {
    Currency FIFOOD;
    Currency FMERCHANT;
    std::vector<Campo> Campos() override { return {CAMPO(FIFOOD), CAMPO(FMERCHANT)}; }
};

struct TBenefits : TRegistroJson<TBenefits> {
    std::unique_ptr<TSponsorshipValues> FSponsorshipValues;
    std::string FTarget;
    std::string FTargetId;
    Currency FValue;
    std::vector<Campo> Campos() override {
        return {CAMPO(FSponsorshipValues), CAMPO(FTarget), CAMPO(FTargetId), CAMPO(FValue)};
    }
};

struct TLocalizer : TRegistroJson<TLocalizer> {
    std::string FId;
    std::vector<Campo> Campos() override { return {CAMPO(FId)}; }
};

struct TdeliveryMethod : TRegistroJson<TdeliveryMethod> {
    std::string Fmode;  // "DELIVERY" for a delivery
    std::string Fid;
    int32_t FmaxTime = 0;
    std::string FdeliveredBy;  // "IFOOD" when iFood's couriers deliver
    int32_t Fvalue = 0;
    int32_t FminTime = 0;
    std::vector<Campo> Campos() override {
        return {CAMPO(Fmode),        CAMPO(Fid),    CAMPO(FmaxTime),
                CAMPO(FdeliveredBy), CAMPO(Fvalue), CAMPO(FminTime)};
    }
};

struct TValues : TRegistroJson<TValues> {
    std::string Ftype;
    Currency Fvalue;
    std::vector<Campo> Campos() override { return {CAMPO(Ftype), CAMPO(Fvalue)}; }
};

// The extra fees charged to the buyer, one object with their sum.
struct TadditionalFees : TRegistroJson<TadditionalFees> {
    Lista<TValues> Fvalues;
    Currency Ftotal;
    std::vector<Campo> Campos() override { return {CAMPO(Fvalues), CAMPO(Ftotal)}; }
};

struct TPosAPIPedido : TRegistroJson<TPosAPIPedido> {
    TDateTime FCreatedAt;
    std::unique_ptr<TCustomer> FCustomer;
    std::unique_ptr<TDeliveryAddress> FDeliveryAddress;
    TDateTime FDeliveryDateTime;  // for a scheduled order, the scheduled time
    Currency FDeliveryFee;
    std::string FId;
    bool FIsTest = false;
    Lista<TItems> FItems;
    std::unique_ptr<TLocalizer> FLocalizer;
    std::unique_ptr<TMerchant> FMerchant;
    Lista<TPayments> FPayments;
    TDateTime FPreparationStartDateTime;
    int32_t FPreparationTimeInSeconds = 0;
    std::string FReference;  // the order in every order address; stored as PEDIDO_IFOOD
    bool FScheduled = false;
    std::string FShortReference;  // the short number people see; stored as ID_IFOOD_NOVO
    Currency FSubTotal;           // the sum of the lines
    Currency FTotalPrice;         // the amount to pay
    std::string FType;
    std::unique_ptr<TdeliveryMethod> FdeliveryMethod;
    Lista<TBenefits> FBenefits;
    std::unique_ptr<TadditionalFees> FadditionalFees;
    std::vector<Campo> Campos() override {
        return {CAMPO(FCreatedAt),
                CAMPO(FCustomer),
                CAMPO(FDeliveryAddress),
                CAMPO(FDeliveryDateTime),
                CAMPO(FDeliveryFee),
                CAMPO(FId),
                CAMPO(FIsTest),
                CAMPO(FItems),
                CAMPO(FLocalizer),
                CAMPO(FMerchant),
                CAMPO(FPayments),
                CAMPO(FPreparationStartDateTime),
                CAMPO(FPreparationTimeInSeconds),
                CAMPO(FReference),
                CAMPO(FScheduled),
                CAMPO(FShortReference),
                CAMPO(FSubTotal),
                CAMPO(FTotalPrice),
                CAMPO(FType),
                CAMPO(FdeliveryMethod),
                CAMPO(FBenefits),
                CAMPO(FadditionalFees)};
    }
};

}  // namespace pedivia::posapi

namespace pedivia {
using posapi::TPosAPIPedido;
}  // namespace pedivia
