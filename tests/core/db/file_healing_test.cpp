#include "core/db/daos/orders_dao.h"
#include "core/db/daos/shifts_dao.h"
#include "core/db/daos/sync_queue_dao.h"
#include "core/db/schema.h"
#include "core/db/tables/cash_movements_table.h"
#include "core/db/tables/config_copies_table.h"
#include "core/db/tables/customers_table.h"
#include "core/db/tables/held_carts_table.h"
#include "core/db/tables/kitchen_print_marks_table.h"
#include "core/db/tables/order_items_table.h"
#include "core/db/tables/restaurant_tables_table.h"
#include "core/db/tables/shifts_table.h"
#include "core/db/tables/stock_movements_table.h"
#include "core/utils/datetime.h"
#include "db_test_rows.h"
#include "support/damaged_file.h"
#include "support/temp_database.h"

#include <QDir>
#include <QFile>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace velbay {
namespace {

using test::damagePage;
using test::TempDatabase;

QByteArray noise(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 131 + 7) % 251);
    }
    return bytes;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// The files beside the database other than its log and the log's index, which come and go with its use.
QStringList filesBesideItsLog(const QString& folder)
{
    QStringList files = filesIn(folder);
    files.removeIf([](const QString& name) { return name.endsWith(u"-wal") || name.endsWith(u"-shm"); });
    return files;
}

// Another program's connection holding the whole file: with write-ahead logging a plain write lock would
// still let readers in, so the connection keeps its locks (and its log index in its own memory).
void lockWholeFile(SQLite::Database& holder)
{
    holder.exec("PRAGMA locking_mode = EXCLUSIVE");
    holder.exec("BEGIN EXCLUSIVE");
    holder.exec("UPDATE sync_queue SET retries = 1");
}

std::int64_t pendingCount(TempDatabase& t)
{
    return t.run([](Sql& sql) { return SyncQueueDao(sql).pendingCount(); });
}

TEST(FileHealing, AFileThatIsNotADatabaseIsMovedAsideWithItsCompanions)
{
    TempDatabase t;
    const QByteArray garbage = noise(8192);
    writeFile(t.db.filePath(), garbage);
    const QByteArray wal = noise(100);
    writeFile(t.db.filePath() + QStringLiteral("-wal"), wal);  // and no "-shm"

    std::vector<DatabaseHealing> healings;
    QObject::connect(&t.db, &AppDatabase::healed,
                     [&healings](const DatabaseHealing& healing) { healings.push_back(healing); });
    EXPECT_EQ(pendingCount(t), 0);
    // The cashier is told, though nothing of the file could be read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !healings.empty(); }, 10'000));
    EXPECT_FALSE(healings[0].rescued.complete);
    EXPECT_TRUE(healings[0].rescued.losses().size() == allSchemaEntities().size());
    t.db.close();
    EXPECT_TRUE(QFile::exists(healings[0].movedTo));

    // Only a fresh file keeps the name; the old ones keep their bytes under one stamp.
    const QString stamp =
        filesIn(t.folder()).filter(QStringLiteral("velbay.sqlite.corrupt-")).value(0).section(u'.', -1);
    ASSERT_FALSE(stamp.isEmpty()) << filesIn(t.folder()).join(u' ').toStdString();
    EXPECT_EQ(readFile(t.db.filePath() + u'.' + stamp), garbage);
    EXPECT_EQ(readFile(t.db.filePath() + u'.' + stamp + QStringLiteral("-wal")), wal);
    EXPECT_EQ(filesIn(t.folder()).filter(QStringLiteral("corrupt")).size() + 1, filesIn(t.folder()).size());
    EXPECT_FALSE(QFile::exists(t.db.filePath() + QStringLiteral("-wal")));

    SQLite::Database fresh(t.db.filePath().toStdString(), SQLite::OPEN_READONLY);
    EXPECT_EQ(fresh.execAndGet("PRAGMA user_version").getInt(), schemaVersion);
}

