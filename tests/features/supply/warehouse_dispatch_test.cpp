// The warehouse: its list and levels, the consolidation of the branches' submitted requests and the
// dispatch that writes the orders and marks exactly the counted requests reviewed, against the local
// cloud as a signed-in cashier (so the rules apply).
#include "features/supply/warehouse_dispatch.h"
#include "features/supply/purchase_order_model.h"
#include "features/supply/supply_repository.h"
#include "features/supply/warehouse_view.h"

#include "core/cloud/cloud_error.h"
#include "support/supply_chain_test.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

using test::await;

// Checks how submitted branch requests become warehouse orders, from the stored documents up to
// the session's providers. A consolidation adds up the lines that count and remembers which
// requests it counted and when each was last written. The dispatch takes that list back, writes
// the orders and marks those requests reviewed, or refuses and stores nothing if one of them has
// changed. The fixture prepares requests for the individual counting rules and reads results
// through the admin store. The last test runs the same path through the providers and the
// notifier.
const QString kDispatchTenant = QStringLiteral("demo");
const QString kCentral = QStringLiteral("wh_central");

// A line that counts unless told otherwise: accepted and with the given quantity. The quantity is
// a cloud value and not a number, so a test can also store a string there.
cloud::Map requestLine(const char* itemId, cloud::Value managerQty, cloud::Map extra = {})
{
    cloud::Map line{{QStringLiteral("itemId"), QString::fromLatin1(itemId)},
                    {QStringLiteral("managerQty"), std::move(managerQty)},
                    {QStringLiteral("accepted"), true}};
    // Applied last, so an extra field replaces a default of the same name; that is how a line
    // becomes not accepted or gets a number for its item id.
    for (auto& [key, value] : extra) {
        line[key] = value;
    }
    return line;
}

// The descriptive fields, passed to requestLine() as extras where a test checks which line gives
// an item its name, unit and source.
cloud::Map named(const char* name, const char* unit, const char* source)
{
    return {{QStringLiteral("itemName"), QString::fromLatin1(name)},
            {QStringLiteral("unit"), QString::fromLatin1(unit)},
            {QStringLiteral("source"), QString::fromLatin1(source)}};
}

// The figures agree with one another for 10 on hand and a minimum of 2: a quantity of 9 leaves 1
// and is flagged, 2.5 leaves 7.5 and is not. Without a supplier the line carries none.
PurchaseOrderLineModel purchaseLine(const char* itemId, double qty, std::optional<QString> supplierId = std::nullopt)
{
    return PurchaseOrderLineModel{.itemId = QString::fromLatin1(itemId),
                                  .itemName = QString::fromLatin1(itemId),
                                  .unit = QStringLiteral("kg"),
                                  .requestedQty = qty,
                                  .confirmedQty = qty,
                                  .warehouseOnHand = 10,
                                  .remainingAfter = 10 - qty,
                                  .belowMin = qty > 8,
                                  .supplierId = std::move(supplierId)};
}

// Nothing is on hand, so what remains is the negative quantity and the line is below its minimum:
// 3.75 gives -3.75.
ProductionOrderLineModel productionLine(const char* itemId, double qty)
{
    return ProductionOrderLineModel{.itemId = QString::fromLatin1(itemId),
                                    .itemName = QString::fromLatin1(itemId),
                                    .unit = QStringLiteral("pcs"),
                                    .requestedQty = qty,
                                    .confirmedQty = qty,
                                    .warehouseOnHand = 0,
                                    .remainingAfter = -qty,
                                    .belowMin = true};
}

// Lists the keys in the map's own order, which is alphabetical in the lists it is compared with. A
// missing field and an additional one both show up.
QStringList keysOf(const cloud::Map& map)
{
    QStringList keys;
    for (const auto& [key, value] : map) {
        keys << key;
    }
    return keys;
}

