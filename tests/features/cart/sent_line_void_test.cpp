// The void of a line already sent to the kitchen, without a window: a real database file, the kitchen's
// loopback test printer, and the branch's printer settings in this run's Firestore emulator. Each case
// fires a fresh dine-in order at a table of its own and then voids a line of it.
#include "features/cart/sent_line_void.h"

#include "core/cloud/cloud_await.h"
#include "core/db/daos/held_carts_dao.h"
#include "core/db/daos/orders_dao.h"
#include "core/db/daos/products_dao.h"
#include "core/db/daos/sync_queue_dao.h"
#include "core/db/daos/tables_dao.h"
#include "support/branch_session.h"
#include "support/cart_setup.h"
#include "support/emulator_test.h"
#include "support/fake_printer.h"
#include "support/local_shift.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace velbay {
namespace {

// The tenant and branch are the ones SetUp() signs in at. The stock of 10 is not refilled between
// the cases of the table, which waste 3 and then 1 cake, so the test compares the stock before and
// after each void and not with a fixed number.
ProductRow voidTestProduct(const char* id)
{
    ProductRow row;
    row.id = QString::fromLatin1(id);
    row.tenantId = QStringLiteral("t1");
    row.branchId = QStringLiteral("br1");
    row.nameEn = QString::fromLatin1(id);
    row.nameAr = QStringLiteral("صنف ") + row.id;
    row.pricePiastres = 1'000;
    row.stockQty = 10;
    return row;
}

// The printer id "k" has to be the id of the device that SetUp() configures, since it ties the
// line to the loopback printer whose tickets the test counts. The line id made here is a base that
// fireAtTable() extends for each order.
CartLine voidTestLine(const char* productId, std::int64_t quantity)
{
    CartLine line;
    line.lineId = QStringLiteral("line-") + QString::fromLatin1(productId);
    line.productId = QString::fromLatin1(productId);
    line.nameEn = QString::fromLatin1(productId);
    line.nameAr = QStringLiteral("صنف ") + line.productId;
    line.quantity = quantity;
    line.unitPricePiastres = 1'000;
    line.kitchenPrinterIds = {QStringLiteral("k")};
    return line;
}

// A ready answer of the approval step, so no dialog is needed. The user id is expected back in the
// audit entry as the approver, and the reason both there and on the kitchen's VOID ticket.
const ManagerOverrideResult kVoidApproval{
    .approval = {.userId = QStringLiteral("u_mgr")}, .reason = QStringLiteral("dropped"), .pin = {}};

class SentLineVoidTest : public test::EmulatorTest {
protected:
    void SetUp() override
    {
        EmulatorTest::SetUp();
        // A skip in the base class ends only the base's SetUp(), so it has to be asked for here
        // before `m_cloud` is used.
        if (IsSkipped()) {
            return;
        }
        test::useLocalActiveShift(container());
        test::signInAtBranch(container(), QStringLiteral("t1"), QStringLiteral("br1"));
        // Firing to the kitchen needs an open shift. Without one no case could get as far as its
        // void, so a failure here ends the set-up.
        ASSERT_TRUE(test::openLocalShift(container(), m_cloud->clock().nowMs()));
        const auto storeProducts = [](Sql& sql) {
            ProductsDao products(sql);
            for (const char* id : {"cake", "tea"}) {
                products.upsertMirror(voidTestProduct(id));
            }
        };
        test::await(db().run(storeProducts));
        // The device takes the port that `m_kitchen` already listens on. The fake printer is a
        // member of the fixture and so exists before SetUp() runs.
        test::usePrinters(container(), {test::loopbackPrinter(QStringLiteral("k"), QStringLiteral("Kitchen"),
                                                              PrinterRole::Kitchen, m_kitchen.port())});
    }

    Container& container() { return m_cloud->container(); }
    AppDatabase& db() { return container().read(appDatabaseProvider); }
    CartNotifier& cart() { return container().read(cartProvider); }
    SentLineVoidService& voids() { return container().read(sentLineVoidServiceProvider); }

