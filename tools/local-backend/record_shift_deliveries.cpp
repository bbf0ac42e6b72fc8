/*
 * Records a shift's cash hand-over as a batch of finance ledger entries and recognises a repeat by
 * looking at what the ledger already holds. The request's list is parsed and each target checked,
 * then the call takes a turn for its shift, and under that turn it searches the shift's entries
 * and commits new ones. Each entry carries a digest of the whole list, which is what a later call
 * compares with its own. The search and the commit must stay under the same turn.
 */
#include "local-backend/record_shift_deliveries.h"

#include "local-backend/call_arguments.h"
#include "local-backend/call_turns.h"
#include "local-backend/callable_functions.h"
#include "local-backend/caller_permissions.h"
#include "local-backend/finance_ledger.h"

#include "core/cloud/tenant_paths.h"

#include <QCryptographicHash>

namespace velbay::backend {
namespace {

constexpr std::int64_t kRepeatWindowMs = 10 * 60 * 1000;

const QString kShiftDelivery = QStringLiteral("shift_delivery");

// The kind is held twice: `kind` serves the target check, while `kindText` goes into the digest
// and the ledger entry exactly as the request spelled it.
struct Delivery {
    MoneyTargetKind kind = MoneyTargetKind::Treasury;
    QString kindText;
    QString targetId;
    std::int64_t amountPiastres = 0;
};

CallableError invalidDeliveries()
{
    return CallableError(QStringLiteral("invalid-argument"),
                         QStringLiteral("deliveries must list {kind, targetId, amountPiastres} with a treasury or "
                                        "custody and an amount of at least 0."));
}

// An amount of 0 is accepted: the close-shift screen lets a cashier add one, and refusing it would lose
// the whole hand-over, since the till ignores a failed call.
std::vector<Delivery> readDeliveries(const nlohmann::json& data)
{
    const auto found = data.find("deliveries");
    // A missing or non-array member is refused, but an empty array passes and gives an empty list.
    if (found == data.end() || !found->is_array()) {
        throw invalidDeliveries();
    }
    std::vector<Delivery> deliveries;
    for (const nlohmann::json& entry : *found) {
        if (!entry.is_object()) {
            throw invalidDeliveries();
        }
        Delivery delivery;
        delivery.kindText = args::optionalText(entry, "kind");
        const auto kind = moneyTargetKind(delivery.kindText);
        if (!kind) {
            throw invalidDeliveries();
        }
        delivery.kind = *kind;
        delivery.targetId = args::documentId(entry, "targetId");
        delivery.amountPiastres = args::wholeNumber(entry, "amountPiastres");
        if (delivery.amountPiastres < 0) {
            throw invalidDeliveries();
        }
        deliveries.push_back(std::move(delivery));
    }
    return deliveries;
}

// Names the list, so that a repeat of the same hand-over is recognised from the entries it wrote.
QString digestOf(const std::vector<Delivery>& deliveries)
{
    // Order counts: the same deliveries listed in another order give another digest and are taken
    // as a new hand-over. The ordered JSON type keeps the members in the order written here, so
    // changing that order or the names would stop entries already stored from matching.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Delivery& delivery : deliveries) {
        list.push_back({{"kind", delivery.kindText.toStdString()},
                        {"targetId", delivery.targetId.toStdString()},
                        {"amountPiastres", delivery.amountPiastres}});
    }
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::fromStdString(list.dump()), QCryptographicHash::Sha256).toHex());
}

// All three conditions must hold. With an entry at 1000000, a call at 1599999 is 599999 ms later
// and counts as a repeat, while one at 1600000 is exactly 600000 ms later and does not. An entry
// without a usable `at` is treated as written at 0, which puts it far outside the window for any
// present-day time.
bool isRecentRepeat(const cloud::DocumentSnapshot& entry, const QString& digest, std::int64_t nowMs)
{
    const auto text = [&entry](const char* key) {
        const cloud::Value* value = entry.field(QString::fromLatin1(key));
        return value != nullptr ? value->stringValue().value_or(QString()) : QString();
    };
    const cloud::Value* at = entry.field(QStringLiteral("at"));
    const std::int64_t atMs = at != nullptr ? at->intValue().value_or(0) : 0;
    return text("kind") == kShiftDelivery && text("requestDigest") == digest && nowMs - atMs < kRepeatWindowMs;
}