// Covers the conversion alone, without a backend: a full order survives the round trip, and odd
// stored data is either read with defaults or refused.
TEST(WarehouseDispatchModelTest, APurchaseOrderReadsBackAsWritten)
{
    // The times end in 123 milliseconds, so a conversion that kept whole seconds would fail the
    // comparison. One line has a supplier and the other has none.
    const PurchaseOrderModel order{
        .tenantId = kDispatchTenant,
        .warehouseId = kCentral,
        .createdBy = QStringLiteral("u_store"),
        .createdAtMs = 1'760'000'000'123,
        .updatedAtMs = 1'760'000'000'123,
        .status = PurchaseOrderStatus::ordered,
        .sourceRequestIds = {QStringLiteral("or_a")},
        .lines = {purchaseLine("ii_milk", 9, QStringLiteral("sup_1")), purchaseLine("ii_cups", 2)}};
    const cloud::Map stored = order.toFirestore();
    EXPECT_EQ(PurchaseOrderModel::fromFirestore(stored), order);
    const cloud::Array& lines = *stored.at(QStringLiteral("lines")).arrayValue();
    EXPECT_EQ(*lines[0].field(QStringLiteral("supplierId")), cloud::Value("sup_1"));
    // A line without a supplier stores no such field at all, not a null.
    EXPECT_EQ(lines[1].field(QStringLiteral("supplierId")), nullptr);
    // This text carries the type's name in front of the value, unlike the plain status words that
    // are stored.
    EXPECT_EQ(purchaseOrderStatusText(PurchaseOrderStatus::received), QStringLiteral("PurchaseOrderStatus.received"));

    // Reading tolerates an unknown status, which becomes draft, a supplier id that is no string,
    // which becomes none, and an entry that is no map, which is skipped.
    const cloud::Map odd{{QStringLiteral("status"), QStringLiteral("shipped")},
                         {QStringLiteral("lines"), cloud::Array{cloud::Map{{QStringLiteral("supplierId"), 4}},
                                                                cloud::Value(QStringLiteral("x"))}}};
    const PurchaseOrderModel read = PurchaseOrderModel::fromFirestore(odd);
    EXPECT_EQ(read.status, PurchaseOrderStatus::draft);
    ASSERT_EQ(read.lines.size(), 1);
    EXPECT_EQ(read.lines[0].supplierId, std::nullopt);
    // A warehouse id of the wrong type is not tolerated: the order is refused instead of being
    // read with an empty warehouse.
    EXPECT_THROW(PurchaseOrderModel::fromFirestore({{QStringLiteral("warehouseId"), 1}}), InvalidSupplyOrder);
}

