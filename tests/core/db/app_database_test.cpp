/*
 * Runs the SQLite-backed database against real files in temporary folders: how it is created
 * lazily, protected, versioned, locked, closed and written to, and how watched queries follow its
 * writes. Tests hand a function to run or transaction; it receives a Sql, usually wraps it in a
 * DAO, and its result or exception comes back to the test. Some tests open a second, plain SQLite
 * connection on the same file to play another program or to read what was stored. Watched queries
 * answer through the event loop, so their tests must wait in it before they compare values.
 */
#include "core/db/app_database.h"
#include "core/db/app_database_provider.h"
#include "core/db/daos/sync_queue_dao.h"
#include "core/db/schema.h"
#include "core/db/watched_query.h"
#include "support/emulator_container.h"
#include "support/temp_database.h"
#include "support/test_container.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <SQLiteCpp/Database.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace velbay {
namespace {

using test::TempDatabase;

// The creation time doubles as the time of the next attempt. The id is the key the tests lean on:
// enqueuing the same id twice throws, which is how several tests make a unit of work fail halfway.
SyncQueueRow databaseQueueRow(const QString& id, std::int64_t createdAt = 1000,
                              const QString& status = QStringLiteral("pending"))
{
    SyncQueueRow row;
    row.id = id;
    row.operation = QStringLiteral("order.commit");
    row.payload = QStringLiteral(R"({"tenantId":"t1"})");
    row.status = status;
    row.createdAtUtcMs = createdAt;
    row.nextAttemptUtcMs = createdAt;
    return row;
}

// Sorting by id keeps the comparison independent of the order of insertion. The read is a separate
// run, so it shows what the earlier units left behind.
QStringList storedQueueIds(TempDatabase& t)
{
    return t.run([](Sql& sql) {
        QStringList out;
        for (const auto& row : sql.select<SyncQueueRow>("ORDER BY id")) {
            out << row.id;
        }
        return out;
    });
}

// Reads the version over a connection of its own, so the answer comes from the file and not from
// the AppDatabase under test. Opening read-only creates nothing: a missing file throws. Both
// callers close their database first.
std::int64_t storedVersion(const QString& path)
{
    SQLite::Database file(path.toStdString(), SQLite::OPEN_READONLY);
    return file.execAndGet("PRAGMA user_version").getInt64();
}

// Collects every value a watched query emits.
template <class T>
struct DatabaseEmissions {
    // The connected lambda keeps this pointer, so a collector must stay where it was built while
    // the query can still emit. Values emitted before construction are not collected.
    explicit DatabaseEmissions(Watched<T>& watched)
    {
        QObject::connect(&watched, &WatchedQuery::changed, &watched,
                         [this, &watched] { values.push_back(watched.value()); });
    }
    // Counts from construction, not from the call: waitFor(2) returns at once if two values are
    // already in. The wait runs the event loop, without which no emission would arrive, and gives
    // up after ten seconds.
    bool waitFor(std::size_t count)
    {
        return QTest::qWaitFor([&] { return values.size() >= count; }, 10000);
    }
    std::vector<T> values;
};

TEST(AppDatabase, TouchesNoFileBeforeTheFirstStatement)
{
    TempDatabase t;
    // Building the object must leave the disk alone; the path is known before the file exists.
    EXPECT_FALSE(QFile::exists(t.db.filePath()));
    EXPECT_EQ(t.db.filePath(), QDir(t.folder()).filePath(QStringLiteral("velbay.sqlite")));
}

// Masking a file's permissions with these bits must leave nothing. The execute bits are missing
// here because they matter for folders, where the folder test adds them.
constexpr QFileDevice::Permissions kOthersAccess =
    QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;

// Orders hold customers' names, phones and addresses: no other user of the computer may read the file or
// the journal SQLite writes beside it.
TEST(AppDatabase, TheFileAndItsJournalAreTheirUsersOnly)
{
    TempDatabase t;
    // A write, not just a read, so that the log beside the file has something in it when its
    // permissions are checked.
    t.run([](Sql& sql) { SyncQueueDao(sql).enqueue(databaseQueueRow(QStringLiteral("a"))); });
    const QString path = t.db.filePath();
    EXPECT_EQ(QFile::permissions(path) & kOthersAccess, QFileDevice::Permissions());

    // The log and its index exist while the file is open; the log holds the committed sales not yet
    // copied into the file.
    for (const char* companion : {"-wal", "-shm"}) {
        // Existence is asserted first because a missing file may report no permissions at all, and
        // the check below would then pass without having looked at anything.
        ASSERT_TRUE(QFile::exists(path + QLatin1String(companion))) << companion;
        EXPECT_EQ(QFile::permissions(path + QLatin1String(companion)) & kOthersAccess, QFileDevice::Permissions())
            << companion;
    }
}

TEST(AppDatabase, TheFolderItMakesIsItsUsersOnly)
{
    QTemporaryDir parent;
    // Neither level exists yet, so the database has to make both, and the loop below checks the
    // parent as well as the folder itself.
    const QString folder = QDir(parent.path()).filePath(QStringLiteral("Documents/till"));
    AppDatabase db(folder);
    // The folder is made with the first statement, so one has to run before there is anything to
    // check.
    test::await(db.run([](Sql& sql) { return SyncQueueDao(sql).pendingCount(); }));
    for (const QString& made : {QFileInfo(folder).absolutePath(), folder}) {
        // On a folder the execute bit lets a user pass through to the files inside, so it has to
        // be off for others too.
        EXPECT_EQ(QFile::permissions(made) & (kOthersAccess | QFileDevice::ExeGroup | QFileDevice::ExeOther),
                  QFileDevice::Permissions())
            << made.toStdString();
    }
}

TEST(AppDatabase, AFileOthersCouldReadIsMadeItsUsersOnly)
{
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("velbay.sqlite"));
    {
        SQLite::Database earlier(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // SQLite puts off creating a file until a statement needs it, and setPermissions below
        // needs the file to exist. The block closes this connection before the database under test
        // opens the same path.
        earlier.exec("PRAGMA user_version = 0");
    }
    ASSERT_TRUE(QFile::setPermissions(
        path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    AppDatabase db(folder.path());
    test::await(db.run([](Sql& sql) { return SyncQueueDao(sql).pendingCount(); }));
    EXPECT_EQ(QFile::permissions(path) & kOthersAccess, QFileDevice::Permissions());
}

TEST(AppDatabase, TheContainerHoldsOneDatabase)
{
    test::TestContainer t;
    AppDatabase& db = t.container().read(appDatabaseProvider);
    // Compares addresses: a second read must give the same object, not an equal one.
    EXPECT_EQ(&t.container().read(appDatabaseProvider), &db);
    EXPECT_EQ(test::await(db.run(&SyncQueueDao::pendingCount)), 0);
}

TEST(AppDatabase, NewFileGetsEveryTableInOrderAtTheCurrentVersion)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/not/yet/there");
    AppDatabase db(folder);
    const auto tables = test::await(db.run([](Sql& sql) {
        std::vector<std::string> names;
        // Row ids in sqlite_master follow creation here, so the comparison covers the order of the
        // tables as well as their names.
        sql.query("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid", {},
                  [&](const SQLite::Statement& s) {
                      names.push_back(s.getColumn(0).getString());
                      return true;
                  });
        return names;
    }));
    std::vector<std::string> expected;
    // Taken from the schema's own list, so a table added there is expected here without an edit. A
    // table made outside that list, like the one below, has to be added by hand.
    for (const auto* table : allSchemaEntities()) {
        expected.push_back(table->name());
    }
    expected.emplace_back("daily_order_numbers");  // kept by the orders' triggers, after the tables
    EXPECT_EQ(tables, expected);
    db.close();
    EXPECT_EQ(storedVersion(db.filePath()), schemaVersion);
    SQLite::Database file(db.filePath().toStdString(), SQLite::OPEN_READONLY);
    // Indexes are not in the table list above, so one is looked up by name; a count of 0 would
    // mean that the tables were made without it.
    EXPECT_EQ(
        file.execAndGet("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = 'sync_queue_status_due'")
            .getInt(),
        1);
}

TEST(AppDatabase, FileOfALaterReleaseKeepsItsVersion)
{
    TempDatabase t;
    {
        SQLite::Database file(t.db.filePath().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // Just the table the count reads is made. The file then claims a version one above the
        // current, and opening it must neither fail nor write the lower number back.
        file.exec(SyncQueueRow::table().createStatement());
        file.exec("PRAGMA user_version = " + std::to_string(schemaVersion + 1));
    }
    EXPECT_EQ(t.run([](Sql& sql) { return SyncQueueDao(sql).pendingCount(); }), 0);
    t.db.close();
    EXPECT_EQ(storedVersion(t.db.filePath()), schemaVersion + 1);
}

TEST(AppDatabase, AFailedOpeningFailsEveryLaterStatementWithItsError)
{
    TempDatabase t;
    ASSERT_TRUE(QDir().mkpath(t.db.filePath()));  // a folder where the file should be: cannot be opened
    std::string first;
    try {
        t.run([](Sql& sql) { return SyncQueueDao(sql).pendingCount(); });
        FAIL() << "the opening should fail";
    } catch (const std::exception& e) {
        first = e.what();
    }
    try {
        // A different query from the first, so that an equal message must come from the remembered
        // opening and not from the statement itself.
        t.run([](Sql& sql) { return SyncQueueDao(sql).terminalCount(); });
        FAIL() << "the failure should be remembered";
    } catch (const std::exception& e) {
        EXPECT_EQ(e.what(), first);
    }
    // The folder in the way is still there: a failed opening neither removes nor replaces what it
    // finds at the path.
    EXPECT_TRUE(QFileInfo(t.db.filePath()).isDir());
}

// Another program's lock at start fails the first statements with its reason for the screen that needs
// them; the opening goes on in the background and the till has its database once the lock goes, with
// no restart, and watchers that failed meanwhile read again.
TEST(AppDatabase, AFileLockedAtStartIsOpenedInTheBackgroundOnceTheLockGoes)
{
    TempDatabase t;
    // The stored row tells the reopened file from a fresh, empty one: the count after the lock
    // goes must be 1, not 0. Closing then frees the file for the holder.
    t.run(&SyncQueueDao::enqueue, databaseQueueRow(QStringLiteral("kept")));
    t.db.close();
    // With write-ahead logging only a connection that keeps its locks shuts readers out.
    auto holder = std::make_optional<SQLite::Database>(t.db.filePath().toStdString(), SQLite::OPEN_READWRITE);
    // The mode has to be set before the transaction begins, because it decides how the locks taken
    // from then on are held. The update is rolled back later and leaves no trace.
    holder->exec("PRAGMA locking_mode = EXCLUSIVE");
    holder->exec("BEGIN EXCLUSIVE");
    holder->exec("UPDATE sync_queue SET retries = 1");

    // Short timings bring both the failure and the later opening within the waits of this test.
    AppDatabase locked(t.folder(), AppDatabase::Timing{std::chrono::milliseconds{50}, std::chrono::milliseconds{200}});
    auto pending = SyncQueueDao::watchPendingCount(locked);
    DatabaseEmissions<std::int64_t> seen(*pending);
    const auto count = [](Sql& sql) { return SyncQueueDao(sql).pendingCount(); };
    EXPECT_THROW(test::await(locked.run(count)), SQLite::Exception);
    ASSERT_TRUE(test::waitUntil([&] { return locked.unavailableReason().has_value(); }));
    // SQLite's own wording for a busy file contains this word, so the reason shown is the real
    // cause and not a general message.
    EXPECT_TRUE(locked.unavailableReason()->contains(QStringLiteral("locked")))
        << locked.unavailableReason()->toStdString();
    // A failed read emits no value, so a reader can't mistake the lock for a count of zero.
    EXPECT_TRUE(seen.values.empty());

    holder->exec("ROLLBACK");
    holder.reset();  // such a connection lets its locks go only when it closes
    ASSERT_TRUE(test::waitUntil([&] { return !locked.unavailableReason().has_value(); }));
    ASSERT_TRUE(seen.waitFor(1));
    // Looks at the last value rather than the whole list, so a further re-read after the opening
    // does no harm.
    EXPECT_EQ(seen.values.back(), 1);
    EXPECT_EQ(test::await(locked.run(count)), 1);
    // A lock must not be taken for damage: no file with this word in its name may appear in the
    // folder.
    EXPECT_EQ(QDir(t.folder()).entryList(QDir::Files).filter(QStringLiteral("corrupt")), QStringList{});
}

// Another program holding the write lock for a while (a backup tool, a second till process) delays a
// sale; it never fails it. The sale reads before it writes, as every commit of an order does.
TEST(AppDatabase, AWriteWaitsForAnotherConnectionsWriteLock)
{
    TempDatabase t;
    t.run(&SyncQueueDao::enqueue, databaseQueueRow(QStringLiteral("before")));
    SQLite::Database holder(t.db.filePath().toStdString(), SQLite::OPEN_READWRITE);
    // Takes the write lock at once, while readers can still get in under write-ahead logging. That
    // is what makes the order of read and write in the sale below matter.
    holder.exec("BEGIN IMMEDIATE");
    holder.exec("UPDATE sync_queue SET retries = 1");
    std::thread release([&holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds{1500});
        holder.exec("COMMIT");
    });

    // Were the write lock taken only at the insert, the read would already have fixed a snapshot
    // older than the holder's commit. SQLite refuses to turn such a transaction into a writing
    // one, however long it may wait, so the lock is needed before the read.
    const auto readThenWrite = [](Sql& sql) {
        const auto pending = SyncQueueDao(sql).pendingCount();
        SyncQueueDao(sql).enqueue(databaseQueueRow(QStringLiteral("during")));
        return pending;
    };
    // No count is negative, so a transaction that threw would still show here as -1. The exception
    // must also be caught before the join, since destroying a running std::thread ends the
    // process.
    std::int64_t pendingBefore = -1;
    EXPECT_NO_THROW(pendingBefore = t.transaction(readThenWrite));
    release.join();
    EXPECT_EQ(pendingBefore, 1);
    const auto count = [](Sql& sql) { return SyncQueueDao(sql).pendingCount(); };
    EXPECT_EQ(t.run(count), 2);
}

TEST(AppDatabase, StatementsAfterCloseFail)
{
    TempDatabase t;
    t.run([](Sql& sql) { SyncQueueDao(sql).enqueue(databaseQueueRow(QStringLiteral("a"))); });
    t.db.close();
    // The error has a type of its own, which lets callers tell a closed database from a failing
    // statement.
    EXPECT_THROW(t.run([](Sql& sql) { return SyncQueueDao(sql).pendingCount(); }), DatabaseClosedError);
}

TEST(AppDatabase, InsertOfRequiredColumnsOnlyTakesTheSqlDefaults)
{
    TempDatabase t;
    const auto stored = t.run([](Sql& sql) {
        // A partial row sends just the fields that were set, which leaves the others to the
        // defaults in the SQL. A whole row would send the values of the C++ struct and hide a
        // missing default.
        sql.insert(Partial<SyncQueueRow>()
                       .set(&SyncQueueRow::id, QStringLiteral("a"))
                       .set(&SyncQueueRow::operation, QStringLiteral("audit.log"))
                       .set(&SyncQueueRow::payload, QStringLiteral("{}"))
                       .set(&SyncQueueRow::status, QStringLiteral("pending"))
                       .set(&SyncQueueRow::createdAtUtcMs, 5)
                       .set(&SyncQueueRow::nextAttemptUtcMs, 5));
        return sql.selectOne<SyncQueueRow>("WHERE id = ?", "a");
    });
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->retries, 0);
    EXPECT_EQ(stored->maxRetries, 9);
    EXPECT_EQ(stored->lastError, std::nullopt);
    EXPECT_EQ(stored->lastAttemptUtcMs, std::nullopt);
}

TEST(AppDatabase, RefusedAndDuplicateInsertsWriteNothing)
{
    TempDatabase t;
    t.run(&SyncQueueDao::enqueue, databaseQueueRow(QStringLiteral("a")));
    // Two refusals from different places: SQLite itself rejects the repeated id, while the partial
    // row below is turned down with InvalidDataError, whose message names the missing field.
    EXPECT_THROW(t.run(&SyncQueueDao::enqueue, databaseQueueRow(QStringLiteral("a"))), SQLite::Exception);
    try {
        t.run([](Sql& sql) { sql.insert(Partial<SyncQueueRow>().set(&SyncQueueRow::id, QStringLiteral("b"))); });
        FAIL() << "expected a refusal";
    } catch (const InvalidDataError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Sorry, SyncQueueCompanion(id: b,")));
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(
            QStringLiteral("• operation: This value was required, but isn't present")));
    }
    EXPECT_EQ(t.run([](Sql& sql) { return sql.scalar<std::int64_t>("SELECT count(*) FROM sync_queue", 0); }), 1);
}

TEST(AppDatabase, UpsertKeepsAStoredValueOverANullField)
{
    TempDatabase t;
    const auto stored = t.run([](Sql& sql) {
        SyncQueueRow row = databaseQueueRow(QStringLiteral("a"));
        row.lastError = QStringLiteral("timeout");
        sql.upsert(row);
        // The second upsert has the same id, no error text and 3 retries. The retries are written,
        // but the null leaves "timeout" in place, so an upsert can't be used to clear a stored
        // value.
        row.lastError.reset();
        row.retries = 3;
        sql.upsert(row);
        return sql.select<SyncQueueRow>("");
    });
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].lastError, QStringLiteral("timeout"));
    EXPECT_EQ(stored[0].retries, 3);
}

