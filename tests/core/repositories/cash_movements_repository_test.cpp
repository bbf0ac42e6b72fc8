// Cash brought into the drawer and expenses paid out of it, on a real database file: the local row, its
// "cashMovement.create" queue row, and that row delivered to the emulator as the demo cashier.
#include "core/repositories/cash_movements_repository.h"

#include "core/cloud/shift_remote.h"
#include "core/db/daos/cash_movements_dao.h"
#include "core/sync/firestore_op_writer.h"
#include "core/sync/sync_engine.h"
#include "core/sync/sync_operation.h"
#include "core/sync/sync_status.h"
#include "support/emulator_container.h"
#include "support/fake_clock.h"
#include "support/fake_connectivity.h"
#include "support/local_backend_fixture.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <string>

namespace velbay {
namespace {

using Json = nlohmann::ordered_json;
using test::await;

// Supplies the tenant, branch and cashier that the repository copies into each movement. The shift
// id is not taken from here: the tests pass it separately.
PosSession downtownCashier()
{
    PosSession session;
    session.tenantId = QStringLiteral("demo");
    session.branchId = QStringLiteral("br_downtown");
    session.branchName = QStringLiteral("Downtown");
    session.cashierId = QStringLiteral("u_cashier");
    session.cashierName = QStringLiteral("Demo Cashier");
    return session;
}

class CashMovementsRepositoryTest : public ::testing::Test {
protected:
    // Ordered by rowid, which follows insertion, so back() is the movement recorded last.
    std::vector<CashMovementRow> stored()
    {
        return m_db.run([](Sql& sql) { return sql.select<CashMovementRow>("ORDER BY rowid"); });
    }
    std::vector<SyncQueueRow> queued()
    {
        return m_db.run([](Sql& sql) { return sql.select<SyncQueueRow>("ORDER BY rowid"); });
    }

