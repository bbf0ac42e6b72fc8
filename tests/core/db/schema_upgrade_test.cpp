/*
 * Builds database files as older releases left them, opens them through AppDatabase, and checks
 * that the result matches a newly created file and that the rows survive. The old files come from
 * a literal version-one script, or from writeOldFile, which works backwards from today's table
 * definitions and the list of upgrade steps. Files are prepared and inspected over separate SQLite
 * connections, each closed before the database object opens the file or opened after it has
 * closed. The later tests look at what an upgrade does to data: kept daily numbers, customer
 * search, column defaults and the target documents of queued rows.
 */
#include "core/db/daos/customers_dao.h"
#include "core/db/daos/inventory_catalog_dao.h"
#include "core/db/daos/orders_dao.h"
#include "core/db/daos/products_dao.h"
#include "core/db/daos/shifts_dao.h"
#include "core/db/schema.h"
#include "core/db/tables/sync_queue_table.h"
#include "db_test_rows.h"
#include "support/temp_database.h"

#include <QDir>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

namespace velbay {
namespace {

using test::idsOf;
using test::TempDatabase;

// The five tables of the first release, as that release created them.
constexpr const char* versionOneSchema = R"(
CREATE TABLE "products" ("id" TEXT NOT NULL, "tenant_id" TEXT NOT NULL, "branch_id" TEXT NOT NULL,
  "name_ar" TEXT NOT NULL, "name_en" TEXT NOT NULL, "price_piastres" INTEGER NOT NULL, "category_id" TEXT NOT NULL,
  "barcode" TEXT NULL, "stock_qty" REAL NOT NULL DEFAULT 0.0,
  "is_available" INTEGER NOT NULL DEFAULT 1 CHECK ("is_available" IN (0, 1)), "updated_at_utc_ms" INTEGER NOT NULL,
  PRIMARY KEY ("id"));
CREATE TABLE "orders" ("id" TEXT NOT NULL, "local_id" INTEGER NOT NULL DEFAULT 0, "tenant_id" TEXT NOT NULL,
  "branch_id" TEXT NOT NULL, "status" TEXT NOT NULL, "total_piastres" INTEGER NOT NULL DEFAULT 0,
  "payment_method" TEXT NULL, "cashier_id" TEXT NOT NULL, "shift_id" TEXT NOT NULL, "sync_status" TEXT NOT NULL,
  "server_order_number" INTEGER NULL, "created_at_utc_ms" INTEGER NOT NULL, "updated_at_utc_ms" INTEGER NOT NULL,
  PRIMARY KEY ("id"));
CREATE TABLE "order_items" ("id" TEXT NOT NULL, "order_id" TEXT NOT NULL REFERENCES orders (id) ON DELETE CASCADE,
  "product_id" TEXT NOT NULL, "qty" INTEGER NOT NULL, "unit_price_piastres" INTEGER NOT NULL,
  "discount_piastres" INTEGER NOT NULL DEFAULT 0, "notes" TEXT NULL, PRIMARY KEY ("id"));
CREATE TABLE "shifts" ("id" TEXT NOT NULL, "tenant_id" TEXT NOT NULL, "branch_id" TEXT NOT NULL,
  "cashier_id" TEXT NOT NULL, "opened_at_utc_ms" INTEGER NOT NULL, "closed_at_utc_ms" INTEGER NULL,
  "opening_cash_piastres" INTEGER NOT NULL, "closing_cash_piastres" INTEGER NULL, "status" TEXT NOT NULL,
  "updated_at_utc_ms" INTEGER NOT NULL, PRIMARY KEY ("id"));
CREATE TABLE "sync_queue" ("id" TEXT NOT NULL, "operation" TEXT NOT NULL, "payload" TEXT NOT NULL,
  "retries" INTEGER NOT NULL DEFAULT 0, "max_retries" INTEGER NOT NULL DEFAULT 9, "status" TEXT NOT NULL,
  "last_error" TEXT NULL, "created_at_utc_ms" INTEGER NOT NULL, "last_attempt_utc_ms" INTEGER NULL,
  "next_attempt_utc_ms" INTEGER NOT NULL, PRIMARY KEY ("id"));
INSERT INTO "products" ("id", "tenant_id", "branch_id", "name_ar", "name_en", "price_piastres", "category_id",
  "barcode", "updated_at_utc_ms") VALUES ('p1', 't1', 'b1', 'شاي', 'Tea', 1500, 'c1', '622', 10);
INSERT INTO "orders" ("id", "tenant_id", "branch_id", "status", "total_piastres", "cashier_id", "shift_id",
  "sync_status", "created_at_utc_ms", "updated_at_utc_ms") VALUES ('o1', 't1', 'b1', 'paid', 3000, 'c1', 's1',
  'pending', 10, 10);
INSERT INTO "order_items" ("id", "order_id", "product_id", "qty", "unit_price_piastres")
  VALUES ('i1', 'o1', 'p1', 2, 1500);
INSERT INTO "shifts" ("id", "tenant_id", "branch_id", "cashier_id", "opened_at_utc_ms", "opening_cash_piastres",
  "status", "updated_at_utc_ms") VALUES ('s1', 't1', 'b1', 'c1', 10, 50000, 'open', 10);
INSERT INTO "sync_queue" ("id", "operation", "payload", "status", "created_at_utc_ms", "next_attempt_utc_ms")
  VALUES ('q1', 'order.commit', '{"tenantId":"t1"}', 'pending', 10, 10);
PRAGMA user_version = 1;
)";

using ColumnFacts = std::tuple<std::string, std::string, int, std::string, int>;  // name, type, notnull, default, pk

// The parts of a file's schema that the tests compare. Columns carry their full facts, while
// indexes and triggers are held by name alone, so equal sets say nothing about their definitions.
struct Schema {
    std::map<std::string, std::vector<ColumnFacts>> columns;  // in the file's order
    std::set<std::string> indexes;
    std::set<std::string> triggers;
    int version = 0;