    // `lines` sent to the kitchen for table `tableId`: answers the order's id.
    QString fireAtTable(const QString& tableId, QList<CartLine> lines)
    {
        // The table is stored as free first, so the "occupied" that the cases expect later can
        // come only from the firing.
        TableRow table;
        table.id = tableId;
        table.tenantId = QStringLiteral("t1");
        table.branchId = QStringLiteral("br1");
        table.label = tableId.toUpper();
        table.status = QStringLiteral("free");
        test::await(db().run(&TablesDao::upsert, table));
        // An order's items take their lines' ids, so each order gets lines of its own.
        for (CartLine& line : lines) {
            // For table t1 the cake's line becomes "t1-line-cake".
            line.lineId = tableId + QLatin1Char('-') + line.lineId;
        }
        CartState order;
        order.lines = std::move(lines);
        order.orderType = OrderType::dineIn;
        order.tableId = tableId;
        test::loadCart(container(), order);
        // The printer keeps the jobs of the earlier cases, so the count is taken before the
        // firing. Waiting for one more makes sure the firing's own ticket is in before the caller
        // starts to count, or it could pass for the VOID ticket.
        const int tickets = static_cast<int>(m_kitchen.jobs().size());
        const KitchenFireResult fired = test::await(container().read(kitchenFireServiceProvider).fire(cart(), false));
        EXPECT_TRUE(fired.ok());
        EXPECT_TRUE(m_kitchen.waitForJobs(tickets + 1));
        // An order without an id gives an empty string, which the test refuses before it goes on.
        return cart().value().fireOrderId.value_or(QString());
    }

    std::vector<SyncQueueRow> queued(const QString& operation)
    {
        // Ordering by rowid puts the oldest row first, so back() is the entry queued last. The
        // operation is captured by value and does not depend on the caller's string.
        return test::await(db().run([operation](Sql& sql) {
            return sql.select<SyncQueueRow>(R"(WHERE "operation" = ? ORDER BY rowid)", operation);
        }));
    }
    // The database refuses to queue `operation` until the returned mend runs.
    std::function<void()> refuseToQueue(const char* operation)
    {
        // RAISE(ABORT) makes the insert fail with an error, and the WHEN clause limits that to the
        // one operation. Other operations can still be queued, so a case can break one step of the
        // void and leave the steps before it working.
        const std::string trigger = std::string(
                                        "CREATE TRIGGER void_test_refusal BEFORE INSERT ON sync_queue WHEN "
                                        "NEW.operation = '") +
                                    operation + "' BEGIN SELECT RAISE(ABORT, 'queue unavailable'); END";
        test::await(db().run([trigger](Sql& sql) { sql.execute(trigger); }));
        // The trigger has one fixed name, so the mend has to run before another refusal is set up:
        // creating it twice would fail.
        return [this] { test::await(db().run([](Sql& sql) { sql.execute("DROP TRIGGER void_test_refusal"); })); };
    }
    double stockOf(const char* productId)
    {
        // The row is dereferenced without a check, so the product has to be one that SetUp()
        // stored.
        return test::await(db().run(&ProductsDao::findById, QString::fromLatin1(productId)))->stockQty;
    }

