// The warehouse members of SupplyRepository: the consolidation of the branches' requests and the
// dispatch that turns it into orders. Cloud reads and writes only.
#include "features/supply/supply_cloud_reads.h"
#include "features/supply/supply_repository.h"

#include "core/cloud/tenant_paths.h"
#include "core/models/json_fields.h"
#include "core/utils/ids.h"

#include <algorithm>

namespace velbay {
namespace {

using supply_reads::SettledRead;
using supply_reads::settleRead;
using supply_reads::tenantCollection;

// Falls back both when the field is absent and when it holds something other than a string. A
// stored empty string is still a string and comes back as it is, so callers that can't use one
// test for it themselves.
QString textOr(const cloud::Value* value, const QString& fallback)
{
    return value != nullptr ? value->stringValue().value_or(fallback) : fallback;
}

// Compares code units and not the locale's alphabet, so "Zucchini" sorts before "apple". Both
// sorts here use it, which keeps the order the same whatever language the user has chosen.
bool byName(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseSensitive) < 0;
}

// The most a branch orders of one item: a line beyond it (1e308, as a planted request may hold) is no order
// a manager typed, and would make every total it joins Infinity.
constexpr double kLargestOrderedQuantity = 1.0e9;

// One item of the consolidation while the requests are added up.
struct ItemTotal {
    // Name, unit and source come from the first counted line of the item, and later lines add only
    // their quantity. The requested total and the stock on hand stay 0 until
    // getConsolidatedOrderRequests fills them in.
    ConsolidatedRequestItemModel item;
    // Summed unrounded. Rounding happens once, when the result is built, so the error of many
    // small lines does not pile up.
    double total = 0;
    QList<std::pair<QString, double>> byBranch;  // in order of first appearance
};

// Adds requests up item by item. itemAt holds the position of each item in items and not a
// pointer, because appending to the list may move its elements. Positions stay valid since items
// are appended and not removed or sorted while requests are being added.
struct Consolidation {
    QList<ItemTotal> items;
    std::map<QString, qsizetype> itemAt;
    QList<CountedRequest> counted;

    // Adds the request's counted lines; answers whether it had any.
    bool add(const cloud::DocumentSnapshot& request)
    {
        // A request whose lines are missing or are not an array counts as having none. It then
        // stays out of the counted list, so a dispatch made from that list does not mark it as
        // reviewed.
        const cloud::Value* lines = request.field(QStringLiteral("lines"));
        const cloud::Array* entries = lines != nullptr ? lines->arrayValue() : nullptr;
        if (entries == nullptr) {
            return false;
        }
        const QString branchId = textOr(request.field(QStringLiteral("branchId")), QString());
        bool countedAny = false;
        for (const cloud::Value& line : *entries) {
            const cloud::Value* accepted = line.field(QStringLiteral("accepted"));
            const QString itemId = textOr(line.field(QStringLiteral("itemId")), QString());
            const double quantity = json_fields::lenientReal(line.field(QStringLiteral("managerQty")));
            // A line counts when it is a map, was accepted with a real true, names an item and has
            // a quantity above 0 and up to the limit. The range is written as a negated "inside"
            // test so that NaN, which fails both comparisons, is skipped as well.
            if (line.mapValue() == nullptr || accepted == nullptr || accepted->boolValue() != true ||
                itemId.isEmpty() || !(quantity > 0 && quantity <= kLargestOrderedQuantity)) {
                continue;
            }
            countedAny = true;
            // The size before the append is the position the new item will get: with two items in
            // the list, a third id is stored with 2 and appended at index 2. For an id already
            // known, try_emplace leaves the stored position alone and inserted is false.
            const auto [at, inserted] = itemAt.try_emplace(itemId, items.size());
            if (inserted) {
                const cloud::Value* source = line.field(QStringLiteral("source"));
                items.append(ItemTotal{
                    .item =
                        ConsolidatedRequestItemModel{
                            .itemId = itemId,
                            .itemName = textOr(line.field(QStringLiteral("itemName")), itemId),
                            .unit = textOr(line.field(QStringLiteral("unit")), QStringLiteral("pcs")),
                            .source = itemSourceFromWire(source != nullptr ? source->stringValue() : std::nullopt),
                            .totalRequested = 0,
                            .warehouseOnHand = 0,
                            .perBranch = {}},
                    .total = 0,
                    .byBranch = {}});
            }
            ItemTotal& total = items[at->second];
            total.total += quantity;
            // A request without a branch still counts towards the total but gets no share. With 5
            // from one branch and 3 from a request that names none, the total is 8 while the
            // shares add up to 5.
            if (branchId.isEmpty()) {
                continue;
            }
            const auto share = std::find_if(total.byBranch.begin(), total.byBranch.end(),
                                            [&branchId](const auto& entry) { return entry.first == branchId; });
            // Several lines or requests of one branch for the same item are merged into one share,
            // so a branch appears once per item.
            if (share == total.byBranch.end()) {
                total.byBranch.append({branchId, quantity});
            } else {
                share->second += quantity;
            }
        }
        return countedAny;
    }
};

// Maps each branch id to its display name, or to the id itself when the document has no name, so a
// found entry can be shown as it is.
std::map<QString, QString> branchNames(const QList<cloud::DocumentSnapshot>& branches)
{
    std::map<QString, QString> names;
    for (const cloud::DocumentSnapshot& branch : branches) {
        names[branch.id()] = textOr(branch.field(QStringLiteral("name")), branch.id());
    }
    return names;
}

}  // namespace

