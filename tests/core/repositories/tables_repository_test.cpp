// The table status machine, transfers, layout, and the merges of cloud copies, on a real database file;
// the one-time pull and the delivery of a queued table against the local cloud.
#include "core/repositories/tables_repository.h"

#include "core/cloud/shift_remote.h"
#include "core/db/daos/held_carts_dao.h"
#include "core/db/daos/orders_dao.h"
#include "core/db/daos/sync_queue_dao.h"
#include "core/db/daos/tables_dao.h"
#include "core/sync/firestore_op_writer.h"
#include "core/sync/sync_engine.h"
#include "core/sync/sync_status.h"
#include "support/emulator_container.h"
#include "support/fake_clock.h"
#include "support/fake_connectivity.h"
#include "support/local_backend_fixture.h"
#include "support/temp_database.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace velbay {
namespace {

using Json = nlohmann::ordered_json;
using cloud::Map;
using cloud::Value;
using test::await;

const QString kTablesTenant = QStringLiteral("t1");
const QString kTablesBranch = QStringLiteral("b1");

// The default version of 100 is far below the clock of the local tests, so any change made through
// the repository shows as a newer time. The label is the id in capitals, \"dst\" giving \"DST\",
// which the transfer test finds again in the order patch.
TableRow tableRow(const QString& id, const QString& status = QStringLiteral("free"), std::int64_t updatedAtMs = 100)
{
    TableRow row;
    row.id = id;
    row.tenantId = kTablesTenant;
    row.branchId = kTablesBranch;
    row.label = id.toUpper();
    row.section = QStringLiteral("Hall");
    row.status = status;
    row.updatedAtUtcMs = updatedAtMs;
    return row;
}

// Sets order o1 and seating time 50 whatever status is passed, even \"free\". Such a row could not
// come from the normal flow, but it makes visible whether an operation keeps, replaces or clears
// the two fields.
TableRow occupiedRow(const QString& id, const QString& status = QStringLiteral("occupied"))
{
    TableRow row = tableRow(id, status);
    row.currentOrderId = QStringLiteral("o1");
    row.seatedAtUtcMs = 50;
    return row;
}

// The error text a call fails with, or "" when it succeeds.
template <class T>
QString failureOf(QCoro::Task<T> task)
{
    try {
        // Only a TableStateError, the refusal of an operation, becomes text. Any other exception,
        // such as a database failure, passes through and fails the test, so it cannot be mistaken
        // for a refusal.
        await(std::move(task));
    } catch (const TableStateError& e) {
        return e.message();
    }
    return {};
}

// Works on the local database alone: the repository gets no cloud store. Rows are planted and read
// through the DAO, past the repository, so whatever is in the queue was put there by the operation
// under test and not by the setup.
class TablesRepositoryTest : public ::testing::Test {
protected:
    // Writes through the DAO directly, so any status text can be planted, including ones the state
    // machine would never produce, and nothing is queued.
    void store(const TableRow& row) { m_db.run(&TablesDao::upsert, row); }
    std::optional<TableRow> stored(const QString& id) { return m_db.run(&TablesDao::findById, id); }
    std::vector<SyncQueueRow> queued()
    {
        // Ordered by rowid, which gives the order of insertion; the transfer test depends on it to
        // tell the order, source and destination rows apart.
        return m_db.run([](Sql& sql) { return sql.select<SyncQueueRow>("ORDER BY rowid"); });
    }
    // The "table" body of a queue row.
    static Json bodyOf(const SyncQueueRow& row) { return Json::parse(row.payload.toStdString())["table"]; }

    // Every write to the queue fails from now on (all of them, or those whose payload contains `marker`).
    void breakTheQueue(const QString& marker = QString())
    {
        // The marker is pasted into a quoted SQL literal, so it must not contain a single quote.
        // With no marker the trigger has no WHEN clause and fires on every insert.
        const QString when =
            marker.isEmpty() ? QString() : QStringLiteral(" WHEN instr(NEW.payload, '%1') > 0").arg(marker);
        m_db.run([when](Sql& sql) {
            // ABORT makes the insert fail with an exception but undoes that one statement only.
            // Whatever the repository wrote before it disappears only through the rollback of its
            // own transaction, which is what the failure tests are after.
            sql.execute(QStringLiteral("CREATE TRIGGER broken_queue BEFORE INSERT ON sync_queue%1 "
                                       "BEGIN SELECT RAISE(ABORT, 'queue unavailable'); END")
                            .arg(when)
                            .toStdString());
        });
    }

