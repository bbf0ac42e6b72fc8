// Stock adjustments on a real database file: the product's stock, its movement and the queued operation
// together, or nothing.
#include "features/inventory/inventory_repository.h"

#include "core/db/daos/products_dao.h"
#include "core/db/tables/stock_movements_table.h"
#include "core/db/tables/sync_queue_table.h"
#include "support/fake_clock.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace velbay {
namespace {

// Runs adjustments and counts through the repository against a temporary database, then reads back
// the product row, the movements and the sync queue to check that the three agree. The fixture
// tests seed a product with stock(), build a StockAdjustment with change() and await the returned
// task before they look at the tables. These two readers return rows in rowid order, so front(),
// back() and queue[2] mean the first, last and third row written. The last test needs no database:
// it hands rows straight to the low-stock filter.
const auto kAllMovements = [](Sql& sql) { return sql.select<StockMovementRow>("ORDER BY rowid"); };
const auto kAllQueued = [](Sql& sql) { return sql.select<SyncQueueRow>("ORDER BY rowid"); };

// One product of branch br1 of tenant t1 with `stock` on hand.
class InventoryRepositoryTest : public ::testing::Test {
protected:
    // Writes the product row straight through the DAO, so seeding leaves no movement and no queue
    // row, and the tests can count both from zero.
    void stock(const QString& id, double qty, std::optional<double> minimum = std::nullopt)
    {
        ProductRow product;
        product.id = id;
        product.tenantId = QStringLiteral("t1");
        product.branchId = QStringLiteral("br1");
        product.stockQty = qty;
        product.stockMinThreshold = minimum;
        db.run(&ProductsDao::upsertMirror, product);
    }
    // Reads the stored row afresh on each call. The id must already be stored, since the row is
    // dereferenced without a check.
    double stockOf(const QString& id) { return db.run(&ProductsDao::findById, id)->stockQty; }
    // Carries neither notes nor an audit entry; a test that needs them sets them on the returned
    // value. For a count the delta given here is 0, because countStock() takes the counted
    // quantity as an argument of its own.
    static StockAdjustment change(const QString& productId, double delta, StockReason reason = StockReason::adjustment)
    {
        return {.branchId = QStringLiteral("br1"),
                .productId = productId,
                .reason = reason,
                .tenantId = QStringLiteral("t1"),
                .userId = QStringLiteral("u_manager"),
                .delta = delta};
    }

    // The order of these members matters: they are initialised top to bottom and destroyed in
    // reverse, and inventory is built from the database and the clock.
    test::TempDatabase db;
    test::FakeClock clock;
    InventoryRepository inventory{db.db, clock};
};

TEST_F(InventoryRepositoryTest, WasteLowersTheStockWithItsMovementAndQueueRow)
{
    stock(QStringLiteral("cake"), 10);
    // Moves the clock on after the repository is built, so the times checked below must be read
    // when the adjustment runs.
    clock.advance(5'000);
    const double left = test::await(inventory.adjustStock(change(QStringLiteral("cake"), -3, StockReason::waste)));
    EXPECT_EQ(left, 7);
    const std::optional<ProductRow> cake = db.run(&ProductsDao::findById, QStringLiteral("cake"));
    EXPECT_EQ(cake->stockQty, 7);
    EXPECT_EQ(cake->updatedAtUtcMs, clock.nowMs());
    const std::vector<StockMovementRow> rows = db.run(kAllMovements);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().deltaQty, -3);
    EXPECT_EQ(rows.front().reason, QStringLiteral("waste"));
    EXPECT_EQ(rows.front().refType, QStringLiteral("manual"));
    // change() sets no notes, so the column stays null, and the payload below still names the
    // member, with null as its value.
    EXPECT_FALSE(rows.front().notes.has_value());
    const std::vector<SyncQueueRow> queue = db.run(kAllQueued);
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue.front().operation, QStringLiteral("stock.movement"));
    // The queue row has an id of its own; the movement's id travels inside the payload.
    EXPECT_NE(queue.front().id, rows.front().id);
    // The payload's members, in order, as the cloud writer reads them.
    const nlohmann::ordered_json envelope = nlohmann::ordered_json::parse(queue.front().payload.toStdString());
    const nlohmann::ordered_json expected = {{"tenantId", "t1"},
                                             {"movement",
                                              {{"id", rows.front().id.toStdString()},
                                               {"tenantId", "t1"},
                                               {"branchId", "br1"},
                                               {"productId", "cake"},
                                               {"delta", -3.0},
                                               {"reason", "waste"},
                                               {"refType", "manual"},
                                               {"refId", nullptr},
                                               {"userId", "u_manager"},
                                               {"notes", nullptr},
                                               {"createdAt", clock.nowMs()}}}};
    // Comparing the dumps as text also pins how numbers are written: the float -3.0 prints as -3.0
    // and an integer as -3, although the two compare equal as JSON values.
    EXPECT_EQ(envelope.dump(), expected.dump());
    EXPECT_TRUE(envelope["movement"]["delta"].is_number_float());
}

