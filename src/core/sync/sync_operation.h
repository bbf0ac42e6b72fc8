#pragma once

// The sync queue's operations: the kinds, the envelope every producer writes, and the cloud document
// each row ends up in.

#include "core/db/tables/sync_queue_table.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace velbay::syncop {

inline const QString orderCommit = QStringLiteral("order.commit");
inline const QString orderUpdate = QStringLiteral("order.update");
inline const QString customerUpsert = QStringLiteral("customer.upsert");
inline const QString shiftUpsert = QStringLiteral("shift.upsert");
inline const QString shiftRegister = QStringLiteral("shift.register");
inline const QString paymentCapture = QStringLiteral("payment.capture");
inline const QString auditLog = QStringLiteral("audit.log");
inline const QString stockMovement = QStringLiteral("stock.movement");
inline const QString tableUpsert = QStringLiteral("table.upsert");
inline const QString cashMovementCreate = QStringLiteral("cashMovement.create");
inline const QString refundCreate = QStringLiteral("refund.create");
inline const QString stockAdjust = QStringLiteral("stock.adjust");

// Set on an "order.commit" envelope of a later kitchen send to an order that other tills may extend too: its
// items are only added to the cloud order's (those the cloud order lacks, by "id"), never written over them.
inline constexpr const char* kAppendItemsKey = "appendItems";
// Beside "appendItems": the ids of lines no kitchen printer took, which the cloud order then holds as not
// kitchen-printed (whatever else of them it holds stays), so that a relay prints them.
inline constexpr const char* kUnprintedItemIdsKey = "unprintedItemIds";

// Set on an "order.commit" or "order.update" envelope that settles an order other tills may hold too (pays it,
// charges it to an account, or pays such a charge): its write is weighed against the cloud order in one
// transaction, and never replaces another till's settlement (core/sync/order_settlement.h).
inline constexpr const char* kSettlesKey = "settles";

// A kind whose envelope carries one body merged whole into tenants/{tenantId}/{collection}/{body.id}.
struct DocumentKind {
    QString operation;
    const char* bodyKey;
    QString collection;
    // Whether the security rules let the till read the collection back; payments, refunds, customers,
    // cash movements and audit entries it may only write.
    bool readable;
    // Whether the till makes the document's id when it first writes it (a sale, a payment, an entry): a
    // write of it is taken as the document's creation until the cloud says otherwise.
    bool createdHere;
};

// The document kind of an operation, or nothing for "order.update", "shift.register", "stock.adjust"
// and unknown texts.
std::optional<DocumentKind> documentKind(const QString& operation);

// The path of the cloud document a row writes ("tenants/t1/orders/o1"), read from its payload; empty
// when the payload does not name one. "order.update" writes its order, "shift.register" the shift that
// the cloud function registers.
QString targetDocument(const QString& operation, const QString& payload);

// The "order.update" envelope: {"tenantId", "orderId", "patch"}.
nlohmann::ordered_json orderUpdateEnvelope(const QString& tenantId, const QString& orderId,
                                           nlohmann::ordered_json patch);

// A new pending row for the envelope: a new id, retries 0, max retries 9, created and due at `nowMs`, with
// the target document the envelope names.
SyncQueueRow queueRow(const QString& operation, const nlohmann::ordered_json& envelope, std::int64_t nowMs);

}  // namespace velbay::syncop
