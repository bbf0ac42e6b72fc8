/*
 * Decides whether a shift may settle an order as the cloud holds it, and builds the maps to write
 * in each case. standingFor() reads the order's status, shift and claim; when it answers open,
 * keepingCloudFacts() prepares the settlement, otherwise conflictOf() prepares the record of a
 * second one. Nothing here touches the store, so the functions can run inside a transaction and
 * run again.
 */
#include "core/sync/order_settlement.h"

#include "core/db/tables/orders_table.h"

namespace velbay::settlement {
namespace {

QString textOf(const cloud::Value* value)
{
    return value != nullptr ? value->stringValue().value_or(QString()) : QString();
}

QString textOf(const cloud::Map& map, const QString& key)
{
    const auto found = map.find(key);
    return found == map.end() ? QString() : found->second.stringValue().value_or(QString());
}

// The shift another till is settling the order in now, if any.
QString claimant(const cloud::DocumentSnapshot& order)
{
    const cloud::Value* claim = order.field(kClaimKey);
    return claim != nullptr ? textOf(claim->field(QStringLiteral("shiftId"))) : QString();
}

// An order nobody claims is open to all, and a shift's own claim does not block it.
Standing byShift(const QString& settledBy, const QString& shiftId)
{
    return settledBy.isEmpty() || settledBy == shiftId ? Standing::open : Standing::settledElsewhere;
}

}  // namespace

// Voided is tested first, so even the shift that voided an order gets that answer. An order
// already settled in the same shift is open, which lets a row delivered twice write its settlement
// again.
Standing standingFor(const cloud::DocumentSnapshot& order, const QString& shiftId, bool payingAccount)
{
    if (!order.exists) {
        return Standing::open;
    }
    const QString status = textOf(order.field(QStringLiteral("status")));
    if (status == OrderStatus::voided) {
        return Standing::voided;
    }
    const QString settledIn = textOf(order.field(QStringLiteral("shiftId")));
    if (OrderStatus::isSettled(status) || (status == OrderStatus::onAccount && !payingAccount)) {
        // A settled order without its shift was settled by something that did not say: not by this shift.
        return settledIn == shiftId && !shiftId.isEmpty() ? Standing::open : Standing::settledElsewhere;
    }
    // Reached by unsettled orders and by an account charge being paid, where the charging shift
    // does not matter and only another shift's claim stands in the way.
    return byShift(claimant(order), shiftId);
}

// standingFor() does not look at "claimedAt", so a claim's age does not weaken it there.
cloud::Map claimBy(const QString& shiftId, std::int64_t nowMs)
{
    return {{kClaimKey, cloud::Value(cloud::Map{{QStringLiteral("shiftId"), cloud::Value(shiftId)},
                                                {QStringLiteral("claimedAt"), cloud::Value(nowMs)}})}};
}

cloud::Map conflictOf(const cloud::Map& settling)
{
    cloud::Map kept;
    for (const char* key : {"shiftId", "cashierId", "cashierName", "status", "total_piastres", "paid_piastres",
                            "payments", "paymentMethodSummary", "updatedAt"}) {
        // A patch may lack some of these fields; they are left out, not stored as null.
        const auto found = settling.find(QString::fromLatin1(key));
        if (found != settling.end()) {
            kept.insert_or_assign(found->first, found->second);
        }
    }
    QString key = textOf(settling, QStringLiteral("shiftId"));
    if (key.isEmpty()) {
        key = QStringLiteral("unknown");
    }
    // Keyed by shift, so a conflict delivered again lands on its own entry and those of two shifts
    // stay apart.
    return {{kRefundDueKey, cloud::Value(true)}, {kConflictsKey, cloud::Value(cloud::Map{{key, cloud::Value(kept)}})}};
}

cloud::Map keepingCloudFacts(cloud::Map settling, const cloud::DocumentSnapshot& order)
{
    if (!order.exists) {
        return settling;
    }
    const auto keep = [&](const QString& key, bool onlyOverNull) {
        const cloud::Value* held = order.field(key);
        if (held == nullptr || held->isNull()) {
            return;
        }
        const auto sent = settling.find(key);
        // A field the settlement does not send is not added, since a merge leaves the cloud's
        // value alone.
        if (sent == settling.end() || (onlyOverNull && !sent->second.isNull())) {
            return;
        }
        sent->second = *held;
    };
    // The first till's creation time numbers the order in its day, whichever till pays it.
    keep(QStringLiteral("createdAt"), false);
    keep(QStringLiteral("localCreatedAt"), false);
    // The cloud's number only fills a null: with 5 in the cloud, a sent null becomes 5 and a sent
    // 7 stays 7.
    keep(QStringLiteral("localOrderNumber"), true);
    keep(QStringLiteral("tableId"), false);
    keep(QStringLiteral("tableLabel"), false);
    return settling;
}

}  // namespace velbay::settlement
