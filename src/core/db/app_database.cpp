#include "core/db/app_database.h"

#include "core/db/file_healing.h"
#include "core/db/schema.h"
#include "core/platform/private_file.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace velbay {

// Owns the thread and, on it, the connection. The connection is opened by the first job, so nothing
// touches the file until the first statement is issued. An opening that failed for a reason that may
// pass (the file locked by another program, a folder not writable yet) is tried again: by the first job
// after the reopen interval, and by the worker itself whenever it is idle that long.
class AppDatabase::Worker {
public:
    using Announce = std::function<void(std::optional<QString> unavailableReason, bool reopened)>;
    using AnnounceHealing = std::function<void(const DatabaseHealing&)>;

    Worker(QString path, Timing timing, Announce announce, AnnounceHealing announceHealing)
        : m_path(std::move(path)),
          m_timing(timing),
          m_announce(std::move(announce)),
          m_announceHealing(std::move(announceHealing))
    {
    }

    // On the worker thread, inside the job whose statement failed with `error`. Busy, locked, read-only
    // and permission failures pass: only a file SQLite calls corrupt or not a database, and only once an
    // integrity check agrees, is replaced. Sales go on in the new file; nothing more is written to the old.
    void healIfDamaged(const std::exception_ptr& error)
    {
        if (!m_sql || !isDamageError(error) || !confirmedDamaged()) {
            return;
        }
        try {
            replaceDamagedFile();
            m_announce(std::nullopt, true);  // every table changed: watchers read the new file
        } catch (const std::exception& failure) {
            failOpening(QString::fromUtf8(failure.what()));
        }
    }

    ~Worker() { close(); }

    void submit(Job job)
    {
        std::unique_lock lock(m_mutex);
        if (m_closed) {
            lock.unlock();
            job(nullptr, std::make_exception_ptr(DatabaseClosedError()));
            return;
        }
        if (!m_thread.joinable()) {
            m_thread = std::thread([this] { loop(); });
        }
        m_jobs.push_back(std::move(job));
        m_wake.notify_one();
    }

    void close()
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_closed) {
                return;
            }
            m_closed = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

    const QString& path() const { return m_path; }

private:
    using Clock = std::chrono::steady_clock;

    void loop()
    {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_mutex);
                const auto ready = [this] { return m_closed || !m_jobs.empty(); };
                if (m_openError) {
                    m_wake.wait_until(lock, m_lastAttempt + m_timing.reopenInterval, ready);
                } else {
                    m_wake.wait(lock, ready);
                }
                if (m_closed && m_jobs.empty()) {
                    break;
                }
                if (!m_jobs.empty()) {
                    job = std::move(m_jobs.front());
                    m_jobs.pop_front();
                }
            }
            if (!m_sql && (!m_openError || Clock::now() >= m_lastAttempt + m_timing.reopenInterval)) {
                open();
            }
            if (!job) {
                continue;  // an idle retry of the opening
            }
            if (m_sql) {
                job(m_sql.get(), nullptr);
            } else {
                job(nullptr, m_openError);
            }
        }
        m_sql.reset();
        m_connection.reset();
    }

    void open()
    {
        const bool failedBefore = static_cast<bool>(m_openError);
        m_lastAttempt = Clock::now();
        try {
            const QFileInfo file(m_path);
            std::optional<QString> movedAside;
            if (file.exists()) {
                movedAside = healIfCorrupt(m_path);
            }
            if (!makePrivateFolder(file.absolutePath())) {
                throw std::runtime_error("Cannot create the folder " + file.absolutePath().toStdString());
            }
            try {
                connect(file);
            } catch (const SQLite::Exception& error) {
                // A file damaged past its first page passes the header check and fails here, on every
                // start: it is moved aside like one with a bad header, and a new one begins.
                const int code = error.getErrorCode() & 0xff;
                if (code != SQLITE_CORRUPT && code != SQLITE_NOTADB) {
                    throw;
                }
                replaceDamagedFile();
                movedAside.reset();
            }
            if (movedAside) {
                // Whatever of the moved file still reads (often nothing) is copied, and the cashier told.
                announceRescue(*movedAside);
            }
            m_openError = nullptr;
            m_announce(std::nullopt, failedBefore);
        } catch (const std::exception& error) {
            failOpening(QString::fromUtf8(error.what()));
        } catch (...) {
            failOpening(QStringLiteral("The database cannot be opened"));
        }
    }

    // Moves the damaged file aside, begins a new one and copies into it what can still be read of every
    // table (the queue's rows already sent left out). Throws when the new file cannot be made.
    void replaceDamagedFile()
    {
        if (m_connection) {
            // Nothing more goes into the damaged file: closing would otherwise copy the "-wal" into it
            // and delete the log, which moves aside whole beside it instead.
            sqlite3_db_config(m_connection->getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        }
        m_sql.reset();
        m_connection.reset();
        const QString movedTo = moveAsideAsCorrupt(m_path);
        connect(QFileInfo(m_path));
        announceRescue(movedTo);
    }

    // Copies what can be read of the file moved aside into the new one, and announces the healing.
    void announceRescue(const QString& movedTo)
    {
        DatabaseHealing healing;
        healing.movedTo = movedTo;
        healing.rescued = rescueRecords(movedTo, *m_sql);
        m_sql->takeChangedTables();
        m_announceHealing(healing);
    }

    static bool isDamageError(const std::exception_ptr& error)
    {
        try {
            std::rethrow_exception(error);
        } catch (const SQLite::Exception& failure) {
            const int code = failure.getErrorCode() & 0xff;
            return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
        } catch (...) {
            return false;
        }
    }

    // A page read wrongly once (a driver's hiccup) is not a damaged file: the whole file is checked.
    bool confirmedDamaged()
    {
        try {
            SQLite::Statement check(*m_connection, "PRAGMA quick_check(1)");
            return !check.executeStep() || check.getColumn(0).getString() != "ok";
        } catch (const SQLite::Exception& failure) {
            const int code = failure.getErrorCode() & 0xff;
            return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
        }
    }

    void failOpening(const QString& reason)
    {
        // The interval counts from the end of the attempt: an attempt that waited out the busy timeout
        // would otherwise be due again at once, and every statement would wait that long once more.
        m_lastAttempt = Clock::now();
        m_openError = std::current_exception();
        m_sql.reset();
        m_connection.reset();
        m_announce(reason, false);
    }

    void connect(const QFileInfo& file)
    {
        // Orders hold customers' names, phones and addresses. SQLite gives its journal the mode of
        // the database file, so both stay with their user. When this fails, opening reports why.
        makePrivateFile(file.absoluteFilePath());
        m_connection = std::make_unique<SQLite::Database>(file.absoluteFilePath().toStdString(),
                                                          SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE,
                                                          static_cast<int>(m_timing.busyTimeout.count()));
        // Write-ahead logging: a commit appends to "-wal" and syncs it once, where the rollback journal
        // costs four syncs; FULL keeps a committed sale through a power cut, not only through a crash.
        // Readers (the sync drain) no longer wait for a sale's commit, nor a sale for their reads. A file
        // system that cannot share memory between processes keeps the rollback journal.
        m_connection->exec("PRAGMA journal_mode = WAL");
        m_connection->exec("PRAGMA synchronous = FULL");
        m_sql = std::make_unique<Sql>(*m_connection);
        runVersionHandshake(*m_sql, allSchemaEntities(), upgradeSteps());
        m_sql->takeChangedTables();  // creating the schema is not a change anyone watches
    }

    const QString m_path;
    const Timing m_timing;
    const Announce m_announce;
    const AnnounceHealing m_announceHealing;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_closed = false;
    std::thread m_thread;

    // Touched only by the worker thread.
    std::unique_ptr<SQLite::Database> m_connection;
    std::unique_ptr<Sql> m_sql;
    std::exception_ptr m_openError;
    Clock::time_point m_lastAttempt;
};