TEST(AppDatabase, AtomicallyIsATransactionAloneAndPartOfTheCallersInside)
{
    TempDatabase t;
    // Builds a unit that always fails on its second insert. The id is copied into the returned
    // function, which runs after this call has ended; the inner lambda runs at once and may refer
    // to it.
    const auto twice = [](const QString& id) {
        return [id](Sql& sql) {
            sql.atomically([&id](Sql& inner) {
                SyncQueueDao(inner).enqueue(databaseQueueRow(id));
                SyncQueueDao(inner).enqueue(databaseQueueRow(id));  // duplicate: fails the unit
            });
        };
    };
    // With no transaction around it the unit opens its own, so the duplicate takes the first
    // "alone" row with it.
    EXPECT_THROW(t.run(twice(QStringLiteral("alone"))), SQLite::Exception);
    EXPECT_THROW(t.transaction([](Sql& sql) {
        SyncQueueDao(sql).enqueue(databaseQueueRow(QStringLiteral("outer")));
        // This unit succeeds, yet its row is undone when the caller throws: inside a transaction,
        // atomically commits nothing by itself.
        sql.atomically([](Sql& inner) { SyncQueueDao(inner).enqueue(databaseQueueRow(QStringLiteral("joined"))); });
        throw std::runtime_error("caller fails after the unit");
    }),
                 std::runtime_error);
    // Joined, the unit has no savepoint of its own: a caller that handles its failure keeps its first row.
    t.transaction([&twice](Sql& sql) {
        try {
            // The exception stops here and the outer transaction commits. The failed insert undid
            // just its own statement, so the first "kept" row is stored.
            twice(QStringLiteral("kept"))(sql);
        } catch (const SQLite::Exception&) {
        }
    });
    const QStringList ids = storedQueueIds(t);
    EXPECT_EQ(ids, QStringList{QStringLiteral("kept")});
}

