// The inventory against the local cloud: the catalogue copy and its provider, the stocktake service and
// the back end's "applyStocktake", and the product stock ledger that keeps the cloud's "stockQty" exact
// when several tills move the same product.
#include "features/inventory/inventory_items.h"
#include "features/inventory/inventory_repository.h"
#include "features/inventory/stocktake_repository.h"

#include "core/cloud/cloud_await.h"
#include "core/cloud/cloud_error.h"
#include "core/cloud/firestore_store.h"
#include "core/cloud/shift_remote.h"
#include "core/db/daos/inventory_catalog_dao.h"
#include "core/db/daos/products_dao.h"
#include "core/db/daos/sync_queue_dao.h"
#include "core/db/tables/stock_movements_table.h"
#include "core/repositories/products_repository.h"
#include "core/sync/firestore_op_writer.h"
#include "core/sync/sync_engine.h"
#include "core/sync/sync_status.h"
#include "support/demo_till.h"
#include "support/emulator_container.h"
#include "support/fake_connectivity.h"
#include "support/fault_proxy.h"
#include "support/http_stub.h"
#include "support/local_backend_fixture.h"
#include "support/retrying_commit.h"
#include "support/temp_database.h"
#include "support/test_container.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace velbay {
namespace {

using namespace std::chrono_literals;
using test::await;

// Checks stock from the till's database to the local cloud and back. InventoryTill stands for one
// till, and a test may run two of them; InventoryCloudTest signs them in and reads the results
// with the admin store. Catalogue tests copy cloud items into the local mirror, stocktake tests go
// through the functions client to the back end, a stub or a proxy, and ledger tests queue
// movements that a sync engine delivers. The expected figures rest on the demo tenant's seeded
// levels. Document paths spell "tenants/demo" out, so changing this constant alone does not move
// the tests to another tenant.
const QString kDemo = QStringLiteral("demo");
// The approval the stocktake screen gets from the demo manager's PIN.
const StocktakeApproval kManagerApproval{.userId = QStringLiteral("u_manager"), .pin = QStringLiteral("111111")};
// Stock level documents are named by branch and item, as in "br_downtown_ii_milk", so this id is
// also the start of the level paths read below.
const QString kDowntown = QStringLiteral("br_downtown");

// A till of the demo restaurant, signed in to the local cloud with `pin` at Downtown: its own database,
// clients and, when asked, a sync engine that delivers its queue.
class InventoryTill {
public:
    // Sync is not started here. A till on which startSync() is not called keeps its movements in
    // the queue, which the menu copy test relies on. The network manager belongs to the fixture
    // and has to outlive the till.
    InventoryTill(const QString& token, const cloud::CloudSettings& settings, QNetworkAccessManager& network)
    {
        test::startDemoCashierTill(container(), settings, network, token, {}, false);
    }
    // The engine holds references to the writer, the status, the connectivity and the database, so
    // it is shut down and waited for before any member is destroyed. A till that never synced has
    // no engine.
    ~InventoryTill()
    {
        if (m_engine) {
            await(m_engine->dispose());
        }
    }

    Container& container() { return m_test.container(); }
    test::FakeClock& clock() { return m_test.clock(); }
    AppDatabase& db() { return container().read(appDatabaseProvider); }
    InventoryRepository& inventory() { return container().read(inventoryRepositoryProvider); }

