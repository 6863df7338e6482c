#pragma once
// One order of the iFood Merchant API ("order/v1.0/orders/{id}") as a typed record, field by field in
// the order the records declare them. Date-time fields hold UTC; fields declared as text keep
// date-times exactly as received. The nested records live in pedivia::merchant, apart from the other
// channels' records of the same names.
#include <memory>
#include <string>
#include <vector>

#include "common/json_registro.h"

namespace pedivia::merchant {

template <class T>
using Lista = std::vector<std::unique_ptr<T>>;

struct TCard : TRegistroJson<TCard> {
    std::string FBrand;
    std::vector<Campo> Campos() override { return {CAMPO(FBrand)}; }
};

struct Twallet : TRegistroJson<Twallet> {
    std::string Fname;
    std::vector<Campo> Campos() override { return {CAMPO(Fname)}; }
};

struct Tcash : TRegistroJson<Tcash> {
    Currency FchangeFor;  // the note the buyer pays with, for change
    std::vector<Campo> Campos() override { return {CAMPO(FchangeFor)}; }
};

struct TMethods : TRegistroJson<TMethods> {
    std::unique_ptr<TCard> FCard;
    std::unique_ptr<Twallet> Fwallet;
    std::unique_ptr<Tcash> Fcash;
    std::string FCurrency;
    std::string FMethod;
    bool FPrepaid = false;
    std::string FType;  // "ONLINE": paid through iFood
    Currency FValue;
    std::vector<Campo> Campos() override {
        return {CAMPO(FCard),   CAMPO(Fwallet),  CAMPO(Fcash), CAMPO(FCurrency),
                CAMPO(FMethod), CAMPO(FPrepaid), CAMPO(FType), CAMPO(FValue)};
    }
};

struct TPayments : TRegistroJson<TPayments> {
    Currency Fpending;
    bool FPrepaid = false;
    Lista<TMethods> FMethods;
    std::vector<Campo> Campos() override { return {CAMPO(Fpending), CAMPO(FPrepaid), CAMPO(FMethods)}; }
};

struct TSponsorshipValues : TRegistroJson<TSponsorshipValues> {
    std::string Fname;  // "IFOOD" or "MERCHANT"
    Currency Fvalue;
    std::vector<Campo> Campos() override { return {CAMPO(Fname), CAMPO(Fvalue)}; }
};

struct TBenefits : TRegistroJson<TBenefits> {
    Lista<TSponsorshipValues> FSponsorshipValues;
    std::string FTarget;  // "DELIVERY_FEE" for a discount on the delivery fee
    std::string FTargetId;
    Currency FValue;
    std::vector<Campo> Campos() override {
        return {CAMPO(FSponsorshipValues), CAMPO(FTarget), CAMPO(FTargetId), CAMPO(FValue)};
    }
};

struct TadditionalFees : TRegistroJson<TadditionalFees> {
    Currency Fvalue;
    std::string Ftype;
    std::vector<Campo> Campos() override { return {CAMPO(Fvalue), CAMPO(Ftype)}; }
};

struct TPhone : TRegistroJson<TPhone> {
    std::string FLocalizer;
    std::string FLocalizerExpiration;
    std::string FNumber;
    std::vector<Campo> Campos() override {
        return {CAMPO(FLocalizer), CAMPO(FLocalizerExpiration), CAMPO(FNumber)};
    }
};

struct TCustomer : TRegistroJson<TCustomer> {
    std::string FId;
    std::string FName;
    int32_t FOrdersCountOnRestaurant = 0;
    std::unique_ptr<TPhone> FPhone;
    std::string FDocumentNumber;
    std::vector<Campo> Campos() override {
        return {CAMPO(FId), CAMPO(FName), CAMPO(FOrdersCountOnRestaurant), CAMPO(FPhone),
                CAMPO(FDocumentNumber)};
    }
};

struct TOptions : TRegistroJson<TOptions> {
    int32_t FIndex = 0;
    std::string FName;  // "1/2", "1/3", "1/4" at the start mark a fraction of a pizza
    Currency FPrice;
    Currency FQuantity;  // iFood may send parts of a unit (weighed goods)
    std::string FUnit;
    Currency FUnitPrice;
    std::string FexternalCode;
    std::string FId;
    bool Fitem_nao_vinculado = false;  // not sent by iFood; the import keeps the tie of its own
    Currency Faddition;
    std::vector<Campo> Campos() override {
        return {CAMPO(FIndex),        CAMPO(FName), CAMPO(FPrice),
                CAMPO(FQuantity),     CAMPO(FUnit), CAMPO(FUnitPrice),
                CAMPO(FexternalCode), CAMPO(FId),   CAMPO(Fitem_nao_vinculado),
                CAMPO(Faddition)};
    }
};

struct TItems : TRegistroJson<TItems> {
    std::string FUnit;
    std::string FName;
    Currency FOptionsPrice;
    Currency FUnitPrice;
    Currency FPrice;
    std::string Fobservations;
    int32_t FIndex = 0;
    bool Fitem_nao_vinculado = false;  // not sent by iFood; the import keeps the tie of its own
    Currency FQuantity;                // iFood may send parts of a unit (weighed goods)
    Currency FTotalPrice;
    std::string FexternalCode;  // the point-of-sale's product code as registered on iFood
    Lista<TOptions> FOptions;
    std::string Fid;
    std::vector<Campo> Campos() override {
        return {CAMPO(FUnit),     CAMPO(FName),         CAMPO(FOptionsPrice), CAMPO(FUnitPrice),
                CAMPO(FPrice),    CAMPO(Fobservations), CAMPO(FIndex),        CAMPO(Fitem_nao_vinculado),
                CAMPO(FQuantity), CAMPO(FTotalPrice),   CAMPO(FexternalCode), CAMPO(FOptions),
                CAMPO(Fid)};
    }
};

struct TCoordinates : TRegistroJson<TCoordinates> {
    double FLatitude = 0;
    double FLongitude = 0;
    std::vector<Campo> Campos() override { return {CAMPO(FLatitude), CAMPO(FLongitude)}; }
};

struct TDeliveryAddress : TRegistroJson<TDeliveryAddress> {
    std::string FCity;
    std::unique_ptr<TCoordinates> FCoordinates;
    std::string FCountry;
    std::string FFormattedAddress;
    std::string FNeighborhood;
    std::string FPostalCode;
    std::string FReference;
    std::string FState;
    std::string FStreetName;
    std::string FStreetNumber;
    std::string Fcomplement;
    std::vector<Campo> Campos() override {
        return {CAMPO(FCity),         CAMPO(FCoordinates),  CAMPO(FCountry),   CAMPO(FFormattedAddress),
                CAMPO(FNeighborhood), CAMPO(FPostalCode),   CAMPO(FReference), CAMPO(FState),
                CAMPO(FStreetName),   CAMPO(FStreetNumber), CAMPO(Fcomplement)};
    }
};

struct TDelivery : TRegistroJson<TDelivery> {
    std::string FDeliveredBy;  // "IFOOD" or "MERCHANT"
    std::unique_ptr<TDeliveryAddress> FDeliveryAddress;
    std::string FDeliveryDateTime;  // as received
    std::string FMode;
    std::string FpickupCode;  // the code the courier gives at the counter
    std::string Fobservations;
    std::vector<Campo> Campos() override {
        return {CAMPO(FDeliveredBy), CAMPO(FDeliveryAddress), CAMPO(FDeliveryDateTime),
                CAMPO(FMode),        CAMPO(FpickupCode),      CAMPO(Fobservations)};
    }
};

struct Ttakeout : TRegistroJson<Ttakeout> {
    std::string Fmode;
    std::string FtakeoutDateTime;  // as received
    std::string Fobservations;
    std::vector<Campo> Campos() override {
        return {CAMPO(Fmode), CAMPO(FtakeoutDateTime), CAMPO(Fobservations)};
    }
};

struct Tschedule : TRegistroJson<Tschedule> {
    TDateTime FdeliveryDateTimeStart;
    TDateTime FdeliveryDateTimeEnd;
    std::vector<Campo> Campos() override {
        return {CAMPO(FdeliveryDateTimeStart), CAMPO(FdeliveryDateTimeEnd)};
    }
};

struct TTotal : TRegistroJson<TTotal> {
    Currency FAdditionalFees;
    Currency FBenefits;
    Currency FDeliveryFee;
    Currency FOrderAmount;
    Currency FSubTotal;
    std::vector<Campo> Campos() override {
        return {CAMPO(FAdditionalFees), CAMPO(FBenefits), CAMPO(FDeliveryFee), CAMPO(FOrderAmount),
                CAMPO(FSubTotal)};
    }
};

struct Tindoor : TRegistroJson<Tindoor> {
    std::string FTable;
    std::string FMode;  // "TABLE" for an order at a table
    TDateTime FDeliveryDateTime;
    std::string FObservations;
    std::vector<Campo> Campos() override {
        return {CAMPO(FTable), CAMPO(FMode), CAMPO(FDeliveryDateTime), CAMPO(FObservations)};
    }
};

struct TAddress : TRegistroJson<TAddress> {
    std::string FCity;
    std::string FCountry;
    std::string FFormattedAddress;
    std::string FNeighborhood;
    std::string FPostalCode;
    std::string FState;
    std::string FStreetName;
    std::string FStreetNumber;
    std::vector<Campo> Campos() override {
        return {CAMPO(FCity),       CAMPO(FCountry), CAMPO(FFormattedAddress), CAMPO(FNeighborhood),
                CAMPO(FPostalCode), CAMPO(FState),   CAMPO(FStreetName),       CAMPO(FStreetNumber)};
    }
};

struct TMerchant : TRegistroJson<TMerchant> {
    std::unique_ptr<TAddress> FAddress;
    std::string FId;
    std::string FName;
    std::string FShortId;
    std::vector<Campo> Campos() override {
        return {CAMPO(FAddress), CAMPO(FId), CAMPO(FName), CAMPO(FShortId)};
    }
};

struct TMerchantPedido : TRegistroJson<TMerchantPedido> {
    std::unique_ptr<TPayments> FPayments;
    std::string FOrderType;    // "DELIVERY", "TAKEOUT" or another type
    std::string FOrderTiming;  // "SCHEDULED" for an order placed for later
    Lista<TBenefits> Fbenefits;
    std::unique_ptr<TCustomer> FCustomer;
    Lista<TItems> FItems;
    std::unique_ptr<TTotal> FTotal;
    std::unique_ptr<Tschedule> Fschedule;
    std::string FId;  // the order identifier on iFood
    TDateTime FPreparationStartDateTime;
    std::string FDisplayId;  // the short number shown to people
    std::string FExtraInfo;
    std::unique_ptr<TDelivery> FDelivery;  // absent for orders that are not delivered
    std::unique_ptr<Ttakeout> Ftakeout;
    TDateTime FCreatedAt;
    std::string FSalesChannel;
    bool FIsTest = false;
    Lista<TadditionalFees> FadditionalFees;
    std::unique_ptr<TMerchant> FMerchant;
    std::unique_ptr<Tindoor> Findoor;
    std::unique_ptr<Tindoor> FdineIn;  // the current name of the indoor group, for DINE_IN orders
    std::vector<Campo> Campos() override {
        return {CAMPO(FPayments),    CAMPO(FOrderType),
                CAMPO(FOrderTiming), CAMPO(Fbenefits),
                CAMPO(FCustomer),    CAMPO(FItems),
                CAMPO(FTotal),       CAMPO(Fschedule),
                CAMPO(FId),          CAMPO(FPreparationStartDateTime),
                CAMPO(FDisplayId),   CAMPO(FExtraInfo),
                CAMPO(FDelivery),    CAMPO(Ftakeout),
                CAMPO(FCreatedAt),   CAMPO(FSalesChannel),
                CAMPO(FIsTest),      CAMPO(FadditionalFees),
                CAMPO(FMerchant),    CAMPO(Findoor),
                CAMPO(FdineIn)};
    }
};

}  // namespace pedivia::merchant

namespace pedivia {
using merchant::TMerchantPedido;
}  // namespace pedivia