TEST(AppDatabase, TransactionCommitsAllOrNothing)
{
    TempDatabase t;
    EXPECT_THROW(t.transaction([](Sql& sql) {
        SyncQueueDao(sql).enqueue(databaseQueueRow(QStringLiteral("a")));
        SyncQueueDao(sql).enqueue(databaseQueueRow(QStringLiteral("a")));  // duplicate: the first goes too
    }),
                 SQLite::Exception);
    EXPECT_THROW(t.transaction([](Sql& sql) {
        SyncQueueDao(sql).enqueue(databaseQueueRow(QStringLiteral("b")));
        // A nested unit that fails and is handled rolls back only itself.
        try {
            // Unlike atomically, a nested transaction can be undone by itself. Here the outer one
            // fails as well, so neither b nor c is stored.
            sql.transaction([](Sql& inner) {
                SyncQueueDao(inner).enqueue(databaseQueueRow(QStringLiteral("c")));
                throw std::runtime_error("inner");
            });
        } catch (const std::runtime_error&) {
        }
        throw std::runtime_error("outer");
    }),
                 std::runtime_error);
    t.transaction([](Sql& sql) {
        SyncQueueDao(sql).enqueue(databaseQueueRow(QStringLiteral("d")));
        // The same nesting, but now the outer transaction commits: e goes with the inner failure
        // and d stays, which makes d the one id left of the five tried.
        try {
            sql.transaction([](Sql& inner) {
                SyncQueueDao(inner).enqueue(databaseQueueRow(QStringLiteral("e")));
                throw std::runtime_error("inner");
            });
        } catch (const std::runtime_error&) {
        }
    });
    const QStringList ids = storedQueueIds(t);
    EXPECT_EQ(ids, QStringList{QStringLiteral("d")});
}