    // The writer is made first because the engine keeps a reference to it. Call this before
    // flush(), which uses the engine without checking for one.
    void startSync()
    {
        m_writer = std::make_unique<FirestoreOpWriter>(
            container().read(firestoreProvider),
            ShiftRemote(container().read(authClientProvider), container().read(functionsClientProvider)),
            [] { return kDemo; });
        m_engine =
            std::make_unique<SyncEngine>(db(), m_status, *m_writer, m_connectivity, clock(), [] { return true; });
        await(m_engine->start());
    }
    QCoro::Task<void> flush() { return m_engine->flush(); }
    // Asks for at most one unfinished row, which is enough to tell whether the queue has been
    // worked off. An empty queue counts as delivered.
    bool delivered()
    {
        const auto unfinished = [](Sql& sql) { return SyncQueueDao(sql).unfinishedPage({}, 1).rows; };
        return await(db().run(unfinished)).empty();
    }
    // Writes the level straight into the mirror, as a copy from the cloud would, so it records no
    // stock movement and the exact movement counts in the tests hold. The id doubles as the
    // English name, which is why results show names such as "cake".
    void stockLocally(const QString& productId, double qty)
    {
        ProductRow product;
        product.id = productId;
        product.tenantId = kDemo;
        product.branchId = kDowntown;
        product.nameEn = productId;
        product.stockQty = qty;
        await(db().run(&ProductsDao::upsertMirror, product));
    }

private:
    // Destruction runs from the bottom up: the engine goes before what it refers to, and the
    // container with the database and clients goes last.
    test::TestContainer m_test;
    std::unique_ptr<FirestoreOpWriter> m_writer;
    SyncStatusNotifier m_status;
    test::FakeConnectivity m_connectivity;
    std::unique_ptr<SyncEngine> m_engine;
};

class InventoryCloudTest : public test::LocalBackendTest {
protected:
    // Signs in afresh on each call, so two calls give two independent tills that share only the
    // cloud. The default PIN is the demo cashier's.
    std::unique_ptr<InventoryTill> till(const QString& pin = QStringLiteral("222222"))
    {
        const QString token = QString::fromStdString(pinSignIn(kDemo, pin).value("token", ""));
        return std::make_unique<InventoryTill>(token, settings(), network());
    }
    // Reads with the admin store, which also reaches documents a till is refused, such as the
    // stock ledger's markers. A missing document comes back as a snapshot whose `exists` is false.
    cloud::DocumentSnapshot adminGet(const QString& path)
    {
        return await(adminStore().get(cloud::DocumentPath::parse(path)));
    }
    QList<cloud::DocumentSnapshot> adminList(const QString& collection, const QString& field, const cloud::Value& value)
    {
        return await(adminStore().query(
            cloud::Query{cloud::CollectionPath::parse(QStringLiteral("tenants/demo/") + collection), {}, std::nullopt}
                .where(field, value)));
    }
    // A missing field or one that is not a number gives NaN. NaN equals nothing, itself included,
    // so a comparison fails and a wait goes on, where 0 could pass for a real level.
    double numberAt(const QString& path, const QString& field)
    {
        const cloud::DocumentSnapshot document = adminGet(path);
        const cloud::Value* value = document.field(field);
        return value ? value->numberValue().value_or(NAN) : NAN;
    }
};

// --- The catalogue and its provider --------------------------------------------------------------------

class InventoryItemsProviderTest : public InventoryCloudTest {};

TEST_F(InventoryItemsProviderTest, ASignedInTillWithAnEmptyMirrorListsTheTenantsActiveItems)
{
    auto t = till();
    InventoryItemsNotifier& items = t->container().read(inventoryItemsProvider);
    // Gives -1 until the list is ready, which keeps "not loaded yet" apart from a loaded list with
    // no active items.
    const auto activeCount = [&items] {
        const auto& value = items.value();
        if (!value.isReady()) {
            return -1;
        }
        return static_cast<int>(std::count_if(value.data->begin(), value.data->end(),
                                              [](const InventoryItemRow& row) { return row.isActive; }));
    };
    ASSERT_TRUE(test::waitUntil([&] { return activeCount() == 9; })) << activeCount();
    EXPECT_EQ(items.value().data->size(), 10u);  // the retired item is mirrored, inactive
    EXPECT_EQ(items.copiesStarted(), 1);

    // Listeners come and go: the first after all had gone starts a new copy, one beside another does not.
    {
        // Each connection counts as a listener for as long as its context object lives. Both
        // objects go at the end of the block and take their connections with them, so `again` is
        // the first listener after none.
        QObject first;
        QObject::connect(&items, &StateHolderBase::changed, &first, [] {});
        QObject second;
        QObject::connect(&items, &StateHolderBase::changed, &second, [] {});
        EXPECT_EQ(items.copiesStarted(), 1);
    }
    QObject again;
    QObject::connect(&items, &StateHolderBase::changed, &again, [] {});
    EXPECT_EQ(items.copiesStarted(), 2);
}

TEST_F(InventoryItemsProviderTest, WithoutATenantTheListIsEmptyAndNothingIsRead)
{
    test::TestContainer bare;
    InventoryItemsNotifier& items = bare.container().read(inventoryItemsProvider);
    // The empty list is ready at once, without a wait, because there is no tenant whose items
    // could be fetched. A listener does not start a copy either.
    ASSERT_TRUE(items.value().isReady());
    EXPECT_TRUE(items.value().data->empty());
    QObject listener;
    QObject::connect(&items, &StateHolderBase::changed, &listener, [] {});
    EXPECT_EQ(items.copiesStarted(), 0);
}

TEST_F(InventoryItemsProviderTest, ACopyWritesOnceAndMarksWhatTheCloudNoLongerHas)
{
    test::SignedInUser cashier = signIn(kDemo, QStringLiteral("222222"));
    test::TempDatabase db;
    test::FakeClock clock;
    InventoryRepository inventory(db.db, clock, cashier.store.get());
    // An item that only the till knows. The copy has to mark it as gone from the cloud, and must
    // not do so while the copy is incomplete.
    InventoryItemRow gone;
    gone.id = QStringLiteral("ii_gone");
    gone.tenantId = kDemo;
    gone.nameEn = QStringLiteral("Gone");
    db.run(&InventoryCatalogDao::upsertMirror, gone);

    // A document that cannot be read ("ii_m_bad" lies between "ii_garlic_sauce" and "ii_milk"): the
    // items before it are written, the ones after it and the marking wait for a good copy.
    await(adminStore().set(cloud::DocumentPath::parse(QStringLiteral("tenants/demo/inventory_items/ii_m_bad")),
                           {{QStringLiteral("name"), 5}}));
    // The name is the number 5, so the copy stops at this document with an exception instead of
    // skipping it.
    EXPECT_THROW(await(inventory.syncInventoryItemsFromFirestore(kDemo)), InvalidInventoryItem);
    const auto listed = [&db] { return db.run(&InventoryCatalogDao::listItems, kDemo); };
    const auto copied = listed();
    // Had the marking run or the copy gone on past the unreadable document, the later items such
    // as "ii_milk" would be here too.
    EXPECT_EQ(copied.size(), 8u);  // seven copied and the stale one
    EXPECT_TRUE(std::all_of(copied.begin(), copied.end(),
                            [](const InventoryItemRow& row) { return row.id != QStringLiteral("ii_milk"); }));

    await(adminStore().set(cloud::DocumentPath::parse(QStringLiteral("tenants/demo/inventory_items/ii_m_bad")),
                           {{QStringLiteral("name"), QStringLiteral("Mended")}}));
    auto watched = inventory.watchInventoryItemsWithConfig(kDemo);
    int emissions = 0;
    QObject::connect(watched.get(), &WatchedQuery::changed, [&emissions] { ++emissions; });
    // The first emission is the list as it stands. Waiting for it before the copy starts makes any
    // further emission the copy's doing.
    ASSERT_TRUE(test::waitUntil([&emissions] { return emissions == 1; }));
    await(inventory.syncInventoryItemsFromFirestore(kDemo));
    // Twelve are the ten seeded items, the mended one and the stale one that the cloud lacks.
    ASSERT_TRUE(test::waitUntil([&watched] { return watched->value().size() == 12; }));
    // One emission for the whole copy shows that it is written as a single change; items stored
    // one by one could each wake the listeners.
    EXPECT_EQ(emissions, 2);
    for (const InventoryItemModel& item : watched->value()) {
        SCOPED_TRACE(item.id.toStdString());
        // The two inactive items have different reasons: "ii_gone" was marked by the copy because
        // the cloud has no such item, while "ii_retired" is inactive in the cloud itself.
        EXPECT_EQ(item.isActive, item.id != QStringLiteral("ii_gone") && item.id != QStringLiteral("ii_retired"));
        EXPECT_EQ(item.tenantId, kDemo);
    }
}

// --- The stocktake service -----------------------------------------------------------------------------

class StocktakeRepositoryTest : public InventoryCloudTest {
protected:
    void SetUp() override
    {
        InventoryCloudTest::SetUp();
        // A skip inside the base set-up returns only from that function, so it has to be asked for
        // here; otherwise the sign-in below would run without a back end.
        if (IsSkipped()) {
            return;
        }
        m_till = till();
    }
    void TearDown() override
    {
        // The till's container uses the fixture's network manager, so the till goes before the
        // base class takes its own things down.
        m_till.reset();
        InventoryCloudTest::TearDown();
    }
    Container& container() { return m_till->container(); }
    // The till's stocktake service, its functions calls sent to `functions` (the back end when null).
    std::unique_ptr<StocktakeRepository> stocktake(cloud::FunctionsClient* functions = nullptr,
                                                   std::chrono::milliseconds limit = StocktakeRepository::kCallLimit,
                                                   cloud::AuthClient* auth = nullptr)
    {
        // Apart from the three parameters, everything comes from the till's container, so a
        // finished count is written to the same preferences and providers that markedDone() reads.
        // Tests call straight through the returned temporary, which lives to the end of the full
        // expression and so through the await.
        Container& c = container();
        return std::make_unique<StocktakeRepository>(
            c.read(posSessionProvider), c.read(inventoryRepositoryProvider), c.read(preferencesProvider),
            c.read(clockProvider), c.read(stocktakeLastDoneProvider), auth ? auth : &c.read(authClientProvider),
            functions ? functions : &c.read(functionsClientProvider), limit);
    }
    bool markedDone() { return m_till->container().read(stocktakeLastDoneProvider).value().data->has_value(); }

