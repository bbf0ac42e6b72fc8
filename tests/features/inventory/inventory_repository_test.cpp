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

TEST(InventoryRepository, WasteLowersTheStockWithItsMovementAndQueueRow)
{
    test::TempDatabase db;
    test::FakeClock clock;
    ProductRow cake;
    cake.id = QStringLiteral("cake");
    cake.tenantId = QStringLiteral("t1");
    cake.branchId = QStringLiteral("br1");
    cake.stockQty = 10;
    db.run(&ProductsDao::upsertMirror, cake);
    InventoryRepository inventory(db.db, clock);

    const double left = test::await(inventory.adjustStock({.branchId = QStringLiteral("br1"),
                                                           .productId = QStringLiteral("cake"),
                                                           .reason = StockReason::waste,
                                                           .tenantId = QStringLiteral("t1"),
                                                           .userId = QStringLiteral("u_cashier"),
                                                           .delta = -3}));
    EXPECT_EQ(left, 7);
    EXPECT_EQ(db.run(&ProductsDao::findById, QStringLiteral("cake"))->stockQty, 7);
    const auto movements = [](Sql& sql) { return sql.select<StockMovementRow>("ORDER BY rowid"); };
    const std::vector<StockMovementRow> rows = db.run(movements);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().deltaQty, -3);
    EXPECT_EQ(rows.front().reason, QStringLiteral("waste"));
    EXPECT_EQ(rows.front().refType, QStringLiteral("manual"));
    const auto queued = [](Sql& sql) { return sql.select<SyncQueueRow>("ORDER BY rowid"); };
    const std::vector<SyncQueueRow> queue = db.run(queued);
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue.front().operation, QStringLiteral("stock.movement"));
    const nlohmann::json envelope = nlohmann::json::parse(queue.front().payload.toStdString());
    EXPECT_EQ(envelope["tenantId"], "t1");
    const nlohmann::json& movement = envelope["movement"];
    EXPECT_EQ(movement["id"], rows.front().id.toStdString());
    EXPECT_EQ(movement["productId"], "cake");
    EXPECT_EQ(movement["delta"], -3.0);
    EXPECT_EQ(movement["reason"], "waste");
    EXPECT_EQ(movement["refType"], "manual");
    EXPECT_EQ(movement["createdAt"], clock.nowMs());

    // A product this till does not have: refused, nothing written.
    try {
        test::await(inventory.adjustStock({.productId = QStringLiteral("gone"), .delta = -1}));
        ADD_FAILURE() << "an unknown product was adjusted";
    } catch (const UnknownProduct& error) {
        EXPECT_STREQ(error.what(), "Unknown product: gone");
    }
    EXPECT_EQ(db.run(movements).size(), 1u);
    EXPECT_EQ(db.run(queued).size(), 1u);
}

}  // namespace
}  // namespace velbay