    test::TempDatabase m_db;
    test::FakeClock m_clock{10'000};
    TablesRepository m_tables{m_db.db, m_clock, nullptr};
};

TEST_F(TablesRepositoryTest, WireTextsReadBackAndUnknownTextsReadAsFree)
{
    for (const TableStatus status : {TableStatus::free, TableStatus::occupied, TableStatus::billRequested,
                                     TableStatus::reserved, TableStatus::cleaning}) {
        EXPECT_EQ(TableStatusWire::fromWire(TableStatusWire::wire(status)), status);
    }
    EXPECT_EQ(TableStatusWire::wire(TableStatus::billRequested), QStringLiteral("bill_requested"));
    // Matching is exact and case sensitive: \"Occupied\" is not \"occupied\", and the enumerator's
    // name \"billRequested\" is not the wire text \"bill_requested\".
    for (const char* text : {"", "dirty", "Occupied", "billRequested"}) {
        EXPECT_EQ(TableStatusWire::fromWire(QString::fromLatin1(text)), TableStatus::free) << text;
    }
}

// Every operation from every state: the five operations are the five targets.
TEST_F(TablesRepositoryTest, TransitionMatrix)
{
    struct Operation {
        const char* target;
        // A plain function pointer is enough because the lambdas below capture nothing. The id is
        // taken by value and moved on, so the task does not depend on a string owned by the loop.
        QCoro::Task<TableRow> (*run)(TablesRepository&, QString);
    };
    // seat is given o2 while the planted rows hold o1, so the checks can tell a replaced order
    // from a kept one.
    const Operation operations[] = {
        {"free", [](TablesRepository& t, QString id) { return t.markFree(std::move(id)); }},
        {"occupied", [](TablesRepository& t, QString id) { return t.seat(std::move(id), QStringLiteral("o2")); }},
        {"bill_requested", [](TablesRepository& t, QString id) { return t.requestBill(std::move(id)); }},
        {"reserved", [](TablesRepository& t, QString id) { return t.reserve(std::move(id)); }},
        {"cleaning", [](TablesRepository& t, QString id) { return t.clear(std::move(id)); }},
    };
    // from -> the targets it may reach (a change to the same status always goes through).
    const std::map<QString, QString> allowed = {
        {QStringLiteral("free"), QStringLiteral("free occupied reserved")},
        {QStringLiteral("occupied"), QStringLiteral("occupied bill_requested cleaning free")},
        {QStringLiteral("bill_requested"), QStringLiteral("bill_requested occupied cleaning free")},
        {QStringLiteral("reserved"), QStringLiteral("reserved occupied free")},
        {QStringLiteral("cleaning"), QStringLiteral("cleaning free")},
    };
    // Gives each of the 25 pairs a table of its own, t1 to t25, so no pair starts from what an
    // earlier one left behind. By the map above 16 pairs go through and 9 are refused.
    int n = 0;
    for (const auto& [from, targets] : allowed) {
        for (const Operation& operation : operations) {
            const QString target = QString::fromLatin1(operation.target);
            const QString id = QStringLiteral("t%1").arg(++n);
            const TableRow before = occupiedRow(id, from);
            store(before);
            const std::size_t queuedBefore = queued().size();
            // Moves the time for every pair, so that even a change to the same status must show a
            // new version.
            m_clock.advance(1'000);
            SCOPED_TRACE((from + QStringLiteral(" -> ") + target).toStdString());

            const QString failure = failureOf(operation.run(m_tables, id));
            if (!targets.split(QLatin1Char(' ')).contains(target)) {
                EXPECT_EQ(failure, QStringLiteral("Illegal transition %1 → %2").arg(from, target));
                // The whole row is compared, not only the status: a refused operation may not
                // touch the version, the order or the seating time either.
                EXPECT_EQ(stored(id), before);
                EXPECT_EQ(queued().size(), queuedBefore);
                continue;
            }
            // Stops the test here, since the checks below would only repeat the failure of an
            // operation that did not run.
            ASSERT_EQ(failure, QString());
            const TableRow after = *stored(id);
            EXPECT_EQ(after.status, target);
            EXPECT_EQ(after.updatedAtUtcMs, m_clock.nowMs());
            // Seating takes the given order and restarts the seating time from every state that
            // allows it. A table going from bill_requested back to occupied therefore loses its
            // old time of 50.
            if (target == QStringLiteral("occupied")) {
                EXPECT_EQ(after.currentOrderId, QStringLiteral("o2"));
                EXPECT_EQ(after.seatedAtUtcMs, m_clock.nowMs());
            } else if (target == QStringLiteral("free") || target == QStringLiteral("cleaning")) {
                // Both ways of ending a visit drop the order and the seating time; cleaning does
                // not hold on to them until the table is freed.
                EXPECT_EQ(after.currentOrderId, std::nullopt);
                EXPECT_EQ(after.seatedAtUtcMs, std::nullopt);
            } else {
                // Asking for the bill and reserving change the status and version only, so the
                // planted o1 and 50 must still be there.
                EXPECT_EQ(after.currentOrderId, before.currentOrderId);
                EXPECT_EQ(after.seatedAtUtcMs, before.seatedAtUtcMs);
            }
            const auto rows = queued();
            ASSERT_EQ(rows.size(), queuedBefore + 1);
            EXPECT_EQ(bodyOf(rows.back())["status"], target.toStdString());
        }
    }
}

TEST_F(TablesRepositoryTest, OperationsOnTheEdgesOfTheMachine)
{
    // Three starting points: a table that is free already, one that is occupied, and one whose
    // stored status is no known wire text.
    store(tableRow(QStringLiteral("free"), QStringLiteral("free"), 100));
    store(occupiedRow(QStringLiteral("busy")));
    store(tableRow(QStringLiteral("odd"), QStringLiteral("dirty")));

    // Freeing a free table is a change of its own: a new version, queued.
    m_clock.set(5'000);
    // The row is stored at version 100, so 5'000 proves that the change from free to free was
    // really written and not skipped as having no effect.
    EXPECT_EQ(await(m_tables.markFree(QStringLiteral("free"))).updatedAtUtcMs, 5'000);
    ASSERT_EQ(queued().size(), 1u);
    EXPECT_EQ(queued()[0].createdAtUtcMs, 5'000);

    // Seating an occupied table again keeps its order and seats it anew.
    m_clock.set(6'000);
    // No order is passed here, unlike in the matrix, so o1 has to stay while the seating time
    // moves from 50 to 6'000.
    const TableRow reseated = await(m_tables.seat(QStringLiteral("busy")));
    EXPECT_EQ(reseated.currentOrderId, QStringLiteral("o1"));
    EXPECT_EQ(reseated.seatedAtUtcMs, 6'000);

    // A status this till does not know is free.
    EXPECT_EQ(failureOf(m_tables.clear(QStringLiteral("odd"))), QStringLiteral("Illegal transition free → cleaning"));
    // Read as free, \"dirty\" may become occupied, and the known status then replaces the unknown
    // text. The refused clear just above has left the row as it was.
    EXPECT_EQ(await(m_tables.seat(QStringLiteral("odd"), QStringLiteral("o9"))).status, QStringLiteral("occupied"));

    EXPECT_EQ(failureOf(m_tables.seat(QStringLiteral("nope"))), QStringLiteral("Unknown table: nope"));
    // Three operations succeeded: the freeing, the second seating and the seating of the odd
    // table. The two refusals added no row.
    EXPECT_EQ(queued().size(), 3u);
}

TEST_F(TablesRepositoryTest, QueueRowCarriesTheWholeTableTimedAtTheChange)
{
    // The changed fields get values unlike their defaults, so a member filled from the wrong
    // column shows up. posY and height keep their defaults on purpose, to show that these are sent
    // as well.
    TableRow row = occupiedRow(QStringLiteral("tb1"));
    row.capacity = 6;
    row.posX = 0.25;
    row.width = 0.5;
    row.sortOrder = 3;
    store(row);
    m_clock.set(7'000);
    // Asking for the bill keeps the order and the seating time, which is why the expected body
    // still has o1 and 50 next to the new status.
    await(m_tables.requestBill(QStringLiteral("tb1")));

    const auto rows = queued();
    ASSERT_EQ(rows.size(), 1u);
    const SyncQueueRow& queueRow = rows[0];
    EXPECT_EQ(queueRow.operation, QStringLiteral("table.upsert"));
    EXPECT_EQ(queueRow.status, QStringLiteral("pending"));
    EXPECT_EQ(queueRow.retries, 0);
    EXPECT_EQ(queueRow.maxRetries, 9);
    // Both times equal the table's new version of 7'000, so the row is due at once.
    EXPECT_EQ(queueRow.createdAtUtcMs, 7'000);
    EXPECT_EQ(queueRow.nextAttemptUtcMs, 7'000);
    const Json payload = Json::parse(queueRow.payload.toStdString());
    // The JSON type keeps members in the order they were written, so begin() really is the first
    // member of the payload.
    EXPECT_EQ(payload.begin().key(), "tenantId");
    EXPECT_EQ(payload["tenantId"], "t1");
    const Json expected = Json::parse(R"({"id": "tb1", "tenantId": "t1", "branchId": "b1", "label": "TB1",
        "section": "Hall", "capacity": 6, "status": "bill_requested", "currentOrderId": "o1", "priorOrderId": "o1", "seatedAt": 50,
        "posX": 0.25, "posY": 0.0, "width": 0.5, "height": 0.12, "sortOrder": 3, "updatedAt": 7000})");
    EXPECT_EQ(payload["table"], expected);
    EXPECT_EQ(payload["table"].dump(), expected.dump());  // the same members in the same order
    // JSON equality takes 0 and 0.0 as the same number. This check pins the type: a coordinate
    // stays a floating-point number even when its value is whole.
    EXPECT_TRUE(payload["table"]["posY"].is_number_float());

    // A table without order or section sends nulls.
    await(m_tables.markFree(QStringLiteral("tb1")));
    const Json freed = bodyOf(queued().back());
    EXPECT_TRUE(freed["currentOrderId"].is_null());
    EXPECT_TRUE(freed["seatedAt"].is_null());
}

TEST_F(TablesRepositoryTest, TransferRefusals)
{
    // One table for each status the cases need. The ids that start with \"ghost\" are deliberately
    // never stored.
    store(occupiedRow(QStringLiteral("src")));
    store(occupiedRow(QStringLiteral("billed"), QStringLiteral("bill_requested")));
    store(tableRow(QStringLiteral("free")));
    store(tableRow(QStringLiteral("held"), QStringLiteral("reserved")));
    struct Case {
        const char* from;
        const char* to;
        const char* message;
    };
    // The cases also fix which check speaks first. Moving src to itself names that mistake
    // although src is not free either, and with two unknown tables the source is reported. A
    // source in bill_requested does not count as occupied.
    const Case cases[] = {
        {"src", "src", "Cannot transfer a table to itself"}, {"billed", "free", "Source table is not occupied"},
        {"src", "held", "Destination table is not free"},    {"src", "billed", "Destination table is not free"},
        {"ghost", "free", "Unknown table: ghost"},           {"src", "ghost", "Unknown table: ghost"},
        {"ghost1", "ghost2", "Unknown table: ghost1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failureOf(m_tables.transferOrder(QString::fromLatin1(c.from), QString::fromLatin1(c.to))),
                  QString::fromUtf8(c.message))
            << c.from << " -> " << c.to;
    }
    // Checked once after all seven refusals, which is enough: a write by any of them would still
    // show in the row or in the queue.
    EXPECT_EQ(*stored(QStringLiteral("src")), occupiedRow(QStringLiteral("src")));
    EXPECT_EQ(*stored(QStringLiteral("free")), tableRow(QStringLiteral("free")));
    EXPECT_TRUE(queued().empty());
}

TEST_F(TablesRepositoryTest, TransferMovesTheOrderAndQueuesSourceThenDestination)
{
    store(occupiedRow(QStringLiteral("src")));
    store(tableRow(QStringLiteral("dst")));
    // The source's order o1, sent from this till, and its tab with a line not sent yet.
    m_db.run([](Sql& sql) {
        // The order names src as its table, so the transfer has something to rewrite besides the
        // two table rows. Its update time of 40 is well before the transfer at 8'000.
        OrdersDao(sql).insertOrderWithItems(
            newOrderInsert(QStringLiteral("o1"), QStringLiteral("t1"), QStringLiteral("b1"), OrderStatus::sentToKitchen,
                           QStringLiteral("u1"), QStringLiteral("s1"), 40, 40)
                .set(&OrderRow::tableId, std::optional<QString>(QStringLiteral("src"))),
            {});
    });
    // The tab is tied to its table twice, by the tableId inside the cart and by the row id made
    // from the table's id. The transfer has to change both, or the destination would not find the
    // tab.
    CartState tab;
    tab.tableId = QStringLiteral("src");
    tab.fireOrderId = QStringLiteral("o1");
    CartLine unsent;
    unsent.lineId = QStringLiteral("tea");
    unsent.quantity = 1;
    tab.lines = {unsent};
    m_db.run(&HeldCartsDao::insert, HeldCartRow{.id = tableTabId(QStringLiteral("src")),
                                                .tenantId = QStringLiteral("t1"),
                                                .branchId = QStringLiteral("b1"),
                                                .cashierId = QStringLiteral("u1"),
                                                .label = QStringLiteral("src"),
                                                .cartJson = QString::fromStdString(tab.toJson().dump()),
                                                .status = HeldCartStatus::held,
                                                .createdAtUtcMs = 40});
    m_clock.set(8'000);
    // From here on, everything is expected to carry the one time of 8'000, on the tables, the
    // order and the queue rows alike.
    await(m_tables.transferOrder(QStringLiteral("src"), QStringLiteral("dst")));

    const TableRow source = *stored(QStringLiteral("src"));
    const TableRow destination = *stored(QStringLiteral("dst"));
    // The source goes to cleaning, not to free, so nobody can be seated there before it has been
    // freed.
    EXPECT_EQ(source.status, QStringLiteral("cleaning"));
    EXPECT_EQ(source.currentOrderId, std::nullopt);
    EXPECT_EQ(source.seatedAtUtcMs, std::nullopt);
    EXPECT_EQ(source.updatedAtUtcMs, 8'000);
    EXPECT_EQ(destination.status, QStringLiteral("occupied"));
    EXPECT_EQ(destination.currentOrderId, QStringLiteral("o1"));
    // The seating time travels with the order: it stays 50 and does not restart at 8'000, because
    // the guests have been seated since then.
    EXPECT_EQ(destination.seatedAtUtcMs, 50);
    EXPECT_EQ(destination.updatedAtUtcMs, 8'000);
    // The order, its tab and the cloud order moved with the tables, in the same write.
    const OrderRow order = *m_db.run(&OrdersDao::findById, QStringLiteral("o1"));
    EXPECT_EQ(order.tableId, QStringLiteral("dst"));
    EXPECT_EQ(order.updatedAtUtcMs, 8'000);
    // The tab's id depends on the table, so moving it means a row under the new id and none under
    // the old one. If the old row stayed, the same unsent line would exist on two tables.
    EXPECT_FALSE(m_db.run(&HeldCartsDao::findById, tableTabId(QStringLiteral("src"))).has_value());
    const std::optional<HeldCartRow> moved = m_db.run(&HeldCartsDao::findById, tableTabId(QStringLiteral("dst")));
    ASSERT_TRUE(moved.has_value());
    const CartState movedCart = CartState::fromJson(Json::parse(moved->cartJson.toStdString()));
    EXPECT_EQ(movedCart.tableId, QStringLiteral("dst"));
    EXPECT_EQ(movedCart.lines.size(), 1) << "the unsent line moves too";
    EXPECT_EQ(movedCart.fireOrderId, QStringLiteral("o1"));
    const auto rows = queued();
    // Three rows: the order's patch, then the source, then the destination. The moved tab is not
    // queued.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].operation, QStringLiteral("order.update"));
    // The patch holds only what changed on the order, and takes the label from the destination
    // table, \"DST\".
    EXPECT_EQ(Json::parse(rows[0].payload.toStdString()),
              Json::parse(R"({"tenantId":"t1","orderId":"o1","patch":{"tenantId":"t1","tableId":"dst",)"
                          R"("tableLabel":"DST","updatedAt":8000}})"));
    EXPECT_EQ(bodyOf(rows[1])["id"], "src");
    EXPECT_EQ(bodyOf(rows[2])["id"], "dst");
    for (const SyncQueueRow& row : rows) {
        EXPECT_EQ(row.createdAtUtcMs, 8'000);
    }

    // The source must be freed before it is seated again.
    EXPECT_EQ(failureOf(m_tables.seat(QStringLiteral("src"), QStringLiteral("o2"))),
              QStringLiteral("Illegal transition cleaning → occupied"));
    await(m_tables.markFree(QStringLiteral("src")));
    EXPECT_EQ(await(m_tables.seat(QStringLiteral("src"), QStringLiteral("o2"))).status, QStringLiteral("occupied"));
}

TEST_F(TablesRepositoryTest, TransferIsRolledBackWithItsQueueRowsWhenAWriteFails)
{
    store(occupiedRow(QStringLiteral("src")));
    store(tableRow(QStringLiteral("dst")));
    // The marker fits only the destination's body and relies on the payload being written without
    // spaces. No order or tab is stored here, so the four writes are two table rows and two queue
    // rows.
    breakTheQueue(QStringLiteral(R"("id":"dst")"));  // the last of the four writes fails

    EXPECT_THROW(await(m_tables.transferOrder(QStringLiteral("src"), QStringLiteral("dst"))), std::exception);
    EXPECT_EQ(*stored(QStringLiteral("src")), occupiedRow(QStringLiteral("src")));
    EXPECT_EQ(*stored(QStringLiteral("dst")), tableRow(QStringLiteral("dst")));
    // The source's queue row had already passed the trigger when the destination's failed, so an
    // empty queue shows that it was rolled back as well.
    EXPECT_TRUE(queued().empty());
}

// A change whose queue row cannot be stored is not kept: the cloud copy can never be lost.
TEST_F(TablesRepositoryTest, EveryProducerKeepsNothingWithoutItsQueueRow)
{
    store(tableRow(QStringLiteral("tb1")));
    breakTheQueue();
    m_clock.set(9'000);
    // Each of the three calls would succeed with a working queue: the table is free, the layout is
    // valid and the new row is complete. Only the queue can be the cause of the exception.
    EXPECT_THROW(await(m_tables.seat(QStringLiteral("tb1"), QStringLiteral("o1"))), std::exception);
    EXPECT_THROW(await(m_tables.saveLayout(QStringLiteral("tb1"), {.posX = 0.5})), std::exception);
    EXPECT_THROW(await(m_tables.upsertTable(tableRow(QStringLiteral("new"), QStringLiteral("free"), 9'000))),
                 std::exception);
    // Compared after both the seating and the layout change have failed, so neither left a trace
    // in the row, its version of 100 included.
    EXPECT_EQ(*stored(QStringLiteral("tb1")), tableRow(QStringLiteral("tb1")));
    EXPECT_EQ(stored(QStringLiteral("new")), std::nullopt);
}

TEST_F(TablesRepositoryTest, UpsertTableStoresTheRowAsGivenAtItsOwnTime)
{
    m_clock.set(9'000);
    const TableRow added = occupiedRow(QStringLiteral("new"), QStringLiteral("whatever"));  // no status check
    await(m_tables.upsertTable(added));
    EXPECT_EQ(*stored(QStringLiteral("new")), added);
    ASSERT_EQ(queued().size(), 1u);
    // The queue row takes the row's own version, 100, and not the clock's 9'000. The caller of
    // upsertTable therefore decides the time of the change.
    EXPECT_EQ(queued()[0].createdAtUtcMs, 100);
    EXPECT_EQ(queued()[0].nextAttemptUtcMs, 100);
}

TEST_F(TablesRepositoryTest, SaveLayoutClampsToTheFloorAndRefusesNonNumbers)
{
    // NaN needs a refusal of its own, because comparisons with it are false and a clamp built on
    // them has no meaningful result.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        TableLayout layout;
        TableLayout stored;  // ignored when refused
        bool refused;
    };
    // Finite values are pulled into the range 0 to 1, ends included: 1.3 becomes 1.0 and -0.2
    // becomes 0.0. Infinity is refused and not clamped to an end, and one bad member refuses the
    // whole layout.
    const Case cases[] = {
        {{.posX = 1.3, .posY = 0.4, .width = -0.2, .height = 0.2},
         {.posX = 1.0, .posY = 0.4, .width = 0.0, .height = 0.2},
         false},
        {{.posX = -0.5, .posY = 7.0, .width = 1.0, .height = 0.0},
         {.posX = 0.0, .posY = 1.0, .width = 1.0, .height = 0.0},
         false},
        {{.posX = nan}, {}, true},
        {{.posY = nan}, {}, true},
        {{.width = nan}, {}, true},
        {{.height = inf}, {}, true},
        {{.posX = -inf}, {}, true},
    };
    store(tableRow(QStringLiteral("tb1")));
    for (const Case& c : cases) {
        // Read again for each case, because the accepted cases change the same table and the next
        // one starts from their result.
        const TableRow before = *stored(QStringLiteral("tb1"));
        const std::size_t queuedBefore = queued().size();
        m_clock.advance(1'000);
        const QString failure = failureOf(m_tables.saveLayout(QStringLiteral("tb1"), c.layout));
        const TableRow after = *stored(QStringLiteral("tb1"));
        if (c.refused) {
            EXPECT_EQ(failure, QStringLiteral("Invalid layout value"));
            EXPECT_EQ(after, before);
            EXPECT_EQ(queued().size(), queuedBefore);
            continue;
        }
        EXPECT_EQ(failure, QString());
        // Exact comparison of doubles is right here: a value is either stored untouched or
        // replaced by exactly 0.0 or 1.0.
        EXPECT_EQ(after.posX, c.stored.posX);
        EXPECT_EQ(after.posY, c.stored.posY);
        EXPECT_EQ(after.width, c.stored.width);
        EXPECT_EQ(after.height, c.stored.height);
        EXPECT_EQ(after.updatedAtUtcMs, m_clock.nowMs());
        EXPECT_EQ(after.status, before.status);
        ASSERT_EQ(queued().size(), queuedBefore + 1);
        EXPECT_EQ(queued().back().createdAtUtcMs, m_clock.nowMs());
    }
    // The layout is left at its defaults and is valid, so the refusal can only be about the table.
    EXPECT_EQ(failureOf(m_tables.saveLayout(QStringLiteral("nope"), {})), QStringLiteral("Unknown table: nope"));
}

// A till whose copy of the table is stale (another till seated it a moment ago) moves the table without
// sending its stale status, order and seating time back: the queued body is the placement alone.
TEST_F(TablesRepositoryTest, SaveLayoutChangesAndQueuesOnlyThePlacement)
{
    store(occupiedRow(QStringLiteral("tb1")));
    m_clock.set(7'000);
    await(m_tables.saveLayout(QStringLiteral("tb1"), {.posX = 0.25, .posY = 0.5, .width = 0.2, .height = 0.1}));

    // The local row keeps its order, status and seating time; apart from the placement only its
    // version moves, from 100 to 7'000.
    TableRow expected = occupiedRow(QStringLiteral("tb1"));
    expected.posX = 0.25;
    expected.posY = 0.5;
    expected.width = 0.2;
    expected.height = 0.1;
    expected.updatedAtUtcMs = 7'000;
    EXPECT_EQ(stored(QStringLiteral("tb1")), expected);
    ASSERT_EQ(queued().size(), 1u);
    EXPECT_EQ(queued()[0].operation, QStringLiteral("table.upsert"));
    // The body has no label, status, order or seating time, so applying it cannot overwrite what
    // another till set. The time is sent twice, once for the layout alone and once for the table.
    EXPECT_EQ(Json::parse(queued()[0].payload.toStdString()),
              Json::parse(R"({"tenantId": "t1", "table": {"id": "tb1", "tenantId": "t1", "branchId": "b1",
                  "posX": 0.25, "posY": 0.5, "width": 0.2, "height": 0.1,
                  "layoutUpdatedAt": 7000, "updatedAt": 7000}})"));
}

// What a document of another till makes of the local row; the local row is at version 1000.
TEST_F(TablesRepositoryTest, RemoteDocumentsReplaceOlderRowsAndBreakTies)
{
    // Later than every version used below, so a merge that stamped rows with the local time
    // instead of the document's would be noticed.
    m_clock.set(50'000);
    // The id appears only in the path and not in the data, so the merge has to take the table's id
    // from there.
    const auto doc = [](const QString& id, Map data) {
        cloud::DocumentSnapshot snapshot;
        snapshot.path = cloud::DocumentPath::parse(QStringLiteral("tenants/t1/tables/") + id);
        snapshot.exists = true;
        snapshot.data = std::move(data);
        return snapshot;
    };
    // Just 1 above the local version of 1'000. Together with 999 and 1'000 in the cases, this
    // tests both sides of the boundary and the tie itself.
    const Map newer{{"label", "Remote"}, {"status", "occupied"}, {"updatedAt", 1'001}};
    struct Case {
        const char* name;
        Map data;
        std::optional<QString> label;  // the local row's label afterwards; nothing = deleted
    };
    // A tie goes to the cloud for changes and deletions alike, and a document without a time
    // counts as newer. A document without a label is not taken as a table at all, even at version
    // 2'000.
    const Case cases[] = {
        // Two tills' changes merged in the cloud at one time: the cloud's row is the one every till keeps.
        {"equal time, another row: the cloud's", {{"label", "Remote"}, {"updatedAt", 1'000}}, QStringLiteral("Remote")},
        {"newer replaces", newer, QStringLiteral("Remote")},
        {"older is ignored", {{"label", "Remote"}, {"updatedAt", 999}}, QStringLiteral("Local")},
        {"no label is skipped", {{"status", "occupied"}, {"updatedAt", 2'000}}, QStringLiteral("Local")},
        {"no updatedAt wins", {{"label", "Remote"}}, QStringLiteral("Remote")},
        {"older deletion ignored", {{"deleted", true}, {"updatedAt", 999}}, QStringLiteral("Local")},
        {"equal deletion deletes", {{"deleted", true}, {"updatedAt", 1'000}}, std::nullopt},
        {"deletion without time deletes", {{"deleted", true}}, std::nullopt},
        {"deleted false is a table",
         {{"deleted", false}, {"label", "Remote"}, {"updatedAt", 1'001}},
         QStringLiteral("Remote")},
    };
    for (const Case& c : cases) {
        // Planted afresh for each case, since the one before may have replaced or deleted the row.
        TableRow local = occupiedRow(QStringLiteral("tb1"));
        local.label = QStringLiteral("Local");
        local.updatedAtUtcMs = 1'000;
        store(local);
        await(m_tables.applyRemoteTables(kTablesBranch, {doc(QStringLiteral("tb1"), c.data)}, kTablesTenant));
        const auto after = stored(QStringLiteral("tb1"));
        // A missing row becomes an empty optional, so deletion and label are covered by one
        // comparison.
        EXPECT_EQ(after ? std::optional<QString>(after->label) : std::nullopt, c.label) << c.name;
    }
    // A merge never queues anything. If it did, each till would send back what it had just
    // received.
    EXPECT_TRUE(queued().empty());

    // The same row at the same time is not written again, so no watcher hears of a change.
    TableRow local = occupiedRow(QStringLiteral("tb1"));
    store(local);
    // The return value tells whether a row was written. An identical row at the same time gives
    // false, while another posX at that same time gives true, so ties are settled by content and
    // not by the time alone.
    EXPECT_FALSE(m_db.run(&TablesDao::upsertUnlessOlder, local));
    local.posX = 0.5;
    EXPECT_TRUE(m_db.run(&TablesDao::upsertUnlessOlder, local));

    // A replaced row takes every column from the document, tenant and branch from the caller, and the
    // defaults for what the document lacks or holds in an unusable form.
    await(m_tables.applyRemoteTables(kTablesBranch,
                                     {doc(QStringLiteral("tb2"), {{"label", "T2"},
                                                                  {"tenantId", "other"},
                                                                  {"branchId", "b9"},
                                                                  {"capacity", 6.0},
                                                                  {"status", "reserved"},
                                                                  {"posX", std::nan("")},
                                                                  {"posY", 0.5},
                                                                  {"width", "wide"},
                                                                  {"seatedAt", 70},
                                                                  {"currentOrderId", 5},
                                                                  {"updatedAt", 3'000}}),
                                      doc(QStringLiteral("tb3"), {{"deleted", true}, {"updatedAt", 3'000}})},
                                     kTablesTenant));
    // What is not set here must come out as the default: posX because it was NaN, width because it
    // was text, and the order because it was a number. The capacity of 6.0 is usable and becomes
    // 6, while the document's own tenant and branch are ignored.
    TableRow expected;
    expected.id = QStringLiteral("tb2");
    expected.tenantId = kTablesTenant;
    expected.branchId = kTablesBranch;
    expected.label = QStringLiteral("T2");
    expected.capacity = 6;
    expected.status = QStringLiteral("reserved");
    expected.seatedAtUtcMs = 70;
    expected.posY = 0.5;
    expected.updatedAtUtcMs = 3'000;
    EXPECT_EQ(stored(QStringLiteral("tb2")), expected);
    // Deleting a table this till never had is no error and leaves no row behind.
    EXPECT_EQ(stored(QStringLiteral("tb3")), std::nullopt);
    EXPECT_TRUE(queued().empty());
}

// Merges and local changes started together end in the newest state, whatever order they run in.
TEST_F(TablesRepositoryTest, OverlappingMergesEndInTheNewestState)
{
    // Builds the same table each time, with only status and version varying, so the version alone
    // decides which snapshot should win.
    const auto snapshot = [](const char* status, std::int64_t version) {
        cloud::DocumentSnapshot document;
        document.path = cloud::DocumentPath::parse(QStringLiteral("tenants/t1/tables/tb1"));
        document.exists = true;
        document.data = {{"label", "T1"}, {"status", status}, {"updatedAt", version}};
        return QList<cloud::DocumentSnapshot>{document};
    };
    for (const bool newerFirst : {true, false}) {
        store(tableRow(QStringLiteral("tb1"), QStringLiteral("free"), 1'000));
        // Both merges are started before either is awaited, which is what lets them overlap;
        // awaiting the first right away would run them one after the other.
        auto newer = m_tables.applyRemoteTables(kTablesBranch, snapshot("bill_requested", 3'000), kTablesTenant);
        auto older = m_tables.applyRemoteTables(kTablesBranch, snapshot("occupied", 2'000), kTablesTenant);
        if (newerFirst) {
            await(std::move(newer));
            await(std::move(older));
        } else {
            await(std::move(older));
            await(std::move(newer));
        }
        // Version 3'000 has to win over 2'000 in both rounds. A merge that compared against a row
        // read too early could let the older one overwrite it.
        EXPECT_EQ(stored(QStringLiteral("tb1"))->status, QStringLiteral("bill_requested")) << newerFirst;
    }

    // A local change made while an older snapshot is on its way stays.
    store(tableRow(QStringLiteral("tb1"), QStringLiteral("free"), 1'000));
    m_clock.set(5'000);
    // The row is at 1'000 when both calls start, so 4'000 looks newer than it. The merge must
    // compare with the version found at the time of writing, 5'000, for the reservation to
    // survive.
    auto reserve = m_tables.reserve(QStringLiteral("tb1"));
    auto stale = m_tables.applyRemoteTables(kTablesBranch, snapshot("occupied", 4'000), kTablesTenant);
    await(std::move(reserve));
    await(std::move(stale));
    EXPECT_EQ(stored(QStringLiteral("tb1"))->status, QStringLiteral("reserved"));
}

TEST_F(TablesRepositoryTest, PullWithoutCloudDoesNothing)
{
    // The repository was built with a null store, so the pull has to end quietly, neither throwing
    // nor adding tables.
    await(m_tables.syncFromFirestore(kTablesBranch, kTablesTenant));
    EXPECT_TRUE(await(m_tables.findById(QStringLiteral("tb1"))) == std::nullopt);
}

// Against the local cloud with the demo seed, as the demo cashier (the security rules apply).
class TablesRepositoryCloudTest : public test::LocalBackendTest {
protected:
    void SetUp() override
    {
        LocalBackendTest::SetUp();
        // A skip in the base class only leaves the base's SetUp, not this one. Without this return
        // the sign-in would be tried with no backend running.
        if (IsSkipped()) {
            return;
        }
        m_user = signIn(QStringLiteral("demo"), QStringLiteral("222222"));
        // The repository gets a plain pointer to a store owned by m_user. Members are destroyed in
        // reverse order, so m_tables, declared last, goes before the user, the clock and the
        // database it was built from.
        m_tables = std::make_unique<TablesRepository>(m_db.db, m_clock, m_user.store.get());
    }

    std::optional<TableRow> stored(const QString& id) { return m_db.run(&TablesDao::findById, id); }

    test::TempDatabase m_db;
    // Starts at the real time, because the backend on the other side is a running process that
    // does not follow this clock.
    test::FakeClock m_clock{QDateTime::currentMSecsSinceEpoch()};
    test::SignedInUser m_user;
    std::unique_ptr<TablesRepository> m_tables;
};

TEST_F(TablesRepositoryCloudTest, PullAddsMissingTablesAndRemovesDeletedOnes)
{
    const QString downtown = QStringLiteral("br_downtown");
    // One table that the cloud has too, but with a different label here, and below it one that the
    // cloud marks as deleted. The pull should leave the first alone and remove the second.
    TableRow mine = tableRow(QStringLiteral("t_dt_1"));
    mine.branchId = downtown;
    mine.label = QStringLiteral("Mine");
    TableRow removed = tableRow(QStringLiteral("t_dt_old"));
    removed.branchId = downtown;
    m_db.run(&TablesDao::upsert, mine);
    m_db.run(&TablesDao::upsert, removed);

    await(m_tables->syncFromFirestore(downtown, QStringLiteral("demo")));

    const auto rows = m_db.run(&TablesDao::listForBranch, downtown, QStringLiteral("demo"));
    QStringList ids;
    for (const TableRow& row : rows) {
        ids << row.id;
    }
    // t_dt_1 is absent although it is stored: the local row was planted under tenant t1, and the
    // list asks for tenant demo. The check below finds it by its id alone.
    EXPECT_EQ(ids, (QStringList{QStringLiteral("t_dt_2"), QStringLiteral("t_dt_3"), QStringLiteral("t_dt_4"),
                                QStringLiteral("t_dt_5"), QStringLiteral("t_dt_6"), QStringLiteral("t_dt_7")}));
    EXPECT_EQ(stored(QStringLiteral("t_dt_1")), mine);  // never overwritten by the pull
    EXPECT_EQ(stored(QStringLiteral("t_dt_old")), std::nullopt);
    EXPECT_EQ(stored(QStringLiteral("t_ml_1")), std::nullopt);
    const TableRow reserved = *stored(QStringLiteral("t_dt_4"));
    EXPECT_EQ(reserved.status, QStringLiteral("reserved"));
    EXPECT_EQ(reserved.label, QStringLiteral("T4"));
    EXPECT_EQ(reserved.posX, 0.65);
    EXPECT_EQ(reserved.sortOrder, 4);
    EXPECT_EQ(reserved.tenantId, QStringLiteral("demo"));
    // Pulled tables and removals come from the cloud, so none of them may be queued to go back
    // there.
    EXPECT_TRUE(m_db.run([](Sql& sql) { return sql.select<SyncQueueRow>(""); }).empty());
}

TEST_F(TablesRepositoryCloudTest, QueuedTableIsDeliveredWithItsMembersAndBothVersions)
{
    const auto functions = std::make_unique<cloud::FunctionsClient>(settings(), &network(), m_user.auth.get());
    // The writer uses the signed-in user's store, so the delivery is subject to the security rules
    // like that of a real till.
    FirestoreOpWriter writer(*m_user.store, ShiftRemote(*m_user.auth, *functions),
                             [] { return QStringLiteral("demo"); });
    SyncStatusNotifier status;
    test::FakeConnectivity connectivity;
    SyncEngine engine(m_db.db, status, writer, connectivity, m_clock, [] { return true; });

    // Tenant and branch are changed to those of the demo user, because the helper's t1 and b1 are
    // not part of the seeded data.
    TableRow added = occupiedRow(QStringLiteral("t_new"));
    added.tenantId = QStringLiteral("demo");
    added.branchId = QStringLiteral("br_downtown");
    // An empty section must reach the document as an explicit null and not as a missing member.
    added.section.reset();
    added.posX = 0.5;
    added.updatedAtUtcMs = m_clock.nowMs();
    await(m_tables->upsertTable(added));
    await(engine.start());  // flushes at once: online, and a cloud user is signed in
    // A delivered row stays in the queue and is marked done, so the test waits for that status and
    // not for an empty queue. The size check also rules out any extra row.
    const auto delivered = [this] {
        const auto rows = m_db.run([](Sql& sql) { return sql.select<SyncQueueRow>(""); });
        return rows.size() == 1 && rows[0].status == SyncStatusText::done;
    };
    // An EXPECT, not an ASSERT: on a timeout the test goes on to dispose of the engine, which uses
    // the writer, notifier and connectivity declared above it.
    EXPECT_TRUE(test::waitUntil(delivered));
    await(engine.dispose());

    const auto path = cloud::DocumentPath::parse(QStringLiteral("tenants/demo/tables/t_new"));
    // Read through the admin store and not the user's own, so the check sees what the server
    // holds, independent of the client that wrote it.
    const auto document = await(adminStore().get(path));
    ASSERT_TRUE(document.exists);
    // Capacity, size and sort order are the row's defaults. The three times are all the row's own
    // version: a whole table changes its layout and its state together, so both separate versions
    // move with it.
    const Map expected{{"id", "t_new"},
                       {"tenantId", "demo"},
                       {"branchId", "br_downtown"},
                       {"label", "T_NEW"},
                       {"section", cloud::Null{}},
                       {"capacity", 4},
                       {"status", "occupied"},
                       {"currentOrderId", "o1"},
                       {"priorOrderId", "o1"},
                       {"seatedAt", 50},
                       {"posX", 0.5},
                       {"posY", 0.0},
                       {"width", 0.12},
                       {"height", 0.12},
                       {"sortOrder", 0},
                       {"updatedAt", added.updatedAtUtcMs},
                       {"layoutUpdatedAt", added.updatedAtUtcMs},
                       {"stateUpdatedAt", added.updatedAtUtcMs}};
    EXPECT_EQ(document.data, expected);
}

}  // namespace
}  // namespace velbay