AppDatabase::AppDatabase(QString folder, QObject* parent) : AppDatabase(std::move(folder), Timing{}, parent) {}

AppDatabase::AppDatabase(QString folder, Timing timing, QObject* parent) : QObject(parent)
{
    // Told on the worker thread, applied on this object's: the reason, and on a reopening a change of
    // every table, so that watched queries which failed meanwhile run again.
    const auto announce = [this](std::optional<QString> reason, bool reopened) {
        QMetaObject::invokeMethod(
            this,
            [this, reason, reopened] {
                if (reason != m_unavailableReason) {
                    m_unavailableReason = reason;
                    emit availabilityChanged();
                }
                if (reopened) {
                    QStringList tables;
                    for (const TableInfo* table : allSchemaEntities()) {
                        tables << QString::fromStdString(table->name());
                    }
                    emit tablesChanged(tables);
                }
            },
            Qt::QueuedConnection);
    };
    const auto announceHealing = [this](const DatabaseHealing& healing) {
        QMetaObject::invokeMethod(
            this, [this, healing] { emit healed(healing); }, Qt::QueuedConnection);
    };
    m_worker = std::make_unique<Worker>(QDir(folder).filePath(QString::fromLatin1(fileName)), timing, announce,
                                        announceHealing);
}

AppDatabase::~AppDatabase()
{
    close();
}

QString AppDatabase::filePath() const
{
    return m_worker->path();
}

void AppDatabase::close()
{
    m_worker->close();
}

void AppDatabase::submit(Job job)
{
    m_worker->submit(std::move(job));
}

void AppDatabase::healIfDamaged(const std::exception_ptr& error)
{
    m_worker->healIfDamaged(error);
}

void AppDatabase::publishChanges(Sql& sql)
{
    if (sql.inTransaction()) {
        return;
    }
    const auto changed = sql.takeChangedTables();
    if (changed.empty()) {
        return;
    }
    QStringList tables;
    for (const auto& name : changed) {
        tables << QString::fromStdString(name);
    }
    // Queued before the caller's result, so watchers are re-running by the time the caller resumes.
    QMetaObject::invokeMethod(
        this, [this, tables] { emit tablesChanged(tables); }, Qt::QueuedConnection);
}

}  // namespace velbay