    // Gives the columns without their order. ALTER TABLE puts an added column at the end of an
    // existing table, while a new file has it where it is declared, so an upgraded file can be
    // compared with a fresh one only this way.
    std::map<std::string, std::set<ColumnFacts>> columnSets() const
    {
        std::map<std::string, std::set<ColumnFacts>> out;
        for (const auto& [table, facts] : columns) {
            out[table] = {facts.begin(), facts.end()};
        }
        return out;
    }
};

// Reads the schema over a plain read-only connection rather than through AppDatabase, so looking
// at a file cannot upgrade it. This lets the tests take a picture of an old file before the
// upgrade as well as after it.
Schema schemaOf(const QString& path)
{
    SQLite::Database file(path.toStdString(), SQLite::OPEN_READONLY);
    Schema schema;
    schema.version = file.execAndGet("PRAGMA user_version").getInt();
    SQLite::Statement tables(file, "SELECT name FROM sqlite_master WHERE type = 'table'");
    while (tables.executeStep()) {
        const std::string table = tables.getColumn(0).getString();
        SQLite::Statement info(file, "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)");
        info.bind(1, table);
        while (info.executeStep()) {
            // A column without a default has a NULL dflt_value, which ends up here as an empty
            // text. Otherwise it is the default as written in the SQL, so 0 and 0.0 would count as
            // different.
            schema.columns[table].emplace_back(info.getColumn(0).getString(), info.getColumn(1).getString(),
                                               info.getColumn(2).getInt(), info.getColumn(3).getString(),
                                               info.getColumn(4).getInt());
        }
    }
    // SQLite makes its own indexes for the TEXT primary keys and stores no SQL for them. The
    // condition leaves those out, so only indexes created by a statement are compared.
    SQLite::Statement indexes(file, "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL");
    while (indexes.executeStep()) {
        schema.indexes.insert(indexes.getColumn(0).getString());
    }
    SQLite::Statement triggers(file, "SELECT name FROM sqlite_master WHERE type = 'trigger'");
    while (triggers.executeStep()) {
        schema.triggers.insert(triggers.getColumn(0).getString());
    }
    return schema;
}

// Opens the file through the database object (which upgrades it) and closes it again.
Schema openAndUpgrade(const QString& folder)
{
    AppDatabase db(folder);
    // Waiting for a trivial query makes sure that the file has been opened and upgraded before it
    // is closed. The close comes before schemaOf, so the second connection reads a finished file.
    test::await(db.run([](Sql& sql) { return sql.scalar<std::int64_t>("SELECT 1", 0); }));
    db.close();
    return schemaOf(db.filePath());
}

// The schema every upgraded file is measured against, built once per test process on first use.
// The temporary folder is gone when the lambda returns, which is fine because Schema holds copies
// and no link to the file.
const Schema& freshSchema()
{
    static const Schema schema = [] {
        QTemporaryDir dir;
        return openAndUpgrade(dir.path());
    }();
    return schema;
}

// Rewrites only the version number and leaves tables and rows as they are. This makes an upgraded
// file look like one whose upgrade was cut short.
void setVersion(const QString& path, int version)
{
    SQLite::Database file(path.toStdString(), SQLite::OPEN_READWRITE);
    file.exec("PRAGMA user_version = " + std::to_string(version));
}

// Finds the version that created a table by searching the upgrade steps for an action on it that
// names no added column. A table that no step creates is taken to have been there from version 1,
// so a new table without its step would wrongly turn up in every old file built here.
int versionOfTable(const TableInfo& table)
{
    for (const auto& step : upgradeSteps()) {
        for (const auto& action : step.actions) {
            // Tables are matched by address, not by name, so the steps and allSchemaEntities have
            // to refer to the same TableInfo objects.
            if (action.table == &table && action.addedColumn.empty()) {
                return step.version;
            }
        }
    }
    return 1;
}

// Finds the version that added a column. A column no step adds came with its table, so the table's
// own version is the answer: 1 for a table of the first release, or the version of the creating
// step for a later one.
int versionOfColumn(const TableInfo& table, const std::string& column)
{
    for (const auto& step : upgradeSteps()) {
        for (const auto& action : step.actions) {
            if (action.table == &table && action.addedColumn == column) {
                return step.version;
            }
        }
    }
    return versionOfTable(table);
}

// A file as the release of `version` left it: its tables with the columns of that time, one row each.
void writeOldFile(const QString& path, int version)
{
    SQLite::Database file(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // Tables are written without indexes or triggers. A test that depends on an old index has to
    // create it itself after this call.
    for (const auto* table : allSchemaEntities()) {
        if (versionOfTable(*table) > version) {
            continue;
        }
        std::string definitions;
        std::string names;
        std::string values;
        for (const auto& column : table->columns()) {
            if (versionOfColumn(*table, column.name) > version) {
                continue;
            }
            // Each definition ends with a comma because the PRIMARY KEY clause always follows in
            // the CREATE statement.
            definitions += column.definition() + ", ";
            // Only columns that an insert must supply get a value. The others take their default
            // or NULL, as in a row whose writer gave no more than it had to.
            if (column.requiredOnInsert()) {
                names += (names.empty() ? "" : ", ") + column.quotedName();
                values += values.empty() ? "" : ", ";
                // Every required text is 'old' and every required number is 1. References between
                // the rows therefore fit together: the order item's order_id 'old' names the order
                // whose id is 'old'. Tests can also find a row by passing "old".
                values += column.type == SqlType::Text ? "'old'" : "1";
            }
        }
        file.exec("CREATE TABLE " + table->quotedName() + " (" + definitions + "PRIMARY KEY (\"id\"))");
        file.exec("INSERT INTO " + table->quotedName() + " (" + names + ") VALUES (" + values + ")");
    }
    file.exec("PRAGMA user_version = " + std::to_string(version));
}

// A table name cannot be bound as a parameter, so it is put into the text as a quoted identifier.
// The names passed in come from the tests or from the schema itself.
std::int64_t rowCount(const QString& path, const std::string& table)
{
    SQLite::Database file(path.toStdString(), SQLite::OPEN_READONLY);
    return file.execAndGet("SELECT count(*) FROM \"" + table + "\"").getInt64();
}

TEST(Schema, NewFileHasEveryTableIndexAndVersion)
{
    const Schema& fresh = freshSchema();
    // The literal numbers and names are meant to be changed by hand together with the schema. The
    // other tests compare with freshSchema, which would follow an accidental change without
    // complaint; this one does not.
    EXPECT_EQ(fresh.version, 37);
    EXPECT_EQ(fresh.columns.size(), 18u);
    EXPECT_EQ(fresh.indexes, (std::set<std::string>{
                                 "orders_tenant_shift", "orders_branch_created_numbers", "orders_branch_status",
                                 "orders_branch_unnumbered", "order_items_order", "refunds_order", "refunds_shift",
                                 "cash_movements_shift", "sync_queue_status_due", "sync_queue_unfinished",
                                 "sync_queue_unfinished_target", "customers_active_phone", "customers_active_name"}));
    EXPECT_EQ(fresh.triggers, (std::set<std::string>{"orders_daily_number_insert", "orders_daily_number_update",
                                                     "orders_daily_number_delete"}));
    // One complete statement is compared because this table shows many forms of column: a
    // cascading reference, text and number defaults, a flag with its CHECK, nullable columns, and
    // the key at the end.
    EXPECT_EQ(OrderItemRow::table().createStatement(),
              R"(CREATE TABLE IF NOT EXISTS "order_items" ("id" TEXT NOT NULL, "order_id" TEXT NOT NULL REFERENCES )"
              R"(orders (id) ON DELETE CASCADE, "product_id" TEXT NOT NULL, "qty" INTEGER NOT NULL, )"
              R"("unit_price_piastres" INTEGER NOT NULL, "discount_piastres" INTEGER NOT NULL DEFAULT 0, )"
              R"("notes" TEXT NULL, "item_status" TEXT NOT NULL DEFAULT 'pending', "marked_at_utc_ms" INTEGER NULL, )"
              R"("kitchen_printer_ids_json" TEXT NOT NULL DEFAULT '[]', "kitchen_printed" INTEGER NOT NULL )"
              R"(DEFAULT 0 CHECK ("kitchen_printed" IN (0, 1)), "modifier_summary_ar" TEXT NULL, )"
              R"("modifier_summary_en" TEXT NULL, "category_id" TEXT NULL, "name_snapshot_ar" TEXT NULL, )"
              R"("name_snapshot_en" TEXT NULL, "modifier_ids_json" TEXT NOT NULL DEFAULT '[]', PRIMARY KEY ("id")))");
}

TEST(SchemaUpgrade, VersionOneFileReachesTheCurrentSchemaAndKeepsItsRows)
{
    TempDatabase t;
    {
        // The script has to be in place before the first t.run, so that the database object meets
        // a version-one file and not an empty folder. The inner scope closes this connection
        // first.
        SQLite::Database file(t.db.filePath().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        file.exec(versionOneSchema);
    }
    // This first run is what triggers the upgrade. The rows are read through today's DAOs, which
    // name columns the old file never had, so they can only be read once the new columns are
    // there.
    const auto [order, items, product, shift] = t.run([](Sql& sql) {
        OrdersDao orders(sql);
        return std::tuple{*orders.findById("o1"), orders.itemsFor("o1"), *ProductsDao(sql).findById("p1"),
                          *ShiftsDao(sql).findActive("t1", "c1", "b1")};
    });
    t.db.close();
    const Schema upgraded = schemaOf(t.db.filePath());
    EXPECT_EQ(upgraded.version, 37);
    EXPECT_EQ(upgraded.columnSets(), freshSchema().columnSets());
    EXPECT_EQ(upgraded.indexes, freshSchema().indexes);
    EXPECT_EQ(upgraded.triggers, freshSchema().triggers);

    // Values written by the script come back unchanged, such as the total of 3000 for two items at
    // 1500. Columns added since then read as their defaults.
    EXPECT_EQ(order.totalPiastres, 3000);
    EXPECT_EQ(order.paymentsJson, "[]");
    EXPECT_EQ(order.deliveryFeePiastres, 0);
    EXPECT_EQ(order.tipPiastres, 0) << "an order stored before tips were kept reads as untipped";
    // The three optionals are joined with ||, so the check fails as soon as one of them holds a
    // value.
    EXPECT_FALSE(order.customerId || order.localOrderNumber || order.channelName);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].itemStatus, "pending");
    EXPECT_EQ(items[0].modifierIdsJson, "[]");
    EXPECT_FALSE(items[0].kitchenPrinted);
    EXPECT_EQ(product.barcode, "622");
    EXPECT_EQ(product.variantsJson, "[]");
    EXPECT_EQ(product.branchPricesJson, "{}");
    EXPECT_EQ(shift.openingCashPiastres, 50000);
    EXPECT_EQ(rowCount(t.db.filePath(), "sync_queue"), 1);
}

// Takes each listed version through the upgrade twice: once from the file as that release left it,
// and once more with only the version number set back.
TEST(SchemaUpgrade, LaterVersionsReachTheSameSchemaTwiceInARow)
{
    for (const int version : {1, 13, 22, 27, 28, 29, 30, 33, 34}) {
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(AppDatabase::fileName);
        writeOldFile(path, version);
        // Taken before the upgrade, to tell the tables that were already in the file from those
        // the upgrade creates. The two kinds are checked differently below.
        const Schema before = schemaOf(path);

        const Schema upgraded = openAndUpgrade(dir.path());
        EXPECT_EQ(upgraded.version, 37) << version;
        EXPECT_EQ(upgraded.columnSets(), freshSchema().columnSets()) << version;
        EXPECT_EQ(upgraded.triggers, freshSchema().triggers) << version;
        for (const auto& [table, facts] : upgraded.columns) {
            if (!before.columns.contains(table)) {
                // Created during the run: in full and in declaration order, never altered again.
                EXPECT_EQ(facts, freshSchema().columns.at(table)) << version << ' ' << table;
            } else {
                // The table was in the old file with the single row from writeOldFile, so exactly
                // that one row has to be left, whatever the steps did to the table.
                EXPECT_EQ(rowCount(path, table), 1) << version << ' ' << table;
            }
        }

        // As if the run had stopped before writing the version: it runs again without an error.
        setVersion(path, version);
        // SQLite refuses to add a column that already exists, so the steps have to cope with work
        // already done. The columns are compared in order this time, since a second run must not
        // add, drop or move any.
        const Schema again = openAndUpgrade(dir.path());
        EXPECT_EQ(again.version, 37) << version;
        EXPECT_EQ(again.columns, upgraded.columns) << version;
    }
}

// Every sale takes its daily number inside its transaction: the index answers it without reading the
// rows of the day's orders, in a new file and in one upgraded from the index that held no numbers.
TEST(SchemaUpgrade, TheDailyNumberIsReadFromTheOrdersIndexAlone)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(AppDatabase::fileName);
    writeOldFile(path, 32);
    {
        SQLite::Database file(path.toStdString(), SQLite::OPEN_READWRITE);
        // writeOldFile makes no indexes, so the earlier one is created by hand. It is not in the
        // fresh set, so the comparison of indexes below also proves that the upgrade removes it.
        file.exec(R"(CREATE INDEX "orders_branch_created" ON "orders" ("branch_id", "created_at_utc_ms"))");
    }
    const Schema upgraded = openAndUpgrade(dir.path());
    EXPECT_EQ(upgraded.indexes, freshSchema().indexes);

