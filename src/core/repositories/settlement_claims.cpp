/*
 * Decides in one cloud transaction whether a shift may settle an order, and takes the mark back
 * when the settlement falls through. Both operations hand the store a function that looks at the
 * current order and returns the writes to make; an empty list changes nothing. The answer of a
 * claim travels out through a shared verdict, which counts only once the transaction has come back
 * without an error.
 */
#include "core/repositories/settlement_claims.h"

#include "core/cloud/cloud_error.h"
#include "core/db/daos/sync_queue_dao.h"
#include "core/platform/connectivity.h"
#include "core/sync/order_settlement.h"
#include "core/sync/sync_policy.h"

#include <chrono>
#include <memory>

namespace velbay {
namespace {

// The cashier waits for the answer with the customer in front of her: a cloud that does not answer by then
// counts as out of reach.
constexpr std::chrono::milliseconds kClaimDeadline{6'000};

cloud::DocumentPath orderPath(const QString& tenantId, const QString& orderId)
{
    return cloud::CollectionPath::root(QStringLiteral("tenants"))
        .document(tenantId)
        .collection(QStringLiteral("orders"))
        .document(orderId);
}

// A missing field and one that is not a text both read as empty, which claim takes as "table not
// known".
QString textField(const cloud::DocumentSnapshot& order, const QString& key)
{
    const cloud::Value* value = order.field(key);
    return value != nullptr ? value->stringValue().value_or(QString()) : QString();
}

}  // namespace

SettlementClaims::SettlementClaims(AppDatabase& db, cloud::DocumentStore* store, Connectivity* connectivity,
                                   Clock& clock)
    : m_db(db), m_store(store), m_connectivity(connectivity), m_clock(clock)
{
}

QCoro::Task<SettlementCheck> SettlementClaims::claim(QString tenantId, QString orderId, QString shiftId,
                                                     std::optional<QString> tableId, bool payingAccount, bool mark)
{
    // Without a store, or when known to be offline, the default answer is "unchecked", given at
    // once and without waiting for the deadline.
    if (m_store == nullptr || (m_connectivity != nullptr && !sync::isOnline(m_connectivity->current()))) {
        co_return SettlementCheck{};
    }
    const cloud::DocumentPath path = orderPath(tenantId, orderId);
    if (tableId) {
        // A move of this till's own that has not reached the cloud yet leaves the cloud order at the old table.
        const QString target = path.toString();
        const auto pending = [target](Sql& sql) { return SyncQueueDao(sql).hasUnfinishedFor(target); };
        if (co_await m_db.run(pending)) {
            // Dropping the table switches off the table comparison below; the void and payment
            // checks still apply. Anything unfinished in the queue for this order does this, not
            // just a move.
            tableId.reset();
        }
    }
    const std::int64_t now = m_clock.nowMs();
    // Shared between this coroutine and the function given to the store. That function overwrites
    // the whole verdict first, so if it runs again nothing of an earlier run remains.
    const auto verdict = std::make_shared<SettlementCheck>();
    const cloud::DocumentStore::TransactionBody decide = [path, shiftId, tableId, payingAccount, mark, now,
                                                          verdict](const cloud::DocumentSnapshot& current) {
        *verdict = SettlementCheck{.kind = SettlementCheck::Kind::mayPay, .createdAtMs = std::nullopt};
        if (!current.exists) {
            // Not in the cloud yet: no other till can hold it.
            return QList<cloud::Write>{};
        }
        // Read before the refusals, so that a refused check carries the creation time too.
        if (const cloud::Value* created = current.field(QStringLiteral("createdAt"))) {
            verdict->createdAtMs = created->intValue();
        }
        // Void and payment are weighed before the table: an order that was both moved and paid
        // elsewhere is reported as paid.
        switch (settlement::standingFor(current, shiftId, payingAccount)) {
        case settlement::Standing::voided:
            verdict->kind = SettlementCheck::Kind::voidedElsewhere;
            return QList<cloud::Write>{};
        case settlement::Standing::settledElsewhere:
            verdict->kind = SettlementCheck::Kind::paidElsewhere;
            return QList<cloud::Write>{};
        case settlement::Standing::open:
            break;
        }
        const QString seatedAt = textField(current, QStringLiteral("tableId"));
        // Refuses only when both tables are known and differ. A cart at T1 is refused for an order
        // at T2, but not for an order without a table.
        if (tableId && !seatedAt.isEmpty() && seatedAt != *tableId) {
            verdict->kind = SettlementCheck::Kind::movedElsewhere;
            return QList<cloud::Write>{};
        }
        return mark ? QList<cloud::Write>{cloud::Write::merge(path, settlement::claimBy(shiftId, now))}
                    : QList<cloud::Write>{};
    };
    try {
        co_await m_store->runTransaction(path, decide, kClaimDeadline);
    } catch (const cloud::CloudError&) {
        // The verdict may already be filled in here, but the transaction was not confirmed, so a
        // fresh "unchecked" is returned in its place.
        co_return SettlementCheck{};
    }
    co_return *verdict;
}

QCoro::Task<void> SettlementClaims::release(QString tenantId, QString orderId, QString shiftId)
{
    if (m_store == nullptr) {
        co_return;
    }
    const cloud::DocumentPath path = orderPath(tenantId, orderId);
    const cloud::DocumentStore::TransactionBody giveBack = [path, shiftId](const cloud::DocumentSnapshot& current) {
        const cloud::Value* claim = current.field(settlement::kClaimKey);
        const cloud::Value* by = claim != nullptr ? claim->field(QStringLiteral("shiftId")) : nullptr;
        // Clears the mark only when it names this shift, so a late release cannot remove a mark
        // that another shift has set since. A missing or non-text "shiftId" also leaves the order
        // untouched.
        if (by == nullptr || by->stringValue() != shiftId) {
            return QList<cloud::Write>{};
        }
        return QList<cloud::Write>{cloud::Write::merge(path, {{settlement::kClaimKey, cloud::Value(cloud::Null{})}})};
    };
    try {
        co_await m_store->runTransaction(path, giveBack, kClaimDeadline);
    } catch (const cloud::CloudError&) {
        // Out of reach: the mark stays, and holds back only other tills.
    }
}

}  // namespace velbay