TEST(FileHealing, AFileDamagedPastItsFirstPageIsMovedAsideWhenItsOpeningFindsIt)
{
    TempDatabase t;
    t.run(&SyncQueueDao::recoverInFlight, std::int64_t{0});
    t.db.close();
    // The header still reads; the schema and every table behind it do not.
    QByteArray damaged = readFile(t.db.filePath());
    ASSERT_GT(damaged.size(), 2 * 4096);
    damaged.replace(4096, damaged.size() - 4096, noise(static_cast<int>(damaged.size()) - 4096));
    writeFile(t.db.filePath(), damaged);

    AppDatabase second(t.folder());
    EXPECT_EQ(test::await(second.run([](Sql& sql) { return SyncQueueDao(sql).pendingCount(); })), 0);
    second.close();
    const QStringList aside = filesBesideItsLog(t.folder()).filter(QStringLiteral("velbay.sqlite.corrupt-"));
    ASSERT_EQ(aside.size(), 1) << filesIn(t.folder()).join(u' ').toStdString();
    EXPECT_EQ(readFile(QDir(t.folder()).filePath(aside.first())), damaged);
    SQLite::Database fresh(t.db.filePath().toStdString(), SQLite::OPEN_READONLY);
    EXPECT_EQ(fresh.execAndGet("PRAGMA user_version").getInt(), schemaVersion);
}

TEST(FileHealing, AFileHeldByAnotherConnectionIsLeftAloneAndTheOpeningFails)
{
    TempDatabase t;
    t.run(&SyncQueueDao::recoverInFlight, std::int64_t{0});  // create a valid file
    t.db.close();
    const QByteArray before = readFile(t.db.filePath());

    SQLite::Database holder(t.db.filePath().toStdString(), SQLite::OPEN_READWRITE);
    lockWholeFile(holder);

    AppDatabase second(t.folder(), AppDatabase::Timing{std::chrono::milliseconds{50}, std::chrono::minutes{1}});
    try {
        test::await(second.run([](Sql& sql) { return SyncQueueDao(sql).pendingCount(); }));
        FAIL() << "the opening should fail while the file is locked";
    } catch (const SQLite::Exception& e) {
        EXPECT_EQ(e.getErrorCode() & 0xff, SQLITE_BUSY);
    }
    second.close();
    holder.exec("ROLLBACK");

    EXPECT_EQ(filesBesideItsLog(t.folder()), QStringList{QStringLiteral("velbay.sqlite")});
    EXPECT_EQ(readFile(t.db.filePath()), before);
}

TEST(FileHealing, AFileRefusedByPermissionsIsLeftAlone)
{
    TempDatabase t;
    t.run(&SyncQueueDao::recoverInFlight, std::int64_t{0});
    t.db.close();
    QFile file(t.db.filePath());
    ASSERT_TRUE(file.setPermissions(QFileDevice::Permissions{}));
    if (file.open(QIODevice::ReadOnly)) {
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        GTEST_SKIP() << "running with rights that ignore file permissions";
    }

    AppDatabase second(t.folder());
    EXPECT_THROW(test::await(second.run([](Sql& sql) { return SyncQueueDao(sql).pendingCount(); })), std::exception);
    second.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(filesBesideItsLog(t.folder()), QStringList{QStringLiteral("velbay.sqlite")});
}

TEST(FileHealing, AValidFileAtTheCurrentVersionIsOpenedUntouched)
{
    TempDatabase t;
    SyncQueueRow row;
    row.id = QStringLiteral("kept");
    row.operation = QStringLiteral("audit.log");
    row.payload = QStringLiteral("{}");
    row.status = QStringLiteral("pending");
    t.run(&SyncQueueDao::enqueue, row);
    t.db.close();

    AppDatabase second(t.folder());
    EXPECT_EQ(test::await(second.run([](Sql& sql) { return SyncQueueDao(sql).pendingCount(); })), 1);
    EXPECT_EQ(filesIn(t.folder()).filter(QStringLiteral("corrupt")), QStringList{});
}