TEST(AppDatabase, AQueryIssuedFromItsOwnRowCallbackRunsApart)
{
    TempDatabase t;
    const auto pairs = t.run([](Sql& sql) {
        SyncQueueDao(sql).enqueue(databaseQueueRow(QStringLiteral("a"), 1));
        SyncQueueDao(sql).enqueue(databaseQueueRow(QStringLiteral("b"), 2));
        const std::string ids = "SELECT id FROM sync_queue ORDER BY id";
        QStringList out;
        // Both levels run the same SQL text. If they shared one prepared statement, the inner walk
        // would disturb the outer one's position and the list would not be the four pairs aa, ab,
        // ba, bb. Returning true asks for the next row.
        sql.query(ids, {}, [&](const SQLite::Statement& outer) {
            const QString left = QString::fromStdString(outer.getColumn(0).getString());
            sql.query(ids, {}, [&](const SQLite::Statement& inner) {
                out << left + QString::fromStdString(inner.getColumn(0).getString());
                return true;
            });
            return true;
        });
        return out;
    });
    EXPECT_EQ(pairs,
              (QStringList{QStringLiteral("aa"), QStringLiteral("ab"), QStringLiteral("ba"), QStringLiteral("bb")}));
}

// A value that counts its copies.
struct CopyCountedResult {
    explicit CopyCountedResult(int value) : value(value) {}
    // Copies are counted here and in the copy assignment; the defaulted moves leave the counter
    // alone, so it rises on real copies only.
    CopyCountedResult(const CopyCountedResult& other) : value(other.value) { copies.fetch_add(1); }
    CopyCountedResult(CopyCountedResult&&) noexcept = default;
    CopyCountedResult& operator=(const CopyCountedResult& other)
    {
        value = other.value;
        copies.fetch_add(1);
        return *this;
    }
    CopyCountedResult& operator=(CopyCountedResult&&) noexcept = default;
    int value;
    // Atomic because results are made on one thread and read on another. It is shared by all
    // instances and never reset, so the test's zero covers the plain run and the watched query
    // together.
    static inline std::atomic<int> copies{0};
};