// Adds the prepared requests and the helpers that read back orders and statuses. Each test that
// dispatches loads a consolidation first, since the dispatch needs its list of counted requests,
// except for the one that dispatches nothing.
class WarehouseDispatchTest : public test::SupplyChainTest {
protected:
    // Reads one warehouse's orders from the store. For the central warehouse the production orders
    // include the two of the seed.
    QList<cloud::DocumentSnapshot> ofWarehouse(const char* collection, const QString& warehouseId)
    {
        const cloud::Query query = cloud::Query{cloud::CollectionPath::parse(QStringLiteral("tenants/demo/") +
                                                                             QString::fromLatin1(collection)),
                                                {},
                                                std::nullopt}
                                       .where(QStringLiteral("warehouseId"), cloud::Value(warehouseId));
        return await(adminStore().query(query));
    }
    // Needs a request that has a status field, because the field is dereferenced directly; a
    // status that is no string reads as empty.
    QString statusOfRequest(const QString& id)
    {
        return adminRead(QStringLiteral("order_requests/") + id)
            .field(QStringLiteral("status"))
            ->stringValue()
            .value_or(QString());
    }
    // The branch and the lines are cloud values, so a test can store malformed ones.
    void submitted(const QString& id, cloud::Value branchId, cloud::Value lines)
    {
        cloud::Map request{{QStringLiteral("tenantId"), kDispatchTenant},
                           {QStringLiteral("status"), QStringLiteral("submitted")},
                           {QStringLiteral("lines"), std::move(lines)}};
        // A null branch leaves the field out of the document and is not stored as null.
        if (!branchId.isNull()) {
            request[QStringLiteral("branchId")] = std::move(branchId);
        }
        adminPut(QStringLiteral("order_requests/") + id, request);
    }
    // The seed's submitted requests out of the way, and requests showing each rule of the counting.
    void requestsOfTheCases()
    {
        // Marked reviewed, so the consolidation passes over them and the expected totals come from
        // the requests below alone.
        for (const char* seeded : {"or_seed_mall_1", "or_seed_dt_submitted"}) {
            await(adminStore().merge(demo(QStringLiteral("order_requests/") + QString::fromLatin1(seeded)),
                                     {{QStringLiteral("status"), QStringLiteral("reviewed")}}));
        }
        // Two lines count, 2.5 of item_q and 0.5 of item_r. Those for item_s each break one rule:
        // not accepted, a quantity that is zero, negative, far too large or a string, or an item
        // id that is no string. If one of them counted, item_s would appear in the result.
        submitted(QStringLiteral("or_t1"), QStringLiteral("br_downtown"),
                  cloud::Array{
                      requestLine("item_q", 2.5, named("Q sauce", "kg", "manufactured")),
                      requestLine("item_r", 0.5, named("R bags", "pcs", "purchase")),
                      // Not counted, and so creating no item.
                      requestLine("item_s", 3, {{QStringLiteral("accepted"), false}}),
                      requestLine("item_s", 3, {{QStringLiteral("accepted"), QStringLiteral("true")}}),
                      requestLine("item_s", 0),
                      requestLine("item_s", -1),
                      requestLine("item_s", 1e308),
                      requestLine("item_s", -1e308),
                      requestLine("item_s", QStringLiteral("3")),
                      requestLine("", 3),
                      requestLine("item_s", 3, {{QStringLiteral("itemId"), 7}}),
                      cloud::Value(5),
                  });
        // A branch without a configuration document; the first counted line named the item.
        submitted(QStringLiteral("or_t2"), QStringLiteral("br_ghost"),
                  cloud::Array{requestLine("item_q", 1.25, named("Q other", "l", "purchase"))});
        // No branch: in the totals only.
        submitted(QStringLiteral("or_t3"), cloud::Null{}, cloud::Array{requestLine("item_r", 2)});
        // Lines that are no list, and lines none of which counts: these requests are not counted.
        submitted(QStringLiteral("or_t4"), QStringLiteral("br_mall"), QStringLiteral("lines"));
        // Its one line has a quantity of 0, so nothing is counted and the dispatch must leave the
        // request submitted.
        submitted(QStringLiteral("or_t5"), QStringLiteral("br_mall"), cloud::Array{requestLine("item_q", 0)});
        // A draft is not submitted yet. Its 100 would stand out in the total of item_q if it were
        // counted.
        adminPut(QStringLiteral("order_requests/or_t0_draft"),
                 {{QStringLiteral("branchId"), QStringLiteral("br_mall")},
                  {QStringLiteral("status"), QStringLiteral("draft")},
                  {QStringLiteral("lines"), cloud::Array{requestLine("item_q", 100)}}});
        // Stock for item_q alone; item_r has no inventory document and must come out with 0 on
        // hand.
        adminPut(QStringLiteral("inventory/wh_central_item_q"), {{QStringLiteral("branchId"), kCentral},
                                                                 {QStringLiteral("itemId"), QStringLiteral("item_q")},
                                                                 {QStringLiteral("onHand"), 7.5}});
    }
    // The requests as stored, each with the name of its branch.
    QList<CountedRequest> asStored(const QList<std::pair<QString, QString>>& requests)
    {
        // The update time is read at the moment of the call, so this must run before a test
        // changes the requests again. Otherwise it would not match what the consolidation
        // recorded.
        QList<CountedRequest> stored;
        for (const auto& [id, branchName] : requests) {
            stored.append({id, adminRead(QStringLiteral("order_requests/") + id).updateTime, branchName});
        }
        return stored;
    }
};