// A busy day in one file: orders of today with two lines each, and for each a queue row still to send
// beside one already sent, so that every page of the queue holds both kinds.
constexpr int kHealingDayOrders = 240;

void writeBusyDay(AppDatabase& db)
{
    const std::int64_t now = nowMs();
    test::await(db.transaction([now](Sql& sql) {
        for (int i = 0; i < kHealingDayOrders; ++i) {
            const QString orderId = QStringLiteral("o%1").arg(i, 4, 10, QLatin1Char('0'));
            OrderRow order = test::orderRow(orderId, now - 1000 + i);
            order.shiftId = QStringLiteral("s-open");
            order.localOrderNumber = i + 1;
            order.customerAddress = QStringLiteral("12 Nile Street, third floor, flat 7, ring twice: ") + orderId;
            sql.upsert(order);
            for (const char* line : {"a", "b"}) {
                OrderItemRow item;
                item.id = orderId + QLatin1String(line);
                item.orderId = orderId;
                item.productId = QStringLiteral("p1");
                item.qty = 2;
                item.unitPricePiastres = 2500;
                item.notes = QStringLiteral("without sugar, extra hot, in a takeaway cup");
                sql.upsert(item);
            }
            for (const auto& status : {SyncStatusText::pending, SyncStatusText::done}) {
                SyncQueueRow row;
                row.id = orderId + status;
                row.operation = QStringLiteral("order.commit");
                row.payload = QStringLiteral(R"({"tenantId":"t1","order":{"id":"%1","notes":"%2"}})")
                                  .arg(orderId, QString(200, QLatin1Char('x')));
                row.status = status;
                row.createdAtUtcMs = now - 1000 + i;
                row.nextAttemptUtcMs = row.createdAtUtcMs;
                SyncQueueDao(sql).enqueue(row);
            }
        }
    }));
}

constexpr int kHealingTables = 80;

