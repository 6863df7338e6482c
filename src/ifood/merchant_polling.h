#pragma once
// The pending events of the iFood Merchant API ("order/v1.0/events:polling"). The service answers a
// JSON array; the receiver wraps it as the only member "items" of an object before reading.
#include <memory>
#include <string>
#include <vector>

#include "common/json_registro.h"

namespace pedivia::merchant {

// Who bears a cancellation, per party.
struct TCONSUMER : TRegistroJson<TCONSUMER> {
    std::string FFINANCIAL_OCCURRENCE;
    std::string FPAYMENT_TYPE;
    std::vector<Campo> Campos() override { return {CAMPO(FFINANCIAL_OCCURRENCE), CAMPO(FPAYMENT_TYPE)}; }
};

struct TLOGISTIC : TRegistroJson<TLOGISTIC> {
    std::string FFINANCIAL_OCCURRENCE;
    std::string FPAYMENT_TYPE;
    std::vector<Campo> Campos() override { return {CAMPO(FFINANCIAL_OCCURRENCE), CAMPO(FPAYMENT_TYPE)}; }
};

struct TRESTAURANT : TRegistroJson<TRESTAURANT> {
    std::string FFINANCIAL_OCCURRENCE;
    std::string FPAYMENT_TYPE;
    std::vector<Campo> Campos() override { return {CAMPO(FFINANCIAL_OCCURRENCE), CAMPO(FPAYMENT_TYPE)}; }
};

struct TCANCELLATION_OCCURRENCE : TRegistroJson<TCANCELLATION_OCCURRENCE> {
    std::unique_ptr<TCONSUMER> FCONSUMER;
    std::unique_ptr<TLOGISTIC> FLOGISTIC;
    std::unique_ptr<TRESTAURANT> FRESTAURANT;
    std::vector<Campo> Campos() override { return {CAMPO(FCONSUMER), CAMPO(FLOGISTIC), CAMPO(FRESTAURANT)}; }
};

// Event details of cancellations; read, never decided on. iFood sends the cancellation code and the
// payment type as texts ("CANCEL_CODE":"506"), so they are kept as text: a Boolean there would make
// the whole event list unreadable and stall the cycle.
struct TMetaData : TRegistroJson<TMetaData> {
    std::unique_ptr<TCANCELLATION_OCCURRENCE> FCANCELLATION_OCCURRENCE;
    std::string FCANCELLATION_REQUESTED_EVENT_ID;
    std::string FCANCEL_CODE;
    std::string FCANCEL_ORIGIN;
    std::string FCANCEL_REASON;
    std::string FCANCEL_STAGE;
    std::string FCANCEL_USER;
    std::string FPAYMENT_TYPE;
    bool FTIMEOUT_EVENT = false;
    std::vector<Campo> Campos() override {
        return {CAMPO(FCANCELLATION_OCCURRENCE),
                CAMPO(FCANCELLATION_REQUESTED_EVENT_ID),
                CAMPO(FCANCEL_CODE),
                CAMPO(FCANCEL_ORIGIN),
                CAMPO(FCANCEL_REASON),
                CAMPO(FCANCEL_STAGE),
                CAMPO(FCANCEL_USER),
                CAMPO(FPAYMENT_TYPE),
                CAMPO(FTIMEOUT_EVENT)};
    }
};

// One event.
struct TItemPedidos : TRegistroJson<TItemPedidos> {
    std::string FCode;
    std::string FCorrelationId;
    TDateTime FCreatedAt;
    std::string FId;  // named by the acknowledgement
    std::unique_ptr<TMetaData> FMetaData;
    std::string FfullCode;  // "PLACED", "CONFIRMED", "CANCELLED", "CANCELLATION_REQUESTED", …
    std::string ForderId;
    std::string FmerchantId;  // the store the event belongs to
    std::vector<Campo> Campos() override {
        return {CAMPO(FCode),     CAMPO(FCorrelationId), CAMPO(FCreatedAt), CAMPO(FId),
                CAMPO(FMetaData), CAMPO(FfullCode),      CAMPO(ForderId),   CAMPO(FmerchantId)};
    }
    // The event as it came, for the events whose details this record does not hold (negotiations).
    std::string FTexto;
};

struct TMerchantPolling : TRegistroJson<TMerchantPolling> {
    std::vector<std::unique_ptr<TItemPedidos>> FItems;
    std::vector<Campo> Campos() override { return {CAMPO(FItems)}; }
};

// One event of a polling answer that could not be read: its text, why, and its identifier when that
// much of it could be read (empty otherwise).
struct TEventoIlegivel {
    std::string texto;
    std::string motivo;
    std::string id;
};

// A polling answer read event by event.
struct TEventosPolling {
    // The events that could be read, oldest first by createdAt (iFood may list them out of order);
    // events created at the same moment keep the order received.
    std::unique_ptr<TMerchantPolling> lidos;
    std::vector<TEventoIlegivel> ilegiveis;
};

// Reads a polling answer (a JSON array of events) one event at a time, so that an event that cannot
// be read (a value of the wrong kind, say) is set aside with its reason instead of making the whole
// answer unreadable and keeping its neighbours from being handled. Null entries are skipped. Raises
// EJsonRegistro when the answer is not a JSON array.
TEventosPolling LerEventosPolling(std::string_view resposta);

}  // namespace pedivia::merchant

namespace pedivia {
using merchant::LerEventosPolling;
using merchant::TMerchantPolling;
}  // namespace pedivia