    // Planning does not run the query, so the two parameters can stay unbound. The text has to be
    // kept equal to the DAO's query, or the test would judge a plan that is not used.
    SQLite::Database file(path.toStdString(), SQLite::OPEN_READONLY);
    // The query of OrdersDao::maxOrderNumberSince.
    SQLite::Statement plan(file, R"(EXPLAIN QUERY PLAN SELECT max(coalesce("server_order_number", )"
                                 R"("local_order_number", 0)) FROM "orders" WHERE "branch_id" = ? AND )"
                                 R"("created_at_utc_ms" >= ?)");
    std::string details;
    while (plan.executeStep()) {
        // The fourth result column of EXPLAIN QUERY PLAN is the readable description of the step.
        details += plan.getColumn(3).getString() + '\n';
    }
    // SQLite writes COVERING only when the index holds every column the query needs. A plain USING
    // INDEX would mean that it also reads the order rows.
    EXPECT_NE(details.find("USING COVERING INDEX orders_branch_created_numbers"), std::string::npos) << details;
}

// A file of the release before the kept daily number goes on from its day's highest, and keeps it from
// then on whoever writes the orders.
TEST(SchemaUpgrade, AnUpgradedFileKeepsItsDailyNumberFromTheDayItHolds)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(AppDatabase::fileName);
    writeOldFile(path, 34);
    // Noon of the second day after the epoch in UTC: 86,400,000 ms for one whole day plus
    // 43,200,000 for twelve hours. Taking a day off still gives a valid time, 43,200,000, for the
    // order of the day before.
    const std::int64_t noon = 86'400'000 + 43'200'000;
    // Inserts with plain SQL instead of OrdersDao, so it can stand for any program that writes to
    // the file.
    const auto sell = [](SQLite::Database& file, const std::string& id, std::int64_t created, int number) {
        file.exec(R"(INSERT INTO "orders" ("id", "tenant_id", "branch_id", "status", "cashier_id", "shift_id", )"
                  R"("sync_status", "created_at_utc_ms", "updated_at_utc_ms", "local_order_number") VALUES (')" +
                  id + "', 't1', 'b1', 'paid', 'c1', 's1', 'pending', " + std::to_string(created) + ", 1, " +
                  std::to_string(number) + ")");
    };
    {
        SQLite::Database file(path.toStdString(), SQLite::OPEN_READWRITE);
        // Yesterday's 60 is higher than today's 5 on purpose. The expected 6 shows that counting
        // goes by day; counting over all orders of the branch would give 61.
        sell(file, "yesterday", noon - 86'400'000, 60);
        for (int number = 1; number <= 5; ++number) {
            sell(file, "o" + std::to_string(number), noon, number);
        }
    }
    AppDatabase db(dir.path());
    // The time and the UTC zone are fixed, so the day's limits do not depend on the clock or zone
    // of the machine.
    const auto next = [noon](Sql& sql) { return OrdersDao(sql).nextDailyOrderNumber("b1", noon, QTimeZone::utc()); };
    EXPECT_EQ(test::await(db.run(next)), 6);
    db.close();
    {
        // Another writer of the file (an older release, a tool) goes through the triggers too.
        SQLite::Database file(path.toStdString(), SQLite::OPEN_READWRITE);
        sell(file, "o6", noon, 6);
        EXPECT_EQ(file.execAndGet(R"(SELECT "highest" FROM "daily_order_numbers")").getInt64(), 6);
    }
    // A new database object has only the file to go by. Number 6 is taken by the order inserted in
    // between, so 7 is next.
    AppDatabase reopened(dir.path());
    EXPECT_EQ(test::await(reopened.run(next)), 7);
}