TEST_F(InventoryRepositoryTest, QuantitiesFollowEachDeltaWithoutLimits)
{
    struct Case {
        const char* name;
        double start;
        std::vector<double> deltas;
        double expected;
    };
    // These quantities are multiples of 0.25, which a double holds exactly, so the sums can be
    // compared with EXPECT_EQ: 0.5 + 0.25 + 0.25 is exactly 1.
    const Case cases[] = {
        {"a rise then a fall", 10, {5, -2}, 13},
        {"below zero is allowed", 1, {-4}, -3},
        {"a zero delta is still a movement", 4, {0}, 4},
        {"fractions add up", 0.5, {0.25, 0.25}, 1},
    };
    int product = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("p%1").arg(++product);
        stock(id, c.start);
        // The tables carry over from case to case, so movements are counted from here: the first
        // case leaves 2, the second starts at 2 and must end at 3.
        const std::size_t movementsBefore = db.run(kAllMovements).size();
        for (const double delta : c.deltas) {
            test::await(inventory.adjustStock(change(id, delta)));
        }
        EXPECT_EQ(stockOf(id), c.expected);
        EXPECT_EQ(db.run(kAllMovements).size(), movementsBefore + c.deltas.size());
        // One queue row for each movement, the zero delta included.
        EXPECT_EQ(db.run(kAllQueued).size(), db.run(kAllMovements).size());
    }
}

TEST_F(InventoryRepositoryTest, AnApprovedAdjustmentIsQueuedWithItsAuditEntryAndTheStoredQuantity)
{
    stock(QStringLiteral("cake"), 10);
    StockAdjustment adjustment = change(QStringLiteral("cake"), 4);
    adjustment.notes = QStringLiteral("found a tray");
    // The caller leaves new_on_hand null, which holds its place between delta and notes. The
    // repository puts the stored quantity there: 10 - 1 + 4 = 13.0.
    adjustment.audit = AuditEntry{.action = QStringLiteral("inventory.adjust"),
                                  .actorUserId = QStringLiteral("u_cashier"),
                                  .branchId = QStringLiteral("br1"),
                                  .overrideByUserId = QStringLiteral("u_manager"),
                                  .payload = {{"reason", "adjustment"},
                                              {"delta", 4.0},
                                              {"new_on_hand", nullptr},
                                              {"notes", "found a tray"},
                                              {"override_reason", "recount"}},
                                  .targetType = QStringLiteral("product"),
                                  .tenantId = QStringLiteral("t1"),
                                  .targetId = QStringLiteral("cake")};
    // A sale lands after the screen listed 10: the entry says what the adjustment really left.
    test::await(inventory.adjustStock(change(QStringLiteral("cake"), -1)));
    EXPECT_EQ(test::await(inventory.adjustStock(adjustment)), 13);

    const std::vector<SyncQueueRow> queue = db.run(kAllQueued);
    // The sale's movement, the adjustment's movement, then its audit entry. The sale carried no
    // audit, so it queued one row only.
    ASSERT_EQ(queue.size(), 3u);
    EXPECT_EQ(queue[2].operation, QStringLiteral("audit.log"));
    const nlohmann::ordered_json entry = nlohmann::ordered_json::parse(queue[2].payload.toStdString())["entry"];
    EXPECT_EQ(
        entry["payload"].dump(),
        R"({"reason":"adjustment","delta":4.0,"new_on_hand":13.0,"notes":"found a tray","override_reason":"recount"})");
    EXPECT_EQ(entry["overrideByUserId"], "u_manager");
}

TEST_F(InventoryRepositoryTest, AFailureChangesNothing)
{
    stock(QStringLiteral("cake"), 10);
    struct Case {
        const char* name;
        QString productId;
        bool queueRefuses;
        const char* error;
    };
    const Case cases[] = {
        {"unknown product", QStringLiteral("gone"), false, "Unknown product: gone"},
        {"the queue row cannot be stored", QStringLiteral("cake"), true, "queue refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.queueRefuses) {
            // RAISE(ABORT) undoes only the failing insert, so the stock and movement of the same
            // change have to be rolled back by the transaction around them. The trigger stays in
            // the database from here on, which is why this case comes last.
            db.run([](Sql& sql) {
                sql.execute(
                    "CREATE TRIGGER refuse_queue BEFORE INSERT ON sync_queue "
                    "BEGIN SELECT RAISE(ABORT, 'queue refused'); END");
            });
        }
        // Both ways of changing stock are tried. The count is 3 against a stored 10, so that there
        // is a difference to write; counting 10 would write nothing and never reach the trigger.
        for (const bool counting : {false, true}) {
            try {
                if (counting) {
                    test::await(inventory.countStock(change(c.productId, 0), 3));
                } else {
                    test::await(inventory.adjustStock(change(c.productId, -1)));
                }
                ADD_FAILURE() << "the change went through";
            } catch (const std::exception& error) {
                EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << error.what();
            }
        }
        // Cake is checked in both cases: a change to an unknown product must not touch another
        // product either.
        EXPECT_EQ(stockOf(QStringLiteral("cake")), 10);
        EXPECT_TRUE(db.run(kAllMovements).empty());
        EXPECT_TRUE(db.run(kAllQueued).empty());
    }
}