// A copy of a long result (a menu of 20,000 products) on the event loop froze the screen: a result reaches
// its caller, and a watched one its reader, by moves alone.
TEST(AppDatabase, AResultReachesItsCallerAndAWatchedOnesReaderUncopied)
{
    TempDatabase t;
    EXPECT_EQ(t.run([](Sql&) { return CopyCountedResult(7); }).value, 7);
    auto watched = watch<CopyCountedResult>(t.db, {&SyncQueueRow::table()}, [](Sql& sql) {
        return CopyCountedResult(static_cast<int>(SyncQueueDao(sql).pendingCount()));
    });
    std::vector<int> taken;
    // takeValue moves the result out, which is why hasValue is false at the end although two
    // values were delivered.
    QObject::connect(watched.get(), &WatchedQuery::changed, watched.get(),
                     [&taken, &watched] { taken.push_back(watched->takeValue().value); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return taken.size() == 1; }, 10000));
    t.run(&SyncQueueDao::enqueue, databaseQueueRow(QStringLiteral("a")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return taken.size() == 2; }, 10000));
    EXPECT_EQ(taken, (std::vector<int>{0, 1}));
    EXPECT_FALSE(watched->hasValue());
    EXPECT_EQ(CopyCountedResult::copies.load(), 0);
}

