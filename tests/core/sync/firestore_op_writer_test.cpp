// The cloud operation writer against the Firestore emulator and the local back end of the run.
#include "core/sync/firestore_op_writer.h"

#include "core/cloud/cloud_await.h"
#include "core/cloud/shift_remote.h"
#include "core/db/daos/sync_queue_dao.h"
#include "core/sync/sync_engine.h"
#include "core/sync/sync_operation.h"
#include "core/sync/sync_status.h"
#include "support/fake_clock.h"
#include "support/fake_connectivity.h"
#include "support/local_backend_fixture.h"
#include "support/temp_database.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace velbay {
namespace {

using Json = nlohmann::ordered_json;
using test::await;

// Writes as the demo cashier, signed in like a till, so the emulator's rules apply.
class FirestoreOpWriterTest : public test::LocalBackendTest {
protected:
    // Signs the cashier in and builds the writer on that user's store and auth. The order counts:
    // m_functions takes the auth pointer, and the writer takes both.
    void SetUp() override
    {
        LocalBackendTest::SetUp();
        // GTEST_SKIP() in the base SetUp() leaves only that function, so without this check the
        // sign-in would still be tried.
        if (IsSkipped()) {
            return;
        }
        m_user = signIn(QStringLiteral("demo"), QStringLiteral("222222"));
        m_functions = std::make_unique<cloud::FunctionsClient>(settings(), &network(), m_user.auth.get());
        // The lambda reads m_deviceTenant at the time of the call, not now. The writer compares it
        // with the tenant of a shift.register row.
        m_writer = std::make_unique<FirestoreOpWriter>(*m_user.store, ShiftRemote(*m_user.auth, *m_functions),
                                                       [this] { return m_deviceTenant; });
    }

    // One row delivered as the engine delivers it: its document write committed, or the row alone.
    static QCoro::Task<void> deliver(SyncOpWriter& writer, SyncQueueRow row)
    {
        // An empty result means the row has no write that could go into a commit, so it is handed
        // to deliverAlone() instead.
        std::optional<DocumentWrite> write = writer.documentWrite(row);
        if (write) {
            QList<cloud::Write> writes{write->write};
            co_await writer.commit(std::move(writes), std::nullopt);
        } else {
            co_await writer.deliverAlone(row);
        }
    }

    // Queues the row and lets a sync engine deliver it, as the till does: under the security rules, with
    // the engine's preconditions and the reads they need. `engine` 1 and 2 are two runs of the program,
    // the second knowing nothing of what the first wrote.
    void write(const QString& operation, const Json& payload, int engine = 1)
    {
        const SyncQueueRow row = syncop::queueRow(operation, payload, m_clock.nowMs());
        m_db.run([row](Sql& sql) { SyncQueueDao(sql).enqueue(row); });
        // A reference to the member itself, so the engine made below is kept and the next call
        // with the same number reuses it along with what it has learnt.
        std::unique_ptr<SyncEngine>& chosen = engine == 1 ? m_engine : m_restarted;
        if (chosen) {
            await(chosen->flush());
        } else {
            // Both engines get the same database, writer, status and clock. What sets the second
            // apart is the knowledge an engine gathers itself, which is what a restart loses.
            chosen = std::make_unique<SyncEngine>(m_db.db, m_status, *m_writer, m_connectivity, m_clock,
                                                  [] { return true; });
            await(chosen->start());  // flushes at once: online, and a cloud user is signed in
        }
        // Reads the row again, since the engine changes the stored copy and not the local one. A
        // row that is not done shows its lastError in the failure text.
        const auto stored =
            m_db.run([id = row.id](Sql& sql) { return sql.selectOne<SyncQueueRow>("WHERE \"id\" = ?", id); });
        EXPECT_EQ(stored->status, SyncStatusText::done) << stored->lastError.value_or(QString()).toStdString();
        m_clock.advance(1);
    }

