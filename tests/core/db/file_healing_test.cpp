#include "core/db/daos/sync_queue_dao.h"
#include "core/db/schema.h"
#include "support/temp_database.h"

#include <QDir>
#include <QFile>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <gtest/gtest.h>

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
    EXPECT_EQ(readFile(t.db.filePath() + QStringLiteral("-wal.") + stamp), wal);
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
    const QStringList aside = filesIn(t.folder()).filter(QStringLiteral("velbay.sqlite.corrupt-"));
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
    holder.exec("BEGIN EXCLUSIVE");
    holder.exec("UPDATE sync_queue SET retries = 1");

    AppDatabase second(t.folder(), AppDatabase::Timing{std::chrono::milliseconds{50}, std::chrono::minutes{1}});
    try {
        test::await(second.run([](Sql& sql) { return SyncQueueDao(sql).pendingCount(); }));
        FAIL() << "the opening should fail while the file is locked";
    } catch (const SQLite::Exception& e) {
        EXPECT_EQ(e.getErrorCode() & 0xff, SQLITE_BUSY);
    }
    second.close();
    holder.exec("ROLLBACK");

    EXPECT_EQ(filesIn(t.folder()), QStringList{QStringLiteral("velbay.sqlite")});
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
    EXPECT_EQ(filesIn(t.folder()), QStringList{QStringLiteral("velbay.sqlite")});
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

}  // namespace
}  // namespace velbay