TEST(WatchedQuery, CountReEmitsAfterCommittedWritesOnly)
{
    TempDatabase t;
    auto pending = SyncQueueDao::watchPendingCount(t.db);
    DatabaseEmissions<std::int64_t> seen(*pending);
    // The first value is awaited before the first write, and each write's value before the next
    // write, so that 0, 1 and 2 each belong to a known step.
    ASSERT_TRUE(seen.waitFor(1));

    t.run(&SyncQueueDao::enqueue, databaseQueueRow(QStringLiteral("a")));
    ASSERT_TRUE(seen.waitFor(2));

    t.transaction([](Sql& sql) { SyncQueueDao(sql).enqueue(databaseQueueRow(QStringLiteral("b"))); });
    ASSERT_TRUE(seen.waitFor(3));

    EXPECT_THROW(t.transaction([](Sql& sql) {
        SyncQueueDao(sql).enqueue(databaseQueueRow(QStringLiteral("c")));
        throw std::runtime_error("cancelled");
    }),
                 std::runtime_error);
    // Raw statements do not wake watchers either.
    t.run(&SyncQueueDao::incrementRetries, QStringLiteral("a"));
    // Watchers run in order, so had the rollback or the raw update woken it, its value would come before this one.
    t.run(&SyncQueueDao::markDone, QStringLiteral("a"));
    ASSERT_TRUE(seen.waitFor(4));
    // Lets anything still queued arrive, so that a surplus emission would show in the list. The
    // final 1 is b alone, a having been marked done.
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.values, (std::vector<std::int64_t>{0, 1, 2, 1}));
}

