#include "core/db/daos/orders_dao.h"
#include "core/db/daos/sync_queue_dao.h"
#include "core/db/schema.h"
#include "core/db/tables/order_items_table.h"
#include "core/utils/datetime.h"
#include "db_test_rows.h"
#include "support/temp_database.h"

#include <QDir>
#include <QFile>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <map>

namespace velbay {
namespace {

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

    EXPECT_EQ(pendingCount(t), 0);
    t.db.close();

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

std::uint32_t bigEndian(const char* bytes, int size)
{
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    }
    return value;
}

// The number of `table`'s root page (interior once the table spans pages) or of the leaf its first
// cell points to, read from the file as SQLite lays out a table's b-tree.
int pageOf(const QString& path, const char* table, bool leaf)
{
    SQLite::Database file(path.toStdString(), SQLite::OPEN_READONLY);
    const int pageSize = file.execAndGet("PRAGMA page_size").getInt();
    SQLite::Statement root(file, "SELECT rootpage FROM sqlite_master WHERE type = 'table' AND name = ?");
    root.bind(1, table);
    EXPECT_TRUE(root.executeStep());
    const int rootPage = root.getColumn(0).getInt();
    if (!leaf) {
        return rootPage;
    }
    const QByteArray bytes = readFile(path);
    const char* page = bytes.constData() + static_cast<qsizetype>(rootPage - 1) * pageSize;
    EXPECT_EQ(page[0], 0x05) << table << " spans one page only";
    const auto firstCell = bigEndian(page + 12, 2);
    return static_cast<int>(bigEndian(page + firstCell, 4));
}

void damagePage(const QString& path, int page)
{
    QByteArray bytes = readFile(path);
    SQLite::Database file(path.toStdString(), SQLite::OPEN_READONLY);
    const int pageSize = file.execAndGet("PRAGMA page_size").getInt();
    bytes.replace(static_cast<qsizetype>(page - 1) * pageSize, pageSize, noise(pageSize));
    writeFile(path, bytes);
}

// A page damaged behind a good header is met by the statements that read it, at any time: the file is
// checked, moved aside and replaced, and what could still be read of the unsent queue and of today's
// orders is in the new file, where sales go on.
TEST(FileHealing, APageDamagedInATableIsHealedAtTheStatementThatMeetsIt)
{
    const struct {
        const char* table;
        bool leaf;
        const char* scan;  // a statement that reads every row of the table
    } cases[] = {
        {"sync_queue", true, R"(SELECT sum(length("payload")) FROM "sync_queue")"},
        {"sync_queue", false, R"(SELECT sum(length("payload")) FROM "sync_queue")"},
        {"orders", true, R"(SELECT sum(length("customer_address")) FROM "orders")"},
        {"orders", false, R"(SELECT sum(length("customer_address")) FROM "orders")"},
        {"order_items", true, R"(SELECT sum(length("notes")) FROM "order_items")"},
        {"order_items", false, R"(SELECT sum(length("notes")) FROM "order_items")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + (c.leaf ? " leaf" : " interior"));
        TempDatabase t;
        writeBusyDay(t.db);
        const auto unsentQueue = [](Sql& sql) {
            std::map<QString, SyncQueueRow> rows;
            for (SyncQueueRow& row : sql.select<SyncQueueRow>("WHERE \"status\" <> 'done'")) {
                rows.emplace(row.id, std::move(row));
            }
            return rows;
        };
        const auto before = t.run(unsentQueue);
        ASSERT_EQ(before.size(), static_cast<std::size_t>(kHealingDayOrders));
        t.db.close();
        damagePage(t.db.filePath(), pageOf(t.db.filePath(), c.table, c.leaf));

        AppDatabase reopened(t.folder());
        std::vector<DatabaseHealing> healings;
        QObject::connect(&reopened, &AppDatabase::healed,
                         [&healings](const DatabaseHealing& healing) { healings.push_back(healing); });
        const std::string scan = c.scan;
        const auto meetTheDamage = [scan](Sql& sql) { return sql.scalar<std::int64_t>(scan, 0); };
        EXPECT_THROW(test::await(reopened.run(meetTheDamage)), SQLite::Exception);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !healings.empty(); }, 10'000));
        EXPECT_FALSE(healings[0].rescued.complete);
        EXPECT_TRUE(QFile::exists(healings[0].movedTo));

        // Sales go on in the new file, which reads whole.
        EXPECT_NO_THROW(test::await(reopened.run(meetTheDamage)));
        const auto rescued = test::await(reopened.run(unsentQueue));
        for (const auto& [id, row] : rescued) {
            EXPECT_EQ(row, before.at(id));
        }
        const auto counts = test::await(reopened.run([](Sql& sql) {
            return std::pair{sql.scalar<std::int64_t>("SELECT count(*) FROM \"orders\"", 0),
                             sql.scalar<std::int64_t>("SELECT count(*) FROM \"order_items\"", 0)};
        }));
        EXPECT_EQ(static_cast<int>(rescued.size()), healings[0].rescued.queueRows);
        EXPECT_EQ(counts.first, healings[0].rescued.orders);
        EXPECT_EQ(counts.second, healings[0].rescued.orderItems);
        if (std::string_view(c.table) == "sync_queue") {
            EXPECT_LT(rescued.size(), before.size());
            if (c.leaf) {
                EXPECT_GT(rescued.size(), before.size() / 2) << "only the rows of the damaged page are lost";
            }
            EXPECT_EQ(counts.first, kHealingDayOrders);
        } else {
            EXPECT_EQ(rescued.size(), before.size()) << "the queue was whole";
            EXPECT_LT(counts.second, 2 * kHealingDayOrders);
        }
        SyncQueueRow sale = before.begin()->second;
        sale.id = QStringLiteral("after-healing");
        test::await(reopened.run(&SyncQueueDao::enqueue, sale));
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
    EXPECT_EQ(healings[0].rescued.queueRows, kHealingDayOrders + 1);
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