cloud::CollectionPath SupplyRepository::purchaseOrdersCollection(const QString& tenantId)
{
    return tenantCollection(tenantId, "warehouse_purchase_orders");
}

// Reads all the tenant's warehouses and drops the inactive ones here instead of in the query.
// Equal names keep the order in which the store returned them.
QCoro::Task<QList<WarehouseRecord>> SupplyRepository::listWarehouses(QString tenantId)
{
    const cloud::Query all{tenantCollection(tenantId, "warehouses"), {}, std::nullopt};
    const QList<cloud::DocumentSnapshot> documents = co_await cloudStore().query(all);
    QList<WarehouseRecord> warehouses;
    for (const cloud::DocumentSnapshot& document : documents) {
        const cloud::Value* active = document.field(QStringLiteral("active"));
        // Only an explicit false hides a warehouse. One without the field, or with a value that is
        // not a boolean, is listed.
        if (active != nullptr && active->boolValue() == false) {
            continue;
        }
        warehouses.append(WarehouseRecord{.id = document.id(),
                                          .name = textOr(document.field(QStringLiteral("name")), document.id())});
    }
    std::stable_sort(warehouses.begin(), warehouses.end(),
                     [](const WarehouseRecord& a, const WarehouseRecord& b) { return byName(a.name, b.name); });
    co_return warehouses;
}

QCoro::Task<std::map<QString, WarehouseLevel>> SupplyRepository::getWarehouseLevels(QString tenantId,
                                                                                    QString warehouseId)
{
    // With no warehouse chosen there is nothing to look up, so the answer is an empty map and the
    // store is not asked.
    if (warehouseId.isEmpty()) {
        co_return std::map<QString, WarehouseLevel>{};
    }
    const QList<cloud::DocumentSnapshot> levels =
        co_await cloudStore().query(supply_reads::levelsAt(tenantId, warehouseId));
    co_return supply_reads::levelsByItem(levels);
}

