/*
 * Builds the path and patch of an incoming order, and takes one order for this till in a
 * transaction that checks its status before writing. accept() looks up the tenant when called; the
 * writes its callback returns settle the outcome.
 */
#include "features/callcenter/incoming_orders_service.h"

#include "core/cloud/tenant_paths.h"

namespace velbay {

cloud::Map incomingAcceptPatch(std::int64_t nowMs)
{
    return cloud::Map{{QStringLiteral("status"), cloud::Value(QStringLiteral("accepted"))},
                      {QStringLiteral("acceptedAt"), cloud::Value(nowMs)}};
}

QString requireSettleShift(const std::optional<QString>& shiftId)
{
    if (!shiftId || shiftId->isEmpty()) {
        throw StateError("Cannot settle a call-center order without an open shift");
    }
    return *shiftId;
}

cloud::CollectionPath incomingOrdersCollection(const QString& tenantId)
{
    return cloud::tenantDocument(tenantId).collection(QStringLiteral("incoming_orders"));
}

QCoro::Task<bool> IncomingOrdersService::accept(QString orderId)
{
    const cloud::DocumentPath path = incomingOrdersCollection(m_session.value().tenantId).document(orderId);
    Clock& clock = m_clock;
    // May run more than once, so it holds its own path and reads the clock afresh each time.
    const cloud::DocumentStore::TransactionBody decide = [path, &clock](const cloud::DocumentSnapshot& order) {
        const cloud::Value* status = order.exists ? order.field(QStringLiteral("status")) : nullptr;
        // An empty list writes nothing; a missing order, a missing status and any other status end
        // here alike.
        if (status == nullptr || status->stringValue() != QStringLiteral("pending")) {
            return QList<cloud::Write>{};
        }
        return QList<cloud::Write>{cloud::Write::merge(path, incomingAcceptPatch(clock.nowMs()))};
    };
    co_return co_await m_store.runTransaction(path, decide);
}

}  // namespace velbay