// The rest of a till in the middle of its day: the open shift with its drawer's movements and an earlier
// closed one, 80 tables each with an open tab, a held order, the saved configuration, kitchen tickets still
// to print, customers, the menu copy and stock.
void writeTillAtWork(AppDatabase& db)
{
    const std::int64_t now = nowMs();
    test::await(db.transaction([now](Sql& sql) {
        for (const char* id : {"s-old", "s-open"}) {
            ShiftRow shift;
            shift.id = QString::fromLatin1(id);
            shift.tenantId = QStringLiteral("t1");
            shift.branchId = QStringLiteral("b1");
            shift.cashierId = QStringLiteral("c1");
            shift.openedAtUtcMs = now - 3'600'000;
            shift.openingCashPiastres = 50'000;
            shift.status = shift.id == QLatin1String("s-open") ? ShiftStatus::open : ShiftStatus::closed;
            shift.updatedAtUtcMs = now;
            sql.upsert(shift);
        }
        for (int i = 0; i < 3; ++i) {
            CashMovementRow movement;
            movement.id = QStringLiteral("cm%1").arg(i);
            movement.tenantId = QStringLiteral("t1");
            movement.branchId = QStringLiteral("b1");
            movement.shiftId = QStringLiteral("s-open");
            movement.cashierId = QStringLiteral("c1");
            movement.type = QStringLiteral("expense");
            movement.amountPiastres = 1'000 * (i + 1);
            movement.createdAtUtcMs = now;
            sql.upsert(movement);
        }
        for (int i = 0; i < kHealingTables; ++i) {
            TableRow table;
            table.id = QStringLiteral("tb%1").arg(i, 3, 10, QLatin1Char('0'));
            table.tenantId = QStringLiteral("t1");
            table.branchId = QStringLiteral("b1");
            table.label = QStringLiteral("T%1").arg(i + 1);
            table.status = QStringLiteral("occupied");
            table.updatedAtUtcMs = now;
            sql.upsert(table);
            HeldCartRow tab;
            tab.id = tableTabId(table.id);
            tab.tenantId = table.tenantId;
            tab.branchId = table.branchId;
            tab.cashierId = QStringLiteral("c1");
            tab.label = table.label;
            tab.cartJson = QStringLiteral(R"({"lines":[{"productId":"p1","qty":2,"note":"%1"}]})")
                               .arg(QString(300, QLatin1Char('n')));
            tab.createdAtUtcMs = now;
            sql.upsert(tab);
        }
        HeldCartRow held;
        held.id = QStringLiteral("held-1");
        held.tenantId = QStringLiteral("t1");
        held.branchId = QStringLiteral("b1");
        held.cashierId = QStringLiteral("c1");
        held.label = QStringLiteral("Ahmed");
        held.cartJson = QStringLiteral(R"({"lines":[]})");
        held.createdAtUtcMs = now;
        sql.upsert(held);
        for (const char* path : {"tenants/t1/config/receipt", "tenants/t1/branches/b1"}) {
            ConfigCopyRow config;
            config.id = QString::fromLatin1(path);
            config.tenantId = QStringLiteral("t1");
            config.documentExists = true;
            config.fieldsJson = QStringLiteral(R"({"name":{"stringValue":"Downtown"}})");
            sql.upsert(config);
        }
        KitchenPrintMarkRow mark;
        mark.id = QStringLiteral("mark-1");
        mark.orderId = QStringLiteral("o0001");
        mark.printerId = QStringLiteral("kitchen");
        mark.ticketJson = QStringLiteral(R"({"lines":[]})");
        mark.createdAtUtcMs = now;
        sql.upsert(mark);
        CustomerRow customer;
        customer.id = QStringLiteral("cu1");
        customer.tenantId = QStringLiteral("t1");
        customer.name = QStringLiteral("Mona");
        customer.phone = QStringLiteral("01001234567");
        sql.upsert(customer);
        sql.execute(R"(INSERT INTO "categories" ("id", "tenant_id", "name_ar", "name_en", "updated_at_utc_ms") )"
                    R"(VALUES ('c1', 't1', 'مشروبات', 'Drinks', 1))");
        sql.execute(R"(INSERT INTO "products" ("id", "tenant_id", "branch_id", "name_ar", "name_en", )"
                    R"("price_piastres", "category_id", "updated_at_utc_ms") VALUES ('p1', 't1', 'b1', 'شاي', 'Tea', )"
                    R"(1500, 'c1', 1))");
        StockMovementRow movement;
        movement.id = QStringLiteral("sm1");
        movement.tenantId = QStringLiteral("t1");
        movement.branchId = QStringLiteral("b1");
        movement.productId = QStringLiteral("p1");
        movement.deltaQty = -2;
        movement.reason = QStringLiteral("adjustment");
        movement.refType = QStringLiteral("order");
        movement.userId = QStringLiteral("c1");
        movement.createdAtUtcMs = now;
        sql.upsert(movement);
    }));
}

std::uint32_t bigEndian(const char* bytes, int size)
{
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    }
    return value;
}

// The number of the root page of `table` or index (interior once it spans pages) or of the leaf its first
// cell points to, read from the file as SQLite lays out a b-tree.
int pageOf(const QString& path, const char* table, bool leaf)
{
    SQLite::Database file(path.toStdString(), SQLite::OPEN_READONLY);
    const int pageSize = file.execAndGet("PRAGMA page_size").getInt();
    const int rootPage = test::rootPageOf(path, table);
    if (!leaf) {
        return rootPage;
    }
    const QByteArray bytes = readFile(path);
    const char* page = bytes.constData() + static_cast<qsizetype>(rootPage - 1) * pageSize;
    EXPECT_TRUE(page[0] == 0x05 || page[0] == 0x02) << table << " spans one page only";
    const auto firstCell = bigEndian(page + 12, 2);
    return static_cast<int>(bigEndian(page + firstCell, 4));
}