// Adds up the submitted requests of the whole tenant and sets them against the stock of one
// warehouse. The counted list returned beside the items carries each request's id and update time,
// which confirmWarehouseDispatch needs to tell whether a request has changed since.
QCoro::Task<ConsolidatedOrderRequests> SupplyRepository::getConsolidatedOrderRequests(QString tenantId,
                                                                                      QString warehouseId)
{
    if (warehouseId.isEmpty()) {
        co_return ConsolidatedOrderRequests{};
    }
    cloud::DocumentStore& store = cloudStore();
    // Taken before the first suspension, so that the check after the reads can tell whether the
    // repository was destroyed in the meantime.
    const Guard alive(&m_lifetime);
    const cloud::Query submitted = cloud::Query{orderRequestsCollection(tenantId), {}, std::nullopt}.where(
        QStringLiteral("status"), cloud::Value(orderRequestStatusWire(OrderRequestStatus::submitted)));
    // The three reads are started before any is awaited, so they run side by side. Each is settled
    // into a value or an error, which lets all of them finish before a failure is raised.
    auto requestsRead = settleRead(store.query(submitted));
    auto levelsRead = settleRead(store.query(supply_reads::levelsAt(tenantId, warehouseId)));
    auto branchesRead = settleRead(
        store.query(cloud::Query{cloud::tenantConfigItems(tenantId, QStringLiteral("branches")), {}, std::nullopt}));
    const SettledRead<QList<cloud::DocumentSnapshot>> requests = co_await std::move(requestsRead);
    const SettledRead<QList<cloud::DocumentSnapshot>> levels = co_await std::move(levelsRead);
    const SettledRead<QList<cloud::DocumentSnapshot>> branches = co_await std::move(branchesRead);
    if (!alive) {
        throw std::runtime_error("the inventory repository ended while the requests were consolidated");
    }
    // Has to come before the values are used: past this point each read is known to have succeeded
    // and its value can be dereferenced.
    supply_reads::rethrowFirst({requests.error, levels.error, branches.error});

    Consolidation consolidation;
    for (const cloud::DocumentSnapshot& request : *requests.value) {
        if (consolidation.add(request)) {
            // The update time is the one of the snapshot whose lines were just added, so it stands
            // for exactly the content that was counted.
            consolidation.counted.append(
                CountedRequest{.id = request.id(),
                               .updateTime = request.updateTime,
                               .branchName = textOr(request.field(QStringLiteral("branchId")), QString())});
        }
    }
    const std::map<QString, WarehouseLevel> stock = supply_reads::levelsByItem(*levels.value);
    const std::map<QString, QString> names = branchNames(*branches.value);
    for (CountedRequest& request : consolidation.counted) {
        const auto name = names.find(request.branchName);  // the branch's id until here
        // A branch that is no longer configured keeps its id as its name, and so its request still
        // shows where it came from.
        if (name != names.end()) {
            request.branchName = name->second;
        }
    }
    ConsolidatedOrderRequests result{.items = {}, .counted = std::move(consolidation.counted)};
    for (ItemTotal& total : consolidation.items) {
        ConsolidatedRequestItemModel item = std::move(total.item);
        item.totalRequested = roundQuantity(total.total);
        const auto level = stock.find(item.itemId);
        // An item without a stock level in this warehouse counts as 0 on hand.
        item.warehouseOnHand = level != stock.end() ? level->second.onHand : 0.0;
        // Shares are rounded one by one, apart from the total, so their sum can differ from
        // totalRequested by a rounding step.
        for (const auto& [branchId, quantity] : total.byBranch) {
            const auto name = names.find(branchId);
            item.perBranch.append(PerBranchRequest{.branchName = name != names.end() ? name->second : branchId,
                                                   .qty = roundQuantity(quantity)});
        }
        result.items.append(std::move(item));
    }
    // Stable, so that items with the same name stay in the order in which the requests first
    // mentioned them.
    std::stable_sort(result.items.begin(), result.items.end(),
                     [](const ConsolidatedRequestItemModel& a, const ConsolidatedRequestItemModel& b) {
                         return byName(a.itemName, b.itemName);
                     });
    co_return result;
}

