// Production orders and reports: the records, the bill of materials, the approval, the line update and
// the report booked exactly once, against the local cloud as signed-in cashiers (so the rules apply).
#include "features/supply/production_order_model.h"
#include "features/supply/production_orders.h"
#include "features/supply/supply_repository.h"
#include "features/supply/warehouse_dispatch.h"

#include "core/cloud/cloud_error.h"
#include "support/forwarding_store.h"
#include "support/retrying_commit.h"
#include "support/supply_chain_test.h"

#include <gtest/gtest.h>

#include <limits>

#include <QSet>

namespace velbay {
namespace {

using test::await;

// Checks production orders in three layers: the records alone, the supply repository against the
// local cloud, and last the providers with their action notifier. The repository tests plant
// documents through the admin helpers, act as a signed-in till, then read the raw documents back,
// so a result is judged by what was stored rather than by what a call returned. An order has to be
// confirmed to be approved and in progress to be reported, and booking the report completes it.
// The races start their calls on two tills before awaiting either one.
const QString kFactoryTenant = QStringLiteral("demo");
const QString kPlant = QStringLiteral("wh_plant");  // a warehouse of these tests, with no seeded stock

// The quantity is a raw cloud value rather than a double so that a test can store a wrongly typed
// one, such as the string "2". A null variant, the default, marks a line that counts for the
// product; the bill of materials test expects lines naming a variant to be left out.
cloud::Map recipeLine(const char* itemId, cloud::Value qtyPerUnit, cloud::Value variant = cloud::Null{})
{
    return {{QStringLiteral("itemId"), QString::fromLatin1(itemId)},
            {QStringLiteral("qtyPerUnit"), std::move(qtyPerUnit)},
            {QStringLiteral("variantId"), std::move(variant)}};
}

// Requested and confirmed start equal and the warehouse holds nothing, so the remainder is the
// negated quantity: 40 confirmed leaves -40, below the minimum. Tests that need the two quantities
// to differ change the line with copyWith.
ProductionOrderLineModel orderLine(const char* itemId, double confirmed)
{
    return ProductionOrderLineModel{.itemId = QString::fromLatin1(itemId),
                                    .itemName = QStringLiteral("Made ") + QString::fromLatin1(itemId),
                                    .unit = QStringLiteral("pcs"),
                                    .requestedQty = confirmed,
                                    .confirmedQty = confirmed,
                                    .warehouseOnHand = 0,
                                    .remainingAfter = -confirmed,
                                    .belowMin = true};
}

// The variance is signed, actual minus expected, so using 9.5 where 10 was expected gives -0.5.
// Stock is booked from the actual figure, which is why several tests make the two differ.
ProductionReportRawModel rawEntry(const char* itemId, double expected, double actual)
{
    return ProductionReportRawModel{.rawItemId = QString::fromLatin1(itemId),
                                    .rawItemName = QString::fromLatin1(itemId),
                                    .unit = QStringLiteral("kg"),
                                    .expectedConsumed = expected,
                                    .actualConsumed = actual,
                                    .variance = actual - expected};
}

// Confirmed and produced get the same figure, so a variance flag in these tests can come from the
// raw materials alone.
ProductionReportLineModel reportLine(const char* itemId, double produced, QList<ProductionReportRawModel> raws)
{
    return ProductionReportLineModel{.itemId = QString::fromLatin1(itemId),
                                     .itemName = QString::fromLatin1(itemId),
                                     .unit = QStringLiteral("pcs"),
                                     .confirmedQty = produced,
                                     .actualProducedQty = produced,
                                     .rawMaterials = std::move(raws)};
}

// Turns the outcome of a task into text, so that a test can compare refusals, or count them when
// it can't know which of two calls loses. Just the state error is caught; a cloud error such as a
// denied write passes through and fails the test instead of being taken for a refusal.
QString stateErrorOf(QCoro::Task<void> task)
{
    try {
        await(std::move(task));
        return QStringLiteral("succeeded");
    } catch (const ProductionOrderStateError& error) {
        return QString::fromUtf8(error.what());
    }
}

// --- The records ----------------------------------------------------------------------------------------

TEST(ProductionOrdersModelTest, AnOrderReadsBackAsWrittenAndMalformedValuesFallBack)
{
    // The empty second source id is there on purpose: the round trip must keep it, not drop it as
    // blank. The creation time has odd milliseconds, so a conversion that cut it to whole seconds
    // would break the equality below.
    const ProductionOrderModel order{.id = QStringLiteral("prod_1"),
                                     .tenantId = kFactoryTenant,
                                     .warehouseId = QStringLiteral("wh_central"),
                                     .createdBy = QStringLiteral("u_store"),
                                     .createdAtMs = 1'760'000'000'123,
                                     .updatedAtMs = 1'760'000'100'000,
                                     .status = ProductionOrderStatus::inProgress,
                                     .sourceRequestIds = {QStringLiteral("or_a"), QString()},
                                     .lines = {orderLine("ii_bread", 40)}};
    // The id is the document's name and stays out of its fields, which is why reading back takes
    // it as a separate argument.
    const cloud::Map stored = order.toFirestore();
    EXPECT_EQ(stored.count(QStringLiteral("id")), 0u);
    EXPECT_EQ(*stored.at(QStringLiteral("status")).stringValue(), QStringLiteral("in_progress"));
    EXPECT_EQ(ProductionOrderModel::fromFirestore(order.id, stored), order);
    EXPECT_EQ(productionOrderStatusText(ProductionOrderStatus::inProgress),
              QStringLiteral("ProductionOrderStatus.inProgress"));

    // Each value is wrong in its own way, and reading must still give an order. An unknown status
    // becomes draft, the time 1000.9 is cut to 1000, and the number among the source ids and the 5
    // among the lines are dropped. Within the line that is left, the strings "7" and "true" are
    // not converted: they read as 0 and false, and the unit that is not there becomes "pcs".
    const cloud::Map odd{
        {QStringLiteral("status"), QStringLiteral("cancelled")},
        {QStringLiteral("createdAt"), 1'000.9},
        {QStringLiteral("sourceRequestIds"), cloud::Array{cloud::Value("or_a"), cloud::Value(3)}},
        {QStringLiteral("lines"),
         cloud::Array{cloud::Value(5), cloud::Map{{QStringLiteral("confirmedQty"), QStringLiteral("7")},
                                                  {QStringLiteral("requestedQty"), 2},
                                                  {QStringLiteral("belowMin"), QStringLiteral("true")}}}}};
    const ProductionOrderModel read = ProductionOrderModel::fromFirestore(QStringLiteral("prod_odd"), odd);
    EXPECT_EQ(read.status, ProductionOrderStatus::draft);
    EXPECT_EQ(read.createdAtMs, 1'000);
    EXPECT_EQ(read.sourceRequestIds, QStringList{QStringLiteral("or_a")});
    ASSERT_EQ(read.lines.size(), 1);
    EXPECT_EQ(read.lines[0].unit, QStringLiteral("pcs"));
    EXPECT_EQ(read.lines[0].confirmedQty, 0);
    EXPECT_EQ(read.lines[0].requestedQty, 2);
    EXPECT_FALSE(read.lines[0].belowMin);

    // Text fields are stricter than the numbers, flags and status above: a value of the wrong type
    // is refused with an exception, not replaced by a default. The same holds for a text field
    // inside a line, as the boolean unit below shows.
    for (const char* key : {"tenantId", "warehouseId", "createdBy"}) {
        EXPECT_THROW(ProductionOrderModel::fromFirestore({}, {{QString::fromLatin1(key), 5}}), InvalidSupplyOrder)
            << key;
    }
    const cloud::Map badLine{{QStringLiteral("lines"), cloud::Array{cloud::Map{{QStringLiteral("unit"), true}}}}};
    EXPECT_THROW(ProductionOrderModel::fromFirestore({}, badLine), InvalidSupplyOrder);

    // The two arguments replace the confirmed quantity and the remainder together, since one
    // follows from the other. What was requested stays at 40, so the edit can still be compared
    // with the request.
    const ProductionOrderLineModel edited = order.lines[0].copyWith(30, -30);
    EXPECT_EQ(edited.confirmedQty, 30);
    EXPECT_EQ(edited.remainingAfter, -30);
    EXPECT_EQ(edited.requestedQty, 40);
}

TEST(ProductionReportModelTest, TheVarianceFlagNeedsMoreThanFivePercent)
{
    struct Case {
        const char* what;
        double expected, actual;
        bool flagged;
    };
    // The limit itself does not raise the flag: 0.5 off 10 is exactly 5 % and passes, 0.51 off is
    // 5.1 % and is flagged, in both directions. With nothing expected there is no base for a
    // percentage, so even 5 used leaves the flag down.
    const Case cases[] = {
        {"exactly 5 % over", 10, 10.5, false},
        {"exactly 5 % under", 10, 9.5, false},
        {"just above 5 % over", 10, 10.51, true},
        {"just above 5 % under", 10, 9.49, true},
        {"nothing expected, something used", 0, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first raw entry matches its expectation exactly, so a check that stopped at the
        // first entry would miss the flagged cases.
        EXPECT_EQ(
            reportVarianceFlag({reportLine("p", 1, {rawEntry("ii_a", 1, 1), rawEntry("ii_b", c.expected, c.actual)})}),
            c.flagged);
    }
}

TEST(ProductionOrdersModelTest, TheKeyOfTheProvidersComparesAndHashesBothParts)
{
    // The same order with and without a warehouse makes two different keys, so the two would not
    // share an entry in a container.
    const ProductionOrderKey a{QString(), QStringLiteral("prod_1")};
    const ProductionOrderKey b{QStringLiteral("wh_central"), QStringLiteral("prod_1")};
    EXPECT_EQ(a, (ProductionOrderKey{QString(), QStringLiteral("prod_1")}));
    EXPECT_NE(a, b);
    // Exactly one of the two comparisons may hold for unequal keys. If both or neither did, an
    // ordered container would lose entries or treat the two keys as one.
    EXPECT_NE(a < b, b < a);
    // Equal keys must hash alike, because a QSet looks by hash before it compares; otherwise the
    // repeated key below would be stored twice and the size would be 3.
    EXPECT_EQ(qHash(a), qHash(ProductionOrderKey{QString(), QStringLiteral("prod_1")}));
    EXPECT_EQ(QSet<ProductionOrderKey>({a, b, a}).size(), 2);
}

// --- Against the local cloud ------------------------------------------------------------------------------

class ProductionOrdersTest : public test::SupplyChainTest {
protected:
    // The recipe is stored under the id of the product it makes, and its lines go in as given,
    // malformed ones included.
    void recipe(const char* producedId, cloud::Array lines)
    {
        adminPut(QStringLiteral("recipes/") + QString::fromLatin1(producedId), {{QStringLiteral("lines"), lines}});
    }
    // A level's document id joins location and item, as in inventory/wh_plant_raw_x, so an item
    // has a separate level at each place. The minimum of 1 is a marker too: the booking test
    // checks that it survives a change of the quantity.
    void level(const QString& locationId, const char* itemId, double onHand)
    {
        adminPut(QStringLiteral("inventory/%1_%2").arg(locationId, QString::fromLatin1(itemId)),
                 {{QStringLiteral("tenantId"), kFactoryTenant},
                  {QStringLiteral("branchId"), locationId},
                  {QStringLiteral("itemId"), QString::fromLatin1(itemId)},
                  {QStringLiteral("onHand"), onHand},
                  {QStringLiteral("minLevel"), 1.0}});
    }
    // A level that does not exist reads as -1'000'000 and not as 0, so an expectation of 0 can't
    // be met by a document that was never written. The value is read as a number of either kind,
    // since a whole quantity may be stored as an integer.
    double onHandOf(const QString& locationId, const char* itemId)
    {
        const cloud::DocumentSnapshot stored =
            adminRead(QStringLiteral("inventory/%1_%2").arg(locationId, QString::fromLatin1(itemId)));
        return stored.exists ? *stored.field(QStringLiteral("onHand"))->numberValue() : -1'000'000;
    }
    // Writes the order directly in the wanted status, so a test can start at any stage without
    // going through the earlier ones. Both times come from the test clock, which lets a test
    // advance the clock afterwards and recognise a later write by its time.
    void order(const QString& id, ProductionOrderStatus status, QList<ProductionOrderLineModel> lines,
               const QString& warehouseId = kPlant)
    {
        adminPut(QStringLiteral("production_orders/") + id, ProductionOrderModel{.id = id,
                                                                                 .tenantId = kFactoryTenant,
                                                                                 .warehouseId = warehouseId,
                                                                                 .createdBy = QStringLiteral("u_store"),
                                                                                 .createdAtMs = m_clock.nowMs(),
                                                                                 .updatedAtMs = m_clock.nowMs(),
                                                                                 .status = status,
                                                                                 .sourceRequestIds = {},
                                                                                 .lines = std::move(lines)}
                                                                .toFirestore());
    }
    // Reads the stored order through the model, which turns an unknown status into draft. An
    // expectation of draft would therefore not prove that the text in the document is right.
    ProductionOrderStatus statusOf(const QString& id)
    {
        return ProductionOrderModel::fromFirestore(id, adminRead(QStringLiteral("production_orders/") + id).data)
            .status;
    }
    // The creator, the time of 0 and the lowered variance flag are placeholders that submitting
    // replaces: the booking test finds an empty creator, the clock's time and a flag worked out
    // from the lines. Factory and warehouse are the same place here, so consumption and output
    // land on levels of one location.
    ProductionReportModel reportOf(const QString& orderId, QList<ProductionReportLineModel> lines)
    {
        return ProductionReportModel{.tenantId = kFactoryTenant,
                                     .productionOrderId = orderId,
                                     .factoryLocationId = kPlant,
                                     .warehouseId = kPlant,
                                     .createdBy = QStringLiteral("u_cashier"),
                                     .createdAtMs = 0,
                                     .lines = std::move(lines),
                                     .totalVarianceFlag = false};
    }
};

// One order covering the bill-of-materials cases: raw_a comes from a third (0.3333 x 3 rounds to a need
// of 1) and has no level, raw_b is used by two lines, raw_c only by a line confirmed at 0, and the lines
// without a recipe or with variant lines only contribute nothing.
TEST_F(ProductionOrdersTest, TheBillOfMaterialsAddsUpTheCountingRecipeLines)
{
    // raw_b is needed by two products: 2 x 3 from this recipe and 1.5 x 2 from the next give one
    // row of 9. The 100 on hand cover it, and its gap is then 0, not -91.
    recipe("p_one", {recipeLine("raw_a", 0.3333), recipeLine("raw_b", 2)});
    // The entries that must not count mostly name raw_x, an item no valid line uses, so one that
    // slipped through would appear as an extra row below. The one with the empty id would show up
    // as a row without an item.
    recipe("p_two", {recipeLine("raw_b", 1.5),
                     // None of these counts.
                     recipeLine("raw_x", 0), recipeLine("raw_x", -1), recipeLine("raw_x", QStringLiteral("2")),
                     recipeLine("", 1), cloud::Value(QStringLiteral("raw_x")), recipeLine("raw_x", 1, "v_big")});
    recipe("p_variant", {recipeLine("raw_x", 1, "v_small")});
    // The product is confirmed at 0, so the need is 4 x 0 = 0. The row is still listed: a counting
    // recipe line makes a row even when nothing has to be taken.
    recipe("p_zero", {recipeLine("raw_c", 4)});
    recipe("p_sauce", {recipeLine("ii_garlic", 0.5)});
    level(kPlant, "raw_b", 100);
    level(kPlant, "ii_garlic", 0.25);
    // Stock of raw_a at another warehouse must not cover the need here. The expected row shows 0
    // on hand and a gap of 1, because levels are looked up at the order's own warehouse.
    level(QStringLiteral("wh_elsewhere"), "raw_a", 50);
    order(QStringLiteral("prod_bom"), ProductionOrderStatus::confirmed,
          {orderLine("p_one", 3), orderLine("p_norecipe", 5), orderLine("p_two", 2), orderLine("p_variant", 9),
           orderLine("p_zero", 0), orderLine("p_sauce", 1)});

    const ProductionOrderDetailModel detail = await(supply().getProductionOrderDetail(kFactoryTenant, "prod_bom"));
    EXPECT_EQ(detail.order.id, QStringLiteral("prod_bom"));
    EXPECT_EQ(detail.order.lines.size(), 6);
    // By name: the catalogue's "Garlic" (its unit "kg") before the ids of items it does not hold.
    const QList<BomExplosionLineModel> expected{
        {QStringLiteral("ii_garlic"), QStringLiteral("Garlic"), QStringLiteral("kg"), 0.5, 0.25, 0.25},
        {QStringLiteral("raw_a"), QStringLiteral("raw_a"), QStringLiteral("pcs"), 1, 0, 1},
        {QStringLiteral("raw_b"), QStringLiteral("raw_b"), QStringLiteral("pcs"), 9, 100, 0},
        {QStringLiteral("raw_c"), QStringLiteral("raw_c"), QStringLiteral("pcs"), 0, 0, 0},
    };
    // Comparing whole lists checks the sorting as well as the figures. The columns after the unit
    // are needed, on hand and short; for garlic 0.5 x 1 is needed against 0.25 held, which leaves
    // 0.25 short.
    EXPECT_EQ(detail.bomLines, expected);

    // Neither a product without a recipe nor one with variant lines alone gives a row, so the list
    // is empty and the order can still be opened.
    order(QStringLiteral("prod_plain"), ProductionOrderStatus::confirmed,
          {orderLine("p_norecipe", 5), orderLine("p_variant", 1)});
    EXPECT_TRUE(await(supply().getProductionOrderDetail(kFactoryTenant, "prod_plain")).bomLines.isEmpty());
}

TEST_F(ProductionOrdersTest, AMissingOrderOrAnIdThatIsNoPathFailsTheDetail)
{
    try {
        await(supply().getProductionOrderDetail(kFactoryTenant, "prod_missing"));
        FAIL() << "a missing order has no detail";
    } catch (const ProductionOrderStateError& error) {
        EXPECT_STREQ(error.what(), "production order prod_missing not found");
    }
    // An item id read from the order must not address another document.
    order(QStringLiteral("prod_slash"), ProductionOrderStatus::confirmed, {orderLine("recipes/p_one", 1)});
    // Put behind "recipes/", this item id would give recipes/recipes/p_one, three segments where a
    // document path needs an even number. The detail and the report draft both look up recipes by
    // the items of the order, so both have to refuse it.
    EXPECT_THROW(await(supply().getProductionOrderDetail(kFactoryTenant, "prod_slash")), cloud::CloudError);
    EXPECT_THROW(await(supply().getProductionReportDraft(kFactoryTenant, "prod_slash")), cloud::CloudError);
}

TEST_F(ProductionOrdersTest, TheApprovalSetsAConfirmedOrderInProgressAndTellsTheManagersWhatIsShort)
{
    order(QStringLiteral("prod_short"), ProductionOrderStatus::confirmed, {orderLine("p_one", 1)});
    // The order's product has no recipe in this test, yet the notice below names shortages: the
    // approval takes the gaps from the list it is handed and does not work them out again. raw_b
    // has 5 for a need of 1, so its gap of 0 must keep it out of the notice.
    const QList<BomExplosionLineModel> lines{
        {QStringLiteral("raw_a"), QStringLiteral("Raw A"), QStringLiteral("kg"), 3, 1, 2},
        {QStringLiteral("raw_b"), QStringLiteral("Raw B"), QStringLiteral("l"), 1, 5, 0},
        {QStringLiteral("raw_c"), QStringLiteral("Raw C"), QStringLiteral("pcs"), 4, 0, 4},
    };
    // Moves the clock a minute past the time the order was stored with; without this the check of
    // updatedAt would pass even if the approval never wrote it.
    m_clock.advance(60'000);
    await(supply().approveProductionOrder(kFactoryTenant, "prod_short", "u_lead", lines));
    const cloud::DocumentSnapshot approved = adminRead(QStringLiteral("production_orders/prod_short"));
    EXPECT_EQ(statusOf(QStringLiteral("prod_short")), ProductionOrderStatus::inProgress);
    EXPECT_EQ(approved.field(QStringLiteral("updatedAt"))->timestampValue()->toMs(), m_clock.nowMs());

    const QList<cloud::DocumentSnapshot> notices =
        adminList("notifications", "productionOrderId", QStringLiteral("prod_short"));
    // One notice covers the whole order, however many materials are short; the count is in its
    // text and the items are in its list of gaps.
    ASSERT_EQ(notices.size(), 1);
    const cloud::DocumentSnapshot& notice = notices[0];
    EXPECT_EQ(notice.id().size(), 20);
    EXPECT_EQ(*notice.field(QStringLiteral("body_en")),
              cloud::Value("2 raw material(s) short for a production order."));
    EXPECT_EQ(*notice.field(QStringLiteral("body_ar")), cloud::Value("2 مادة خام ناقصة لأمر إنتاج."));
    EXPECT_EQ(*notice.field(QStringLiteral("type")), cloud::Value("production_gap"));
    EXPECT_EQ(*notice.field(QStringLiteral("approvedBy")), cloud::Value("u_lead"));
    // The target is stored as an explicit null: the notice is not addressed to one user. The field
    // is read through a dereference, so leaving it out would not pass as the same thing.
    EXPECT_EQ(*notice.field(QStringLiteral("targetUserId")), cloud::Value(cloud::Null{}));
    EXPECT_EQ(*notice.field(QStringLiteral("read")), cloud::Value(false));
    EXPECT_EQ(*notice.field(QStringLiteral("createdAt")), cloud::Value(m_clock.nowMs()));
    const cloud::Array& gaps = *notice.field(QStringLiteral("gaps"))->arrayValue();
    ASSERT_EQ(gaps.size(), 2u);
    // The second gap is raw_c, the third line handed in, which shows that raw_b was skipped and
    // the order of the others was kept.
    EXPECT_EQ(gaps[1], cloud::Value(cloud::Map{{QStringLiteral("itemId"), QStringLiteral("raw_c")},
                                               {QStringLiteral("itemName"), QStringLiteral("Raw C")},
                                               {QStringLiteral("gapQty"), 4.0},
                                               {QStringLiteral("unit"), QStringLiteral("pcs")}}));

    // Nothing short: the status only.
    order(QStringLiteral("prod_enough"), ProductionOrderStatus::confirmed, {orderLine("p_one", 1)});
    await(supply().approveProductionOrder(kFactoryTenant, "prod_enough", "u_lead", {lines[1]}));
    EXPECT_EQ(statusOf(QStringLiteral("prod_enough")), ProductionOrderStatus::inProgress);
    EXPECT_TRUE(adminList("notifications", "productionOrderId", QStringLiteral("prod_enough")).isEmpty());
}

// The cashier's store, except that every add fails as on a connection lost at that moment.
class AddsFail final : public test::ForwardingDocumentStore {
public:
    using ForwardingDocumentStore::ForwardingDocumentStore;

    // Replaces adding a document and nothing else; reads and other writes still go to the wrapped
    // store. That separates the two steps of an approval: the status change gets through while the
    // notice can't be stored.
    QCoro::Task<QString> add(cloud::CollectionPath, cloud::Map, cloud::Deadline) override
    {
        throw cloud::CloudError(cloud::codes::Unavailable, QStringLiteral("connection lost"));
        // Never reached, but needed: the co_return makes this function a coroutine. Without it the
        // exception would leave the call itself, whereas here it is kept in the task and thrown
        // where the task is awaited, as a failed connection would behave.
        co_return QString();
    }
};

TEST_F(ProductionOrdersTest, AnApprovalStandsWhenItsShortageNoticeIsLost)
{
    order(QStringLiteral("prod_notice_lost"), ProductionOrderStatus::confirmed, {orderLine("p_one", 1)});
    AddsFail offlineForNotices(*m_cashier.store);
    SupplyRepository till(m_clock, &offlineForNotices);
    const QList<BomExplosionLineModel> shortLine{
        {QStringLiteral("raw_a"), QStringLiteral("Raw A"), QStringLiteral("kg"), 3, 1, 2}};
    // The await is itself a check: if the approval passed on the failure of the notice, the
    // exception would end the test here. A caller told of a failure would try again and be
    // refused, since the order is already in progress.
    await(till.approveProductionOrder(kFactoryTenant, "prod_notice_lost", "u_lead", shortLine));
    EXPECT_EQ(statusOf(QStringLiteral("prod_notice_lost")), ProductionOrderStatus::inProgress);
    EXPECT_TRUE(adminList("notifications", "productionOrderId", QStringLiteral("prod_notice_lost")).isEmpty());
}

TEST_F(ProductionOrdersTest, ApprovalAndLineUpdatesWriteOnlyIntoAStoredConfirmedOrder)
{
    struct Case {
        const char* id;
        std::optional<ProductionOrderStatus> stored;  // none: not stored
        const char* refusal;
    };
    // Covers each status other than confirmed, plus an order that was never stored. The missing
    // one has its own message, so a caller can tell it from an order that has moved on.
    const Case cases[] = {
        {"prod_gone", std::nullopt, " not found"},
        {"prod_draft", ProductionOrderStatus::draft, " is not confirmed"},
        {"prod_running", ProductionOrderStatus::inProgress, " is not confirmed"},
        {"prod_done", ProductionOrderStatus::completed, " is not confirmed"},
    };
    const QList<BomExplosionLineModel> shortLine{
        {QStringLiteral("raw_a"), QStringLiteral("Raw A"), QStringLiteral("kg"), 3, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const QString id = QString::fromLatin1(c.id);
        if (c.stored) {
            order(id, *c.stored, {orderLine("p_one", 1)});
        }
        // The update time is compared as well as the existence, because a refused call that
        // rewrote the same content would leave the fields equal but still move that time.
        const cloud::DocumentSnapshot before = adminRead(QStringLiteral("production_orders/") + id);
        const QString refused = QStringLiteral("production order ") + id + QString::fromLatin1(c.refusal);
        // The list handed in has a gap on purpose: if the approval sent its notice before checking
        // the order, the search for notices below would find it.
        EXPECT_EQ(stateErrorOf(supply().approveProductionOrder(kFactoryTenant, id, "u_lead", shortLine)), refused);
        EXPECT_EQ(stateErrorOf(supply().updateProductionOrderLines(kFactoryTenant, id, {orderLine("p_one", 2)})),
                  refused);
        const cloud::DocumentSnapshot after = adminRead(QStringLiteral("production_orders/") + id);
        EXPECT_EQ(after.exists, before.exists);
        EXPECT_EQ(after.updateTime, before.updateTime);
        EXPECT_TRUE(adminList("notifications", "productionOrderId", id).isEmpty());
    }

    // A confirmed order takes new lines and keeps its status; an empty id writes nothing.
    order(QStringLiteral("prod_edit"), ProductionOrderStatus::confirmed, {orderLine("p_one", 5)});
    const QList<ProductionOrderLineModel> edited{orderLine("p_one", 5).copyWith(3, -3)};
    await(supply().updateProductionOrderLines(kFactoryTenant, "prod_edit", edited));
    const ProductionOrderModel stored =
        ProductionOrderModel::fromFirestore("prod_edit", adminRead(QStringLiteral("production_orders/prod_edit")).data);
    EXPECT_EQ(stored.lines, edited);
    EXPECT_EQ(stored.status, ProductionOrderStatus::confirmed);
    // The check is that this returns without throwing, unlike the id of an order that is not
    // stored, which is refused as not found.
    await(supply().updateProductionOrderLines(kFactoryTenant, QString(), edited));
}

TEST_F(ProductionOrdersTest, TwoTillsApprovingOneOrderApproveItOnce)
{
    order(QStringLiteral("prod_twice"), ProductionOrderStatus::confirmed, {orderLine("p_one", 1)});
    const OtherTill other = otherTill();
    SupplyRepository& second = *other.supply;
    const QList<BomExplosionLineModel> shortLine{
        {QStringLiteral("raw_a"), QStringLiteral("Raw A"), QStringLiteral("kg"), 3, 1, 2}};
    // Both approvals are started before either is awaited, so they overlap; QCoro runs a task up
    // to its first suspension when it is called. Awaiting the first before starting the second
    // would test just a repeated call.
    QCoro::Task<void> first = supply().approveProductionOrder(kFactoryTenant, "prod_twice", "u_cashier", shortLine);
    QCoro::Task<void> again = second.approveProductionOrder(kFactoryTenant, "prod_twice", "u_lead", shortLine);
    const QStringList outcomes{stateErrorOf(std::move(first)), stateErrorOf(std::move(again))};
    // Either till may win, so the outcomes are counted and not compared by position. The loser
    // must be told that the order is no longer confirmed, and a single notice shows that it did
    // not announce the shortage again.
    EXPECT_EQ(outcomes.count(QStringLiteral("succeeded")), 1) << outcomes.join(" | ").toStdString();
    EXPECT_EQ(outcomes.count(QStringLiteral("production order prod_twice is not confirmed")), 1);
    EXPECT_EQ(adminList("notifications", "productionOrderId", QStringLiteral("prod_twice")).size(), 1);
}

// --- The report -------------------------------------------------------------------------------------------

class ProductionReportTest : public ProductionOrdersTest {};

TEST_F(ProductionReportTest, ThePrefilledReportHasOneRawEntryPerRecipeLine)
{
    // raw_b is listed twice to show how the draft differs from the bill of materials: its rows
    // follow the recipe and are not added up or sorted. For 3 pieces, 0.3333 gives 0.9999, rounded
    // to 1, and the later line gives 3. The actual use is pre-filled with the expected one, so
    // each variance starts at 0.
    recipe("p_one", {recipeLine("raw_b", 0.3333), recipeLine("ii_flour", 2), recipeLine("raw_b", 1)});
    order(QStringLiteral("prod_draft"), ProductionOrderStatus::inProgress,
          {orderLine("p_one", 3), orderLine("p_norecipe", 2)});
    const QList<ProductionReportLineModel> draft =
        await(supply().getProductionReportDraft(kFactoryTenant, "prod_draft"));
    ASSERT_EQ(draft.size(), 2);
    EXPECT_EQ(draft[0].itemName, QStringLiteral("Made p_one"));
    EXPECT_EQ(draft[0].actualProducedQty, 3);
    const QList<ProductionReportRawModel> expected{
        {QStringLiteral("raw_b"), QStringLiteral("raw_b"), QStringLiteral("pcs"), 1, 1, 0},
        {QStringLiteral("ii_flour"), QStringLiteral("Flour"), QStringLiteral("kg"), 6, 6, 0},
        {QStringLiteral("raw_b"), QStringLiteral("raw_b"), QStringLiteral("pcs"), 3, 3, 0},
    };
    EXPECT_EQ(draft[0].rawMaterials, expected);
    // A product without a recipe keeps its line in the draft, so what was produced can still be
    // reported; it just has no raw materials.
    EXPECT_TRUE(draft[1].rawMaterials.isEmpty());
    // An order that does not exist gives an empty draft, while the detail of the same order
    // throws.
    EXPECT_TRUE(await(supply().getProductionReportDraft(kFactoryTenant, "prod_missing")).isEmpty());
}

TEST_F(ProductionReportTest, AReportBooksItsChangesOnceAndCompletesTheOrder)
{
    order(QStringLiteral("prod_book"), ProductionOrderStatus::inProgress, {orderLine("p_bread", 5)});
    level(kPlant, "raw_x", 10);
    level(kPlant, "p_bread", 1);
    m_clock.advance(120'000);
    // raw_x is used by two lines and also produced: 10 - (2.2 + 0.3) + 3.
    const ProductionReportModel report = reportOf(
        QStringLiteral("prod_book"),
        {reportLine("p_bread", 5, {rawEntry("raw_x", 2, 2.2), rawEntry("raw_y", 1, 0)}),
         reportLine("raw_x", 3, {rawEntry("raw_z", 1, 1), rawEntry("raw_x", 0.3, 0.3)}), reportLine("p_none", 0, {})});
    const QString reportId = await(supply().submitProductionReport(kFactoryTenant, report));
    EXPECT_TRUE(reportId.startsWith(QStringLiteral("prep_")));

    EXPECT_DOUBLE_EQ(onHandOf(kPlant, "raw_x"), 10.5);
    EXPECT_DOUBLE_EQ(onHandOf(kPlant, "raw_z"), -1);  // no level before: from 0
    EXPECT_DOUBLE_EQ(onHandOf(kPlant, "p_bread"), 6);
    EXPECT_FALSE(adminRead(QStringLiteral("inventory/wh_plant_raw_y")).exists);   // consumed nothing
    EXPECT_FALSE(adminRead(QStringLiteral("inventory/wh_plant_p_none")).exists);  // produced nothing
    const cloud::DocumentSnapshot xLevel = adminRead(QStringLiteral("inventory/wh_plant_raw_x"));
    // The booking must change the quantity and the time and leave the rest of the level alone.
    // Replacing the whole document would lose the minimum that was set for the item.
    EXPECT_EQ(*xLevel.field(QStringLiteral("minLevel")), cloud::Value(1.0));
    EXPECT_EQ(*xLevel.field(QStringLiteral("updatedAt")), cloud::Value(m_clock.nowMs()));

    struct Moved {
        QString itemId;
        double delta;
        QString reason;
        bool operator==(const Moved&) const = default;
    };
    QList<Moved> moved;
    for (const cloud::DocumentSnapshot& movement : adminList("stock_movements", "refId", reportId)) {
        EXPECT_EQ(*movement.field(QStringLiteral("userId")), cloud::Value(""));
        EXPECT_EQ(*movement.field(QStringLiteral("refType")), cloud::Value("production_report"));
        EXPECT_EQ(*movement.field(QStringLiteral("branchId")), cloud::Value(kPlant));
        EXPECT_EQ(*movement.field(QStringLiteral("notes")), cloud::Value(cloud::Null{}));
        // Even a whole amount such as 5 has to be stored as a double. The read below relies on it,
        // as it dereferences the double value directly.
        EXPECT_EQ(movement.field(QStringLiteral("delta"))->kind(), cloud::ValueKind::Double);
        moved.append({*movement.field(QStringLiteral("itemId"))->stringValue(),
                      *movement.field(QStringLiteral("delta"))->doubleValue(),
                      *movement.field(QStringLiteral("reason"))->stringValue()});
    }
    // The movements come back in no order the test can rely on, so they are sorted first. The item
    // alone would not settle it, since raw_x has both a consumption and an output; the reason
    // breaks that tie.
    std::sort(moved.begin(), moved.end(), [](const Moved& a, const Moved& b) {
        return std::tie(a.itemId, a.reason) < std::tie(b.itemId, b.reason);
    });
    // The use of raw_x in two report lines becomes one movement of -2.5, while its output of 3
    // stays a movement of its own. The two are not netted to 0.5, so the history shows both what
    // was used and what was made.
    EXPECT_EQ(moved, (QList<Moved>{{"p_bread", 5, "production_output"},
                                   {"raw_x", -2.5, "production_consume"},
                                   {"raw_x", 3, "production_output"},
                                   {"raw_z", -1, "production_consume"}}));

    const cloud::DocumentSnapshot stored = adminRead(QStringLiteral("production_reports/") + reportId);
    ASSERT_TRUE(stored.exists);
    EXPECT_EQ(*stored.field(QStringLiteral("createdBy")), cloud::Value(""));
    // The report was handed in with the flag down, so submitting must have worked it out from the
    // lines: 0.2 over an expected 2 is 10 %, above the limit of 5 %.
    EXPECT_EQ(*stored.field(QStringLiteral("totalVarianceFlag")), cloud::Value(true));  // 2.2 for 2
    EXPECT_EQ(stored.field(QStringLiteral("createdAt"))->timestampValue()->toMs(), m_clock.nowMs());
    EXPECT_EQ(stored.field(QStringLiteral("lines"))->arrayValue()->size(), 3u);
    EXPECT_EQ(statusOf(QStringLiteral("prod_book")), ProductionOrderStatus::completed);
}

TEST_F(ProductionReportTest, TheSessionsTenantNamesThePaths)
{
    order(QStringLiteral("prod_tenant"), ProductionOrderStatus::inProgress, {orderLine("p_bread", 1)});
    ProductionReportModel report = reportOf(QStringLiteral("prod_tenant"), {reportLine("p_bread", 1, {})});
    // The tenant passed to the call decides both the paths and the stored field. If the report's
    // own empty tenant were used, the documents could not be found under the session's tenant
    // below.
    report.tenantId = QString();  // as read from an order written without one
    const QString reportId = await(supply().submitProductionReport(kFactoryTenant, report));
    EXPECT_EQ(*adminRead(QStringLiteral("production_reports/") + reportId).field(QStringLiteral("tenantId")),
              cloud::Value(kFactoryTenant));
    EXPECT_DOUBLE_EQ(onHandOf(kPlant, "p_bread"), 1);
}

TEST_F(ProductionReportTest, AReportThatCannotBeBookedWritesNothing)
{
    level(kPlant, "raw_x", 10);
    order(QStringLiteral("prod_confirmed"), ProductionOrderStatus::confirmed, {orderLine("p_bread", 1)});
    order(QStringLiteral("prod_completed"), ProductionOrderStatus::completed, {orderLine("p_bread", 1)});
    order(QStringLiteral("prod_huge"), ProductionOrderStatus::inProgress, {orderLine("p_bread", 1)});
    const QList<ProductionReportLineModel> small{reportLine("p_bread", 1, {rawEntry("raw_x", 1, 1)})};
    // A missing order gets the same refusal as one in the wrong status, unlike the approval, which
    // says that it was not found.
    for (const char* id : {"prod_confirmed", "prod_completed", "prod_nowhere"}) {
        SCOPED_TRACE(id);
        try {
            await(supply().submitProductionReport(kFactoryTenant, reportOf(QString::fromLatin1(id), small)));
            ADD_FAILURE() << "booked";
        } catch (const ProductionOrderStateError& error) {
            EXPECT_EQ(QString::fromUtf8(error.what()),
                      QStringLiteral("production order %1 is not in progress").arg(QString::fromLatin1(id)));
        }
    }
    // Completing the order must not create it: a write that merged the new status into a missing
    // document would leave a stub here.
    EXPECT_FALSE(adminRead(QStringLiteral("production_orders/prod_nowhere")).exists);

    // 250 products made: 250 levels, 250 movements, the report and the order are 502 writes.
    QList<ProductionReportLineModel> lines;
    for (int i = 0; i < 250; ++i) {
        lines.append(reportLine("p", 1, {}));
        // Each line needs an item of its own; lines of one product would share a level, and the
        // report would then have fewer writes than the limit test counts on.
        lines.last().itemId = QStringLiteral("p_%1").arg(i);
    }
    try {
        await(supply().submitProductionReport(kFactoryTenant, reportOf(QStringLiteral("prod_huge"), lines)));
        ADD_FAILURE() << "booked";
    } catch (const cloud::CloudError& error) {
        EXPECT_EQ(error.code(), cloud::codes::InvalidArgument);
        // The message has to name the number of writes, which shows that the refusal comes from
        // counting them and not from some other invalid argument.
        EXPECT_TRUE(error.message().contains(QStringLiteral("502"))) << error.message().toStdString();
    }
    EXPECT_EQ(statusOf(QStringLiteral("prod_huge")), ProductionOrderStatus::inProgress);
    // These checks cover all four attempts above: the level is untouched and there is neither a
    // report nor a movement, so a refused booking leaves no part of itself behind.
    EXPECT_DOUBLE_EQ(onHandOf(kPlant, "raw_x"), 10);
    EXPECT_TRUE(adminList("production_reports", "factoryLocationId", kPlant).isEmpty());
    EXPECT_TRUE(adminList("stock_movements", "branchId", kPlant).isEmpty());
}

// The limit counts the writes made: lines of one product share its level's one write. 497 lines of
// p_bread are one level, 497 movements, the report and the order: 500 writes, booked; one line more is not.
TEST_F(ProductionReportTest, AReportOfExactlyOneCommitIsBookedAndOneWriteMoreIsNot)
{
    order(QStringLiteral("prod_full"), ProductionOrderStatus::inProgress, {orderLine("p_bread", 1)});
    order(QStringLiteral("prod_over"), ProductionOrderStatus::inProgress, {orderLine("p_bread", 1)});
    const QList<ProductionReportLineModel> full(497, reportLine("p_bread", 1, {}));
    const QString reportId =
        await(supply().submitProductionReport(kFactoryTenant, reportOf(QStringLiteral("prod_full"), full)));
    EXPECT_EQ(statusOf(QStringLiteral("prod_full")), ProductionOrderStatus::completed);
    EXPECT_DOUBLE_EQ(onHandOf(kPlant, "p_bread"), 497);
    // Output is recorded per report line, even when the lines name the same product, whereas the
    // use of a raw material is added up over the report. That is why 497 equal lines make 497
    // movements but a single write to the level.
    EXPECT_EQ(adminList("stock_movements", "refId", reportId).size(), 497);

    const QList<ProductionReportLineModel> over(498, reportLine("p_bread", 1, {}));
    try {
        await(supply().submitProductionReport(kFactoryTenant, reportOf(QStringLiteral("prod_over"), over)));
        ADD_FAILURE() << "booked";
    } catch (const cloud::CloudError& error) {
        EXPECT_EQ(error.code(), cloud::codes::InvalidArgument);
        EXPECT_TRUE(error.message().contains(QStringLiteral("501"))) << error.message().toStdString();
    }
    EXPECT_EQ(statusOf(QStringLiteral("prod_over")), ProductionOrderStatus::inProgress);
    // The refused report would have added 498; the level still holds the 497 of the first one.
    EXPECT_DOUBLE_EQ(onHandOf(kPlant, "p_bread"), 497);
}

TEST_F(ProductionReportTest, TwoTillsReportingOneOrderBookItOnce)
{
    level(kPlant, "raw_x", 10);
    order(QStringLiteral("prod_race"), ProductionOrderStatus::inProgress, {orderLine("p_bread", 4)});
    const OtherTill other = otherTill();
    SupplyRepository& second = *other.supply;
    const ProductionReportModel report =
        reportOf(QStringLiteral("prod_race"), {reportLine("p_bread", 4, {rawEntry("raw_x", 2, 2)})});

    QCoro::Task<QString> first = supply().submitProductionReport(kFactoryTenant, report);
    QCoro::Task<QString> again = second.submitProductionReport(kFactoryTenant, report);
    int booked = 0;
    int refused = 0;
    // Tasks can be moved but not copied, so the loop goes over pointers and moves each task into
    // its await. A failure other than the state error is not caught and ends the test, so a till
    // that lost the race through a raw cloud error would not count as refused.
    for (QCoro::Task<QString>* task : {&first, &again}) {
        try {
            await(std::move(*task));
            ++booked;
        } catch (const ProductionOrderStateError& error) {
            EXPECT_STREQ(error.what(), "production order prod_race is not in progress");
            ++refused;
        }
    }
    EXPECT_EQ(booked, 1);
    EXPECT_EQ(refused, 1);
    EXPECT_DOUBLE_EQ(onHandOf(kPlant, "raw_x"), 8);
    EXPECT_DOUBLE_EQ(onHandOf(kPlant, "p_bread"), 4);
    EXPECT_EQ(adminList("production_reports", "productionOrderId", QStringLiteral("prod_race")).size(), 1);
    // One consumption and one output, the movements of a single report. Together with the levels,
    // 10 - 2 and 0 + 4, this shows that the losing till left nothing behind.
    EXPECT_EQ(adminList("stock_movements", "branchId", kPlant).size(), 2);
}

// Two orders drawing on one raw material are reported at once while a delivery raises that level:
// every change reaches the level.
TEST_F(ProductionReportTest, ConcurrentReportsAndDeliveriesLoseNoChangeOfALevel)
{
    level(kPlant, "raw_x", 100);
    order(QStringLiteral("prod_a"), ProductionOrderStatus::inProgress, {orderLine("p_a", 1)});
    order(QStringLiteral("prod_b"), ProductionOrderStatus::inProgress, {orderLine("p_b", 1)});
    const OtherTill other = otherTill();
    SupplyRepository& second = *other.supply;

    // The coroutine reaches the test through the lambda's capture, which lives in the lambda
    // object and not in the coroutine. The lambda therefore has a name and stays in scope until
    // the delivery has been awaited; calling a temporary would leave the capture dangling after
    // the first suspension.
    const auto deliver = [this](double qty) -> QCoro::Task<void> {
        // The merge carries no fields and the quantity is raised by an increment, which the store
        // applies to whatever value it holds at that moment. Reading the level and writing back a
        // sum could wipe out a report booked in between.
        cloud::Write raise = cloud::Write::merge(demo(QStringLiteral("inventory/wh_plant_raw_x")), {});
        raise.increment({QStringLiteral("onHand")}, qty);
        const cloud::Write movement =
            cloud::Write::create(demo(QStringLiteral("stock_movements/") + cloud::newAutoId()),
                                 {{QStringLiteral("branchId"), kPlant},
                                  {QStringLiteral("itemId"), QStringLiteral("raw_x")},
                                  {QStringLiteral("delta"), qty},
                                  {QStringLiteral("reason"), QStringLiteral("purchase")}});
        const QList<cloud::Write> writes{raise, movement};
        // The level and its movement go in one commit, so they can't drift apart. A commit aborted
        // by a competing report has written nothing, so trying the same writes again does not
        // count the delivery twice.
        co_await test::commitRetryingAborted(adminStore(), writes);
    };
    // All three changes are under way before the first is awaited, and all touch the same level.
    // This report uses 3.5 against an expected 3, so the sum below also shows that the actual
    // figure is booked.
    QCoro::Task<QString> reportA = supply().submitProductionReport(
        kFactoryTenant, reportOf(QStringLiteral("prod_a"), {reportLine("p_a", 1, {rawEntry("raw_x", 3, 3.5)})}));
    QCoro::Task<void> delivery = deliver(7.25);
    QCoro::Task<QString> reportB = second.submitProductionReport(
        kFactoryTenant, reportOf(QStringLiteral("prod_b"), {reportLine("p_b", 1, {rawEntry("raw_x", 4, 4)})}));
    await(std::move(reportA));
    await(std::move(delivery));
    await(std::move(reportB));

    double sum = 0;
    for (const cloud::DocumentSnapshot& movement : adminList("stock_movements", "itemId", QStringLiteral("raw_x"))) {
        // The query finds the item's movements at any place, so those of other locations are left
        // out before the sum is compared with this plant's level.
        if (movement.field(QStringLiteral("branchId"))->stringValue() == kPlant) {
            sum += *movement.field(QStringLiteral("delta"))->numberValue();
        }
    }
    EXPECT_DOUBLE_EQ(sum, -3.5 + 7.25 - 4);
    // Checks the level against the recorded movements and not just against a fixed figure: -3.5 +
    // 7.25 - 4 is -0.25, so 99.75 must be left of the 100. A lost update would show as a level
    // that its own movements do not explain.
    EXPECT_DOUBLE_EQ(onHandOf(kPlant, "raw_x") - 100, sum);
}

// A report's figures are held to the bound of a purchase: one of 1e308 or Infinity booked a level no later
// count could bring back. Such a report books nothing; one at the bound books.
TEST_F(ProductionReportTest, HostileColleagueAReportBeyondTheBoundsBooksNothing)
{
    level(kPlant, "raw_x", 10);
    order(QStringLiteral("prod_bounds"), ProductionOrderStatus::inProgress, {orderLine("p_bread", 1)});
    const double infinity = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The cases cover a huge finite figure, one just past the bound, an infinite use, a NaN and a
    // negative infinity. The NaN sits in the expected use, which moves no stock but must still be
    // refused. Comparisons with NaN are false, so a check that merely asks whether a figure is too
    // large would let it through.
    const QList<QList<ProductionReportLineModel>> hostile{
        {reportLine("p_bread", 1e308, {})},
        {reportLine("p_bread", 1e9 + 1, {})},
        {reportLine("p_bread", 1, {rawEntry("raw_x", 1, infinity)})},
        {reportLine("p_bread", 1, {rawEntry("raw_x", nan, 1)})},
        {reportLine("p_bread", -infinity, {})},
    };
    for (const QList<ProductionReportLineModel>& lines : hostile) {
        try {
            await(supply().submitProductionReport(kFactoryTenant, reportOf(QStringLiteral("prod_bounds"), lines)));
            ADD_FAILURE() << "booked";
        } catch (const cloud::CloudError& error) {
            EXPECT_EQ(error.code(), cloud::codes::InvalidArgument);
        }
    }
    EXPECT_EQ(statusOf(QStringLiteral("prod_bounds")), ProductionOrderStatus::inProgress);
    EXPECT_DOUBLE_EQ(onHandOf(kPlant, "raw_x"), 10);
    EXPECT_TRUE(adminList("stock_movements", "branchId", kPlant).isEmpty());

    // The bound itself is allowed: 1e9 books where 1e9 + 1 was refused. It is the same order as in
    // the refused attempts, so this also shows that they left it in progress and open to a correct
    // report.
    await(supply().submitProductionReport(
        kFactoryTenant,
        reportOf(QStringLiteral("prod_bounds"), {reportLine("p_bread", 1e9, {rawEntry("raw_x", 2, 2.5)})})));
    EXPECT_DOUBLE_EQ(onHandOf(kPlant, "p_bread"), 1e9);
    EXPECT_DOUBLE_EQ(onHandOf(kPlant, "raw_x"), 7.5);
    EXPECT_EQ(statusOf(QStringLiteral("prod_bounds")), ProductionOrderStatus::completed);
}

// --- The providers and the action notifier -----------------------------------------------------------------

class ProductionOrdersProvidersTest : public test::SupplyChainTillTest {};

TEST_F(ProductionOrdersProvidersTest, TheFactoryWorksTheSeededOrdersForTheSession)
{
    // The seed's confirmed order: flour 0.08 x 100 against 5 at the warehouse, oil 0.005 x 100 + 0.6 x 10.
    auto& detail = container().read(productionOrderDetailProvider, ProductionOrderKey{QString(), "prod_seed_1"});
    // Waits for the end of loading, which a failure reaches as well; the next line then tells the
    // two apart and prints the error.
    ASSERT_TRUE(test::pollUntil(m_till.clock(), 10'000, [&detail] { return !detail.value().isLoading(); }));
    ASSERT_TRUE(detail.value().isReady()) << detail.value().error.toStdString();
    // This is a reference into the provider's state, not a copy, so it is good just as long as the
    // provider keeps that value. Its last use is as an argument of the first approval, where the
    // row is copied into a new list.
    const QList<BomExplosionLineModel>& bom = detail.value().data->bomLines;
    ASSERT_EQ(bom.size(), 3);
    EXPECT_EQ(bom[0], (BomExplosionLineModel{"ii_flour", "Flour", "kg", 8, 5, 3}));
    // Oil is used by two products of the order, and their needs are added: 0.5 + 6 = 6.5.
    EXPECT_EQ(bom[2].neededQty, 6.5);

    // The warehouse's list shows the approval at once, not at its next poll.
    auto& orders = container().read(productionOrdersProvider, QStringLiteral("wh_central"));
    ASSERT_TRUE(ready(orders));
    // Reads the provider's value anew on each call, so it sees a refreshed list without being made
    // again. It dereferences the data, which is why readiness is asserted before it is used. An id
    // not in the list gives draft, a status none of the expectations below asks for, so a missing
    // order fails them.
    const auto statusOf = [&orders](const char* id) {
        for (const ProductionOrderModel& order : *orders.value().data) {
            if (order.id == QLatin1String(id)) {
                return order.status;
            }
        }
        return ProductionOrderStatus::draft;
    };
    ASSERT_EQ(statusOf("prod_seed_1"), ProductionOrderStatus::confirmed);

    FactoryActionNotifier& factory = container().read(factoryActionNotifierProvider);
    // The notifier reports a refusal as an outcome instead of throwing, so the result is compared
    // by kind.
    EXPECT_EQ(await(factory.approve(QStringLiteral("prod_seed_1"), {bom[0]})).kind, SupplyOutcomeKind::done);
    EXPECT_TRUE(factory.value().isReady());
    // There is no polling between the approval and this check: by the time the action's task has
    // finished, the list must already be loaded again with the new status.
    ASSERT_TRUE(orders.value().isReady());
    EXPECT_EQ(statusOf("prod_seed_1"), ProductionOrderStatus::inProgress);
    // Approved already: the order is in progress now, so a second approval is refused.
    EXPECT_EQ(await(factory.approve(QStringLiteral("prod_seed_1"), {})).kind, SupplyOutcomeKind::refused);
    EXPECT_TRUE(factory.value().hasFailed());
    // Recalculating rewrites the lines of the order, which needs a confirmed order just as the
    // approval does, so it is refused for the same reason.
    EXPECT_EQ(await(factory.recalculate(QStringLiteral("prod_seed_1"), {})).kind, SupplyOutcomeKind::refused);

    // The seed's order in progress: its pre-filled report books as it stands.
    auto& draft = container().read(productionReportDraftProvider, ProductionOrderKey{QString(), "prod_seed_2"});
    ASSERT_TRUE(ready(draft));
    ASSERT_EQ(draft.value().data->size(), 1);
    // The lines are taken from the draft unchanged, so the actual use equals the expected one. The
    // creator is left empty and the time at 0, as submitting fills in its own values.
    const ProductionReportModel report{.tenantId = kFactoryTenant,
                                       .productionOrderId = QStringLiteral("prod_seed_2"),
                                       .factoryLocationId = QStringLiteral("wh_central"),
                                       .warehouseId = QStringLiteral("wh_central"),
                                       .createdBy = QString(),
                                       .createdAtMs = 0,
                                       .lines = *draft.value().data,
                                       .totalVarianceFlag = false};
    const SupplyOutcome<QString> submitted = await(factory.submitReport(report));
    ASSERT_EQ(submitted.kind, SupplyOutcomeKind::done) << submitted.error.toStdString();
    EXPECT_TRUE(submitted.payload.startsWith(QStringLiteral("prep_")));
    // The notifier's state had failed after the refusals above; a later success has to clear that,
    // or the screen would go on showing the old error.
    EXPECT_TRUE(factory.value().isReady());
    ASSERT_TRUE(orders.value().isReady());
    EXPECT_EQ(statusOf("prod_seed_2"), ProductionOrderStatus::completed);
    // Booked once: the order is completed, a second report is refused.
    EXPECT_EQ(await(factory.submitReport(report)).kind, SupplyOutcomeKind::refused);
}

}  // namespace
}  // namespace velbay