// The first answer comes after the caller has connected, however fast the worker (or a closed database)
// answers: a lost first value left the watchers' state loading for good.
TEST(WatchedQuery, TheFirstAnswerReachesAReceiverConnectedAfterConstruction)
{
    TempDatabase t;
    t.run([](Sql& sql) { SyncQueueDao(sql).enqueue(databaseQueueRow(QStringLiteral("a"))); });
    auto pending = SyncQueueDao::watchPendingCount(t.db);
    // Even with the row already stored, there is no value until the event loop has run.
    EXPECT_FALSE(pending->hasValue());
    DatabaseEmissions<std::int64_t> seen(*pending);
    ASSERT_TRUE(seen.waitFor(1));
    EXPECT_EQ(seen.values, std::vector<std::int64_t>{1});

    t.db.close();
    // On a closed database the answer is a failure instead of a value, and it too must wait until
    // the receiver below is connected.
    auto afterClose = SyncQueueDao::watchPendingCount(t.db);
    QString failure;
    QObject::connect(afterClose.get(), &WatchedQuery::failed,
                     [&failure](const QString& message) { failure = message; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failure.isEmpty(); }, 10000));
}

TEST(WatchedQuery, AWatchDestroyedWhileItsQueryRunsIsNotTouched)
{
    TempDatabase t;
    auto pending = SyncQueueDao::watchPendingCount(t.db);
    pending.reset();
    // A later statement and a turn of the event loop give the abandoned query the chance to finish
    // and deliver; an answer sent to the destroyed watch would surface here.
    EXPECT_EQ(t.run([](Sql& sql) { return SyncQueueDao(sql).pendingCount(); }), 0);
    QCoreApplication::processEvents();
}

}  // namespace
}  // namespace velbay