// The rowids of the rows on a leaf page of a table, read from the file as SQLite lays out the page: the
// cell count in the header, then each cell's payload size and rowid as variable-length integers.
std::set<std::int64_t> rowidsOnLeaf(const QString& path, int pageNumber)
{
    SQLite::Database file(path.toStdString(), SQLite::OPEN_READONLY);
    const int pageSize = file.execAndGet("PRAGMA page_size").getInt();
    const QByteArray bytes = readFile(path);
    const char* page = bytes.constData() + static_cast<qsizetype>(pageNumber - 1) * pageSize;
    EXPECT_EQ(page[0], 0x0d) << "page " << pageNumber << " is no table leaf";
    const auto varint = [](const char*& at) {
        std::int64_t value = 0;
        for (int i = 0; i < 9; ++i) {
            const auto byte = static_cast<unsigned char>(*at++);
            if (i == 8) {
                return (value << 8) | byte;
            }
            value = (value << 7) | (byte & 0x7f);
            if ((byte & 0x80) == 0) {
                break;
            }
        }
        return value;
    };
    std::set<std::int64_t> rowids;
    const auto cells = bigEndian(page + 3, 2);
    for (std::uint32_t cell = 0; cell < cells; ++cell) {
        const char* at = page + bigEndian(page + 8 + 2 * cell, 2);
        varint(at);  // the payload's size
        rowids.insert(varint(at));
    }
    return rowids;
}