    std::unique_ptr<InventoryTill> m_till;
};

TEST_F(StocktakeRepositoryTest, AProductCountSetsEachListedProductAndMarksTheBranch)
{
    m_till->stockLocally(QStringLiteral("cake"), 10);
    m_till->stockLocally(QStringLiteral("tea"), 4);
    m_till->stockLocally(QStringLiteral("bun"), 2);
    // This is the list as the screen would have shown it. It is changed below and goes stale with
    // the sale, since its rows are copies and the stored products stay as they are.
    std::vector<ProductRow> listed = await(m_till->db().run(&ProductsDao::listForBranch, kDemo, kDowntown));
    for (ProductRow& row : listed) {
        if (row.id == QStringLiteral("bun")) {
            // Without an English name the result has to fall back to the Arabic one, so "bun"
            // appears under its Arabic name in both places.
            row.nameEn.clear();
            row.nameAr = QStringLiteral("كعكة");
        }
        if (row.id == QStringLiteral("tea")) {
            row.nameAr = QStringLiteral("شاي");
        }
    }
    // A sale after the list was shown: the count is set against what is stored now.
    await(m_till->inventory().adjustStock({.branchId = kDowntown,
                                           .productId = QStringLiteral("cake"),
                                           .tenantId = kDemo,
                                           .userId = QStringLiteral("u_cashier"),
                                           .delta = -1}));
    EXPECT_FALSE(markedDone());
    const QList<StocktakeLine> lines = await(stocktake()->apply(QStringLiteral("u_manager"),
                                                                {{QStringLiteral("cake"), 7},
                                                                 {QStringLiteral("tea"), 4},
                                                                 {QStringLiteral("unlisted"), 3},
                                                                 {QStringLiteral("bun"), 5}},
                                                                listed));
    // The cake's system figure is the stored 9 and not the listed 10. "unlisted" is counted but
    // not in the list, so it gets no line.
    const QList<StocktakeLine> expected = {{QStringLiteral("cake"), 9, 7, {}},
                                           {QStringLiteral("tea"), 4, 4, QStringLiteral("شاي")},
                                           {QStringLiteral("كعكة"), 2, 5, QStringLiteral("كعكة")}};
    EXPECT_EQ(lines, expected);
    const auto counts = [](Sql& sql) { return sql.select<StockMovementRow>("WHERE reason = 'count' ORDER BY rowid"); };
    const std::vector<StockMovementRow> movements = await(m_till->db().run(counts));
    // The cake changed by 7 - 9 = -2 and the bun by 5 - 2 = 3. The tea was counted at its own
    // level of 4, so it has a line in the result but no movement.
    ASSERT_EQ(movements.size(), 2u);
    EXPECT_EQ(movements[0].deltaQty, -2);
    EXPECT_EQ(movements[0].userId, QStringLiteral("u_manager"));
    EXPECT_EQ(movements[0].notes, QStringLiteral("Stocktake"));
    EXPECT_EQ(movements[1].deltaQty, 3);
    EXPECT_TRUE(markedDone());
    // The mark is kept per tenant and branch, as the clock's milliseconds in text. The fake clock
    // has not moved since, so the value can be compared exactly.
    EXPECT_EQ(container().read(preferencesProvider).string(QStringLiteral("stocktake_last_demo_br_downtown")),
              QString::number(m_till->clock().nowMs()));
}

TEST_F(StocktakeRepositoryTest, TheAnswerIsDecodedStrictly)
{
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        QList<StocktakeLine> lines;
        const char* error;  // nullptr: succeeds
    };
    // What is absent is forgiven: no result or no lines is an empty success, a missing number is 0
    // and an item without a known name shows its id. What is present with the wrong type fails the
    // whole answer, so a count is not marked done on a reply that was misread.
    const Case cases[] = {
        {"no result", 200, R"({})", {}, nullptr},
        {"a result without lines", 200, R"({"result":{}})", {}, nullptr},
        {"lines named, unnamed and without numbers",
         200,
         R"({"result":{"lines":[{"itemId":"ii_milk","system":10,"counted":8.5},{"itemId":"ii_new","system":1.5},{}]}})",
         {{QStringLiteral("Milk"), 10, 8.5, QStringLiteral("حليب")},
          {QStringLiteral("ii_new"), 1.5, 0, {}},
          {QString(), 0, 0, {}}},
         nullptr},
        {"a result that is not an object", 200, R"({"result":[1]})", {}, "Stocktake failed."},
        {"a line that is not an object", 200, R"({"result":{"lines":[5]}})", {}, "Stocktake failed."},
        {"an item id that is not text", 200, R"({"result":{"lines":[{"itemId":7}]}})", {}, "Stocktake failed."},
        {"a body that is not an object", 200, R"([1,2])", {}, "Stocktake failed."},
        {"the server's message",
         403,
         R"({"error":{"status":"PERMISSION_DENIED","message":"No access to this branch."}})",
         {},
         "No access to this branch."},
        {"an error without a message", 403, R"({"error":{}})", {}, "Stocktake failed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The container is shared by all the cases, so the mark of the last success is removed and
        // the provider told to read again; otherwise a failing case would find the branch already
        // marked.
        container().read(preferencesProvider).remove(QStringLiteral("stocktake_last_demo_br_downtown"));
        container().read(stocktakeLastDoneProvider).refresh();
        test::HttpStub stub;
        stub.answer(c.status, c.body);
        // A copy of the settings with only the functions address changed. The client adds the
        // function's name to this base, which gives the path "/p/r/applyStocktake" checked below.
        cloud::CloudSettings at = settings();
        at.functionsBase = stub.origin() + QStringLiteral("/p/r");
        cloud::FunctionsClient functions(at, &network(), &container().read(authClientProvider));
        try {
            const QList<StocktakeLine> lines = await(
                stocktake(&functions)
                    ->applyIngredients(
                        QStringLiteral("Demo Cashier"), {{QStringLiteral("ii_milk"), 8.5}},
                        {{QStringLiteral("ii_milk"), {.en = QStringLiteral("Milk"), .ar = QStringLiteral("حليب")}}},
                        kManagerApproval));
            EXPECT_EQ(c.error, nullptr);
            EXPECT_EQ(lines, c.lines);
            EXPECT_TRUE(markedDone());
        } catch (const StocktakeError& error) {
            // If a case that should succeed throws, the message is compared with an empty text, so
            // the failure prints what was thrown.
            EXPECT_STREQ(error.what(), c.error ? c.error : "");
            EXPECT_FALSE(markedDone());
        }
        ASSERT_EQ(stub.requests().size(), 1u);
        EXPECT_EQ(stub.requests().front().path, QByteArray("/p/r/applyStocktake"));
        // Each count has a request id of its own.
        nlohmann::ordered_json sent = nlohmann::ordered_json::parse(stub.requests().front().body.toStdString());
        // The id differs on each call, so its length is checked and it is taken out before the
        // rest is compared as text. The ordered JSON type keeps the keys in the order they were
        // sent, without which that comparison could not work.
        EXPECT_EQ(sent["data"].value("requestId", "").size(), 26u);
        sent["data"].erase("requestId");
        EXPECT_EQ(
            sent.dump(),
            R"({"data":{"branchId":"br_downtown","lines":[{"itemId":"ii_milk","counted":8.5}],"byName":"Demo Cashier","approval":{"userId":"u_manager","pin":"111111"}}})");
        // A JSON web token begins with "ey", the Base64 form of the opening brace and quote of its
        // header, so this shows that a real token was sent.
        EXPECT_TRUE(stub.requests().front().headers.value("authorization").startsWith("Bearer ey"));
    }
}

TEST_F(StocktakeRepositoryTest, NothingIsSentWithoutAUserOrForACountNoOneCouldMake)
{
    test::HttpStub stub;
    // The stub would accept any count, so a refusal in these cases can only come from the till,
    // before anything is sent.
    stub.answer(200, R"({"result":{}})");
    cloud::CloudSettings at = settings();
    at.functionsBase = stub.origin() + QStringLiteral("/p/r");
    cloud::AuthClient nobody(settings(), &network());
    cloud::FunctionsClient functions(at, &network(), &nobody);
    struct Case {
        const char* name;
        cloud::AuthClient* auth;
        double counted;
        const char* error;
    };
    // NaN needs a case of its own because it compares false with every number: a plain check for
    // less than zero would let it through.
    const Case cases[] = {
        {"nobody signed in", &nobody, 3, "Not signed in."},
        {"a negative count", nullptr, -1, "Invalid count for ii_milk."},
        {"not a number", nullptr, NAN, "Invalid count for ii_milk."},
        {"infinite", nullptr, INFINITY, "Invalid count for ii_milk."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            await(stocktake(&functions, StocktakeRepository::kCallLimit, c.auth)
                      ->applyIngredients(QStringLiteral("Demo Cashier"), {{QStringLiteral("ii_milk"), c.counted}}, {},
                                         kManagerApproval));
            ADD_FAILURE() << "the stocktake went through";
        } catch (const StocktakeError& error) {
            EXPECT_STREQ(error.what(), c.error);
        }
    }
    // The product count, which is applied on the till itself, refuses a negative figure as well.
    EXPECT_THROW(await(stocktake()->apply(QStringLiteral("u_manager"), {{QStringLiteral("cake"), -2}}, {})),
                 StocktakeError);
    EXPECT_TRUE(stub.requests().isEmpty());
    EXPECT_FALSE(markedDone());
}

TEST_F(StocktakeRepositoryTest, AStalledServerTimesOut)
{
    // Pins the limit used in earnest, while the call below passes 300 ms so that the test does not
    // sit through half a minute.
    EXPECT_EQ(StocktakeRepository::kCallLimit, 30s);
    test::HttpStub stub;
    stub.neverAnswer();
    cloud::CloudSettings at = settings();
    at.functionsBase = stub.origin() + QStringLiteral("/p/r");
    cloud::FunctionsClient functions(at, &network(), &container().read(authClientProvider));
    try {
        await(stocktake(&functions, 300ms)
                  ->applyIngredients(QStringLiteral("Demo Cashier"), {{QStringLiteral("ii_milk"), 1}}, {},
                                     kManagerApproval));
        ADD_FAILURE() << "no time-out";
    } catch (const StocktakeError& error) {
        EXPECT_STREQ(error.what(), "Stocktake timed out.");
    }
    EXPECT_FALSE(markedDone());
}

TEST_F(StocktakeRepositoryTest, AnIngredientCountThroughTheBackEndClearsTheDueState)
{
    StocktakeStatusNotifier& status = container().read(stocktakeStatusProvider);
    // The interval comes from the cloud and arrives later, so the due state is checked only once
    // it is 7 days. The branch is due because no count has been marked on this new till.
    ASSERT_TRUE(test::waitUntil([&status] { return status.value().intervalDays == 7; }));
    EXPECT_TRUE(status.value().isDue());
    const QList<StocktakeLine> lines = await(stocktake()->applyIngredients(
        QStringLiteral("Demo Cashier"), {{QStringLiteral("ii_coffee_beans"), 4}, {QStringLiteral("ii_flour"), 2}},
        {{QStringLiteral("ii_coffee_beans"), {.en = QStringLiteral("Coffee beans"), .ar = {}}}}, kManagerApproval));
    // The coffee beans had 4.5 on hand and have a name in the map. The flour has neither a level
    // nor a name there, so it shows 0 and its id.
    const QList<StocktakeLine> expected = {{QStringLiteral("Coffee beans"), 4.5, 4, {}},
                                           {QStringLiteral("ii_flour"), 0, 2, {}}};
    EXPECT_EQ(lines, expected);
    // Checked without a wait: the due state has to clear as part of the finished count, so the
    // screen need not ask the cloud again.
    EXPECT_FALSE(status.value().isDue());
    EXPECT_EQ(status.value().lastDoneUtcMs, m_till->clock().nowMs());
}

// A count whose answer was lost on the way back: the connection broke after the back end had the request,
// Qt sent it again, and the back end applied it a second time against the first one's levels, so the
// result screen showed "system 8, counted 8" instead of the difference counted.
class OfflineAndBackStocktakeTest : public StocktakeRepositoryTest {};

TEST_F(OfflineAndBackStocktakeTest, ACountWhoseAnswerIsLostAndResentIsRecordedOnceAndShowsTheFirstAnswer)
{
    const QUrl functionsBase(settings().functionsBase);
    // Removing the path leaves scheme, host and port for the proxy to forward to. The path is put
    // back behind the proxy's own origin, so the requests look the same to the back end.
    test::FaultProxy proxy(functionsBase.adjusted(QUrl::RemovePath).toString());
    cloud::CloudSettings throughProxy = settings();
    throughProxy.functionsBase = proxy.origin() + functionsBase.path();
    cloud::FunctionsClient functions(throughProxy, &network(), &container().read(authClientProvider));
    const auto isCount = [](const test::FaultProxy::Request& request) {
        return request.path.endsWith("/applyStocktake");
    };
    // Armed before the count is sent, and only for that request, so the token and other traffic
    // pass undisturbed.
    proxy.cutAfterNext(isCount);

    const QList<StocktakeLine> lines =
        await(stocktake(&functions)
                  ->applyIngredients(QStringLiteral("Demo Cashier"), {{QStringLiteral("ii_milk"), 8}},
                                     {{QStringLiteral("ii_milk"), {.en = QStringLiteral("Milk"), .ar = {}}}},
                                     kManagerApproval));

    ASSERT_EQ(proxy.cut(), 1);
    // Two requests show that the resend really took place; without it the checks below would pass
    // for an ordinary count. The network layer repeats the request as it was, with the request id
    // in its body.
    EXPECT_EQ(std::count_if(proxy.requests().begin(), proxy.requests().end(), isCount), 2)
        << "the cut request was not sent again";
    const QList<StocktakeLine> first = {{QStringLiteral("Milk"), 10, 8, {}}};
    EXPECT_EQ(lines, first);
    EXPECT_EQ(numberAt(QStringLiteral("tenants/demo/inventory/br_downtown_ii_milk"), QStringLiteral("onHand")), 8);
    // One stocktake and one movement: the level of 8 alone would not show a second application,
    // since setting 8 twice also ends at 8.
    EXPECT_EQ(adminList(QStringLiteral("stocktakes"), QStringLiteral("byName"), QStringLiteral("Demo Cashier")).size(),
              1);
    EXPECT_EQ(adminList(QStringLiteral("stock_movements"), QStringLiteral("reason"), QStringLiteral("count")).size(),
              1);
    EXPECT_TRUE(markedDone());
}

// --- The back end's "applyStocktake" -------------------------------------------------------------------

class ApplyStocktakeFunctionTest : public InventoryCloudTest {
protected:
    struct Answer {
        int status = 200;
        nlohmann::ordered_json body;  // the result, or the error's message
    };
    // A count with the demo manager's approval, as the till's screen sends it, unless `data` brings its own.
    Answer call(const QString& pin, nlohmann::ordered_json data)
    {
        // A caller that brings its own approval keeps it. `data` is a copy, so the caller's object
        // is not changed.
        if (!data.contains("approval")) {
            data["approval"] = {{"userId", "u_manager"}, {"pin", "111111"}};
        }
        test::SignedInUser user = signIn(kDemo, pin);
        // The client only points to the user's sign-in, so `user` has to stay alive until the call
        // has been awaited.
        cloud::FunctionsClient functions(settings(), &network(), user.auth.get());
        try {
            // A success carries the unwrapped result and a refusal its HTTP status and message, so
            // the tests compare both kinds as one value.
            return {200, await(functions.call(QStringLiteral("applyStocktake"), data))["result"]};
        } catch (const cloud::FunctionsError& error) {
            return {error.httpStatus(), error.message().toStdString()};
        }
    }
};

TEST_F(ApplyStocktakeFunctionTest, RefusesWhatItCannotCount)
{
    // A sound count of 3 that goes along with the bad ones. Applied in part, a refused request
    // would leave the milk at 3 instead of 10.
    const nlohmann::ordered_json good = {{"itemId", "ii_milk"}, {"counted", 3.0}};
    struct Case {
        const char* name;
        const char* pin;
        nlohmann::ordered_json data;
        int status;
        const char* message;
    };
    // In these braces a list of pairs that each begin with text becomes an object, and one more
    // pair of braces around it makes an array. The first case leaves that pair out, so "lines" is
    // a single object.
    const Case cases[] = {
        {"lines not a list", "222222", {{"branchId", "br_downtown"}, {"lines", good}}, 400, "Invalid stocktake lines."},
        {"a negative count",
         "222222",
         {{"branchId", "br_downtown"}, {"lines", {good, {{"itemId", "ii_cups"}, {"counted", -1}}}}},
         400,
         "Invalid stocktake lines."},
        {"an empty item id",
         "222222",
         {{"branchId", "br_downtown"}, {"lines", {{{"itemId", ""}, {"counted", 1}}}}},
         400,
         "Invalid stocktake lines."},
        {"a count of text",
         "222222",
         {{"branchId", "br_downtown"}, {"lines", {{{"itemId", "ii_milk"}, {"counted", "1"}}}}},
         400,
         "Invalid stocktake lines."},
        {"another branch's cashier",
         "666666",
         {{"branchId", "br_downtown"}, {"lines", {good}}},
         403,
         "No access to this branch."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer answer = call(QString::fromLatin1(c.pin), c.data);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.body, c.message);
    }
    // Refusals have to be complete: the level is as seeded and no case has left a movement behind.
    EXPECT_EQ(numberAt(QStringLiteral("tenants/demo/inventory/br_downtown_ii_milk"), QStringLiteral("onHand")), 10);
    EXPECT_TRUE(
        adminList(QStringLiteral("stock_movements"), QStringLiteral("reason"), QStringLiteral("count")).isEmpty());
}

TEST_F(ApplyStocktakeFunctionTest, SetsEachLevelRecordsTheDifferenceAndIsIdempotentInEffect)
{
    const nlohmann::ordered_json data = {{"branchId", "br_downtown"},
                                         {"lines",
                                          {{{"itemId", "ii_milk"}, {"counted", 8}},
                                           {{"itemId", "ii_cups"}, {"counted", 400}},
                                           {{"itemId", "ii_flour"}, {"counted", 2.5}}}},
                                         {"byName", "Demo Cashier"}};
    const Answer first = call(QStringLiteral("222222"), data);
    ASSERT_EQ(first.status, 200) << first.body.dump();
    // The text is compared whole, which also fixes the order of the lines and the figures as
    // decimals. The flour has no level yet, so its system figure is 0.0.
    EXPECT_EQ(
        first.body.dump(),
        R"({"lines":[{"itemId":"ii_milk","system":10.0,"counted":8.0},{"itemId":"ii_cups","system":400.0,"counted":400.0},{"itemId":"ii_flour","system":0.0,"counted":2.5}]})");
    EXPECT_EQ(numberAt(QStringLiteral("tenants/demo/inventory/br_downtown_ii_milk"), QStringLiteral("onHand")), 8);
    EXPECT_EQ(numberAt(QStringLiteral("tenants/demo/inventory/br_downtown_ii_flour"), QStringLiteral("onHand")), 2.5);
    const QList<cloud::DocumentSnapshot> movements =
        adminList(QStringLiteral("stock_movements"), QStringLiteral("reason"), QStringLiteral("count"));
    // The movements are the milk's -2 and the flour's 2.5.
    ASSERT_EQ(movements.size(), 2);  // the cups were right
    double milk = 0;
    for (const cloud::DocumentSnapshot& movement : movements) {
        EXPECT_EQ(movement.field(QStringLiteral("refType"))->stringValue(), QStringLiteral("stocktake"));
        EXPECT_EQ(movement.field(QStringLiteral("notes"))->stringValue(), QStringLiteral("Stocktake"));
        // The movement names the cashier who sent the count, not the manager who approved it.
        EXPECT_EQ(movement.field(QStringLiteral("userId"))->stringValue(), QStringLiteral("u_cashier"));
        // The query promises no order between the two, so the milk is picked out by its item id.
        if (movement.field(QStringLiteral("itemId"))->stringValue() == QStringLiteral("ii_milk")) {
            milk = *movement.field(QStringLiteral("delta"))->doubleValue();
        }
    }
    EXPECT_EQ(milk, -2);
    EXPECT_EQ(adminList(QStringLiteral("stocktakes"), QStringLiteral("byName"), QStringLiteral("Demo Cashier")).size(),
              1);

    // This data has no request id, so the second call is a count of its own and not a resend. The
    // levels already equal the counted figures, so no difference is left to record.
    const Answer again = call(QStringLiteral("222222"), data);
    ASSERT_EQ(again.status, 200);
    EXPECT_EQ(adminList(QStringLiteral("stock_movements"), QStringLiteral("reason"), QStringLiteral("count")).size(),
              2);
    EXPECT_EQ(numberAt(QStringLiteral("tenants/demo/inventory/br_downtown_ii_milk"), QStringLiteral("onHand")), 8);
}

// Two tills count the same level while a delivery raises it: every change is in the movements.
TEST_F(ApplyStocktakeFunctionTest, RacingCountsAndIncrementsLoseNothing)
{
    const QString levelPath = QStringLiteral("tenants/demo/inventory/br_downtown_ii_cups");
    const double initial = numberAt(levelPath, QStringLiteral("onHand"));
    auto first = till();
    auto second = till(QStringLiteral("111111"));
    StocktakeRepository& a = first->container().read(stocktakeRepositoryProvider);
    StocktakeRepository& b = second->container().read(stocktakeRepositoryProvider);

    // The level and its movement go in one commit, so they are stored together or not at all. A
    // commit that loses to a count running at the same time is aborted and tried again. The lambda
    // has to outlive its tasks, since a coroutine reaches the captures through the lambda object.
    const auto deliver = [this](double qty) -> QCoro::Task<void> {
        cloud::Write level = cloud::Write::merge(
            cloud::DocumentPath::parse(QStringLiteral("tenants/demo/inventory/br_downtown_ii_cups")), {});
        level.increment({QStringLiteral("onHand")}, qty);
        const cloud::Write movement = cloud::Write::create(
            cloud::DocumentPath::parse(QStringLiteral("tenants/demo/stock_movements/") + cloud::newAutoId()),
            {{QStringLiteral("branchId"), kDowntown},
             {QStringLiteral("itemId"), QStringLiteral("ii_cups")},
             {QStringLiteral("delta"), qty},
             {QStringLiteral("reason"), QStringLiteral("purchase")}});
        const QList<cloud::Write> writes{level, movement};
        co_await test::commitRetryingAborted(adminStore(), writes);
    };
    // A task starts running when it is made, so all twelve, six counts and six deliveries, are
    // under way before the first is awaited. That overlap is what the test is about.
    std::vector<QCoro::Task<QList<StocktakeLine>>> counts;
    std::vector<QCoro::Task<void>> deliveries;
    for (int round = 0; round < 3; ++round) {
        counts.push_back(a.applyIngredients(QStringLiteral("A"), {{QStringLiteral("ii_cups"), 390.0 + round}}, {},
                                            kManagerApproval));
        deliveries.push_back(deliver(5));
        counts.push_back(b.applyIngredients(QStringLiteral("B"), {{QStringLiteral("ii_cups"), 410.0 + round}}, {},
                                            kManagerApproval));
        deliveries.push_back(deliver(2.5));
    }
    for (auto& task : counts) {
        await(std::move(task));
    }
    for (auto& task : deliveries) {
        await(std::move(task));
    }
    const QList<cloud::DocumentSnapshot> movements =
        adminList(QStringLiteral("stock_movements"), QStringLiteral("itemId"), QStringLiteral("ii_cups"));
    double sum = 0;
    int counted = 0;
    int purchases = 0;
    for (const cloud::DocumentSnapshot& movement : movements) {
        // Other branches may have movements of the same item, and these do not belong to this
        // level.
        if (movement.field(QStringLiteral("branchId"))->stringValue() != kDowntown) {
            continue;
        }
        sum += *movement.field(QStringLiteral("delta"))->numberValue();
        counted += movement.field(QStringLiteral("reason"))->stringValue() == QStringLiteral("count") ? 1 : 0;
        purchases += movement.field(QStringLiteral("reason"))->stringValue() == QStringLiteral("purchase") ? 1 : 0;
    }
    EXPECT_EQ(purchases, 6);
    // For example, a level set to 390 and raised by three deliveries of 5 and two of 2.5 stands at
    // 410, and a count of 410 then finds no difference.
    EXPECT_GE(counted, 5);  // a count that found its own figure records none
    // Holds in whatever order the work ran: a count moves the level by its recorded difference and
    // a delivery by its quantity, so the movements have to add up to the whole change.
    EXPECT_DOUBLE_EQ(numberAt(levelPath, QStringLiteral("onHand")) - initial, sum);
}

// --- The product stock ledger --------------------------------------------------------------------------

class ProductStockLedgerTest : public InventoryCloudTest {};

TEST_F(ProductStockLedgerTest, TwoTillsMovingOneProductAddUpExactlyInTheCloud)
{
    const QString espresso = QStringLiteral("tenants/demo/products/p_espresso");
    const double initial = numberAt(espresso, QStringLiteral("stockQty"));
    ASSERT_EQ(initial, 200);
    auto first = till();
    auto second = till(QStringLiteral("111111"));
    double sum = 0;
    std::vector<QCoro::Task<double>> running;
    for (InventoryTill* t : {first.get(), second.get()}) {
        t->stockLocally(QStringLiteral("p_espresso"), 200);
        t->startSync();
    }
    for (int i = 0; i < 25; ++i) {
        for (InventoryTill* t : {first.get(), second.get()}) {
            // Of 25 rounds, seven (0, 4, up to 24) add 3.5 and eighteen take 1, which is 24.5 - 18
            // = 6.5 for a till and 13 for both, so 200 ends at 213. Halves are exact in binary, so
            // the sums can be compared with ==.
            const double delta = (i % 4 == 0) ? 3.5 : -1;
            sum += delta;
            running.push_back(t->inventory().adjustStock({.branchId = kDowntown,
                                                          .productId = QStringLiteral("p_espresso"),
                                                          .reason = StockReason::waste,
                                                          .tenantId = kDemo,
                                                          .userId = QStringLiteral("u_cashier"),
                                                          .delta = delta}));
        }
    }
    for (auto& task : running) {
        await(std::move(task));
    }
    // Both deliver at once; then one delivered row is sent a second time.
    auto firstFlush = first->flush();
    // Started before the first flush is awaited, so the two tills deliver at the same time.
    auto secondFlush = second->flush();
    await(std::move(firstFlush));
    await(std::move(secondFlush));
    ASSERT_TRUE(test::waitUntil([&] {
        if (first->delivered() && second->delivered()) {
            return true;
        }
        // One pass may leave rows unfinished, so each look at the queues that finds some sends
        // them again before the next look.
        await(first->flush());
        await(second->flush());
        return false;
    }));
    // Puts one delivered movement back as pending and due at once, as if the till had never
    // learned of its delivery. The statement returns the number of rows changed, so the 1 expected
    // below shows that there was such a row.
    const auto redeliver = [](Sql& sql) {
        return sql.execute(
            "UPDATE sync_queue SET status = 'pending', next_attempt_utc_ms = 0 WHERE id = "
            "(SELECT id FROM sync_queue WHERE operation = 'stock.movement' ORDER BY rowid LIMIT 1)");
    };
    ASSERT_EQ(await(first->db().run(redeliver)), 1);
    await(first->flush());
    ASSERT_TRUE(test::waitUntil([&] { return first->delivered(); }));

    // The back end adds to the product after the movement has arrived, so a worked-off queue does
    // not yet mean that the level is final.
    ASSERT_TRUE(test::waitUntil([&] { return numberAt(espresso, QStringLiteral("stockQty")) == initial + sum; }))
        << numberAt(espresso, QStringLiteral("stockQty")) << " against " << initial + sum;
    // Still fifty with one sent twice: the resent movement lands on the same document and makes no
    // second one.
    EXPECT_EQ(
        adminList(QStringLiteral("stock_movements"), QStringLiteral("productId"), QStringLiteral("p_espresso")).size(),
        50);
    // A pass later nothing more has been added.
    QTest::qWait(2'500);
    // Repeats the check after a while because a movement added twice would show up only later,
    // once the back end had handled the resent one.
    EXPECT_EQ(numberAt(espresso, QStringLiteral("stockQty")), initial + sum);
}

// This till last saw 200; another till adds 5 (the cloud holds 205); this till counts 205 on the shelf:
// the count sets the level, so the cloud ends at 205, not at 210 from this till's stale +5.
TEST_F(ProductStockLedgerTest, TwoTillsACountSetsTheLevelWhateverTheOtherTillMovedMeanwhile)
{
    const QString espresso = QStringLiteral("tenants/demo/products/p_espresso");
    ASSERT_EQ(numberAt(espresso, QStringLiteral("stockQty")), 200);
    auto counting = till();
    auto other = till(QStringLiteral("111111"));
    for (InventoryTill* t : {counting.get(), other.get()}) {
        t->stockLocally(QStringLiteral("p_espresso"), 200);
        t->startSync();
    }
    const StockAdjustment received{.branchId = kDowntown,
                                   .productId = QStringLiteral("p_espresso"),
                                   .reason = StockReason::purchase,
                                   .tenantId = kDemo,
                                   .userId = QStringLiteral("u_manager"),
                                   .delta = 5};
    await(other->inventory().adjustStock(received));
    await(other->flush());
    ASSERT_TRUE(test::waitUntil([&] { return numberAt(espresso, QStringLiteral("stockQty")) == 205; }));

    // Starts from the other till's adjustment and changes the reason and the user. The figure
    // counted goes to countStock() as an argument, so the delta is left at 0.
    StockAdjustment count = received;
    count.reason = StockReason::count;
    count.userId = QStringLiteral("u_cashier");
    count.delta = 0;
    // Locally this is a step from 200 to 205, though the cloud already holds 205.
    const StockCount counted = await(counting->inventory().countStock(count, 205));
    EXPECT_EQ(counted.after, 205);
    await(counting->flush());
    ASSERT_TRUE(test::waitUntil([&] { return counting->delivered(); }));
    const QList<cloud::DocumentSnapshot> movements =
        adminList(QStringLiteral("stock_movements"), QStringLiteral("productId"), QStringLiteral("p_espresso"));
    ASSERT_EQ(movements.size(), 2);
    for (const cloud::DocumentSnapshot& movement : movements) {
        // A marker with the movement's own id shows that the back end has handled it. The level is
        // already 205 before the count is handled, so without this wait the last check would pass
        // too early and miss a change to 210.
        ASSERT_TRUE(test::waitUntil([&] {
            return adminGet(QStringLiteral("tenants/demo/server_stock_ledger/") + movement.path.segments().last())
                .exists;
        }));
    }
    EXPECT_EQ(numberAt(espresso, QStringLiteral("stockQty")), 205);
}

TEST_F(ProductStockLedgerTest, AnUnknownProductGetsOnlyItsMarkerAndTillsReachNoMarker)
{
    test::SignedInUser cashier = signIn(kDemo, QStringLiteral("222222"));
    // Written straight to the cloud in the cashier's name, without a till or a queue, because no
    // till has such a product.
    await(cashier.store->set(cloud::DocumentPath::parse(QStringLiteral("tenants/demo/stock_movements/m_unknown")),
                             {{QStringLiteral("tenantId"), kDemo},
                              {QStringLiteral("productId"), QStringLiteral("p_none")},
                              {QStringLiteral("delta"), -2.0}}));
    // The marker shows that the movement has been dealt with; only then does it mean something
    // that no product was created.
    ASSERT_TRUE(
        test::waitUntil([&] { return adminGet(QStringLiteral("tenants/demo/server_stock_ledger/m_unknown")).exists; }));
    EXPECT_FALSE(adminGet(QStringLiteral("tenants/demo/products/p_none")).exists);

    // Gives the error code of a refused read, or "read" when it is let through, so a missing
    // refusal shows up as a plain difference in the text.
    const auto refusedCode = [&cashier](const cloud::DocumentPath& path) -> QString {
        try {
            await(cashier.store->get(path));
            return QStringLiteral("read");
        } catch (const cloud::CloudError& error) {
            return error.code();
        }
    };
    EXPECT_EQ(refusedCode(cloud::DocumentPath::parse(QStringLiteral("tenants/demo/server_stock_ledger/m_unknown"))),
              QStringLiteral("permission-denied"));
    EXPECT_THROW(
        await(cashier.store->set(cloud::DocumentPath::parse(QStringLiteral("tenants/demo/server_stock_ledger/m_next")),
                                 {{QStringLiteral("productId"), QStringLiteral("p_espresso")}})),
        cloud::CloudError);
}

TEST_F(ProductStockLedgerTest, AMenuCopyKeepsThisTillsUndeliveredMovements)
{
    // Sync is not started on this till, so the movements stay in its queue until the copy runs.
    auto t = till();
    t->stockLocally(QStringLiteral("p_espresso"), 200);
    // Offline: three moves wait in the queue, one of them already delivered and done.
    for (const double delta : {-3.0, -1.5, 10.0}) {
        await(t->inventory().adjustStock({.branchId = kDowntown,
                                          .productId = QStringLiteral("p_espresso"),
                                          .tenantId = kDemo,
                                          .userId = QStringLiteral("u_cashier"),
                                          .delta = delta}));
    }
    // The newest row is the +10. Marked done, it counts as already contained in the cloud's figure
    // and must not be added again.
    const auto markLastDone = [](Sql& sql) {
        return sql.execute("UPDATE sync_queue SET status = 'done' WHERE rowid = (SELECT MAX(rowid) FROM sync_queue)");
    };
    await(t->db().run(markLastDone));
    await(t->container().read(productsRepositoryProvider).syncFromFirestore(kDemo, kDowntown));
    // The copy brings the cloud's 200, and the two waiting movements are put back on top: 200 - 3
    // - 1.5 = 195.5. Taking the cloud's figure alone would lose them on this till, and adding the
    // finished +10 would give 205.5.
    EXPECT_EQ(await(t->db().run(&ProductsDao::findById, QStringLiteral("p_espresso")))->stockQty, 200 - 3 - 1.5);
    // A product with nothing in the queue simply takes the cloud's level.
    EXPECT_EQ(await(t->db().run(&ProductsDao::findById, QStringLiteral("p_latte")))->stockQty, 200);
}

}  // namespace
}  // namespace velbay