// Covers the list of warehouses, their levels, and what is returned when no warehouse is given.
TEST_F(WarehouseDispatchTest, TheActiveWarehousesAreListedByNameWithTheirLevels)
{
    // No name at all, so the warehouse is listed under its id.
    adminPut(QStringLiteral("warehouses/wh_a"), {});
    // The active flag is a string and not the boolean false, so the warehouse still counts as
    // active.
    adminPut(QStringLiteral("warehouses/wh_b"),
             {{QStringLiteral("name"), QStringLiteral("Backup")}, {QStringLiteral("active"), QStringLiteral("no")}});
    // Sorted by the name shown, so the one listed under its id comes last.
    const QList<WarehouseRecord> expected{
        {"wh_b", "Backup"}, {"wh_central", "Central warehouse"}, {"wh_a", "wh_a"}};  // "Old store" is inactive
    EXPECT_EQ(await(supply().listWarehouses(kDispatchTenant)), expected);

    const std::map<QString, WarehouseLevel> levels = await(supply().getWarehouseLevels(kDispatchTenant, kCentral));
    EXPECT_EQ(levels.size(), 8u);
    // The minimum comes first, then the stock: 5 on hand against a minimum of 20.
    EXPECT_EQ(levels.at(QStringLiteral("ii_flour")), (WarehouseLevel{20, 5}));
    // An empty warehouse id gives empty results and no error, which the providers rely on while no
    // warehouse is chosen.
    EXPECT_TRUE(await(supply().getWarehouseLevels(kDispatchTenant, QString())).empty());
    EXPECT_TRUE(await(supply().getConsolidatedOrderRequests(kDispatchTenant, QString())).items.isEmpty());
}

// Checks the totals, the share of each branch and the list of counted requests against the
// prepared cases.
TEST_F(WarehouseDispatchTest, TheConsolidationAddsUpTheCountedLinesOfEverySubmittedRequest)
{
    requestsOfTheCases();
    const ConsolidatedOrderRequests consolidated =
        await(supply().getConsolidatedOrderRequests(kDispatchTenant, kCentral));
    // Item_q adds 2.5 and 1.25 to 3.75 and keeps the name, unit and source of the first request.
    // Item_r adds 0.5 and 2, but the 2 came without a branch, so its shares add up to less than
    // its total of 2.5. A branch without a configuration appears under its id.
    const QList<ConsolidatedRequestItemModel> expected{
        {"item_q", "Q sauce", "kg", ItemSource::manufactured, 3.75, 7.5, {{"Downtown", 2.5}, {"br_ghost", 1.25}}},
        {"item_r", "R bags", "pcs", ItemSource::purchase, 2.5, 0, {{"Downtown", 0.5}}},
    };
    EXPECT_EQ(consolidated.items, expected);
    // The request without a branch is counted with an empty name. The two without a countable line
    // are missing, so a dispatch will not mark them reviewed.
    EXPECT_EQ(consolidated.counted, asStored({{"or_t1", "Downtown"}, {"or_t2", "br_ghost"}, {"or_t3", ""}}));
}