    // The text of the error the row fails with, or "" when it is written.
    QString failureOf(const QString& operation, const std::string& payload)
    {
        // Starts from a valid row and then swaps in the raw text, so that payloads which are no
        // JSON object, such as [1,2], can be tried too.
        SyncQueueRow row = syncop::queueRow(operation, Json::object(), 1'000);
        row.payload = QString::fromStdString(payload);
        try {
            // Goes straight to the writer, past queue and engine, so the exception arrives here
            // with its own text and no retry follows.
            await(deliver(*m_writer, row));
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        // Also reached when the operation writes nothing, so an empty result proves completion and
        // not that a document exists.
        return {};
    }

    // Reads through adminStore() and not the cashier's store, so checks do not depend on what the
    // cashier may read.
    cloud::DocumentSnapshot document(const QString& path)
    {
        return await(adminStore().get(cloud::DocumentPath::parse(path)));
    }

    // Members are destroyed from last to first, so both engines go before the clock, database and
    // writer they were given, and the writer before m_functions and m_user. Keep this order when
    // adding members.
    test::SignedInUser m_user;
    std::unique_ptr<cloud::FunctionsClient> m_functions;
    std::unique_ptr<FirestoreOpWriter> m_writer;
    QString m_deviceTenant = QStringLiteral("demo");
    test::TempDatabase m_db;
    test::FakeClock m_clock;
    test::FakeConnectivity m_connectivity;
    SyncStatusNotifier m_status;
    std::unique_ptr<SyncEngine> m_engine;
    std::unique_ptr<SyncEngine> m_restarted;
};

// Puts the body beside the tenant: for the key "order" the payload is
// {"tenantId":"demo","order":{...}}. The body is taken by value and moved in, so a caller that
// passes a variable keeps its own copy.
Json withTenant(Json body, const char* key)
{
    Json payload;
    payload["tenantId"] = "demo";
    payload[key] = std::move(body);
    return payload;
}

// Writes one row of each listed kind through the engine and compares the whole document, then
// repeats and changes some of them. Later steps build on documents left by earlier ones, such as
// the order o1 that the patch is applied to.
TEST_F(FirestoreOpWriterTest, EveryKindWritesItsDocument)
{
    const Json items = Json::array({Json{{"id", "01JLINE"},
                                         {"productId", "p1"},
                                         {"quantity", 2},
                                         {"unitPrice_piastres", 2500},
                                         {"modifiers", Json::array()},
                                         {"notes", nullptr},
                                         {"kitchenPrinted", true}}});
    struct Case {
        QString operation;
        const char* bodyKey;
        Json body;
        QString path;
    };
    // Steps after the loop pick cases by position: cases[3] is the customer and cases[7] the
    // table. A case inserted before them shifts those indexes.
    const Case cases[] = {
        // At the signed-in cashier's branch, as the rules ask; the number the back end adds is not compared.
        {syncop::orderCommit, "order",
         Json{{"id", "o1"},
              {"branchId", "br_downtown"},
              {"localOrderNumber", 7},
              {"type", "takeaway"},
              {"status", "paid"},
              {"items", items},
              {"total_piastres", 5000},
              {"payments",
               Json::array(
                   {Json{{"method", "cash"}, {"amount_piastres", 5000}, {"change_piastres", 0}, {"cashLike", true}}})},
              {"voidReason", nullptr},
              {"createdAt", 1'700'000'000'000}},
         QStringLiteral("tenants/demo/orders/o1")},
        {syncop::paymentCapture, "payment",
         Json{{"id", "pay1"},
              {"orderId", "o1"},
              {"method", "cash"},
              {"amount_piastres", 5000},
              {"cashLike", true},
              {"status", "approved"},
              {"providerRef", nullptr},
              {"tenantId", "demo"}},
         QStringLiteral("tenants/demo/payments/pay1")},
        {syncop::refundCreate, "refund",
         Json{{"id", "r1"},
              {"orderId", "o1"},
              {"amount_piastres", 1000},
              {"originalMethods", Json::array({"cash"})},
              {"lines", Json::array({Json{{"productId", "p1"}, {"qty", 1}}})},
              {"restock", false}},
         QStringLiteral("tenants/demo/refunds/r1")},
        {syncop::customerUpsert, "customer",
         Json{{"id", "c1"},
              {"name", "منى"},
              {"phone", "0100"},
              {"email", nullptr},
              {"loyaltyPoints", 3},
              {"active", true}},
         QStringLiteral("tenants/demo/customers/c1")},
        {syncop::shiftUpsert, "shift",
         Json{{"id", "s1"},
              {"branchId", "b1"},
              {"cashierId", "u1"},
              {"openedAt", 1},
              {"closedAt", 2},
              {"openingFloat_piastres", 10000},
              {"closingFloat_piastres", 15000},
              {"status", "closed"},
              {"updatedAt", 2}},
         QStringLiteral("tenants/demo/shifts/s1")},
        {syncop::cashMovementCreate, "movement",
         Json{{"id", "cm1"}, {"shiftId", "s1"}, {"type", "expense"}, {"amount_piastres", 700}, {"categoryId", nullptr}},
         QStringLiteral("tenants/demo/cash_movements/cm1")},
        {syncop::stockMovement, "movement",
         Json{{"id", "sm1"},
              {"productId", "p1"},
              {"delta", 5.0},
              {"reason", "adjustment"},
              {"refType", "manual"},
              {"refId", nullptr}},
         QStringLiteral("tenants/demo/stock_movements/sm1")},
        {syncop::tableUpsert, "table",
         Json{{"id", "tb1"},
              {"branchId", "br_downtown"},
              {"label", "T1"},
              {"capacity", 4},
              {"status", "occupied"},
              {"posX", 0.25},
              {"posY", 0.0},
              {"width", 0.12},
              {"seatedAt", nullptr},
              {"updatedAt", 5}},
         QStringLiteral("tenants/demo/tables/tb1")},
        {syncop::auditLog, "entry",
         Json{{"id", "a1"},
              {"action", "discount.apply"},
              {"targetType", "cart"},
              {"targetId", nullptr},
              {"payload", Json{{"reason", "vip"}, {"percent", 15}, {"amount_piastres", 300}, {"scope", "order"}}},
              {"requiredManagerOverride", true}},
         QStringLiteral("tenants/demo/audit_log/a1")},
    };
    for (const Case& c : cases) {
        write(c.operation, withTenant(c.body, c.bodyKey));
        // The stored document is the body plus the tenant, which the writer takes from the
        // payload. The payment body already names the same tenant, so for it nothing changes.
        Json expected = c.body;
        expected["tenantId"] = "demo";
        if (c.operation == syncop::tableUpsert) {
            // A new table document starts both of its versions at the body's time.
            expected["layoutUpdatedAt"] = expected["updatedAt"];
            expected["stateUpdatedAt"] = expected["updatedAt"];
        }
        cloud::DocumentSnapshot written = document(c.path);
        ASSERT_TRUE(written.exists) << c.path.toStdString();
        // The expected body holds none of these fields, so they are removed before the exact
        // comparison, which would otherwise fail on a field added by the back end.
        for (const char* numbering : {"orderNumber", "serverOrderNumber", "orderNumberLabel"}) {
            written.data.erase(QString::fromUtf8(numbering));
        }
        // Printing and parsing again turns ordered_json into plain json without changing number
        // kinds: 5.0 prints as 5.0 and comes back as a real number, while 5 stays an integer.
        EXPECT_EQ(written.data, cloud::mapFromJson(nlohmann::json::parse(expected.dump()))) << c.path.toStdString();
    }
    // Kinds stay apart end to end: a whole stock change is still a real number in the cloud.
    EXPECT_EQ(document(QStringLiteral("tenants/demo/stock_movements/sm1")).field(QStringLiteral("delta"))->kind(),
              cloud::ValueKind::Double);

    // "order.update" merges its patch into the order; the other members stay.
    Json patch;
    // An update carries orderId and patch side by side instead of a full body under one key.
    patch["tenantId"] = "demo";
    patch["orderId"] = "o1";
    patch["patch"] =
        Json{{"status", "voided"}, {"voidedByUserId", "u_manager"}, {"voidReason", "wrong order"}, {"updatedAt", 9}};
    write(syncop::orderUpdate, patch);
    const auto order = document(QStringLiteral("tenants/demo/orders/o1"));
    EXPECT_EQ(order.field(QStringLiteral("status"))->stringValue(), QStringLiteral("voided"));
    EXPECT_EQ(order.field(QStringLiteral("voidReason"))->stringValue(), QStringLiteral("wrong order"));
    // The patch did not name the total, so 5000 here shows that the document was merged and not
    // replaced.
    EXPECT_EQ(order.field(QStringLiteral("total_piastres"))->intValue(), 5000);
    EXPECT_EQ(order.field(QStringLiteral("tenantId"))->stringValue(), QStringLiteral("demo"));

    // The same row twice (a retry after a time-out) leaves the same document.
    write(syncop::tableUpsert, withTenant(cases[7].body, "table"));
    Json expectedTable = cases[7].body;
    expectedTable["tenantId"] = "demo";
    expectedTable["layoutUpdatedAt"] = 5;
    expectedTable["stateUpdatedAt"] = 5;
    EXPECT_EQ(document(QStringLiteral("tenants/demo/tables/tb1")).data,
              cloud::mapFromJson(nlohmann::json::parse(expectedTable.dump())));

    // A run of the program that never wrote them updates documents it may not read back and documents it
    // reads first: the first is found there by its write, then written on the time that write learnt.
    Json customer = cases[3].body;
    customer["name"] = "Mona";
    write(syncop::customerUpsert, withTenant(customer, "customer"), 2);
    EXPECT_EQ(document(QStringLiteral("tenants/demo/customers/c1")).field(QStringLiteral("name"))->stringValue(),
              QStringLiteral("Mona"));
    Json table = cases[7].body;
    // updatedAt stays 5, the time the cloud already holds, so the new status has to land even
    // though the time is not newer.
    table["status"] = "free";
    write(syncop::tableUpsert, withTenant(table, "table"), 2);
    EXPECT_EQ(document(QStringLiteral("tenants/demo/tables/tb1")).field(QStringLiteral("status"))->stringValue(),
              QStringLiteral("free"));

    // "stock.adjust" writes nothing and completes.
    EXPECT_EQ(failureOf(syncop::stockAdjust, R"({"tenantId":"demo","movement":{"id":"x"}})"), QString());
    // The row names a movement x, so this is the path where a stray write would show.
    EXPECT_FALSE(document(QStringLiteral("tenants/demo/stock_movements/x")).exists);
}

// Two tills extend one running order: a later send adds the lines the cloud order lacks and keeps the others
// as the cloud holds them, however far behind the sender's cart is.
TEST_F(FirestoreOpWriterTest, ALaterSendOnlyAddsTheLinesTheCloudOrderLacks)
{
    const auto line = [](const char* id, int quantity) { return Json{{"id", id}, {"quantity", quantity}}; };
    const auto order = [](const char* id, Json items, int total) {
        return Json{{"id", id},
                    {"branchId", "br_downtown"},
                    {"status", "sent_to_kitchen"},
                    {"items", std::move(items)},
                    {"total_piastres", total}};
    };
    // kAppendItemsKey sits beside the order in the payload, not inside it: it asks for lines to be
    // added and must not end up in the document, as checked below.
    const auto extension = [](Json body) {
        Json payload = withTenant(std::move(body), "order");
        payload[syncop::kAppendItemsKey] = true;
        return payload;
    };
    // Gives the id and quantity of each line in stored order, so the comparisons also notice a
    // line that moved.
    const auto itemsOf = [this](const char* path) {
        std::vector<std::pair<QString, std::int64_t>> items;
        const cloud::DocumentSnapshot order = document(QString::fromUtf8(path));
        for (const cloud::Value& item : *order.field(QStringLiteral("items"))->arrayValue()) {
            items.emplace_back(*item.field(QStringLiteral("id"))->stringValue(),
                               *item.field(QStringLiteral("quantity"))->intValue());
        }
        return items;
    };
    using Items = std::vector<std::pair<QString, std::int64_t>>;

    // Till A's first send, then A's second (line b); till B, which read the order before b, sends c with a
    // different count of a.
    write(syncop::orderCommit, withTenant(order("o2", Json::array({line("a", 1)}), 100), "order"));
    // The cloud holds a, and this cart holds a and b, so only b is added: a 1, b 1.
    write(syncop::orderCommit, extension(order("o2", Json::array({line("a", 1), line("b", 1)}), 200)));
    // This cart has a with 3 and c with 2. The cloud's a keeps its 1, b stays although the cart
    // lacks it, and c is added at the end.
    write(syncop::orderCommit, extension(order("o2", Json::array({line("a", 3), line("c", 2)}), 300)), 2);
    EXPECT_EQ(itemsOf("tenants/demo/orders/o2"), (Items{{"a", 1}, {"b", 1}, {"c", 2}}));
    // The total comes from the latest send, which says 300, and not from a sum over the merged
    // lines.
    EXPECT_EQ(document(QStringLiteral("tenants/demo/orders/o2")).field(QStringLiteral("total_piastres"))->intValue(),
              300);
    EXPECT_FALSE(document(QStringLiteral("tenants/demo/orders/o2")).field(QString::fromUtf8(syncop::kAppendItemsKey)));

    // Delivered again (a retry after a time-out): nothing doubles.
    write(syncop::orderCommit, extension(order("o2", Json::array({line("a", 3), line("c", 2)}), 300)), 2);
    EXPECT_EQ(itemsOf("tenants/demo/orders/o2"), (Items{{"a", 1}, {"b", 1}, {"c", 2}}));

    // An order the cloud does not hold yet is written as sent.
    write(syncop::orderCommit, extension(order("o3", Json::array({line("d", 1)}), 50)));
    // With no cloud order there is nothing to compare with, so d goes in as sent despite the
    // append flag.
    EXPECT_EQ(itemsOf("tenants/demo/orders/o3"), (Items{{"d", 1}}));
}

TEST_F(FirestoreOpWriterTest, MalformedRowsFailWithTheirReasonAndWriteNothing)
{
    struct Case {
        QString operation;
        std::string payload;
        // Only a part of the message, matched with contains(), so the text around it may differ.
        const char* error;
    };
    // An empty, non-text or absent tenantId counts as missing, and so does an id that is empty or
    // an order that is not an object. The slash in the id a/b is refused because it would split
    // the document path into more segments.
    const Case cases[] = {
        {syncop::customerUpsert, R"({"customer":{"id":"c9"}})", "sync op payload missing tenantId"},
        {syncop::customerUpsert, R"({"tenantId":"","customer":{"id":"c9"}})", "sync op payload missing tenantId"},
        {syncop::customerUpsert, R"({"tenantId":7,"customer":{"id":"c9"}})", "sync op payload missing tenantId"},
        {syncop::orderCommit, R"({"tenantId":"demo"})", "sync op payload missing order"},
        {syncop::orderCommit, R"({"tenantId":"demo","order":[1]})", "sync op payload missing order"},
        {syncop::orderCommit, R"({"tenantId":"demo","order":{"id":""}})", "sync op payload missing id"},
        {syncop::orderUpdate, R"({"tenantId":"demo"})", "sync op payload missing orderId"},
        {syncop::orderUpdate, R"({"tenantId":"demo","orderId":"o9"})", "sync op payload missing patch"},
        {syncop::customerUpsert, R"({"tenantId":"demo","customer":{"id":"c9","tenantId":"t2"}})",
         "tenantId mismatch in sync op payload (path=demo, body=t2)"},
        {syncop::orderUpdate, R"({"tenantId":"demo","orderId":"o9","patch":{"tenantId":"t2"}})",
         "tenantId mismatch in sync op payload (path=demo, body=t2)"},
        {syncop::shiftRegister, R"({"tenantId":"demo","branchId":"b1","cashierId":"u1"})",
         "sync op payload missing shiftId"},
        {syncop::shiftRegister, R"({"tenantId":"demo","shiftId":"s9","cashierId":"u1"})",
         "sync op payload missing branchId"},
        {syncop::shiftRegister, R"({"tenantId":"demo","shiftId":"s9","branchId":"b1"})",
         "sync op payload missing cashierId"},
        {syncop::shiftRegister, R"({"tenantId":"other","shiftId":"s9","branchId":"b1","cashierId":"u1"})",
         "shift.register for another tenant (device=demo, op=other)"},
        {QStringLiteral("stock.adjusted"), R"({"tenantId":"demo"})", "Unknown sync op: stock.adjusted"},
        {syncop::customerUpsert, R"([1,2])", "sync op payload is not a JSON object"},
        {syncop::customerUpsert, R"({"tenantId":"demo","customer":{"id":"a/b"}})", "invalid-argument"},
    };
    for (const Case& c : cases) {
        const QString failure = failureOf(c.operation, c.payload);
        EXPECT_TRUE(failure.contains(QString::fromUtf8(c.error))) << c.payload << " -> " << failure.toStdString();
    }
    // Looks at the entire collection instead of single ids, so it catches a customer written under
    // whatever id; it needs the test to start without customers there.
    cloud::Query allCustomers;
    allCustomers.collection = cloud::CollectionPath::parse(QStringLiteral("tenants/demo/customers"));
    const auto customers = await(adminStore().query(allCustomers));
    EXPECT_TRUE(customers.empty());
    EXPECT_FALSE(document(QStringLiteral("tenants/demo/shifts/s9")).exists);
}

TEST_F(FirestoreOpWriterTest, AShiftOpenedOfflineIsRegisteredOnceHoweverOftenItIsReplayed)
{
    Json payload;
    payload["tenantId"] = "demo";
    payload["shiftId"] = "s1";
    payload["branchId"] = "br_downtown";
    payload["cashierId"] = "u_cashier";
    payload["cashierName"] = "Demo Cashier";
    payload["openingFloatPiastres"] = 25000;
    payload["openedAt"] = 1'700'000'000'123;
    payload["deviceId"] = "dev1";
    // The two rows hold the same payload, and write() expects both to end as done: the second
    // registration must succeed and leave the shift as it is.
    write(syncop::shiftRegister, payload);
    write(syncop::shiftRegister, payload);

    const auto shift = document(QStringLiteral("tenants/demo/shifts/s1"));
    ASSERT_TRUE(shift.exists);
    EXPECT_EQ(shift.field(QStringLiteral("cashierId"))->stringValue(), QStringLiteral("u_cashier"));
    EXPECT_EQ(shift.field(QStringLiteral("status"))->stringValue(), QStringLiteral("open"));
    EXPECT_EQ(shift.field(QStringLiteral("openedAt"))->intValue(), 1'700'000'000'123);
    // The payload's openingFloatPiastres is stored as openingFloat_piastres; openedOffline and
    // openedByUid below are not in the payload and are added on the way.
    EXPECT_EQ(shift.field(QStringLiteral("openingFloat_piastres"))->intValue(), 25000);
    EXPECT_EQ(shift.field(QStringLiteral("openedOffline"))->boolValue(), true);
    EXPECT_EQ(shift.field(QStringLiteral("openedByUid"))->stringValue(), QStringLiteral("u_cashier"));
    EXPECT_EQ(shift.field(QStringLiteral("deviceId"))->stringValue(), QStringLiteral("dev1"));

    // A replay in the name of someone who is no cashier of the branch, from a till that is not live there,
    // would open a shift in another's name: it is refused.
    Json colleagues = payload;
    colleagues["shiftId"] = "s3";
    colleagues["cashierId"] = "u_other";
    // failureOf() is used because write() would report a row that is not done as a test failure.
    EXPECT_TRUE(failureOf(syncop::shiftRegister, colleagues.dump()).contains(QStringLiteral("not_own_shift")));
    EXPECT_FALSE(document(QStringLiteral("tenants/demo/shifts/s3")).exists);

    // A replay arriving after the close landed leaves the closed shift closed.
    write(syncop::shiftUpsert, withTenant(Json{{"id", "s2"},
                                               {"cashierId", "u_cashier"},
                                               {"status", "closed"},
                                               {"closedAt", 9},
                                               {"openedAt", 5},
                                               {"closingFloat_piastres", 100},
                                               {"openingFloat_piastres", 50}},
                                          "shift"));
    // The same payload now aims at the closed shift s2. Its values differ from the stored ones,
    // openedAt 1'700'000'000'123 against 5 and a float of 0 against 50, so an overwrite would show
    // below.
    payload["shiftId"] = "s2";
    payload["openingFloatPiastres"] = "not a number";  // sent as 0
    payload.erase("deviceId");                         // sent as ""
    write(syncop::shiftRegister, payload);
    const auto closed = document(QStringLiteral("tenants/demo/shifts/s2"));
    EXPECT_EQ(closed.field(QStringLiteral("status"))->stringValue(), QStringLiteral("closed"));
    EXPECT_EQ(closed.field(QStringLiteral("openedAt"))->intValue(), 5);
    EXPECT_EQ(closed.field(QStringLiteral("closedAt"))->intValue(), 9);
    EXPECT_EQ(closed.field(QStringLiteral("openingFloat_piastres"))->intValue(), 50);
    EXPECT_EQ(closed.field(QStringLiteral("cashierId"))->stringValue(), QStringLiteral("u_cashier"));
    // The upsert stored no deviceId, so this field comes from the replay: it fills in what the
    // closed shift lacks and leaves the values checked above.
    EXPECT_EQ(closed.field(QStringLiteral("deviceId"))->stringValue(), QString());
}

TEST_F(FirestoreOpWriterTest, AReplayWithoutASignedInUserFailsAsUnauthenticated)
{
    // The writer was built on this same auth object in SetUp(), so it sees the sign-out without
    // being rebuilt.
    m_user.auth->signOut();
    // The payload names the shift, branch and cashier and the device's own tenant, so none of the
    // payload checks tried above can fail in place of the sign-in.
    const QString failure =
        failureOf(syncop::shiftRegister, R"({"tenantId":"demo","shiftId":"s3","branchId":"b1","cashierId":"u1"})");
    // Compares the full text and not a part of it, so the exception's name, its code and its
    // message are all fixed here.
    EXPECT_EQ(failure, QStringLiteral("ShiftOpenException(unauthenticated): Not signed in."));
}

}  // namespace
}  // namespace velbay
