#include "core/db/schema.h"

#include "core/db/daos/sync_queue_dao.h"

#include "core/db/tables/cash_movements_table.h"
#include "core/db/tables/categories_table.h"
#include "core/db/tables/config_copies_table.h"
#include "core/db/tables/customers_table.h"
#include "core/db/tables/held_carts_table.h"
#include "core/db/tables/inventory_items_table.h"
#include "core/db/tables/inventory_levels_table.h"
#include "core/db/tables/kitchen_print_marks_table.h"
#include "core/db/tables/order_items_table.h"
#include "core/db/tables/orders_table.h"
#include "core/db/tables/products_table.h"
#include "core/db/tables/recipe_lines_table.h"
#include "core/db/tables/refunds_table.h"
#include "core/db/tables/restaurant_tables_table.h"
#include "core/db/tables/shifts_table.h"
#include "core/db/tables/stock_movements_table.h"
#include "core/db/tables/sync_queue_table.h"

namespace velbay {

namespace {

bool tableExists(Sql& sql, const TableInfo& table)
{
    return sql.scalar<std::int64_t>("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?", 0,
                                    QString::fromStdString(table.name())) > 0;
}

bool columnExists(Sql& sql, const TableInfo& table, const std::string& column)
{
    return sql.scalar<std::int64_t>("SELECT count(*) FROM pragma_table_info(?) WHERE name = ?", 0,
                                    QString::fromStdString(table.name()), QString::fromStdString(column)) > 0;
}

void createTable(Sql& sql, const TableInfo& table)
{
    sql.execute(table.createStatement());
}

void apply(Sql& sql, const SchemaAction& action)
{
    if (action.addedColumn.empty()) {
        createTable(sql, *action.table);
    } else if (!columnExists(sql, *action.table, action.addedColumn)) {
        sql.execute(action.table->addColumnStatement(action.addedColumn));
    }
}

// The day's highest daily number of each branch, kept so that a sale reads one row instead of every order
// of its day (OrdersDao::nextDailyOrderNumber). The row holds the highest number among the branch's orders
// created at or after "day_start_utc_ms"; the triggers raise it with every order written into that range,
// and drop it when a write may lower it (the highest order deleted, renumbered lower or moved out of the
// range), so that the next sale counts the day again. Safe to run again.
void keepDailyNumbers(Sql& sql)
{
    static const char* const statements[]{
        R"(CREATE TABLE IF NOT EXISTS "daily_order_numbers" ("branch_id" TEXT NOT NULL PRIMARY KEY, )"
        R"("day_start_utc_ms" INTEGER NOT NULL, "highest" INTEGER NOT NULL) WITHOUT ROWID)",
        R"(CREATE TRIGGER IF NOT EXISTS "orders_daily_number_insert" AFTER INSERT ON "orders" BEGIN )"
        R"(UPDATE "daily_order_numbers" SET "highest" = max("highest", )"
        R"(coalesce(NEW."server_order_number", NEW."local_order_number", 0)) )"
        R"(WHERE "branch_id" = NEW."branch_id" AND NEW."created_at_utc_ms" >= "day_start_utc_ms"; END)",
        R"(CREATE TRIGGER IF NOT EXISTS "orders_daily_number_update" AFTER UPDATE OF "branch_id", )"
        R"("created_at_utc_ms", "server_order_number", "local_order_number" ON "orders" BEGIN )"
        R"(DELETE FROM "daily_order_numbers" WHERE "branch_id" = OLD."branch_id" )"
        R"(AND OLD."created_at_utc_ms" >= "day_start_utc_ms" )"
        R"(AND coalesce(OLD."server_order_number", OLD."local_order_number", 0) >= "highest" )"
        R"(AND NOT (NEW."branch_id" = OLD."branch_id" AND NEW."created_at_utc_ms" >= "day_start_utc_ms" )"
        R"(AND coalesce(NEW."server_order_number", NEW."local_order_number", 0) >= )"
        R"(coalesce(OLD."server_order_number", OLD."local_order_number", 0)); )"
        R"(UPDATE "daily_order_numbers" SET "highest" = max("highest", )"
        R"(coalesce(NEW."server_order_number", NEW."local_order_number", 0)) )"
        R"(WHERE "branch_id" = NEW."branch_id" AND NEW."created_at_utc_ms" >= "day_start_utc_ms"; END)",
        R"(CREATE TRIGGER IF NOT EXISTS "orders_daily_number_delete" AFTER DELETE ON "orders" BEGIN )"
        R"(DELETE FROM "daily_order_numbers" WHERE "branch_id" = OLD."branch_id" )"
        R"(AND OLD."created_at_utc_ms" >= "day_start_utc_ms" )"
        R"(AND coalesce(OLD."server_order_number", OLD."local_order_number", 0) >= "highest"; END)",
    };
    for (const char* statement : statements) {
        sql.execute(statement);
    }
}

}  // namespace

const std::vector<const TableInfo*>& allSchemaEntities()
{
    static const std::vector<const TableInfo*> tables{
        &CategoryRow::table(),
        &ProductRow::table(),
        &OrderRow::table(),
        &OrderItemRow::table(),
        &ShiftRow::table(),
        &HeldCartRow::table(),
        &CustomerRow::table(),
        &StockMovementRow::table(),
        &TableRow::table(),
        &CashMovementRow::table(),
        &RefundRow::table(),
        &SyncQueueRow::table(),
        &InventoryItemRow::table(),
        &InventoryLevelRow::table(),
        &RecipeLineRow::table(),
        &ConfigCopyRow::table(),
        &KitchenPrintMarkRow::table(),
    };
    return tables;
}

namespace {

SchemaAction create(const TableInfo& table)
{
    return {&table, {}};
}

SchemaAction add(const TableInfo& table, const char* column)
{
    return {&table, column};
}

}  // namespace

// Files older than a step get its actions, in order. Tables that no step creates (products, orders,
// order_items, shifts, sync_queue) date from version 1.
const std::vector<UpgradeStep>& upgradeSteps()
{
    const TableInfo& categories = CategoryRow::table();
    const TableInfo& products = ProductRow::table();
    const TableInfo& orders = OrderRow::table();
    const TableInfo& orderItems = OrderItemRow::table();
    const TableInfo& tables = TableRow::table();
    const TableInfo& inventoryItems = InventoryItemRow::table();
    static const std::vector<UpgradeStep> steps{
        {2, {create(categories)}},
        {3, {create(HeldCartRow::table())}},
        {4, {add(products, "variants_json"), add(products, "modifier_groups_json")}},
        {5,
         {add(orderItems, "item_status"), add(orderItems, "marked_at_utc_ms"),
          add(orderItems, "kitchen_printer_ids_json"), add(products, "kitchen_printer_ids_json")}},
        {6, {create(CustomerRow::table()), add(orders, "customer_id")}},
        {7, {create(StockMovementRow::table()), add(products, "stock_min_threshold")}},
        {8, {create(tables)}},
        {9, {create(CashMovementRow::table())}},
        {10, {add(products, "channel_prices_json")}},
        {11, {add(orders, "payments_json")}},
        {12, {add(orders, "parent_order_id")}},
        {13, {add(products, "image_url"), add(categories, "image_url")}},
        {14, {create(inventoryItems), create(InventoryLevelRow::table()), create(RecipeLineRow::table())}},
        {15, {add(tables, "width"), add(tables, "height")}},
        {16, {add(products, "branch_prices_json")}},
        {17, {add(orderItems, "modifier_summary_ar"), add(orderItems, "modifier_summary_en")}},
        {18, {add(orders, "order_type"), add(orders, "table_id")}},
        {19, {add(orderItems, "kitchen_printed")}},
        {20,
         {add(inventoryItems, "sub_unit"), add(inventoryItems, "sub_units_per_unit"),
          add(inventoryItems, "cost_mode")}},
        {21, {add(orders, "local_order_number")}},
        {22, {add(orders, "order_discount_piastres")}},
        {23, {create(RefundRow::table())}},
        {24,
         {add(orders, "delivery_fee_piastres"), add(orders, "customer_name"), add(orders, "customer_phone"),
          add(orders, "customer_address")}},
        {25, {add(orders, "channel_ref"), add(orders, "channel_name")}},
        {26, {add(categories, "parent_id")}},
        {27,
         {add(orderItems, "category_id"), add(orderItems, "name_snapshot_ar"), add(orderItems, "name_snapshot_en")}},
        {28, {add(orderItems, "modifier_ids_json")}},
        {29,
         {add(inventoryItems, "source"), add(inventoryItems, "purchase_cycle"),
          add(inventoryItems, "default_count_interval_days")}},
        {30, {add(SyncQueueRow::table(), "target_document")}, [](Sql& sql) { SyncQueueDao(sql).fillMissingTargets(); }},
        {31, {create(ConfigCopyRow::table())}},
        {32, {create(KitchenPrintMarkRow::table())}},
        // The orders' index by branch and time now also holds the two numbers, under a new name; the
        // handshake makes it after the steps.
        {33, {}, [](Sql& sql) { sql.execute(R"(DROP INDEX IF EXISTS "orders_branch_created")"); }},
        // The customers' two indexes for the phone search; the handshake makes them after the steps.
        {34, {}},
        // The kept daily number of the orders; a new file gets it with its tables.
        {35, {}, keepDailyNumbers},
        // The sale's tip, kept with its order for the receipt printed again; older orders read as untipped.
        {36, {add(orders, "tip_piastres")}},
        // A settlement that met another till's in the cloud; older orders had none.
        {37, {add(orders, "settlement_conflict")}},
    };
    return steps;
}

void runVersionHandshake(Sql& sql, const std::vector<const TableInfo*>& tables, const std::vector<UpgradeStep>& steps)
{
    const auto stored = sql.scalar<std::int64_t>("PRAGMA user_version", 0);
    if (stored == 0) {
        for (const auto* table : tables) {
            createTable(sql, *table);
        }
        if (tableExists(sql, OrderRow::table())) {
            keepDailyNumbers(sql);
        }
    } else if (stored < schemaVersion) {
        for (const auto& step : steps) {
            if (stored < step.version) {
                for (const auto& action : step.actions) {
                    apply(sql, action);
                }
                if (step.fill != nullptr) {
                    step.fill(sql);
                }
            }
        }
    }
    if (stored < schemaVersion) {
        sql.execute("PRAGMA user_version = " + std::to_string(schemaVersion));
    }
    for (const auto* table : tables) {
        if (!table->indexes().empty() && tableExists(sql, *table)) {
            for (const auto& statement : table->createIndexStatements()) {
                sql.execute(statement);
            }
        }
    }
}

}  // namespace velbay