// The phone search names its indexes: a file of the release before them gets them on opening and finds
// its customers both ways (few matches sorted, many met walking the names).
TEST(SchemaUpgrade, AnUpgradedFileSearchesItsCustomersByPhone)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(AppDatabase::fileName);
    writeOldFile(path, 33);
    // Taken from the DAO itself, so the broad search stays on the side of many matches if the
    // limit is changed.
    const int many = CustomersDao::manyPhoneMatches;
    {
        SQLite::Database file(path.toStdString(), SQLite::OPEN_READWRITE);
        // The recursive query yields 0 to many, which is many + 1 customers. Names run against ids
        // and phones: were many 3, c0 would be 'Name 00003' and c3 'Name 00000'. Results sorted by
        // name can therefore be told from results sorted by phone or id. The five-digit padding
        // makes text order equal number order.
        SQLite::Statement fill(file, R"(WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ?)
                     INSERT INTO "customers" ("id", "tenant_id", "name", "phone", "created_at_utc_ms",
                     "updated_at_utc_ms") SELECT 'c' || i, 't1', printf('Name %05d', ? - i),
                     printf('0100%05d', i), 1, 1 FROM n)");
        fill.bind(1, many);
        fill.bind(2, many);
        fill.exec();
    }
    AppDatabase db(dir.path());
    const auto [few, all] = test::await(db.run([many](Sql& sql) {
        CustomersDao customers(sql);
        // The first search gives a complete number, padded like the printf above, and matches one
        // customer. The second gives the prefix that all the inserted customers share.
        return std::pair{
            idsOf(customers.searchByPhonePrefix("t1", QStringLiteral("0100%1").arg(many, 5, 10, QLatin1Char('0')))),
            idsOf(customers.searchByPhonePrefix("t1", "0100"))};
    }));
    const QString last = QStringLiteral("c%1").arg(many);
    EXPECT_EQ(few, (std::vector<QString>{last}));
    // The broad search stops at ten, in name order. The highest id has the lowest name, so the
    // list runs from c(many) down to c(many - 9).
    ASSERT_EQ(all.size(), 10u);
    EXPECT_EQ(all.front(), last);
    EXPECT_EQ(all.back(), QStringLiteral("c%1").arg(many - 9));
}