    test::FakePrinter m_kitchen;
};

TEST_F(SentLineVoidTest, WhatAVoidRecordsPrintsAndCloses)
{
    using Kind = SentLineVoidOutcome::Kind;
    const struct {
        const char* what;
        QList<CartLine> lines;  // fired; the first is voided
        VoidDisposition disposition;
        const char* refused;  // the queue operation the database refuses during the void, if any
        bool lineLeftFirst;   // the line leaves the cart before its void is asked for
        Kind kind;
        int audits;
        bool ticket;
        double cakeBooked;  // the change of the cake's stock
        const char* orderStatus;
        const char* tableStatus;
        bool tabKept;
    } cases[] = {
        {"waste of one of two lines",
         {voidTestLine("cake", 3), voidTestLine("tea", 1)},
         VoidDisposition::waste,
         nullptr,
         false,
         Kind::voided,
         1,
         true,
         -3,
         "sent_to_kitchen",
         "occupied",
         true},
        {"the last line back to stock",
         {voidTestLine("cake", 2)},
         VoidDisposition::stock,
         nullptr,
         false,
         Kind::voided,
         1,
         true,
         0,
         "voided",
         "free",
         false},
        {"the last line wasted, its order refused",
         {voidTestLine("cake", 1)},
         VoidDisposition::waste,
         "order.update",
         false,
         Kind::orderStillOpen,
         1,
         true,
         -1,
         "sent_to_kitchen",
         "occupied",
         true},
        {"the audit record refused",
         {voidTestLine("cake", 1)},
         VoidDisposition::waste,
         "audit.log",
         false,
         Kind::failed,
         0,
         false,
         0,
         "sent_to_kitchen",
         "occupied",
         true},
        {"the line already gone",
         {voidTestLine("cake", 1), voidTestLine("tea", 1)},
         VoidDisposition::waste,
         nullptr,
         true,
         Kind::lineGone,
         0,
         false,
         0,
         "sent_to_kitchen",
         "occupied",
         true},
    };
    int table = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Counting up gives every case its own table, t1, t2 and so on, and with it its own order,
        // tab and line ids in the shared database.
        const QString tableId = QStringLiteral("t") + QString::number(++table);
        const QString orderId = fireAtTable(tableId, c.lines);
        ASSERT_FALSE(orderId.isEmpty());
        const qsizetype printed = m_kitchen.jobs().size();
        // The queue keeps the entries of earlier cases, so the test looks at the growth from here
        // on.
        const std::size_t auditsBefore = queued(QStringLiteral("audit.log")).size();
        const double cakeBefore = stockOf("cake");
        // A copy, because the void may take the line out of the cart and the checks below still
        // need its id and quantity.
        const CartLine line = cart().value().lines.first();
        if (c.lineLeftFirst) {
            cart().removeLine(line.lineId);
        }
        // The refusal starts after the firing, which has to be able to queue its own operations.
        // Without a refused operation the function stays empty, and an empty one must not be
        // called.
        const std::function<void()> mend = c.refused ? refuseToQueue(c.refused) : std::function<void()>();

        const SentLineVoidOutcome outcome =
            test::await(voids().voidLine(line, kVoidApproval, c.disposition, /*arabic=*/false));
        if (mend) {
            mend();
        }

        EXPECT_EQ(outcome.kind, c.kind);
        const std::vector<SyncQueueRow> audits = queued(QStringLiteral("audit.log"));
        // A hard stop, since back() on an empty list below would be undefined.
        ASSERT_EQ(audits.size() - auditsBefore, static_cast<std::size_t>(c.audits));
        if (c.audits > 0) {
            const nlohmann::json entry = nlohmann::json::parse(audits.back().payload.toStdString())["entry"];
            EXPECT_EQ(entry["action"], "order.item.void");
            EXPECT_EQ(entry["targetId"], line.lineId.toStdString());
            EXPECT_EQ(entry["overrideByUserId"], "u_mgr");
            EXPECT_EQ(entry["payload"]["reason"], "dropped");
            EXPECT_EQ(entry["payload"]["quantity"], line.quantity);
            // The disposition `stock` is recorded under the word "return", not under its own name.
            EXPECT_EQ(entry["payload"]["disposition"], c.disposition == VoidDisposition::waste ? "waste" : "return");
        }
        if (c.ticket) {
            // The ticket reaches the printer over a socket, so it is waited for and not just
            // counted.
            ASSERT_TRUE(m_kitchen.waitForJobs(static_cast<int>(printed) + 1));
            const QString ticket = m_kitchen.lastJob().plainText();
            EXPECT_TRUE(ticket.contains(QStringLiteral("*** VOID ***")) && ticket.contains(QStringLiteral("dropped")))
                << ticket.toStdString();
        } else {
            EXPECT_EQ(m_kitchen.jobs().size(), printed);
        }
        EXPECT_EQ(stockOf("cake") - cakeBefore, c.cakeBooked);
        EXPECT_EQ(cart().lineById(line.lineId).has_value(), c.kind == Kind::failed) << "only a failed void keeps it";
        // A cart whose table was closed is empty; any other shows the line among its voided ones.
        const QList<CartLine> voided = cart().value().voidedLines;
        const bool shownVoided =
            std::any_of(voided.cbegin(), voided.cend(), [&line](const CartLine& v) { return v.lineId == line.lineId; });
        // The second case is voided too, but with its last line gone the table closes and the cart
        // is emptied, voided lines included. That is why a kept tab is part of the condition.
        EXPECT_EQ(shownVoided, (c.kind == Kind::voided || c.kind == Kind::orderStillOpen) && c.tabKept);
        EXPECT_EQ(test::await(db().run(&OrdersDao::findById, orderId))->status, QString::fromLatin1(c.orderStatus));
        EXPECT_EQ(test::await(db().run(&TablesDao::findById, tableId))->status, QString::fromLatin1(c.tableStatus));
        EXPECT_EQ(test::await(db().run(&HeldCartsDao::findById, tableTabId(tableId))).has_value(), c.tabKept);
        // The cart outlives the case, so it is emptied before the next order is loaded.
        cart().clearCart();
    }
}

}  // namespace
}  // namespace velbay
