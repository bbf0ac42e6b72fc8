/*
 * Works out which cloud document a queue row writes and builds new rows with that path filled in.
 * A row made from a fresh envelope and a payload read back as text both end in targetOfEnvelope,
 * so the two ways agree on the target. Input that names no document gives an empty path instead of
 * an error.
 */
#include "core/sync/sync_operation.h"

#include "core/utils/ids.h"

#include <array>

namespace velbay::syncop {
namespace {

// A template because parsed payloads are nlohmann::json while new envelopes are ordered_json, two
// distinct types. A missing key and a value that is not a string both give an empty text, so a
// numeric id counts as no id.
template <class Json>
QString textAt(const Json& object, const char* key)
{
    if (!object.is_object()) {
        return {};
    }
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? QString::fromStdString(found->template get<std::string>())
                                                       : QString();
}

QString documentPath(const QString& tenantId, const QString& collection, const QString& id)
{
    // Without this check an empty id would give "tenants/t1/orders/", which names no document yet
    // is not empty, and so would pass for a target.
    if (id.isEmpty()) {
        return {};
    }
    return QStringLiteral("tenants/%1/%2/%3").arg(tenantId, collection, id);
}

template <class Json>
QString targetOfEnvelope(const QString& operation, const Json& envelope)
{
    if (!envelope.is_object()) {
        return {};
    }
    const QString tenantId = textAt(envelope, "tenantId");
    if (const auto kind = documentKind(operation)) {
        // Only the body's presence is checked here; textAt copes with a body that is not an
        // object.
        const auto body = envelope.find(kind->bodyKey);
        return body != envelope.end() ? documentPath(tenantId, kind->collection, textAt(*body, "id")) : QString();
    }
    if (operation == orderUpdate) {
        return documentPath(tenantId, QStringLiteral("orders"), textAt(envelope, "orderId"));
    }
    if (operation == shiftRegister) {
        return documentPath(tenantId, QStringLiteral("shifts"), textAt(envelope, "shiftId"));
    }
    // "stock.adjust" ends here, as do unknown operations. DeliveryPicker then orders such a row by
    // its own id, so it neither waits for other rows nor holds them back.
    return {};
}

}  // namespace

std::optional<DocumentKind> documentKind(const QString& operation)
{
    // The two flags are readable, then createdHere: an order is both, a customer neither.
    // "movement" is the body key of two kinds, so a kind can be told only by its operation.
    static const std::array<DocumentKind, 9> kinds = {{
        {orderCommit, "order", QStringLiteral("orders"), true, true},
        {customerUpsert, "customer", QStringLiteral("customers"), false, false},
        {shiftUpsert, "shift", QStringLiteral("shifts"), true, false},
        {paymentCapture, "payment", QStringLiteral("payments"), false, true},
        {auditLog, "entry", QStringLiteral("audit_log"), false, true},
        {stockMovement, "movement", QStringLiteral("stock_movements"), true, true},
        {tableUpsert, "table", QStringLiteral("tables"), true, false},
        {cashMovementCreate, "movement", QStringLiteral("cash_movements"), false, true},
        {refundCreate, "refund", QStringLiteral("refunds"), false, true},
    }};
    for (const DocumentKind& kind : kinds) {
        if (kind.operation == operation) {
            return kind;
        }
    }
    return std::nullopt;
}

QString targetDocument(const QString& operation, const QString& payload)
{
    const QByteArray bytes = payload.toUtf8();
    // The last argument turns parse exceptions off; malformed text comes back as a discarded
    // value, tested below.
    const nlohmann::json envelope =
        nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (envelope.is_discarded()) {
        return {};
    }
    return targetOfEnvelope(operation, envelope);
}

nlohmann::ordered_json orderUpdateEnvelope(const QString& tenantId, const QString& orderId,
                                           nlohmann::ordered_json patch)
{
    nlohmann::ordered_json envelope;
    envelope["tenantId"] = tenantId.toStdString();
    envelope["orderId"] = orderId.toStdString();
    envelope["patch"] = std::move(patch);
    return envelope;
}

SyncQueueRow queueRow(const QString& operation, const nlohmann::ordered_json& envelope, std::int64_t nowMs)
{
    SyncQueueRow row;
    row.id = newId();
    row.operation = operation;
    row.payload = QString::fromStdString(envelope.dump());
    row.retries = 0;
    row.maxRetries = 9;
    row.status = SyncStatusText::pending;
    row.createdAtUtcMs = nowMs;
    // Due at once, since DeliveryPicker also accepts a next attempt equal to its own time.
    row.nextAttemptUtcMs = nowMs;
    row.targetDocument = targetOfEnvelope(operation, envelope);
    return row;
}

}  // namespace velbay::syncop
