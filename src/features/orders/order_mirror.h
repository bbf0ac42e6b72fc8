#pragma once

// An order of the branch as the cloud holds it, written into the till's own rows, so that what the till shows
// of it - its lines, status, total and tenders - is what the cloud holds once the till has heard of it,
// whichever till changed it. This till's own changes still on their way to the cloud win until delivered:
//     const LocalOrderState before = localOrderStateOf(sql, tenantId, orderId);   // before the cloud read
//     ... read the document ...
//     applyCloudOrder(sql, CloudOrder::of(document, tenantId, nowMs), before);     // in one transaction
#include "core/cloud/document_store.h"
#include "core/db/sql.h"
#include "core/db/tables/order_items_table.h"
#include "core/db/tables/orders_table.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace velbay {

// What the till held of an order just before a read of its cloud document.
struct LocalOrderState {
    std::optional<OrderRow> row;
    // A change of this till not yet delivered: the read cannot hold it.
    bool undelivered = false;
};

LocalOrderState localOrderStateOf(Sql& sql, const QString& tenantId, const QString& orderId);

// One cloud order document as read.
struct CloudOrder {
    QString id;
    QString tenantId;
    std::int64_t readAtMs = 0;
    // The server's number: a number held as text is not the server's; a real one counts as its whole part.
    std::optional<std::int64_t> serverNumber;
    // The whole order, when the document is one ("status" a text, "items" a list): a document holding only
    // some members (a number written alone) brings no lines or status.
    std::optional<nlohmann::json> order;

    static CloudOrder of(const cloud::DocumentSnapshot& document, const QString& tenantId, std::int64_t readAtMs);
};

// The local order `base` (a new row when none) with every member the cloud order holds written over it: a
// member the document lacks keeps the local value. Throws json_fields::JsonFieldError for a member of the wrong
// type.
OrderRow mirroredOrderRow(const std::optional<OrderRow>& base, const CloudOrder& cloud);
// The order's lines as the cloud lists them, each over the local line of the same id (or new); a local line
// the cloud no longer lists is voided there and shows voided here. Only rows that change are answered.
std::vector<OrderItemRow> mirroredItems(const std::vector<OrderItemRow>& local, const CloudOrder& cloud);

// Writes the server's number, then, when nothing changed here since `before` and nothing of this till is on its
// way to the order's document, the cloud's order and lines over the local ones; an order of another branch than
// `branchId` that the till does not hold is not taken in. Meant to run in one transaction. Answers whether the
// order was mirrored.
bool applyCloudOrder(Sql& sql, const CloudOrder& cloud, const LocalOrderState& before, const QString& branchId);

}  // namespace velbay