TEST(SchemaUpgrade, NewColumnsGiveExistingRowsTheirDefaults)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(AppDatabase::fileName);
    writeOldFile(path, 28);
    AppDatabase db(dir.path());
    // "old" finds the row because writeOldFile gives that value to each required text column.
    const auto items = test::await(db.run([](Sql& sql) { return InventoryCatalogDao(sql).listItems("old"); }));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].source, "purchase");
    EXPECT_FALSE(items[0].purchaseCycle || items[0].defaultCountIntervalDays);
    EXPECT_EQ(items[0].costMode, "manual");  // from step 20, already there at 28
}

// Rows queued before their target was kept get it from their payload, so that a backlog left by the
// earlier release is still looked up by its document; delivered rows are never looked at and keep none.
TEST(SchemaUpgrade, UnfinishedQueueRowsOfAnOlderFileGetTheirTargetDocument)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(AppDatabase::fileName);
    writeOldFile(path, 29);
    {
        SQLite::Database file(path.toStdString(), SQLite::OPEN_READWRITE);
        // Together with the row from writeOldFile this makes four cases. The two unfinished rows
        // keep their order id in different places, order.id for a commit and orderId for an
        // update, and terminal_error still counts as unfinished.
        file.exec(R"(INSERT INTO "sync_queue" ("id", "operation", "payload", "status", "created_at_utc_ms",
                     "next_attempt_utc_ms") VALUES
                     ('commit', 'order.commit', '{"tenantId":"t1","order":{"id":"o1"}}', 'pending', 2, 2),
                     ('update', 'order.update', '{"tenantId":"t1","orderId":"o2","patch":{}}', 'terminal_error', 3, 3),
                     ('delivered', 'order.commit', '{"tenantId":"t1","order":{"id":"o3"}}', 'done', 4, 4))");
    }
    AppDatabase db(dir.path());
    const auto targets = test::await(db.run([](Sql& sql) {
        std::map<QString, QString> out;
        for (const SyncQueueRow& row : sql.select<SyncQueueRow>("")) {
            out[row.id] = row.targetDocument;
        }
        return out;
    }));
    // The "old" row has the text 'old' as operation, payload and status. It is no JSON, yet the
    // upgrade has to get past it and leave its target empty.
    EXPECT_EQ(
        targets,
        (std::map<QString, QString>{
            {"old", ""}, {"commit", "tenants/t1/orders/o1"}, {"update", "tenants/t1/orders/o2"}, {"delivered", ""}}));
}

}  // namespace
}  // namespace velbay