TEST_F(InventoryRepositoryTest, ACountSetsTheStoredQuantityWhateverWasListed)
{
    stock(QStringLiteral("cake"), 10);
    // Listed at 10; two sold before the count of 7 is applied.
    test::await(inventory.adjustStock(change(QStringLiteral("cake"), -2)));
    const StockCount counted =
        test::await(inventory.countStock(change(QStringLiteral("cake"), 0, StockReason::count), 7));
    // The count is compared with the quantity stored when it runs, 10 - 2 = 8, not with the 10
    // that was listed. The movement gets the difference, 7 - 8 = -1, in place of the 0 passed to
    // change().
    EXPECT_EQ(counted.before, 8);
    EXPECT_EQ(counted.after, 7);
    EXPECT_EQ(stockOf(QStringLiteral("cake")), 7);
    EXPECT_EQ(db.run(kAllMovements).back().deltaQty, -1);

    // Counted exactly what is stored: nothing written.
    const StockCount same = test::await(inventory.countStock(change(QStringLiteral("cake"), 0, StockReason::count), 7));
    EXPECT_EQ(same.before, 7);
    EXPECT_EQ(same.after, 7);
    // Still the sale and the first count; the second count added neither a movement nor a queue
    // row.
    EXPECT_EQ(db.run(kAllMovements).size(), 2u);
    EXPECT_EQ(db.run(kAllQueued).size(), 2u);
}

// Many adjustments in flight at once, after a count: each adds to what the one before committed.
TEST_F(InventoryRepositoryTest, ConcurrentAdjustmentsAddUpExactly)
{
    stock(QStringLiteral("cake"), 3);
    const double initial = stockOf(QStringLiteral("cake"));
    std::vector<QCoro::Task<double>> running;
    // Wraps the count so that it yields a double and fits in the vector. The inputs are
    // parameters, not captures, because the lambda object dies with this statement while the
    // coroutine may still be suspended; its parameters live on in the coroutine's frame.
    running.push_back([](InventoryRepository& inventory, StockAdjustment count) -> QCoro::Task<double> {
        co_return (co_await inventory.countStock(count, 50)).after;
    }(inventory, change(QStringLiteral("cake"), 0, StockReason::count)));
    // i % 3 == 0 holds for 34 of the 100 values, so the deltas add up to 34 * -1.5 + 66 * 2 = 81,
    // and the stock goes from the counted 50 to 131.
    for (int i = 0; i < 100; ++i) {
        running.push_back(inventory.adjustStock(change(QStringLiteral("cake"), i % 3 == 0 ? -1.5 : 2)));
    }
    // A QCoro task starts when it is created, so all 101 have been started before the first is
    // awaited here.
    for (QCoro::Task<double>& task : running) {
        test::await(std::move(task));
    }
    const std::vector<StockMovementRow> movements = db.run(kAllMovements);
    ASSERT_EQ(movements.size(), 101u);
    double sum = 0;
    for (const StockMovementRow& movement : movements) {
        sum += movement.deltaQty;
    }
    // Both sides come to 128: 131 - 3 in the product row, and 47 + 81 over the movements.
    EXPECT_DOUBLE_EQ(stockOf(QStringLiteral("cake")) - initial, sum);
    EXPECT_EQ(movements.front().deltaQty, 47);  // the count ran first, against the stored 3
    EXPECT_EQ(db.run(kAllQueued).size(), 101u);
}

TEST(InventoryRepositoryLowStock, KeepsProductsAtOrBelowTheirMinimumInOrder)
{
    const auto product = [](const char* id, double qty, std::optional<double> minimum) {
        ProductRow row;
        row.id = QString::fromLatin1(id);
        row.stockQty = qty;
        row.stockMinThreshold = minimum;
        return row;
    };
    // A product without a minimum is not low even at -5, and equality counts as low: 3 at a
    // minimum of 3 stays, 3.5 goes. The result keeps the order given.
    const std::vector<ProductRow> low = InventoryRepository::lowStockProducts({
        product("untracked", -5, std::nullopt),
        product("at", 3, 3),
        product("above", 3.5, 3),
        product("below", 1, 2),
    });
    ASSERT_EQ(low.size(), 2u);
    EXPECT_EQ(low[0].id, QStringLiteral("at"));
    EXPECT_EQ(low[1].id, QStringLiteral("below"));
}

}  // namespace
}  // namespace velbay
