// The order-request members of SupplyRepository: cloud reads and writes only.
#include "features/supply/branch_consumption.h"
#include "features/supply/supply_cloud_reads.h"
#include "features/supply/supply_repository.h"

#include "core/models/json_fields.h"
#include "core/utils/ids.h"

#include <algorithm>
#include <exception>
#include <optional>

namespace velbay {
namespace {

using supply_reads::onHandByItem;
using supply_reads::SettledRead;
using supply_reads::settleRead;

// Creates, saves, watches and lists order requests straight in the cloud store. Creation runs
// three reads side by side, one of them the branch's consumption, then turns the catalogue into
// suggested lines and stores them as a draft. A save goes through a transaction that writes only
// while the stored status is still draft, so once a request is submitted a further save is
// refused. Watching and listing are queries filtered on one field. The members share the store
// pointer, the clock and the lifetime, which createOrderRequest checks after its waits.
cloud::CollectionPath orderTenantCollection(const QString& tenantId, const char* name)
{
    return supply_reads::tenantCollection(tenantId, name);
}

// The catalogue decides which lines exist: stock or consumption of an item that is inactive or
// absent from it yields no line. Both maps are keyed by item id and a miss is no error, so an item
// without movements or a stored level still gets its line.
QList<OrderRequestLineModel> newRequestLines(const QList<cloud::DocumentSnapshot>& catalogue,
                                             const std::map<QString, double>& onHand,
                                             const std::map<QString, ConsumptionResult>& consumption,
                                             const NewOrderRequest& request)
{
    std::vector<InventoryItemModel> items;
    for (const cloud::DocumentSnapshot& document : catalogue) {
        InventoryItemModel item = InventoryItemModel::fromFirestore(document.id(), request.tenantId, document.data);
        if (item.isActive) {
            items.push_back(std::move(item));
        }
    }
    // Code-unit order, as the warehouse sorts: no locale makes two tills disagree.
    std::stable_sort(items.begin(), items.end(), [](const InventoryItemModel& a, const InventoryItemModel& b) {
        // Compares UTF-16 code units, so capitals sort before small letters: "Zucchini" comes
        // before "apple". Items of the same name keep their catalogue order.
        return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
    });
    QList<OrderRequestLineModel> lines;
    lines.reserve(static_cast<qsizetype>(items.size()));
    for (const InventoryItemModel& item : items) {
        const auto used = consumption.find(item.id);
        const ConsumptionResult cons = used != consumption.end() ? used->second : ConsumptionResult{};
        const auto held = onHand.find(item.id);
        const double level = held != onHand.end() ? held->second : 0.0;
        const double suggested =
            suggestedOrderQuantity(cons.recipe, cons.actual, level, request.suggestionBasis, request.bufferPct);
        // managerQty starts equal to the suggestion: a suggestion of 12 gives 12 in both fields,
        // and a later change of one leaves the other to compare with. Purchased items start
        // accepted, items of another source do not.
        lines.append(OrderRequestLineModel{.itemId = item.id,
                                           .itemName = item.name,
                                           .unit = item.unit,
                                           .source = item.source,
                                           .purchaseCycle = item.purchaseCycle,
                                           .onHand = level,
                                           .recipeCons = cons.recipe,
                                           .actualCons = cons.actual,
                                           .variance = cons.variance,
                                           .suggestionBasis = request.suggestionBasis,
                                           .suggestedQty = suggested,
                                           .managerQty = suggested,
                                           .accepted = item.source == ItemSource::purchase,
                                           .notes = std::nullopt});
    }
    return lines;
}

}  // namespace

cloud::CollectionPath SupplyRepository::orderRequestsCollection(const QString& tenantId)
{
    return orderTenantCollection(tenantId, "order_requests");
}

// The store is borrowed, not owned, and a null one is accepted here; the failure comes with the
// first call that needs it.
SupplyRepository::SupplyRepository(Clock& clock, cloud::DocumentStore* store) : m_clock(clock), m_store(store) {}

// The one place where the null pointer is checked, for the production members too. In a coroutine
// the exception reaches the caller when the task is awaited; the watch members are no coroutines
// and throw at once.
cloud::DocumentStore& SupplyRepository::cloudStore() const
{
    if (m_store == nullptr) {
        throw std::runtime_error("no cloud store for order requests");
    }
    return *m_store;
}

QCoro::Task<OrderRequestModel> SupplyRepository::createOrderRequest(NewOrderRequest request)
{
    cloud::DocumentStore& store = cloudStore();
    // Taken before the first wait, so that it can tell afterwards whether the repository, and with
    // it m_clock, still exists.
    const Guard alive(&m_lifetime);
    const cloud::Query catalogueQuery{orderTenantCollection(request.tenantId, "inventory_items"), {}, std::nullopt};
    const cloud::Query levelsQuery = supply_reads::levelsAt(request.tenantId, request.branchId);
    // All three are under way before the first is awaited.
    auto catalogueRead = settleRead(store.query(catalogueQuery));
    auto levelsRead = settleRead(store.query(levelsQuery));
    // An empty branch id answers an empty map here without a read, so the lines then rest on
    // default consumption.
    auto consumptionRead = settleRead(
        computeBranchConsumption(request.tenantId, request.branchId, request.periodStartMs, request.periodEndMs));
    // Each read is awaited even when an earlier one failed, because a settled read carries its
    // error as a value. Nothing is thrown until all three have ended.
    const SettledRead<QList<cloud::DocumentSnapshot>> catalogue = co_await std::move(catalogueRead);
    const SettledRead<QList<cloud::DocumentSnapshot>> levels = co_await std::move(levelsRead);
    const SettledRead<std::map<QString, ConsumptionResult>> consumption = co_await std::move(consumptionRead);
    // Must stand before the next use of a member: m_clock is read just below, and this object may
    // have been destroyed during the waits.
    if (!alive) {
        throw std::runtime_error("the inventory repository ended while an order request was made");
    }
    // The list order decides which error the caller sees when several reads failed: catalogue,
    // then levels, then consumption. Only past this line may the three values be dereferenced.
    supply_reads::rethrowFirst({catalogue.error, levels.error, consumption.error});

    // Read once, so a new request has equal creation and update times.
    const std::int64_t now = m_clock.nowMs();
    OrderRequestModel made{
        .id = QStringLiteral("or_") + newId(),
        .tenantId = request.tenantId,
        .branchId = request.branchId,
        .createdBy = request.createdBy,
        .createdAtMs = now,
        .updatedAtMs = now,
        .status = OrderRequestStatus::draft,
        .orderPeriod = request.orderPeriod,
        .periodStartMs = request.periodStartMs,
        .periodEndMs = request.periodEndMs,
        .bufferPct = request.bufferPct,
        .suggestionBasis = request.suggestionBasis,
        .lines = newRequestLines(*catalogue.value, onHandByItem(*levels.value), *consumption.value, request)};
    // The id was made on the till, so the model can be returned without reading it back. If the
    // write fails the exception leaves here and the caller gets no model.
    co_await store.set(orderRequestsCollection(request.tenantId).document(made.id), made.toFirestore());
    co_return made;
}

QCoro::Task<std::map<QString, ConsumptionResult>> SupplyRepository::computeBranchConsumption(QString tenantId,
                                                                                             QString branchId,
                                                                                             std::int64_t fromMs,
                                                                                             std::int64_t toMs)
{
    // Returns before the store is asked for, so an empty branch succeeds even without a cloud
    // store.
    if (branchId.isEmpty()) {
        co_return std::map<QString, ConsumptionResult>{};
    }
    // The query filters on the branch alone; branchConsumption applies the time window afterwards.
    // The read therefore grows with the branch's whole movement history, not with the length of
    // the period.
    const cloud::Query movementsQuery =
        cloud::Query{orderTenantCollection(tenantId, "stock_movements"), {}, std::nullopt}.where(
            QStringLiteral("branchId"), cloud::Value(branchId));
    const QList<cloud::DocumentSnapshot> movements = co_await cloudStore().query(movementsQuery);
    co_return branchConsumption(movements, fromMs, toMs);
}

// Builds the whole change first and lets the transaction decide whether to apply it. Saving with
// status draft keeps the request editable; saving with submitted makes the next save fail, since
// the stored status is then no longer draft.
QCoro::Task<void> SupplyRepository::updateOrderRequest(QString tenantId, QString requestId,
                                                       QList<OrderRequestLineModel> lines, OrderRequestStatus status)
{
    if (requestId.isEmpty()) {
        co_return;
    }
    cloud::Array lineMaps;
    lineMaps.reserve(static_cast<std::size_t>(lines.size()));
    for (const OrderRequestLineModel& line : lines) {
        lineMaps.emplace_back(line.toMap());
    }
    const cloud::DocumentPath path = orderRequestsCollection(tenantId).document(requestId);
    const cloud::Map changes{{QStringLiteral("updatedAt"), cloud::Timestamp::fromMs(m_clock.nowMs())},
                             {QStringLiteral("status"), orderRequestStatusWire(status)},
                             {QStringLiteral("lines"), std::move(lineMaps)}};
    // Path and changes are captured by value, so the body depends on nothing but the snapshot it
    // is given.
    const cloud::DocumentStore::TransactionBody whileDraft = [path, changes](const cloud::DocumentSnapshot& stored) {
        const cloud::Value* storedStatus = stored.field(QStringLiteral("status"));
        // Existence is tested first, so a missing document is refused whatever an absent status
        // would be read as.
        const bool draft = stored.exists && orderRequestStatusFromWire(storedStatus != nullptr
                                                                           ? storedStatus->stringValue()
                                                                           : std::nullopt) == OrderRequestStatus::draft;
        return draft ? QList<cloud::Write>{cloud::Write::merge(path, changes)} : QList<cloud::Write>{};
    };
    const bool written = co_await cloudStore().runTransaction(path, whileDraft);
    // An empty list of writes from the body comes back as false. A missing request and one past
    // draft both end here, with the same message.
    if (!written) {
        throw OrderRequestNotEditable("order request " + requestId.toStdString() + " is no longer a draft");
    }
}

cloud::ListenerHandle SupplyRepository::watchOrderRequests(const QString& tenantId, const QString& branchId,
                                                           std::chrono::milliseconds pollInterval,
                                                           OrderRequestsDelivered onList, OrderRequestsFailed onError)
{
    const cloud::Query branchRequests = cloud::Query{orderRequestsCollection(tenantId), {}, std::nullopt}.where(
        QStringLiteral("branchId"), cloud::Value(branchId));
    // Captures nothing, so the listener can go on calling it after this function has returned.
    const auto read = [](const cloud::DocumentSnapshot& document) {
        return OrderRequestModel::fromFirestore(document.id(), document.data);
    };
    return supply_reads::watchNewestFirst<OrderRequestModel, InvalidOrderRequest>(
        cloudStore(), branchRequests, pollInterval, read, std::move(onList), std::move(onError));
}

// No branch filter: the ids cover the whole tenant, and no request is parsed, so its other fields
// play no part here.
QCoro::Task<QList<QString>> SupplyRepository::listSubmittedOrderRequestIds(QString tenantId)
{
    const cloud::Query submitted = cloud::Query{orderRequestsCollection(tenantId), {}, std::nullopt}.where(
        QStringLiteral("status"), cloud::Value(orderRequestStatusWire(OrderRequestStatus::submitted)));
    const QList<cloud::DocumentSnapshot> documents = co_await cloudStore().query(submitted);
    QList<QString> ids;
    ids.reserve(documents.size());
    for (const cloud::DocumentSnapshot& document : documents) {
        ids.append(document.id());
    }
    co_return ids;
}

}  // namespace velbay