// Checks the stored documents of a successful dispatch in full, and which requests it touched.
TEST_F(WarehouseDispatchTest, TheDispatchWritesTheOrdersAndReviewsExactlyTheCountedRequests)
{
    requestsOfTheCases();
    const ConsolidatedOrderRequests consolidated =
        await(supply().getConsolidatedOrderRequests(kDispatchTenant, kCentral));
    // Submitted after the consolidation was loaded: left for the next one.
    submitted(QStringLiteral("or_t9"), QStringLiteral("br_mall"), cloud::Array{requestLine("item_q", 4)});

    QList<CountedRequest> sources = consolidated.counted;
    sources.append(CountedRequest{});  // an empty id is kept in the orders but changes no request
    // The purchase lines come before the production lines here, while the notifier's confirm()
    // takes them the other way round.
    const WarehouseDispatchResult made = await(supply().confirmWarehouseDispatch(
        kDispatchTenant, kCentral, "u_store", {purchaseLine("item_r", 2.5, QStringLiteral("sup_1"))},
        {productionLine("item_q", 3.75)}, sources));
    ASSERT_TRUE(made.purchaseOrderId.startsWith(QStringLiteral("wpo_")));
    ASSERT_TRUE(made.productionOrderId && made.productionOrderId->startsWith(QStringLiteral("prod_")));

    // In the order of the counted list, with the empty id at the end.
    const QStringList sourceIds{"or_t1", "or_t2", "or_t3", ""};
    const cloud::DocumentSnapshot purchase =
        adminRead(QStringLiteral("warehouse_purchase_orders/") + made.purchaseOrderId);
    const PurchaseOrderModel purchaseRead = PurchaseOrderModel::fromFirestore(purchase.data);
    // New orders begin as drafts, and their creation time comes from the test's clock, so it can
    // be compared exactly.
    EXPECT_EQ(purchaseRead.status, PurchaseOrderStatus::draft);
    EXPECT_EQ(purchaseRead.createdBy, QStringLiteral("u_store"));
    EXPECT_EQ(purchaseRead.createdAtMs, m_clock.nowMs());
    EXPECT_EQ(purchaseRead.sourceRequestIds, sourceIds);
    EXPECT_EQ(purchaseRead.lines,
              (QList<PurchaseOrderLineModel>{purchaseLine("item_r", 2.5, QStringLiteral("sup_1"))}));

    const cloud::DocumentSnapshot production =
        adminRead(QStringLiteral("production_orders/") + *made.productionOrderId);
    // The exact set of fields, so an additional one fails too. The order's own id is not among
    // them; it is the document's name and is passed in separately when the order is read.
    const QStringList orderKeys{"createdAt", "createdBy", "lines",     "sourceRequestIds",
                                "status",    "tenantId",  "updatedAt", "warehouseId"};
    EXPECT_EQ(keysOf(production.data), orderKeys);
    // A production line stores no supplier, unlike a purchase line that has one.
    EXPECT_EQ(keysOf(*production.field(QStringLiteral("lines"))->arrayValue()->at(0).mapValue()),
              (QStringList{"belowMin", "confirmedQty", "itemId", "itemName", "remainingAfter", "requestedQty", "unit",
                           "warehouseOnHand"}));
    const ProductionOrderModel productionRead =
        ProductionOrderModel::fromFirestore(*made.productionOrderId, production.data);
    EXPECT_EQ(productionRead.status, ProductionOrderStatus::draft);
    EXPECT_EQ(productionRead.sourceRequestIds, sourceIds);

    for (const char* id : {"or_t1", "or_t2", "or_t3"}) {
        EXPECT_EQ(statusOfRequest(QString::fromLatin1(id)), QStringLiteral("reviewed")) << id;
    }
    // Two requests without a countable line and the one submitted late: none was in the counted
    // list, so they stay submitted.
    for (const char* id : {"or_t4", "or_t5", "or_t9"}) {
        EXPECT_EQ(statusOfRequest(QString::fromLatin1(id)), QStringLiteral("submitted")) << id;
    }
}

// The two kinds of order are treated differently: a purchase order is written even without lines,
// a production order is not.
TEST_F(WarehouseDispatchTest, WithoutProductionLinesNoProductionOrderAndWithoutPurchaseLinesAnEmptyOne)
{
    // A warehouse id that the other tests do not use, so the check for production orders cannot
    // meet the seed's.
    const WarehouseDispatchResult made =
        await(supply().confirmWarehouseDispatch(kDispatchTenant, QStringLiteral("wh_quiet"), "u_store", {}, {}, {}));
    EXPECT_EQ(made.productionOrderId, std::nullopt);
    EXPECT_TRUE(ofWarehouse("production_orders", QStringLiteral("wh_quiet")).isEmpty());
    const cloud::DocumentSnapshot purchase =
        adminRead(QStringLiteral("warehouse_purchase_orders/") + made.purchaseOrderId);
    ASSERT_TRUE(purchase.exists);
    // The lines are stored as an empty list and not left out.
    EXPECT_EQ(*purchase.field(QStringLiteral("lines")), cloud::Value(cloud::Array{}));
}

