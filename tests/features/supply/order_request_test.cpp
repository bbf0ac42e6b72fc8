// Branch order requests: the document and its forgiving reading, the consumption and suggestion rules,
// and the repository's operations against the local cloud (as a signed-in cashier, so the rules apply).
#include "features/supply/order_request_model.h"
#include "features/supply/order_requests.h"
#include "features/supply/supply_repository.h"

#include "core/cloud/cloud_error.h"
#include "core/cloud/firestore_store.h"
#include "support/demo_till.h"
#include "support/emulator_container.h"
#include "support/local_backend_fixture.h"
#include "support/temp_database.h"
#include "support/test_container.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace velbay {
namespace {

using test::await;

// Follows a branch order request from pure rules to the running providers. The first tests check
// rounding, the suggested quantity and the reading of stored documents without any back end. The
// repository tests then sign in as a cashier, prepare data through the admin store and compare
// what the repository returns with what was stored. The provider tests go through a whole till
// container, where the notifier creates and saves and the branch's list has to show it. Both
// back-end fixtures must run the base SetUp first, since the sign-in needs it.
const QString kOrderTenant = QStringLiteral("demo");

// Entries of `extra` are written after the defaults, so one with the same key replaces the default
// instead of being ignored.
cloud::Map oneLine(cloud::Map extra = {})
{
    cloud::Map line{{QStringLiteral("itemId"), QStringLiteral("ii_milk")},
                    {QStringLiteral("itemName"), QStringLiteral("Milk")},
                    {QStringLiteral("unit"), QStringLiteral("l")},
                    {QStringLiteral("source"), QStringLiteral("purchase")}};
    for (auto& [key, value] : extra) {
        line[key] = value;
    }
    return line;
}

// Sets the id, the name and the source and leaves the other fields at their defaults, so the round
// trip below also covers a line without a purchase cycle or notes.
OrderRequestLineModel breadLine()
{
    OrderRequestLineModel line;
    line.itemId = QStringLiteral("ii_bread");
    line.itemName = QStringLiteral("Bread");
    line.source = ItemSource::manufactured;
    return line;
}

// --- The record --------------------------------------------------------------------------------------

TEST(OrderRequestModelTest, SuggestionFollowsBasisOnHandAndBuffer)
{
    struct Case {
        const char* what;
        double recipe, actual, onHand;
        int buffer;
        SuggestionBasis basis;
        double expected;
    };
    // The stock is taken off before the buffer is added: recipe 4 with 1 on hand and 20 percent
    // gives (4 - 1) * 1.2 = 3.6, not 4 * 1.2 - 1 = 3.8. `higher` picks the larger of the two
    // consumptions as the base, here 6 and then (6 - 1) * 1.2 = 6. Stock equal to or above the
    // base gives 0, so a suggestion does not go negative.
    const Case cases[] = {
        {"recipe basis", 4, 6, 1, 20, SuggestionBasis::recipe, 3.6},
        {"actual basis", 4, 6, 1, 20, SuggestionBasis::actual, 6},
        {"higher takes actual", 4, 6, 1, 20, SuggestionBasis::higher, 6},
        {"higher takes recipe", 7, 6, 1, 20, SuggestionBasis::higher, 7.2},
        {"on hand equal to the base", 4, 6, 6, 20, SuggestionBasis::higher, 0},
        {"on hand above the base", 4, 6, 9, 50, SuggestionBasis::actual, 0},
        {"no buffer: exactly base less on hand", 4, 6, 1.25, 0, SuggestionBasis::actual, 4.75},
        {"rounded to hundredths", 1, 0, 0, 15, SuggestionBasis::recipe, 1.15},
        {"a third rounds down", 1.0 / 3, 0, 0, 0, SuggestionBasis::recipe, 0.33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(suggestedOrderQuantity(c.recipe, c.actual, c.onHand, c.basis, c.buffer), c.expected);
    }
}

TEST(OrderRequestModelTest, QuantitiesRoundHalfAwayFromZero)
{
    // 0.125 is exact in binary and thus a true tie: rounding half to even would give 0.12, and
    // adding a half and taking the floor would turn -0.125 into -0.12. Both signs are needed to
    // pin the rule.
    const std::pair<double, double> cases[] = {{0.125, 0.13}, {-0.125, -0.13}, {2.5, 2.5}, {0.004, 0}, {12.345, 12.35}};
    for (const auto& [value, rounded] : cases) {
        SCOPED_TRACE(value);
        EXPECT_DOUBLE_EQ(roundQuantity(value), rounded);
    }
}

TEST(OrderRequestModelTest, AStoredRequestReadsBackAsWritten)
{
    // The instants carry 123 odd milliseconds, so a conversion that kept whole seconds would fail
    // the comparison. The two lines cover both forms of the optional fields: the first has a cycle
    // and notes, the second has neither.
    const OrderRequestModel request{.id = QStringLiteral("or_1"),
                                    .tenantId = kOrderTenant,
                                    .branchId = QStringLiteral("br_downtown"),
                                    .createdBy = QStringLiteral("u_manager"),
                                    .createdAtMs = 1'760'000'000'123,
                                    .updatedAtMs = 1'760'000'100'000,
                                    .status = OrderRequestStatus::submitted,
                                    .orderPeriod = PurchaseCycle::monthly,
                                    .periodStartMs = 1'757'408'000'123,
                                    .periodEndMs = 1'760'000'000'123,
                                    .bufferPct = 35,
                                    .suggestionBasis = SuggestionBasis::actual,
                                    .lines = {OrderRequestLineModel{.itemId = QStringLiteral("ii_milk"),
                                                                    .itemName = QStringLiteral("Milk"),
                                                                    .unit = QStringLiteral("l"),
                                                                    .purchaseCycle = PurchaseCycle::daily,
                                                                    .onHand = 1,
                                                                    .recipeCons = 4,
                                                                    .actualCons = 6,
                                                                    .variance = 2,
                                                                    .suggestionBasis = SuggestionBasis::recipe,
                                                                    .suggestedQty = 3.6,
                                                                    .managerQty = 5,
                                                                    .accepted = true,
                                                                    .notes = QStringLiteral("from the back office")},
                                              breadLine()}};
    EXPECT_EQ(OrderRequestModel::fromFirestore(request.id, request.toFirestore()), request);
    // These texts carry the type's name in front, unlike the bare word such as "draft" that the
    // stored document holds.
    EXPECT_EQ(orderRequestStatusText(OrderRequestStatus::reviewed), QStringLiteral("OrderRequestStatus.reviewed"));
    EXPECT_EQ(suggestionBasisText(SuggestionBasis::higher), QStringLiteral("SuggestionBasis.higher"));
}

TEST(OrderRequestModelTest, MissingAndMalformedValuesFallBack)
{
    // Nearly every value here is absent, of the wrong type or out of the known set. Reading must
    // still succeed, because one odd field should not hide the whole request; the fields that do
    // refuse a document are covered by the next test.
    const cloud::Map stored{
        {QStringLiteral("tenantId"), cloud::Null{}},
        {QStringLiteral("status"), QStringLiteral("cancelled")},
        {QStringLiteral("createdAt"), 1'760'000'000'999.7},
        {QStringLiteral("updatedAt"), QStringLiteral("yesterday")},
        {QStringLiteral("periodStart"), cloud::Timestamp{1'760'000'000, 5'000'000}},
        {QStringLiteral("bufferPct"), -12.9},
        {QStringLiteral("lines"),
         cloud::Array{cloud::Map{{QStringLiteral("itemId"), QStringLiteral("ii_a")},
                                 {QStringLiteral("source"), QStringLiteral("manufactured")},
                                 {QStringLiteral("purchaseCycle"), QStringLiteral("daily")},
                                 {QStringLiteral("onHand"), QStringLiteral("7")},
                                 {QStringLiteral("managerQty"), std::numeric_limits<double>::infinity()},
                                 {QStringLiteral("recipeCons"), 3},
                                 {QStringLiteral("accepted"), QStringLiteral("true")},
                                 {QStringLiteral("notes"), 12}},
                      cloud::Value(5), cloud::Value(QStringLiteral("line")),
                      cloud::Map{{QStringLiteral("purchaseCycle"), QStringLiteral("yearly")},
                                 {QStringLiteral("suggestionBasis"), QStringLiteral("recipe")},
                                 {QStringLiteral("accepted"), true}}}}};
    const OrderRequestModel read = OrderRequestModel::fromFirestore(QStringLiteral("or_x"), stored);
    EXPECT_EQ(read.tenantId, QString());
    EXPECT_EQ(read.branchId, QString());
    EXPECT_EQ(read.status, OrderRequestStatus::draft);
    EXPECT_EQ(read.orderPeriod, PurchaseCycle::weekly);
    EXPECT_EQ(read.suggestionBasis, SuggestionBasis::higher);
    // A time given as a plain number is cut to whole milliseconds, so .999.7 at the end becomes
    // 999 and is not rounded up to the next second.
    EXPECT_EQ(read.createdAtMs, 1'760'000'000'999);
    EXPECT_EQ(read.updatedAtMs, 0);
    // Seconds and nanoseconds are joined into milliseconds: 1'760'000'000 s and 5'000'000 ns make
    // 1'760'000'000'005.
    EXPECT_EQ(read.periodStartMs, 1'760'000'000'005);
    EXPECT_EQ(read.periodEndMs, 0);
    // The fraction is cut toward zero, -12.9 to -12, and the negative sign survives: reading does
    // not force the buffer into a range.
    EXPECT_EQ(read.bufferPct, -12);
    ASSERT_EQ(read.lines.size(), 2);  // entries that are not maps are dropped

    const OrderRequestLineModel& made = read.lines[0];
    EXPECT_EQ(made.source, ItemSource::manufactured);
    EXPECT_EQ(made.purchaseCycle, std::nullopt);  // never for a manufactured item
    EXPECT_EQ(made.unit, QStringLiteral("pcs"));
    EXPECT_EQ(made.itemName, QString());
    // The text "7" is not parsed into a number; a quantity of the wrong type becomes 0, and so
    // does the infinite one below. The integer 3 for `recipeCons`, on the other hand, is accepted
    // as a quantity.
    EXPECT_EQ(made.onHand, 0);
    EXPECT_EQ(made.managerQty, 0);
    EXPECT_EQ(made.recipeCons, 3);
    // The text "true" is not a boolean and counts as not accepted; the second line, with a real
    // true, is accepted.
    EXPECT_FALSE(made.accepted);
    EXPECT_EQ(made.notes, std::nullopt);
    EXPECT_EQ(made.suggestionBasis, SuggestionBasis::higher);

    const OrderRequestLineModel& bought = read.lines[1];
    // A line without a source is read as a purchased item. Its cycle is still empty, since
    // "yearly" is not among the known cycles.
    EXPECT_EQ(bought.source, ItemSource::purchase);
    EXPECT_EQ(bought.purchaseCycle, std::nullopt);
    EXPECT_EQ(bought.suggestionBasis, SuggestionBasis::recipe);
    EXPECT_TRUE(bought.accepted);

    EXPECT_TRUE(OrderRequestModel::fromFirestore(QStringLiteral("or_y"), {}).lines.isEmpty());
}

TEST(OrderRequestModelTest, ANonTextNameOfTheRequestOrALineRefusesTheDocument)
{
    struct Case {
        const char* key;
        bool inLine;
        cloud::Value value;
    };
    // Here a present value of the wrong type is an error, while the previous test shows that a
    // null or missing one reads as an empty string. All six keys are texts that name the request
    // or one of its lines.
    const Case cases[] = {
        {"tenantId", false, 5}, {"branchId", false, true},        {"createdBy", false, 1.5},
        {"itemId", true, 3},    {"itemName", true, cloud::Map{}}, {"unit", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The document starts out readable and gets one wrong value per round, so the exception
        // can be traced to that key.
        cloud::Map line = oneLine();
        cloud::Map request{{QStringLiteral("branchId"), QStringLiteral("br_downtown")}};
        (c.inLine ? line : request)[QString::fromLatin1(c.key)] = c.value;
        // The line goes into the array after its wrong value was set, because the array takes a
        // copy and a later change to `line` would not reach it.
        request[QStringLiteral("lines")] = cloud::Array{line};
        EXPECT_THROW(OrderRequestModel::fromFirestore(QStringLiteral("or_bad"), request), InvalidOrderRequest);
    }
}

// --- Against the local cloud ---------------------------------------------------------------------------

class OrderRequestRepositoryTest : public test::LocalBackendTest {
protected:
    void SetUp() override
    {
        test::LocalBackendTest::SetUp();
        // A skip raised in the base SetUp ends that function but not this one, so it has to be
        // asked for here. Otherwise the sign-in would run without a back end.
        if (IsSkipped()) {
            return;
        }
        m_cashier = signIn(kOrderTenant, QStringLiteral("222222"));
        // The repository gets a plain pointer to the store that m_cashier owns, so the cashier has
        // to outlive it.
        m_supply = std::make_unique<SupplyRepository>(m_clock, m_cashier.store.get());
    }
    void TearDown() override
    {
        // After a skipped SetUp this pointer is still null and the reset does nothing. Otherwise
        // the repository goes first, before the base fixture takes down its own part.
        m_supply.reset();
        test::LocalBackendTest::TearDown();
    }

    SupplyRepository& supply() { return *m_supply; }
    // Prepares data with the admin store and not with the cashier's own, to a path below
    // tenants/demo/.
    void adminPut(const QString& path, const cloud::Map& data)
    {
        await(adminStore().set(cloud::DocumentPath::parse(QStringLiteral("tenants/demo/") + path), data));
    }
    cloud::DocumentSnapshot adminRead(const QString& path)
    {
        return await(adminStore().get(cloud::DocumentPath::parse(QStringLiteral("tenants/demo/") + path)));
    }
    // The fields are taken by value because the branch is added to them; the caller's map stays as
    // it was.
    void movement(const QString& id, const QString& branchId, cloud::Map fields)
    {
        fields[QStringLiteral("branchId")] = branchId;
        adminPut(QStringLiteral("stock_movements/") + id, fields);
    }
    // Runs as the signed-in cashier through the repository under test. The window is the seven
    // days that end at the fake clock's present time, so a test places its movements relative to
    // m_clock.
    OrderRequestModel create(const QString& branchId, int buffer = 20, SuggestionBasis basis = SuggestionBasis::higher)
    {
        return await(supply().createOrderRequest({.tenantId = kOrderTenant,
                                                  .branchId = branchId,
                                                  .createdBy = QStringLiteral("u_cashier"),
                                                  .bufferPct = buffer,
                                                  .orderPeriod = PurchaseCycle::weekly,
                                                  .periodEndMs = m_clock.nowMs(),
                                                  .periodStartMs = m_clock.nowMs() - 7 * 86'400'000LL,
                                                  .suggestionBasis = basis}));
    }

    test::TempDatabase m_db;
    test::FakeClock m_clock;
    test::SignedInUser m_cashier;
    std::unique_ptr<SupplyRepository> m_supply;
};

// The time is a cloud value and not an integer, so that rows can also carry a fraction, a
// timestamp or a text. The branch is missing on purpose: movement() adds it.
cloud::Map movementOf(const char* itemId, double delta, const char* reason, cloud::Value createdAt)
{
    return {{QStringLiteral("itemId"), QString::fromLatin1(itemId)},
            {QStringLiteral("delta"), delta},
            {QStringLiteral("reason"), QString::fromLatin1(reason)},
            {QStringLiteral("createdAt"), std::move(createdAt)}};
}

TEST_F(OrderRequestRepositoryTest, ConsumptionCountsTheWindowOnTheDevice)
{
    // A branch id of its own keeps movements written for other branches out of the sums.
    const QString branch = QStringLiteral("br_consumption");
    struct Row {
        const char* id;
        cloud::Map fields;
    };
    const Row rows[] = {
        // Both bounds count; a sale adds its size to recipe, a transfer out of the wrong sign only nets.
        {"mv_a1", movementOf("ii_a", -2.5, "sale", 1'000)},
        {"mv_a2", movementOf("ii_a", -3, "transfer_in", 2'000)},
        {"mv_a3", movementOf("ii_a", -1, "sale", 999)},
        {"mv_a4", movementOf("ii_a", -1, "sale", 2'001)},
        // Received 10 with a net change of +12: actual 0, not -2.
        {"mv_b1", movementOf("ii_b", 10, "transfer_in", 1'500)},
        {"mv_b2", movementOf("ii_b", 2, "adjustment", 1'500.9)},
        // A time that is no number counts as the epoch, outside this window.
        {"mv_c1", movementOf("ii_c", -4, "sale", QStringLiteral("1500"))},
        {"mv_c2", movementOf("ii_c", -1, "sale", cloud::Timestamp::fromMs(1'500))},
        // A product's movement has no "itemId".
        {"mv_p1",
         {{QStringLiteral("productId"), QStringLiteral("p1")},
          {QStringLiteral("delta"), -9.0},
          {QStringLiteral("reason"), QStringLiteral("sale")},
          {QStringLiteral("createdAt"), 1'500}}},
    };
    for (const Row& row : rows) {
        movement(QString::fromLatin1(row.id), branch, row.fields);
    }
    // If the branch filter failed, these 50 would raise the recipe consumption of ii_a from 2.5 to
    // 52.5.
    movement(QStringLiteral("mv_other_branch"), QStringLiteral("br_elsewhere"), movementOf("ii_a", -50, "sale", 1'500));

    const auto window = await(supply().computeBranchConsumption(kOrderTenant, branch, 1'000, 2'000));
    ASSERT_EQ(window.size(), 2u) << "ii_c lies outside, the product is no ingredient";
    // The results are recipe, actual and variance. The sale at 1'000 gives recipe 2.5; the net
    // change of -2.5 - 3 gives actual 5.5, as a negative transfer_in does not count as received;
    // the variance is 5.5 - 2.5 = 3. The sales at 999 and 2'001 fall just outside.
    EXPECT_EQ(window.at(QStringLiteral("ii_a")), (ConsumptionResult{2.5, 5.5, 3}));
    EXPECT_EQ(window.at(QStringLiteral("ii_b")), (ConsumptionResult{0, 0, 0}));

    const auto epoch = await(supply().computeBranchConsumption(kOrderTenant, branch, 0, 10));
    ASSERT_EQ(epoch.size(), 1u);
    // Both ii_c rows land at the epoch, 4 + 1 = 5, including the one with a real timestamp of
    // 1'500: in this calculation a time counts when it is stored as a plain number.
    EXPECT_EQ(epoch.at(QStringLiteral("ii_c")), (ConsumptionResult{5, 5, 0}));

    // An empty branch gives an empty result even though the window would take in the rows written
    // above.
    EXPECT_TRUE(await(supply().computeBranchConsumption(kOrderTenant, QString(), 0, 10'000)).empty());
}

TEST_F(OrderRequestRepositoryTest, ANewRequestHasALinePerActiveItemByNameWithItsSuggestion)
{
    const QString branch = QStringLiteral("br_new");
    // One day before now lies well inside the seven-day window that create() asks for.
    const std::int64_t inWindow = m_clock.nowMs() - 86'400'000;
    // Milk: recipe 4, actual 6, on hand 1.
    movement(QStringLiteral("mv_n1"), branch, movementOf("ii_milk", -4, "sale", inWindow));
    movement(QStringLiteral("mv_n2"), branch, movementOf("ii_milk", -2, "waste", inWindow));
    adminPut(QStringLiteral("inventory/br_new_ii_milk"), {{QStringLiteral("branchId"), branch},
                                                          {QStringLiteral("itemId"), QStringLiteral("ii_milk")},
                                                          {QStringLiteral("onHand"), 1.0}});
    adminPut(QStringLiteral("inventory/br_new_ii_bread"), {{QStringLiteral("branchId"), branch},
                                                           {QStringLiteral("itemId"), QStringLiteral("ii_bread")},
                                                           {QStringLiteral("onHand"), 3}});

    const OrderRequestModel made = create(branch);
    EXPECT_TRUE(made.id.startsWith(QStringLiteral("or_")));
    // Three characters of prefix and 26 more.
    EXPECT_EQ(made.id.size(), 29);
    EXPECT_EQ(made.status, OrderRequestStatus::draft);
    EXPECT_EQ(made.createdBy, QStringLiteral("u_cashier"));
    EXPECT_EQ(made.createdAtMs, m_clock.nowMs());

    QStringList names;
    for (const OrderRequestLineModel& line : made.lines) {
        names << line.itemName;
        SCOPED_TRACE(line.itemId.toStdString());
        // Purchased items start out accepted and manufactured ones do not, while the manager's
        // quantity starts at the suggestion for both kinds.
        EXPECT_EQ(line.accepted, line.source == ItemSource::purchase);
        EXPECT_EQ(line.managerQty, line.suggestedQty);
        EXPECT_EQ(line.suggestionBasis, SuggestionBasis::higher);
        if (line.source == ItemSource::manufactured) {
            EXPECT_EQ(line.purchaseCycle, std::nullopt);
        }
    }
    // The retired item is left out; "Garlic" before "Garlic sauce", capitals before small letters.
    EXPECT_EQ(names, (QStringList{"Chicken", "Coffee beans", "Flour", "Garlic", "Garlic sauce", "Milk", "Oil",
                                  "Paper cups", "Shawarma bread"}));
    // The positions 5, 6 and 8 used from here on follow from the name order checked just above; a
    // new active item in the demo catalogue would shift them.
    const OrderRequestLineModel& milk = made.lines[5];
    EXPECT_EQ(milk.onHand, 1);
    EXPECT_EQ(milk.recipeCons, 4);
    EXPECT_EQ(milk.actualCons, 6);
    EXPECT_EQ(milk.variance, 2);
    // The higher consumption is the actual 6, so the suggestion is (6 - 1) * 1.2 = 6 with the
    // default buffer of 20. The waste counts toward actual but not toward recipe, which gives the
    // variance of 2.
    EXPECT_DOUBLE_EQ(milk.suggestedQty, 6);
    EXPECT_EQ(milk.purchaseCycle, PurchaseCycle::daily);
    const OrderRequestLineModel& bread = made.lines[8];
    // The level was stored as an integer and the milk's as a real; both are read.
    EXPECT_EQ(bread.onHand, 3);
    EXPECT_FALSE(bread.accepted);
    const OrderRequestLineModel& oil = made.lines[6];  // neither a level nor a movement
    EXPECT_EQ(oil.onHand, 0);
    EXPECT_EQ(oil.recipeCons + oil.actualCons + oil.variance + oil.suggestedQty, 0);

    // As stored: the instants are timestamps, "bufferPct" an integer, the quantities reals even when
    // whole, and the optional keys only where there is something to say.
    const cloud::DocumentSnapshot stored = adminRead(QStringLiteral("order_requests/") + made.id);
    ASSERT_TRUE(stored.exists);
    for (const char* instant : {"createdAt", "updatedAt", "periodStart", "periodEnd"}) {
        EXPECT_EQ(stored.field(QString::fromLatin1(instant))->kind(), cloud::ValueKind::Timestamp) << instant;
    }
    EXPECT_EQ(*stored.field(QStringLiteral("bufferPct")), cloud::Value(20));
    EXPECT_EQ(*stored.field(QStringLiteral("status")), cloud::Value("draft"));
    const cloud::Array& lines = *stored.field(QStringLiteral("lines"))->arrayValue();
    ASSERT_EQ(lines.size(), 9u);
    const cloud::Value& storedMilk = lines[5];
    for (const char* quantity : {"onHand", "recipeCons", "actualCons", "variance", "suggestedQty", "managerQty"}) {
        EXPECT_EQ(storedMilk.field(QString::fromLatin1(quantity))->kind(), cloud::ValueKind::Double) << quantity;
    }
    EXPECT_EQ(*storedMilk.field(QStringLiteral("purchaseCycle")), cloud::Value("daily"));
    EXPECT_EQ(lines[8].field(QStringLiteral("purchaseCycle")), nullptr);
    EXPECT_EQ(storedMilk.field(QStringLiteral("notes")), nullptr);
    // What create() returned must equal what a later reader gets, so the returned model may not
    // hold anything that the document loses.
    EXPECT_EQ(OrderRequestModel::fromFirestore(made.id, stored.data), made);
}

TEST_F(OrderRequestRepositoryTest, AFailedReadWritesNothing)
{
    // A catalogue document the reading refuses fails the creation before anything is stored.
    adminPut(QStringLiteral("inventory_items/ii_broken"), {{QStringLiteral("name"), 5}});
    // The name of the broken item is a number, which the catalogue reading rejects with its own
    // exception type. It must reach the caller instead of leaving a request with the item missing.
    EXPECT_THROW(create(QStringLiteral("br_failed")), InvalidInventoryItem);
    // Searches by the branch used just above, so requests of other branches cannot disturb the
    // check for an empty result.
    const auto stored = await(adminStore().query(
        cloud::Query{SupplyRepository::orderRequestsCollection(kOrderTenant), {}, std::nullopt}.where(
            QStringLiteral("branchId"), cloud::Value(QStringLiteral("br_failed")))));
    EXPECT_TRUE(stored.isEmpty());
}

TEST_F(OrderRequestRepositoryTest, ASaveChangesOnlyStatusLinesAndUpdateTime)
{
    const OrderRequestModel made = create(QStringLiteral("br_save"));
    const QString path = QStringLiteral("order_requests/") + made.id;
    const cloud::Map before = adminRead(path).data;

    // Without moving the clock the new update time would equal the old one, and the check on it
    // below would prove nothing.
    m_clock.advance(60'000);
    // Saving two of the nine lines shows that the stored list is replaced as a whole: reading back
    // must give exactly these two, with the changed quantity and the flipped acceptance.
    QList<OrderRequestLineModel> lines = made.lines.mid(0, 2);
    lines[0].managerQty = 2.5;
    lines[1].accepted = !lines[1].accepted;
    await(supply().updateOrderRequest(kOrderTenant, made.id, lines, OrderRequestStatus::submitted));

    cloud::Map after = adminRead(path).data;
    const OrderRequestModel read = OrderRequestModel::fromFirestore(made.id, after);
    EXPECT_EQ(read.status, OrderRequestStatus::submitted);
    EXPECT_EQ(read.lines, lines);
    EXPECT_EQ(read.updatedAtMs, m_clock.nowMs());
    // The three keys a save may touch are taken out of both maps; whatever else differs after that
    // is a field the save should have left alone.
    for (const char* changed : {"status", "lines", "updatedAt"}) {
        after.erase(QString::fromLatin1(changed));
    }
    cloud::Map unchanged = before;
    for (const char* changed : {"status", "lines", "updatedAt"}) {
        unchanged.erase(QString::fromLatin1(changed));
    }
    EXPECT_EQ(after, unchanged);

    // An empty id writes nothing and is no error.
    await(supply().updateOrderRequest(kOrderTenant, QString(), {}, OrderRequestStatus::draft));
}

TEST_F(OrderRequestRepositoryTest, OnlyADraftTakesASave)
{
    // The same draft open on two tills: the first submits it, the warehouse may review it; a later save
    // of the second must neither take it back to draft nor submit it again.
    struct Case {
        const char* what;
        const char* storedStatus;  // what the request is when the second till saves; null: not stored
        OrderRequestStatus saved;
    };
    // The first three cases differ in what is stored and what is saved, yet all must be refused:
    // the stored status decides, not the new one. The last checks that a save does not create a
    // document.
    const Case cases[] = {
        {"a draft saved over a submission", "submitted", OrderRequestStatus::draft},
        {"a second submission", "submitted", OrderRequestStatus::submitted},
        {"a submission of a reviewed request", "reviewed", OrderRequestStatus::submitted},
        {"a request that is not stored", nullptr, OrderRequestStatus::submitted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round works on a new draft, so a status set by the admin store in one case does not
        // carry over to the next.
        const OrderRequestModel made = create(QStringLiteral("br_twice"));
        QString id = made.id;
        if (c.storedStatus == nullptr) {
            id = QStringLiteral("or_missing");
        } else {
            await(adminStore().merge(cloud::DocumentPath::parse(QStringLiteral("tenants/demo/order_requests/") + id),
                                     {{QStringLiteral("status"), QString::fromLatin1(c.storedStatus)}}));
        }
        const cloud::DocumentSnapshot before = adminRead(QStringLiteral("order_requests/") + id);
        QList<OrderRequestLineModel> lines = made.lines;
        // An unusual quantity, so that a save which refused the status but still wrote the lines
        // would show in the data.
        lines[0].managerQty = 99;
        EXPECT_THROW(await(supply().updateOrderRequest(kOrderTenant, id, lines, c.saved)), OrderRequestNotEditable);
        const cloud::DocumentSnapshot after = adminRead(QStringLiteral("order_requests/") + id);
        EXPECT_EQ(after.exists, before.exists);
        EXPECT_EQ(after.data, before.data);
        // Equal data could also come from a write of the same values; an unchanged update time
        // rules that out too.
        EXPECT_EQ(after.updateTime, before.updateTime);
    }
}

TEST_F(OrderRequestRepositoryTest, SubmittedIdsCoverEveryBranch)
{
    // Two requests of one branch, of which one is submitted, show that the status selects and not
    // the branch. The seeded id from the mall shows that other branches are included.
    const OrderRequestModel downtown = create(QStringLiteral("br_downtown"));
    const OrderRequestModel draft = create(QStringLiteral("br_downtown"));
    await(supply().updateOrderRequest(kOrderTenant, downtown.id, downtown.lines, OrderRequestStatus::submitted));
    const QList<QString> ids = await(supply().listSubmittedOrderRequestIds(kOrderTenant));
    // Looks for single ids instead of comparing the whole list, so further submitted requests in
    // the tenant do no harm.
    EXPECT_TRUE(ids.contains(downtown.id));
    EXPECT_TRUE(ids.contains(QStringLiteral("or_seed_mall_1")));
    EXPECT_FALSE(ids.contains(draft.id));
    EXPECT_FALSE(ids.contains(QStringLiteral("or_seed_dt_draft")));
}

// --- The providers ------------------------------------------------------------------------------------

class OrderRequestProvidersTest : public test::LocalBackendTest {
protected:
    void SetUp() override
    {
        test::LocalBackendTest::SetUp();
        // As in the repository fixture, a skip in the base does not end this function by itself.
        if (IsSkipped()) {
            return;
        }
        const QString token =
            QString::fromStdString(pinSignIn(kOrderTenant, QStringLiteral("222222")).value("token", ""));
        // The session starts with an empty permission list, and the tests below still create and
        // save with it.
        test::startDemoCashierTill(m_till.container(), settings(), network(), token, {}, false);
    }
    Container& container() { return m_till.container(); }
    cloud::DocumentPath requestPath(const QString& id)
    {
        return cloud::DocumentPath::parse(QStringLiteral("tenants/demo/order_requests/") + id);
    }
    // Waits until the list is ready and holds exactly these ids in this order. A list that is
    // still loading counts as not yet matching, so an expected empty list is not confirmed too
    // early.
    bool listed(OrderRequestsList& list, const QStringList& ids)
    {
        const auto condition = [&list, &ids] {
            if (!list.value().isReady()) {
                return false;
            }
            QStringList seen;
            for (const OrderRequestModel& request : *list.value().data) {
                seen << request.id;
            }
            return seen == ids;
        };
        return test::pollUntil(m_till.clock(), 10'000, condition);
    }

    test::TestContainer m_till;
};

TEST_F(OrderRequestProvidersTest, TheBranchListIsNewestFirstAndLive)
{
    OrderRequestsList& list = container().read(orderRequestsProvider, QStringLiteral("br_live"));
    // Waiting for the empty list first makes sure it is already being watched when the documents
    // arrive, so their appearance shows a live update and not a first read.
    ASSERT_TRUE(listed(list, {}));
    // Stores the branch and the creation time and nothing else; the remaining fields fall back
    // when the document is read.
    const auto put = [this](const QString& id, std::int64_t createdAtMs) {
        await(
            adminStore().set(requestPath(id), {{QStringLiteral("branchId"), QStringLiteral("br_live")},
                                               {QStringLiteral("createdAt"), cloud::Timestamp::fromMs(createdAtMs)}}));
    };
    put(QStringLiteral("or_b_older"), 1'000);
    put(QStringLiteral("or_a_newer"), 2'000);
    put(QStringLiteral("or_c_newest"), 3'000);
    // The ids are chosen so that sorting by id, up or down, gives a different order; the expected
    // one can only match by creation time or arrival.
    EXPECT_TRUE(listed(list, {"or_c_newest", "or_a_newer", "or_b_older"}));

    // One document whose branch is no text fails the whole list.
    await(adminStore().merge(requestPath(QStringLiteral("or_b_older")), {{QStringLiteral("createdBy"), 7}}));
    // The number sits in `createdBy`, one of the texts whose wrong type makes the reading throw.
    // The list then reports a failure instead of showing the two documents that are still
    // readable.
    EXPECT_TRUE(test::pollUntil(m_till.clock(), 10'000, [&list] { return list.value().hasFailed(); }));

    // Without a branch there is nothing to list and nothing is read.
    EXPECT_TRUE(container().read(orderRequestsProvider, QString()).value() ==
                AsyncValue<QList<OrderRequestModel>>::ready({}));
}

TEST_F(OrderRequestProvidersTest, TheNotifierCreatesForTheSessionAndReportsAFailedSave)
{
    // The branch's list shows what this till made and saved at once, not at its next poll.
    OrderRequestsList& list = container().read(orderRequestsProvider, QStringLiteral("br_downtown"));
    ASSERT_TRUE(test::pollUntil(m_till.clock(), 10'000, [&list] { return list.value().isReady(); }));
    // Looks once and does not wait, which is what makes the checks after create and save prove
    // that the list changed at once. A list that is not ready and an unknown id both give no
    // value, and that equals no status.
    const auto statusShown = [&list](const QString& id) -> std::optional<OrderRequestStatus> {
        if (!list.value().isReady()) {
            return std::nullopt;
        }
        for (const OrderRequestModel& request : *list.value().data) {
            if (request.id == id) {
                return request.status;
            }
        }
        return std::nullopt;
    };

    OrderRequestNotifier& requests = container().read(orderRequestNotifierProvider);
    // Read before the call, so it can be compared with the end of the period: the notifier takes
    // the till's clock, not the system's.
    const std::int64_t now = m_till.clock().nowMs();
    const SupplyOutcome<OrderRequestModel> created =
        await(requests.create({.branchId = QStringLiteral("br_downtown"),
                               .bufferPct = 10,
                               .orderPeriod = PurchaseCycle::daily,
                               .suggestionBasis = SuggestionBasis::recipe}));
    // The payload is used from here on, so anything but `done` ends the test and prints the error.
    ASSERT_EQ(created.kind, SupplyOutcomeKind::done) << created.error.toStdString();
    EXPECT_TRUE(requests.value().isReady());
    const OrderRequestModel& made = created.payload;
    EXPECT_EQ(made.tenantId, kOrderTenant);
    EXPECT_EQ(made.createdBy, QStringLiteral("u_cashier"));
    EXPECT_EQ(made.bufferPct, 10);
    EXPECT_EQ(made.orderPeriod, PurchaseCycle::daily);
    EXPECT_EQ(made.periodEndMs, now);
    // The caller gives a period but no window; a daily period reaches back 86'400'000 ms from the
    // moment of creation.
    EXPECT_EQ(made.periodStartMs, now - 86'400'000);

    EXPECT_EQ(statusShown(made.id), OrderRequestStatus::draft);

    EXPECT_EQ(await(requests.save(made.id, made.lines, OrderRequestStatus::submitted)).kind, SupplyOutcomeKind::done);
    EXPECT_TRUE(requests.value().isReady());
    EXPECT_EQ(statusShown(made.id), OrderRequestStatus::submitted);
    // Submitted meanwhile: the stored state refuses the save, nothing is thrown.
    EXPECT_EQ(await(requests.save(made.id, made.lines, OrderRequestStatus::draft)).kind, SupplyOutcomeKind::refused);
    // A refused save is reported twice: in the outcome returned to the caller and in the
    // notifier's own value, which was ready after the successful save before it.
    EXPECT_TRUE(requests.value().hasFailed());
}

// The window a new request covers is the order period that ends when it is made.
TEST(OrderRequestWindowTest, ThePeriodEndsNowAndLastsADayAWeekOrThirtyDays)
{
    constexpr std::int64_t now = 1'760'000'000'000;
    constexpr std::int64_t day = 86'400'000;
    EXPECT_EQ(orderRequestWindow(PurchaseCycle::daily, now), (OrderRequestWindow{now - day, now}));
    EXPECT_EQ(orderRequestWindow(PurchaseCycle::weekly, now), (OrderRequestWindow{now - 7 * day, now}));
    // A month is a fixed 30 days, 2'592'000'000 ms, whatever the calendar says, so the window has
    // the same length in February and in July.
    EXPECT_EQ(orderRequestWindow(PurchaseCycle::monthly, now), (OrderRequestWindow{now - 30 * day, now}));
}

// The session's ids are built at run time, reference-counted on the heap as a signed-in session's are:
// an argument the compiler destroys twice around the co_await drops one reference per call, and the
// sanitizer build stops at the first use after the strings are freed (string literals never are).
TEST_F(OrderRequestProvidersTest, CoAwaitTemporariesLeaveTheSessionsHeapStringsWhole)
{
    // Joining two pieces at run time yields a newly allocated string on each call, so the
    // session's ids and the arguments of create() do not share storage even where their text is
    // equal.
    const auto heap = [](const char* first, const char* second) {
        return QString::fromStdString(std::string(first) + second);
    };
    PosSessionNotifier& session = container().read(posSessionProvider);
    // Replaces the cashier that SetUp put into the session, so that its id, name, role and tenant
    // are all strings of the kind this test needs.
    session.setCashier({.branchIds = {},
                        .cashierId = heap("u_", "cashier"),
                        .cashierName = heap("Demo ", "Cashier"),
                        .permissions = {},
                        .roleId = heap("cash", "ier"),
                        .tenantId = heap("de", "mo")});
    session.selectBranch(heap("br_", "downtown"), heap("Down", "town"));
    OrderRequestNotifier& requests = container().read(orderRequestNotifierProvider);
    const std::int64_t now = m_till.clock().nowMs();
    // One lost reference may go unnoticed while other holders remain. Repeating the call eight
    // times lets the losses add up until the strings would be freed during the loop.
    for (int call = 0; call < 8; ++call) {
        SCOPED_TRACE(call);
        const SupplyOutcome<OrderRequestModel> created =
            await(requests.create({.branchId = heap("br_", "downtown"),
                                   .bufferPct = 0,
                                   .orderPeriod = PurchaseCycle::daily,
                                   .suggestionBasis = SuggestionBasis::higher}));
        ASSERT_TRUE(created.done()) << created.error.toStdString();
        const OrderRequestModel& made = created.payload;
        EXPECT_EQ(made.periodEndMs, now);
        EXPECT_EQ(made.tenantId, kOrderTenant);
        EXPECT_EQ(made.createdBy, QStringLiteral("u_cashier"));
        EXPECT_EQ(made.branchId, QStringLiteral("br_downtown"));
    }
    // Reads the session's own strings after the last call, since damage done by that call would
    // not be met by another round.
    EXPECT_EQ(session.value().tenantId, kOrderTenant);
    EXPECT_EQ(session.value().cashierId, QStringLiteral("u_cashier"));
}

}  // namespace
}  // namespace velbay