// Every row of a table by rowid, its values as one text; `where` narrows it.
using TableText = std::map<std::int64_t, std::string>;
TableText tableText(const QString& path, const std::string& table, const std::string& where = {})
{
    SQLite::Database file(path.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement rows(file, "SELECT rowid, * FROM \"" + table + "\"" + (where.empty() ? "" : " WHERE " + where));
    TableText text;
    while (rows.executeStep()) {
        std::string values;
        for (int column = 1; column < rows.getColumnCount(); ++column) {
            values += rows.getColumn(column).getString() + '|';
        }
        text.emplace(rows.getColumn(0).getInt64(), std::move(values));
    }
    return text;
}

TableText withoutRowids(TableText text, const std::set<std::int64_t>& rowids)
{
    for (const std::int64_t rowid : rowids) {
        text.erase(rowid);
    }
    return text;
}

int lostOf(const RescuedRecords& rescued, const std::string& table)
{
    for (const RescuedTable& t : rescued.tables) {
        if (t.table == table) {
            return t.lost.value_or(-1);
        }
    }
    return -2;
}

// A page damaged behind a good header is met by the statements that read it, at any time: the file is
// checked, moved aside and replaced, and every row of every table that is still on a readable page is in
// the new file: the open shift, the tabs, the configuration, and the lines of the orders whatever page of
// the lines or of their index was damaged. The rows behind the damage are counted per table, and the till
// sells on in the new file.
TEST(HealedTill, EveryRowOnAReadablePageReachesTheNewFileAndTheTillSellsOn)
{
    const struct {
        const char* damaged;  // a table or an index
        bool leaf;
        const char* scan;  // a statement that reads every row of it
    } cases[] = {
        {"sync_queue", true, R"(SELECT sum(length("payload")) FROM "sync_queue")"},
        {"sync_queue", false, R"(SELECT sum(length("payload")) FROM "sync_queue")"},
        {"orders", true, R"(SELECT sum(length("customer_address")) FROM "orders")"},
        {"orders", false, R"(SELECT sum(length("customer_address")) FROM "orders")"},
        {"order_items", true, R"(SELECT sum(length("notes")) FROM "order_items")"},
        {"order_items", false, R"(SELECT sum(length("notes")) FROM "order_items")"},
        {"order_items_order", true,
         R"(SELECT count(*) FROM "order_items" INDEXED BY "order_items_order" WHERE "order_id" >= '')"},
        {"held_carts", true, R"(SELECT sum(length("cart_json")) FROM "held_carts")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.damaged) + (c.leaf ? " leaf" : " interior"));
        TempDatabase t;
        writeTillAtWork(t.db);
        writeBusyDay(t.db);
        t.db.close();
        const QString path = t.db.filePath();
        std::map<std::string, TableText> before;
        for (const TableInfo* table : allSchemaEntities()) {
            before[table->name()] =
                tableText(path, table->name(), table == &SyncQueueRow::table() ? "\"status\" <> 'done'" : "");
        }
        const int page = pageOf(path, c.damaged, c.leaf);
        const bool isTable = before.contains(c.damaged);
        // The rows the damage takes: those on the leaf, or every row behind the damaged root.
        std::set<std::int64_t> gone;
        if (isTable && c.leaf) {
            gone = rowidsOnLeaf(path, page);
        } else if (isTable) {
            for (const auto& row : tableText(path, c.damaged)) {
                gone.insert(row.first);
            }
        }
        damagePage(path, page);

        AppDatabase reopened(t.folder());
        std::vector<DatabaseHealing> healings;
        QObject::connect(&reopened, &AppDatabase::healed,
                         [&healings](const DatabaseHealing& healing) { healings.push_back(healing); });
        const std::string scan = c.scan;
        const auto meetTheDamage = [scan](Sql& sql) { return sql.scalar<std::int64_t>(scan, 0); };
        EXPECT_THROW(test::await(reopened.run(meetTheDamage)), SQLite::Exception);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !healings.empty(); }, 10'000));
        const RescuedRecords& rescued = healings[0].rescued;
        EXPECT_EQ(rescued.complete, !isTable);
        EXPECT_TRUE(QFile::exists(healings[0].movedTo));
        EXPECT_NO_THROW(test::await(reopened.run(meetTheDamage))) << "the new file reads whole";

        // What each table should hold: all it held, but the rows gone with the damage and the lines of
        // the orders gone with them (the queue's sent rows are not copied).
        std::map<std::string, TableText> expected = before;
        std::map<std::string, int> expectedLost;
        if (isTable) {
            expected[c.damaged] = withoutRowids(before[c.damaged], gone);
            expectedLost[c.damaged] = static_cast<int>(before[c.damaged].size() - expected[c.damaged].size());
        }
        if (std::string_view(c.damaged) == "orders") {
            std::set<QString> lostOrders;
            for (const auto& [rowid, text] : before["orders"]) {
                if (gone.contains(rowid)) {
                    lostOrders.insert(QString::fromStdString(text.substr(0, text.find('|'))));
                }
            }
            TableText lines;
            for (const auto& [rowid, text] : before["order_items"]) {
                const std::string rest = text.substr(text.find('|') + 1);
                if (!lostOrders.contains(QString::fromStdString(rest.substr(0, rest.find('|'))))) {
                    lines.emplace(rowid, text);
                }
            }
            expectedLost["order_items"] = static_cast<int>(before["order_items"].size() - lines.size());
            expected["order_items"] = std::move(lines);
        }
        for (const TableInfo* table : allSchemaEntities()) {
            const std::string& name = table->name();
            EXPECT_EQ(tableText(path, name, table == &SyncQueueRow::table() ? "\"status\" <> 'done'" : ""),
                      expected[name])
                << name;
            EXPECT_EQ(rescued.copied(name), static_cast<int>(expected[name].size())) << name;
            EXPECT_EQ(lostOf(rescued, name), expectedLost[name]) << name;
        }
        if (c.leaf && isTable) {
            EXPECT_FALSE(gone.empty());
            EXPECT_GT(expected[c.damaged].size(), before[c.damaged].size() / 2) << "only one page is lost";
        }

        // The till sells on: its shift is open, and the sale takes the day's next number.
        const auto sell = [](Sql& sql) {
            return sql.transaction([](Sql& inner) {
                const std::optional<ShiftRow> shift = ShiftsDao(inner).findActive("t1", "c1", "b1");
                if (!shift) {
                    return std::int64_t{0};
                }
                const std::int64_t now = nowMs();
                OrdersDao orders(inner);
                const std::int64_t number = orders.nextDailyOrderNumber("b1", now);
                OrderRow order = test::orderRow(QStringLiteral("after-healing"), now);
                order.shiftId = shift->id;
                order.localOrderNumber = number;
                inner.insert(order);
                return number;
            });
        };
        const std::int64_t number = test::await(reopened.run(sell));
        const std::int64_t highestKept =
            test::await(reopened.run([](Sql& sql) { return OrdersDao(sql).maxOrderNumberSince("b1", 0); }));
        EXPECT_GT(number, 0) << "no open shift";
        EXPECT_EQ(number, highestKept);
    }
}

// The leaf of `table` that holds its newest rows: the rightmost child of each interior page down from its root.
int lastLeafOf(const QString& path, const char* table)
{
    SQLite::Database file(path.toStdString(), SQLite::OPEN_READONLY);
    const int pageSize = file.execAndGet("PRAGMA page_size").getInt();
    const QByteArray bytes = readFile(path);
    int page = test::rootPageOf(path, table);
    while (bytes[static_cast<qsizetype>(page - 1) * pageSize] == 0x05) {
        page = static_cast<int>(bigEndian(bytes.constData() + static_cast<qsizetype>(page - 1) * pageSize + 8, 4));
    }
    return page;
}

// A day the till numbered itself: every sale took the day's next number, which the file keeps beside the
// orders. Damage that takes the newest orders, or every order, must not give their numbers again: the next
// sale after the heal continues the day.
TEST(OfflineAndBackHealTest, TheNextSaleAfterAHealContinuesTheDaysNumbers)
{
    const struct {
        const char* name;
        bool newestLeaf;  // else the orders' root
    } cases[] = {{"the newest orders page", true}, {"the orders root", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDatabase t;
        writeTillAtWork(t.db);
        const std::int64_t now = nowMs();
        test::await(t.db.transaction([now](Sql& sql) {
            OrdersDao orders(sql);
            for (int i = 0; i < kHealingDayOrders; ++i) {
                const std::int64_t soldAt = now - 1000 + i;
                OrderRow order = test::orderRow(QStringLiteral("n%1").arg(i, 4, 10, QLatin1Char('0')), soldAt);
                order.shiftId = QStringLiteral("s-open");
                order.localOrderNumber = orders.nextDailyOrderNumber("b1", soldAt);
                order.customerAddress = QStringLiteral("12 Nile Street, third floor, flat 7, ring twice");
                sql.insert(order);
            }
        }));
        t.db.close();
        const QString path = t.db.filePath();
        damagePage(path, c.newestLeaf ? lastLeafOf(path, "orders") : pageOf(path, "orders", false));

        AppDatabase reopened(t.folder());
        std::vector<DatabaseHealing> healings;
        QObject::connect(&reopened, &AppDatabase::healed,
                         [&healings](const DatabaseHealing& healing) { healings.push_back(healing); });
        const auto meetTheDamage = [](Sql& sql) {
            return sql.scalar<std::int64_t>(R"(SELECT sum(length("customer_address")) FROM "orders")", 0);
        };
        EXPECT_THROW(test::await(reopened.run(meetTheDamage)), SQLite::Exception);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !healings.empty(); }, 10'000));
        const std::int64_t highestSurviving =
            test::await(reopened.run([](Sql& sql) { return OrdersDao(sql).maxOrderNumberSince("b1", 0); }));
        EXPECT_LT(highestSurviving, kHealingDayOrders) << "the damage took the day's newest numbers";

        const auto nextTwo = [](Sql& sql) {
            OrdersDao orders(sql);
            std::vector<std::int64_t> numbers;
            for (const char* id : {"after-healing-1", "after-healing-2"}) {
                const std::int64_t number = orders.nextDailyOrderNumber("b1", nowMs());
                OrderRow order = test::orderRow(QString::fromLatin1(id), nowMs());
                order.localOrderNumber = number;
                sql.insert(order);
                numbers.push_back(number);
            }
            return numbers;
        };
        EXPECT_EQ(test::await(reopened.run(nextTwo)),
                  (std::vector<std::int64_t>{kHealingDayOrders + 1, kHealingDayOrders + 2}));
    }
}

// Sales committed to the log and not yet copied into the file are part of it: the log moves aside under
// the moved file's name, so that the rescue reads them, and nothing of it is left beside the new file.
TEST(FileHealing, TheRescueReadsTheSalesStillInTheLog)
{
    TempDatabase t;
    writeBusyDay(t.db);
    t.db.close();
    {
        SQLite::Database writer(t.db.filePath().toStdString(), SQLite::OPEN_READWRITE);
        sqlite3_db_config(writer.getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        writer.exec("PRAGMA wal_autocheckpoint = 0");
        writer.exec(
            R"(INSERT INTO "sync_queue" ("id", "operation", "payload", "status", "created_at_utc_ms", )"
            R"("next_attempt_utc_ms") VALUES ('in-log', 'order.commit', '{"tenantId":"t1"}', 'pending', 1, 1))");
    }
    ASSERT_TRUE(QFile::exists(t.db.filePath() + QStringLiteral("-wal")));
    damagePage(t.db.filePath(), pageOf(t.db.filePath(), "orders", true));

    AppDatabase reopened(t.folder());
    std::vector<DatabaseHealing> healings;
    QObject::connect(&reopened, &AppDatabase::healed,
                     [&healings](const DatabaseHealing& healing) { healings.push_back(healing); });
    const auto meetTheDamage = [](Sql& sql) {
        return sql.scalar<std::int64_t>(R"(SELECT sum(length("customer_address")) FROM "orders")", 0);
    };
    EXPECT_THROW(test::await(reopened.run(meetTheDamage)), SQLite::Exception);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !healings.empty(); }, 10'000));
    const auto inLog = [](Sql& sql) {
        return sql.scalar<std::int64_t>(R"(SELECT count(*) FROM "sync_queue" WHERE "id" = 'in-log')", 0);
    };
    EXPECT_EQ(test::await(reopened.run(inLog)), 1);
    EXPECT_EQ(healings[0].rescued.copied("sync_queue"), kHealingDayOrders + 1);
    EXPECT_TRUE(QFile::exists(healings[0].movedTo + QStringLiteral("-wal")));
}

// Busy is a reason to wait, not to heal: a statement that fails on another connection's lock leaves
// the file where it is.
TEST(FileHealing, ALockedFileIsNeverHealed)
{
    TempDatabase t;
    t.run(&SyncQueueDao::recoverInFlight, std::int64_t{0});
    t.db.close();
    AppDatabase db(t.folder(), AppDatabase::Timing{std::chrono::milliseconds{50}, std::chrono::milliseconds{200}});
    EXPECT_EQ(test::await(db.run(&SyncQueueDao::pendingCount)), 0);
    SQLite::Database holder(t.db.filePath().toStdString(), SQLite::OPEN_READWRITE);
    holder.exec("BEGIN EXCLUSIVE");
    holder.exec("UPDATE sync_queue SET retries = 1");
    EXPECT_THROW(test::await(db.run(&SyncQueueDao::markDone, QStringLiteral("a"))), SQLite::Exception);
    holder.exec("ROLLBACK");
    EXPECT_EQ(test::await(db.run(&SyncQueueDao::pendingCount)), 0);
    EXPECT_EQ(filesBesideItsLog(t.folder()), QStringList{QStringLiteral("velbay.sqlite")});
}

}  // namespace
}  // namespace velbay