// One changed request out of three is enough to refuse the whole dispatch.
TEST_F(WarehouseDispatchTest, ADispatchOfAConsolidationThatChangedStoresNothing)
{
    requestsOfTheCases();
    const ConsolidatedOrderRequests consolidated =
        await(supply().getConsolidatedOrderRequests(kDispatchTenant, kCentral));
    // The branch's request changes after the warehouse loaded it.
    await(adminStore().merge(demo(QStringLiteral("order_requests/or_t2")),
                             {{QStringLiteral("lines"), cloud::Array{requestLine("item_q", 9)}}}));
    // The dispatch has to throw. If it returns, the failure below is reported, and an error of
    // another type is not caught here and fails the test as well.
    try {
        await(supply().confirmWarehouseDispatch(kDispatchTenant, kCentral, "u_store", {purchaseLine("item_r", 2.5)},
                                                {productionLine("item_q", 3.75)}, consolidated.counted));
        FAIL() << "dispatched";
    } catch (const cloud::CloudError& error) {
        EXPECT_EQ(error.code(), cloud::codes::FailedPrecondition);
    }
    EXPECT_TRUE(ofWarehouse("warehouse_purchase_orders", kCentral).isEmpty());
    EXPECT_EQ(ofWarehouse("production_orders", kCentral).size(), 2);  // the seed's only
    // The two unchanged requests stay submitted too, so the next consolidation counts all three
    // again.
    for (const char* id : {"or_t1", "or_t2", "or_t3"}) {
        EXPECT_EQ(statusOfRequest(QString::fromLatin1(id)), QStringLiteral("submitted")) << id;
    }
}

// Two tills confirm the same figures at the same time. Exactly one may succeed, or the branches'
// quantities would be ordered twice.
TEST_F(WarehouseDispatchTest, TwoUsersDispatchingOneConsolidationCreateOneSetOfOrders)
{
    requestsOfTheCases();
    // Kept in a variable for the whole test, because the reference below points into it.
    const OtherTill other = otherTill();
    SupplyRepository& second = *other.supply;
    const ConsolidatedOrderRequests consolidated =
        await(supply().getConsolidatedOrderRequests(kDispatchTenant, kCentral));
    // Equal lists of counted requests include equal update times, so both tills start from the
    // same state.
    ASSERT_EQ(consolidated, await(second.getConsolidatedOrderRequests(kDispatchTenant, kCentral)));

    // A QCoro task starts running when it is called, so both dispatches are under way before
    // either result is awaited.
    QCoro::Task<WarehouseDispatchResult> first =
        supply().confirmWarehouseDispatch(kDispatchTenant, kCentral, "u_cashier", {purchaseLine("item_r", 2.5)},
                                          {productionLine("item_q", 3.75)}, consolidated.counted);
    QCoro::Task<WarehouseDispatchResult> again =
        second.confirmWarehouseDispatch(kDispatchTenant, kCentral, "u_lead", {purchaseLine("item_r", 2.5)},
                                        {productionLine("item_q", 3.75)}, consolidated.counted);
    int made = 0;
    int refused = 0;
    // Which till wins is not fixed, so the results are counted instead of expecting the first one
    // to succeed.
    for (QCoro::Task<WarehouseDispatchResult>* task : {&first, &again}) {
        try {
            // A task is moved into the wait and can be awaited just once.
            await(std::move(*task));
            ++made;
        } catch (const cloud::CloudError& error) {
            EXPECT_EQ(error.code(), cloud::codes::FailedPrecondition);
            ++refused;
        }
    }
    EXPECT_EQ(made, 1);
    EXPECT_EQ(refused, 1);
    // The stored orders confirm the count: the refused till left no order behind.
    EXPECT_EQ(ofWarehouse("warehouse_purchase_orders", kCentral).size(), 1);
    EXPECT_EQ(ofWarehouse("production_orders", kCentral).size(), 3);  // the seed's two and one new
}

// --- The providers and the dispatch notifier ----------------------------------------------------------------

class WarehouseDispatchProvidersTest : public test::SupplyChainTillTest {};