    // The repository is built from the database and the clock, so both must stay declared above
    // it: members are initialised in this order and destroyed in reverse.
    test::TempDatabase m_db;
    test::FakeClock m_clock{1'760'000'000'000};
    CashMovementsRepository m_movements{m_db.db, m_clock};
};

// Records each case and compares three things with it: the row returned, the row read back from
// the database, and the queue row with its exact JSON text.
TEST_F(CashMovementsRepositoryTest, EachMovementIsItsRowAndItsElevenMemberBody)
{
    struct Case {
        const char* name;
        QString type;
        std::optional<QString> categoryId;
        std::optional<QString> itemId;
        std::optional<QString> note;
    };
    const std::optional<QString> none;
    const Case cases[] = {
        {"paid in with a note", CashMovementType::paidIn, none, none, QStringLiteral("From the owner")},
        {"paid in without a note", CashMovementType::paidIn, none, none, none},
        {"expense of an item", CashMovementType::expense, QStringLiteral("ec_supplies"), QStringLiteral("ei_gas"),
         QStringLiteral("Gas cylinder")},
        {"expense without a category or item", CashMovementType::expense, none, none, none},
    };
    const PosSession session = downtownCashier();
    std::int64_t amount = 1'000;
    for (const Case& c : cases) {
        m_clock.advance(60'000);
        // The amounts run 1250, 1500, 1750, 2000 and the clock moves on as well, so a row left by
        // the previous case cannot pass for the new one.
        amount += 250;
        // The type picks the method, as recordPaidIn takes neither a category nor an item.
        const CashMovementRow row = c.type == CashMovementType::paidIn
                                        ? await(m_movements.recordPaidIn(amount, c.note, session, QStringLiteral("s1")))
                                        : await(m_movements.recordExpense(amount, c.categoryId, c.itemId, c.note,
                                                                          session, QStringLiteral("s1")));

        CashMovementRow expected;
        // The id is generated, so it is copied from the result and only its length is checked by
        // itself.
        expected.id = row.id;
        expected.tenantId = QStringLiteral("demo");
        expected.branchId = QStringLiteral("br_downtown");
        expected.shiftId = QStringLiteral("s1");
        expected.cashierId = QStringLiteral("u_cashier");
        expected.type = c.type;
        expected.amountPiastres = amount;
        // The item id is not set on the expected row; it is looked for in the queued body further
        // down.
        expected.categoryId = c.categoryId;
        expected.note = c.note;
        expected.createdAtUtcMs = m_clock.nowMs();
        EXPECT_EQ(row, expected) << c.name;
        EXPECT_EQ(row.id.size(), 26) << c.name;
        EXPECT_EQ(stored().back(), expected) << c.name;

        const SyncQueueRow queue = queued().back();
        EXPECT_EQ(queue.operation, syncop::cashMovementCreate) << c.name;
        EXPECT_EQ(queue.status, SyncStatusText::pending) << c.name;
        EXPECT_EQ(queue.retries, 0) << c.name;
        EXPECT_EQ(queue.maxRetries, 9) << c.name;
        EXPECT_EQ(queue.createdAtUtcMs, m_clock.nowMs()) << c.name;
        // Equal to the creation time, so the operation is due at once.
        EXPECT_EQ(queue.nextAttemptUtcMs, m_clock.nowMs()) << c.name;
        // A missing value becomes a JSON null instead of a missing member, which keeps the body at
        // eleven members in all cases.
        const auto textOrNull = [](const std::optional<QString>& text) {
            return text ? Json(text->toStdString()) : Json(nullptr);
        };
        // An ordered_json object keeps its members in the order they are added, and the payload is
        // compared as text. The order of these assignments is therefore part of the expectation,
        // and rearranging them breaks the test.
        Json body;
        body["id"] = row.id.toStdString();
        body["tenantId"] = "demo";
        body["branchId"] = "br_downtown";
        body["shiftId"] = "s1";
        body["cashierId"] = "u_cashier";
        body["type"] = c.type.toStdString();
        body["amount_piastres"] = amount;
        body["categoryId"] = textOrNull(c.categoryId);
        body["itemId"] = textOrNull(c.itemId);
        body["note"] = textOrNull(c.note);
        body["createdAt"] = m_clock.nowMs();
        EXPECT_EQ(queue.payload.toStdString(), (Json{{"tenantId", "demo"}, {"movement", body}}).dump()) << c.name;
    }
    EXPECT_EQ(stored().size(), std::size(cases));
    EXPECT_EQ(queued().size(), std::size(cases));
    // The amount still holds the last case's 2000, so the list for a shift must start with the
    // newest movement.
    EXPECT_EQ(m_db.run(&CashMovementsDao::listForShift, QStringLiteral("s1")).front().amountPiastres, amount);
}

// A movement and its queue row must be stored together or not at all. Each table is broken in
// turn, so the test holds whichever of the two inserts comes first.
TEST_F(CashMovementsRepositoryTest, AMovementWhoseOtherHalfCannotBeStoredLeavesNeitherRow)
{
    const std::string brokenTables[] = {"sync_queue", "cash_movements"};
    for (const std::string& table : brokenTables) {
        m_db.run([table](Sql& sql) {
            // RAISE(ABORT) undoes only the failing statement and leaves earlier ones in the
            // transaction standing. The other insert disappears only if the repository rolls the
            // whole transaction back.
            sql.execute("CREATE TRIGGER broken BEFORE INSERT ON " + table +
                        " BEGIN SELECT RAISE(ABORT, 'disk full'); END");
        });
        EXPECT_THROW(await(m_movements.recordPaidIn(500, std::nullopt, downtownCashier(), QStringLiteral("s1"))),
                     std::exception)
            << table;
        EXPECT_THROW(await(m_movements.recordExpense(700, QStringLiteral("ec_supplies"), QStringLiteral("ei_gas"),
                                                     std::nullopt, downtownCashier(), QStringLiteral("s1"))),
                     std::exception)
            << table;
        EXPECT_TRUE(stored().empty()) << table;
        EXPECT_TRUE(queued().empty()) << table;
        // Without this the next round could not create a trigger of the same name, and the first
        // table would stay broken.
        m_db.run([](Sql& sql) { sql.execute("DROP TRIGGER broken"); });
    }
}

// The queued rows delivered by a sync engine writing as the demo cashier, so the emulator's rules apply.
class CashMovementsRepositoryCloudTest : public test::LocalBackendTest {
protected:
    test::TempDatabase m_db;
    test::FakeClock m_clock;
    CashMovementsRepository m_movements{m_db.db, m_clock};
};

// Both movements are recorded before a sync engine exists, so they wait in the queue and its start
// has to pick them up. The writer uses the cashier's own store, while the results are read back
// through the admin store.
TEST_F(CashMovementsRepositoryCloudTest, QueuedMovementsBecomeTheTenantsCashMovementDocuments)
{
    const CashMovementRow paidIn =
        await(m_movements.recordPaidIn(5'000, std::nullopt, downtownCashier(), QStringLiteral("s1")));
    const CashMovementRow expense =
        await(m_movements.recordExpense(1'250, QStringLiteral("ec_supplies"), QStringLiteral("ei_gas"),
                                        QStringLiteral("Gas"), downtownCashier(), QStringLiteral("s1")));

    const test::SignedInUser cashier = signIn(QStringLiteral("demo"), QStringLiteral("222222"));
    cloud::FunctionsClient functions(settings(), &network(), cashier.auth.get());
    FirestoreOpWriter writer(*cashier.store, ShiftRemote(*cashier.auth, functions),
                             [] { return QStringLiteral("demo"); });
    SyncStatusNotifier status;
    test::FakeConnectivity connectivity;
    // The engine is given the queue's database, status, writer, connectivity and clock declared
    // before it, and being the last of these locals it is destroyed first.
    SyncEngine engine(m_db.db, status, writer, connectivity, m_clock, [] { return true; });
    await(engine.start());  // flushes at once: online, and a cloud user is signed in
    // Delivered rows stay in the queue, marked done. The size is tested first, so the two indexes
    // are in range.
    const auto delivered = [this] {
        const auto rows = m_db.run([](Sql& sql) { return sql.select<SyncQueueRow>(""); });
        return rows.size() == 2 && rows[0].status == SyncStatusText::done && rows[1].status == SyncStatusText::done;
    };
    // An EXPECT and not an ASSERT, so that a failed delivery still reaches the dispose below.
    EXPECT_TRUE(test::waitUntil(delivered));
    await(engine.dispose());

    // The document is looked up by the id of the local row, which ties the two together.
    const auto document = [this](const CashMovementRow& row) {
        return await(
            adminStore().get(cloud::DocumentPath::parse(QStringLiteral("tenants/demo/cash_movements/") + row.id)));
    };
    const auto in = document(paidIn);
    // Stops here if the document is missing, because the lines below dereference its fields.
    ASSERT_TRUE(in.exists);
    EXPECT_EQ(in.field(QStringLiteral("type"))->stringValue(), QStringLiteral("paid_in"));
    EXPECT_EQ(in.field(QStringLiteral("amount_piastres"))->intValue(), 5'000);
    // The nulls of the queued body must arrive as null fields, not be dropped on the way.
    EXPECT_TRUE(in.field(QStringLiteral("categoryId"))->isNull());
    EXPECT_TRUE(in.field(QStringLiteral("itemId"))->isNull());
    EXPECT_TRUE(in.field(QStringLiteral("note"))->isNull());

    const auto out = document(expense);
    ASSERT_TRUE(out.exists);
    // The same eleven members as in the queued body, with nothing added by the delivery.
    EXPECT_EQ(out.data.size(), 11);
    EXPECT_EQ(out.field(QStringLiteral("type"))->stringValue(), QStringLiteral("expense"));
    EXPECT_EQ(out.field(QStringLiteral("categoryId"))->stringValue(), QStringLiteral("ec_supplies"));
    EXPECT_EQ(out.field(QStringLiteral("itemId"))->stringValue(), QStringLiteral("ei_gas"));
    EXPECT_EQ(out.field(QStringLiteral("cashierId"))->stringValue(), QStringLiteral("u_cashier"));
    EXPECT_EQ(out.field(QStringLiteral("createdAt"))->intValue(), expense.createdAtUtcMs);
}

}  // namespace
}  // namespace velbay
