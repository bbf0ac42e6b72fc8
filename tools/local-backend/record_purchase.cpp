/*
 * Turns one purchase request into a group of writes handed to the store in a single commit: a
 * raised stock level, a stock movement, a drawer expense and, for some items, a new cost price.
 * Permission, arguments and the item's existence are settled first, so a refused request writes
 * nothing. The item snapshot read for the existence check also decides whether the cost price
 * changes. The new documents get fresh ids on each run, so running the handler twice would add
 * them twice; it is therefore registered through appliedOnce.
 */
#include "local-backend/record_purchase.h"

#include "local-backend/applied_once.h"
#include "local-backend/call_arguments.h"
#include "local-backend/callable_functions.h"
#include "local-backend/caller_permissions.h"
#include "local-backend/finance_ledger.h"

#include "core/cloud/cloud_error.h"
#include "core/cloud/tenant_paths.h"

#include <cmath>

namespace velbay::backend {
namespace {

// Costs beyond this are no price of anything; the item keeps its cost rather than overflow.
constexpr double kLargestCost = 9.0e18;
// No delivery brings more units than this; a quantity like 1e308 would leave the stock level at Infinity
// after the next purchase, which no later count can bring back.
constexpr double kLargestQuantity = 1.0e9;

CallableError purchaseInvalidArgument(const QString& message)
{
    return CallableError(QStringLiteral("invalid-argument"), message);
}

QCoro::Task<nlohmann::ordered_json> recordPurchase(CallContext& call)
{
    requirePermission(call, QStringLiteral("finance.purchases.create"),
                      QStringLiteral("No permission to record purchases."));
    const nlohmann::json& data = call.data;
    const QString branchId = args::documentId(data, "branchId");
    const QString shiftId = args::documentId(data, "shiftId");
    const QString itemId = args::documentId(data, "inventoryItemId");
    const double qty = args::number(data, "qty");
    const std::int64_t cost = args::wholeNumber(data, "costPiastres");
    const QString note = args::optionalText(data, "note");
    const QString byName = args::optionalText(data, "byName");
    // This has to precede the division further down, where qty is the divisor of the unit cost.
    // Fractions such as 0.5 are accepted.
    if (qty <= 0) {
        throw purchaseInvalidArgument(QStringLiteral("qty must be above 0."));
    }
    if (qty > kLargestQuantity) {
        throw purchaseInvalidArgument(QStringLiteral("qty must not be above 1000000000."));
    }
    // A cost of 0 passes, so goods received for nothing can be recorded; an item in last_purchase
    // mode then gets a cost price of 0.
    if (cost < 0) {
        throw purchaseInvalidArgument(QStringLiteral("costPiastres must not be below 0."));
    }

    const QString tenantId = call.caller->tenantId;
    const cloud::DocumentPath tenant = cloud::tenantDocument(tenantId);
    const cloud::DocumentPath itemPath = tenant.collection(QStringLiteral("inventory_items")).document(itemId);
    cloud::DocumentPath levelPath;
    // Each id has passed on its own, but the level's document id joins both with an underscore and
    // can be refused where its parts were not. The catch turns the path error into
    // invalid-argument, so the caller learns that its input was at fault.
    try {
        levelPath = tenant.collection(QStringLiteral("inventory")).document(branchId + QLatin1Char('_') + itemId);
    } catch (const cloud::CloudError&) {
        throw purchaseInvalidArgument(QStringLiteral("branchId and inventoryItemId are too long."));
    }
    cloud::DocumentStore& store = *call.store;
    // Read before any write is built, because a level and a movement for an unknown item would
    // refer to nothing. The same snapshot supplies cost_mode below.
    const cloud::DocumentSnapshot item = co_await store.get(itemPath);
    if (!item.exists) {
        throw CallableError(QStringLiteral("not-found"), QStringLiteral("Inventory item not found."));
    }

    const cloud::Value noteValue = textOrNull(note);
    cloud::Write level = cloud::Write::merge(levelPath, {
                                                            {QStringLiteral("tenantId"), tenantId},
                                                            {QStringLiteral("branchId"), branchId},
                                                            {QStringLiteral("itemId"), itemId},
                                                            {QStringLiteral("updatedAt"), call.nowMs},
                                                        });
    // qty is sent as an amount to add, not as a total worked out from an earlier read, so no stock
    // level has to be read here and none can be stale. The merge beside it names just the
    // identifying fields and the time.
    level.increment({QStringLiteral("onHand")}, qty);
    QList<cloud::Write> writes = {
        level,
        cloud::Write::create(tenant.collection(QStringLiteral("stock_movements")).document(cloud::newAutoId()),
                             {
                                 {QStringLiteral("tenantId"), tenantId},
                                 {QStringLiteral("branchId"), branchId},
                                 {QStringLiteral("itemId"), itemId},
                                 {QStringLiteral("delta"), qty},
                                 {QStringLiteral("reason"), QStringLiteral("purchase")},
                                 {QStringLiteral("refType"), QStringLiteral("purchase")},
                                 {QStringLiteral("refId"), shiftId},
                                 {QStringLiteral("userId"), call.caller->uid},
                                 {QStringLiteral("notes"), noteValue},
                                 {QStringLiteral("createdAt"), call.nowMs},
                             }),
        // Paid from the drawer: the shift report counts it among the drawer's own movements, not here.
        cloud::Write::create(tenant.collection(QStringLiteral("expenses")).document(cloud::newAutoId()),
                             {
                                 {QStringLiteral("shiftId"), shiftId},
                                 {QStringLiteral("branchId"), branchId},
                                 {QStringLiteral("sourceKind"), QStringLiteral("drawer")},
                                 {QStringLiteral("sourceId"), shiftId},
                                 {QStringLiteral("categoryId"), cloud::Null{}},
                                 {QStringLiteral("customName"), QStringLiteral("Purchase")},
                                 {QStringLiteral("inventoryItemId"), itemId},
                                 {QStringLiteral("qty"), qty},
                                 {QStringLiteral("amountPiastres"), cost},
                                 {QStringLiteral("at"), call.nowMs},
                                 {QStringLiteral("byName"), byName},
                             }),
    };
    // The field may be absent, hence the null check; an item without it keeps its cost price.
    const cloud::Value* costMode = item.field(QStringLiteral("cost_mode"));
    const double unitCost = static_cast<double>(cost) / qty;
    // The size check must come before llround, whose result is unspecified when it does not fit. A
    // cost of 1000 for 3 units stores 333, and 5 for 2 units gives 2.5 and stores 3, as halves
    // round away from zero. A cost of 10000000000 for 0.0000000001 units gives about 1e20, so the
    // price stays while the other three writes still go out.
    if (costMode != nullptr && costMode->stringValue() == QStringLiteral("last_purchase") && unitCost < kLargestCost) {
        writes.append(cloud::Write::merge(itemPath, {{QStringLiteral("costPrice_piastres"), std::llround(unitCost)}}));
    }
    // Level, movement, expense and price go out together; splitting them into several commits
    // could leave stock raised with no movement or expense to explain it.
    co_await store.commit(writes);
    co_return nlohmann::ordered_json{{"ok", true}};
}

}  // namespace

void addRecordPurchase(CallableRegistry& registry)
{
    registry.add(QStringLiteral("recordPurchase"), CallableRegistry::Caller::SignedInUser,
                 appliedOnce(QStringLiteral("recordPurchase"), &recordPurchase));
}

}  // namespace velbay::backend