// Follows a session from reading to dispatch and then to a second, refused attempt. The providers
// are read once and held by reference, so later checks see how their values change.
TEST_F(WarehouseDispatchProvidersTest, TheWarehouseConsolidatesAndDispatchesForTheSession)
{
    auto& warehouses = container().read(warehousesListProvider);
    ASSERT_TRUE(ready(warehouses));
    // The seed's inactive warehouse is not in the list.
    EXPECT_EQ(*warehouses.value().data, (QList<WarehouseRecord>{{"wh_central", "Central warehouse"}}));

    // The seed: milk from both branches, bread from the mall.
    auto& consolidated = container().read(consolidatedRequestsProvider, kCentral);
    ASSERT_TRUE(ready(consolidated));
    // Copied, because the provider's value is replaced by later readings while the second dispatch
    // needs the list as it was first shown.
    const ConsolidatedOrderRequests shown = *consolidated.value().data;
    ASSERT_EQ(shown.items.size(), 3);
    EXPECT_EQ(shown.items[1].itemName, QStringLiteral("Milk"));
    EXPECT_EQ(shown.items[1].totalRequested, 32);
    // The shares of the two branches add up to the 32 requested.
    EXPECT_EQ(shown.items[1].perBranch, (QList<PerBranchRequest>{{"Downtown", 12}, {"City Mall", 20}}));
    auto& levels = container().read(warehouseLevelsProvider, kCentral);
    ASSERT_TRUE(ready(levels));
    // A minimum of 40 and 80 on hand.
    EXPECT_EQ(levels.value().data->at(QStringLiteral("ii_milk")), (WarehouseLevel{40, 80}));

    auto& purchases = container().read(purchaseOrdersProvider, kCentral);
    auto& productions = container().read(productionOrdersProvider, kCentral);
    ASSERT_TRUE(ready(purchases));
    EXPECT_TRUE(purchases.value().data->isEmpty());
    ASSERT_TRUE(ready(productions));
    EXPECT_EQ(productions.value().data->size(), 2);

    WarehouseDispatchNotifier& dispatch = container().read(warehouseDispatchNotifierProvider);
    // Production lines come first here, purchase lines second, the reverse of the repository's
    // method. The user is not passed: the notifier takes it from the session, which the order's
    // creator shows below.
    const SupplyOutcome<WarehouseDispatchAnswer> dispatched = await(
        dispatch.confirm(kCentral, {productionLine("ii_bread", 60)}, {purchaseLine("ii_milk", 32)}, shown.counted));
    ASSERT_EQ(dispatched.kind, SupplyOutcomeKind::done) << dispatched.error.toStdString();
    const WarehouseDispatchResult& made = dispatched.payload.orders;
    EXPECT_TRUE(dispatch.value().isReady());
    // A list that is being read again may hold no data, so both are checked for readiness before
    // they are dereferenced. The new production order is looked for by its id, as the seed's two
    // are in the same list.
    const auto listed = [&purchases, &productions, &made] {
        if (!purchases.value().isReady() || !productions.value().isReady()) {
            return false;
        }
        const QList<ProductionOrderModel>& orders = *productions.value().data;
        return purchases.value().data->size() == 1 &&
               std::any_of(orders.begin(), orders.end(),
                           [&made](const ProductionOrderModel& order) { return order.id == made.productionOrderId; });
    };
    // The test does not ask for a reload, so this also shows that both lists pick up the new
    // orders by themselves.
    ASSERT_TRUE(test::pollUntil(m_till.clock(), 10'000, listed));
    EXPECT_EQ(purchases.value().data->first().createdBy, QStringLiteral("u_cashier"));

    // The same consolidation again: the requests are reviewed now, nothing more is written, and the refusal
    // names the branches of both.
    const SupplyOutcome<WarehouseDispatchAnswer> again =
        await(dispatch.confirm(kCentral, {}, {purchaseLine("ii_milk", 32)}, shown.counted));
    EXPECT_EQ(again.kind, SupplyOutcomeKind::refused);
    EXPECT_EQ(again.payload.changed, shown.counted);
    // The names come out sorted, while the counted list has Downtown's request first.
    EXPECT_EQ(changedRequestNames(again.payload.changed), (QStringList{"City Mall", "Downtown"}));
    EXPECT_TRUE(dispatch.value().hasFailed());
    // Read again explicitly. The result is empty although the seed has three items and two were
    // dispatched: requests are reviewed as a whole, so the third item goes with them.
    consolidated.reload();
    ASSERT_TRUE(ready(consolidated));
    EXPECT_TRUE(consolidated.value().data->items.isEmpty());

    // No warehouse chosen: nothing to read.
    EXPECT_TRUE(container().read(purchaseOrdersProvider, QString()).value().isReady());
    auto& none = container().read(consolidatedRequestsProvider, QString());
    ASSERT_TRUE(ready(none));
    EXPECT_TRUE(none.value().data->items.isEmpty());
}

}  // namespace
}  // namespace velbay