// One entry per delivery: `common` and the delivery's own target and amount.
QList<cloud::Write> ledgerEntries(const cloud::CollectionPath& ledger, const std::vector<Delivery>& deliveries,
                                  const cloud::Map& common)
{
    QList<cloud::Write> writes;
    for (const Delivery& delivery : deliveries) {
        // A copy, so the target and amount of one delivery never carry over into the next entry.
        cloud::Map entry = common;
        entry.insert_or_assign(QStringLiteral("targetKind"), delivery.kindText);
        entry.insert_or_assign(QStringLiteral("targetId"), delivery.targetId);
        entry.insert_or_assign(QStringLiteral("amountPiastres"), delivery.amountPiastres);
        writes.append(cloud::Write::create(ledger.document(cloud::newAutoId()), std::move(entry)));
    }
    return writes;
}

QCoro::Task<nlohmann::ordered_json> recordShiftDeliveries(CallContext& call)
{
    requirePermission(call, QStringLiteral("finance.deliveries.create"),
                      QStringLiteral("No permission to record deliveries."));
    const nlohmann::json& data = call.data;
    const QString shiftId = args::documentId(data, "shiftId");
    const QString branchId = args::documentId(data, "branchId");
    const std::vector<Delivery> deliveries = readDeliveries(data);
    const QString byName = args::optionalText(data, "byName");

    const QString tenantId = call.caller->tenantId;
    const cloud::DocumentPath tenant = cloud::tenantDocument(tenantId);
    cloud::DocumentStore& store = *call.store;
    // Every target is checked before anything is written, so one bad target refuses the whole list
    // and not just its own entry.
    for (const Delivery& delivery : deliveries) {
        co_await requireLiveTarget(store, tenant, delivery.kind, delivery.targetId);
    }

    // The line break keeps the parts apart; without a separator, "a" and "bc" would give the same
    // key as "ab" and "c".
    const QString turnKey = QStringList{call.projectId, tenantId, shiftId}.join(QLatin1Char('\n'));
    // Held in a local until the coroutine ends, so it spans both the query and the commit. If it
    // were released in between, two copies of one hand-over could each find nothing recorded and
    // both write.
    const std::unique_ptr<CallTurn> turn = co_await CallTurn::take(turnKey);
    const QString digest = digestOf(deliveries);
    const cloud::CollectionPath ledger = tenant.collection(kFinanceLedger);
    const cloud::Query ofShift = cloud::Query{ledger, {}, std::nullopt}.where(QStringLiteral("shiftId"), shiftId);
    const QList<cloud::DocumentSnapshot> recorded = co_await store.query(ofShift);
    // One matching entry is enough to answer the call, since the entries of a list are committed
    // together and share its digest.
    for (const cloud::DocumentSnapshot& entry : recorded) {
        if (isRecentRepeat(entry, digest, call.nowMs)) {
            co_return nlohmann::ordered_json{{"ok", true}};
        }
    }

    const cloud::Map common = {
        {QStringLiteral("kind"), kShiftDelivery},    {QStringLiteral("shiftId"), shiftId},
        {QStringLiteral("branchId"), branchId},      {QStringLiteral("byName"), byName},
        {QStringLiteral("byUid"), call.caller->uid}, {QStringLiteral("at"), call.nowMs},
        {QStringLiteral("requestDigest"), digest},
    };
    const QList<cloud::Write> writes = ledgerEntries(ledger, deliveries, common);
    // An empty list has nothing to commit and still answers ok; it leaves no entry behind, so its
    // repeat simply takes this path again.
    if (!writes.isEmpty()) {
        co_await store.commit(writes);
    }
    co_return nlohmann::ordered_json{{"ok", true}};
}

}  // namespace

// Registered without appliedOnce, unlike a handler that leaves repeats to that wrapper: here the
// digest search in the handler does that work.
void addRecordShiftDeliveries(CallableRegistry& registry)
{
    registry.add(QStringLiteral("recordShiftDeliveries"), CallableRegistry::Caller::SignedInUser,
                 &recordShiftDeliveries);
}

}  // namespace velbay::backend
