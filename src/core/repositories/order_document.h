#pragma once

// The cloud forms of an order, written once here and read back by the kitchen and bill relays, the
// ready-order badges, another till rebuilding a table's cart and the server's order numbering: the
// full order document (tenants/{tenantId}/orders/{id}), the reduced form of a partial payment, one
// payment document per tender, and the tender list kept on the local order. Every builder is pure;
// key order is part of the format, so each answers an ordered_json.
//     const auto doc = orderDoc(cart, number, now, id, cart.totalPiastres(), summariseMethod(tenders), tenders,
//                               session, shiftId, OrderStatus::paid);
#include "core/models/cart.h"
#include "core/session/pos_session.h"
#include "core/utils/money.h"

#include <QHash>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace velbay {

// One tender of a payment.
struct PaymentInput {
    QString method;  // a payment method id, or "cash"
    Piastres amountPiastres = 0;
    Piastres changePiastres = 0;         // handed back for this tender (cash tab: tendered - due)
    std::optional<QString> providerRef;  // no producer sets it; never stored on the local order
    bool cashLike = false;               // goes into the cash drawer

    friend bool operator==(const PaymentInput&, const PaymentInput&) = default;
};

// {"method", "amount_piastres", "change_piastres", "cashLike"}: one entry of the tender list.
nlohmann::ordered_json tenderJson(const PaymentInput& tender);
// The tender list text of the local order, "[]" for none; the shift summary decodes it.
QString encodePayments(const QList<PaymentInput>& tenders);
// The tenders of that text as they were given, for a receipt printed again. Text that is not a list gives
// none, and an entry without a text "method" or an integer "amount_piastres" is left out.
QList<PaymentInput> storedTenders(const QString& paymentsJson);
// The method of the only tender, else "split" (two or more tenders, and also none).
QString summariseMethod(const QList<PaymentInput>& tenders);

// The optional inputs of the full form.
struct OrderDocOptions {
    bool isAr = true;                               // "receiptLanguage" "ar", else "en"
    std::optional<Piastres> overrideTotalPiastres;  // instead of the cart's total
    QHash<QString, bool> printedByLineId;           // a line without an entry was not printed
    std::optional<std::int64_t> serverOrderNumber;  // "orderNumber" is written only with it
    std::optional<QString> tableLabel;
    // When the order was created ("createdAt", "localCreatedAt"); the write's own time when not given. A
    // later write of a stored order passes its creation time: the server numbers the order in that day.
    std::optional<std::int64_t> createdAtMs;
};

// The full form: 48 keys ("orderNumber" second, and only with a server number), one item per live
// cart line (voided lines are not written). Money is copied from the cart, never recomputed, except
// each item's line total (quantity x unit price - line discount, which may be negative).
nlohmann::ordered_json orderDoc(const CartState& cart, std::optional<std::int64_t> localOrderNumber, std::int64_t nowMs,
                                const QString& orderId, Piastres paidPiastres,
                                const std::optional<QString>& paymentMethodSummary, const QList<PaymentInput>& tenders,
                                const PosSession& session, const QString& shiftId, const QString& status,
                                const OrderDocOptions& options = {});

// The child order that records part of a sent order's bill. It carries no "orderNumber": a retry of
// this write after the server numbered the child must not clear that number.
nlohmann::ordered_json partialPaymentDoc(const QString& childOrderId, Piastres amountPiastres,
                                         const QString& parentOrderId, const QList<PaymentInput>& tenders,
                                         const PosSession& session, const QString& shiftId,
                                         const std::optional<QString>& tableId, std::int64_t nowMs);

// The payment document of one tender (tenants/{tenantId}/payments/{paymentId}).
nlohmann::ordered_json paymentDoc(const QString& paymentId, const QString& orderId, const QString& branchId,
                                  const QString& shiftId, const QString& cashierId, const PaymentInput& tender,
                                  std::int64_t nowMs, const QString& tenantId);

}  // namespace velbay