// Gathers all the writes first and sends them in one commit, so the orders and the reviewed marks
// succeed or fail together. Three source requests with ids and some production lines make five
// writes: the purchase order, the production order and three marks. A failed commit throws out of
// here, and the ids in the result are not returned.
QCoro::Task<WarehouseDispatchResult> SupplyRepository::confirmWarehouseDispatch(
    QString tenantId, QString warehouseId, QString createdBy, QList<PurchaseOrderLineModel> purchaseLines,
    QList<ProductionOrderLineModel> productionLines, QList<CountedRequest> sourceRequests)
{
    // Read once, so both orders and the reviewed requests carry the same time.
    const std::int64_t now = m_clock.nowMs();
    QStringList sourceIds;
    for (const CountedRequest& request : sourceRequests) {
        sourceIds.append(request.id);
    }
    // The id is made here and not by the store, because the document path needs it before the
    // commit. The production id stays empty unless a production order is written.
    WarehouseDispatchResult result{.purchaseOrderId = QStringLiteral("wpo_") + newId(), .productionOrderId = {}};
    const PurchaseOrderModel purchase{.tenantId = tenantId,
                                      .warehouseId = warehouseId,
                                      .createdBy = createdBy,
                                      .createdAtMs = now,
                                      .updatedAtMs = now,
                                      .status = PurchaseOrderStatus::draft,
                                      .sourceRequestIds = sourceIds,
                                      .lines = std::move(purchaseLines)};
    QList<cloud::Write> writes{cloud::Write::replace(
        purchaseOrdersCollection(tenantId).document(result.purchaseOrderId), purchase.toFirestore())};
    // Unlike the purchase order, which is written even with no lines, the production order exists
    // only when there is something to produce.
    if (!productionLines.isEmpty()) {
        const ProductionOrderModel production{.id = QStringLiteral("prod_") + newId(),
                                              .tenantId = tenantId,
                                              .warehouseId = warehouseId,
                                              .createdBy = createdBy,
                                              .createdAtMs = now,
                                              .updatedAtMs = now,
                                              .status = ProductionOrderStatus::draft,
                                              .sourceRequestIds = sourceIds,
                                              .lines = std::move(productionLines)};
        writes.append(cloud::Write::replace(productionOrdersCollection(tenantId).document(production.id),
                                            production.toFirestore()));
        result.productionOrderId = production.id;
    }
    const cloud::Map reviewed{{QStringLiteral("status"), orderRequestStatusWire(OrderRequestStatus::reviewed)},
                              {QStringLiteral("updatedAt"), cloud::Timestamp::fromMs(now)}};
    for (const CountedRequest& request : sourceRequests) {
        if (request.id.isEmpty()) {
            continue;
        }
        // Only as it was counted: a request changed since, or already reviewed by another dispatch of
        // this consolidation, fails the whole commit.
        cloud::Write mark = cloud::Write::merge(orderRequestsCollection(tenantId).document(request.id), reviewed);
        // Without a recorded update time the request can't be tied to a version, so the mark asks
        // just that the document exists. Otherwise a merge could create a new document holding
        // nothing but the status and the time.
        if (request.updateTime == cloud::Timestamp{}) {
            mark.mustExist = true;
        } else {
            mark.mustHaveUpdateTime = request.updateTime;
        }
        writes.append(std::move(mark));
    }
    co_await cloudStore().commit(std::move(writes));
    co_return result;
}

// The warehouse filter is part of the query, so orders of other warehouses are not delivered.
// Polling, parsing and sorting are left to watchNewestFirst, and both callbacks are handed over to
// it.
cloud::ListenerHandle SupplyRepository::watchPurchaseOrders(const QString& tenantId, const QString& warehouseId,
                                                            std::chrono::milliseconds pollInterval,
                                                            PurchaseOrdersDelivered onList, OrderRequestsFailed onError)
{
    const cloud::Query ofWarehouse = cloud::Query{purchaseOrdersCollection(tenantId), {}, std::nullopt}.where(
        QStringLiteral("warehouseId"), cloud::Value(warehouseId));
    const auto read = [](const cloud::DocumentSnapshot& document) {
        return PurchaseOrderModel::fromFirestore(document.data);
    };
    return supply_reads::watchNewestFirst<PurchaseOrderModel, InvalidSupplyOrder>(
        cloudStore(), ofWarehouse, pollInterval, read, std::move(onList), std::move(onError));
}

}  // namespace velbay
