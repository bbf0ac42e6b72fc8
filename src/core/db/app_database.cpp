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

    Worker(QString path, Timing timing, Announce announce)
        : path_(std::move(path)), timing_(timing), announce_(std::move(announce))
    {
    }

    ~Worker() { close(); }

    void submit(Job job)
    {
        std::unique_lock lock(mutex_);
        if (closed_) {
            lock.unlock();
            job(nullptr, std::make_exception_ptr(DatabaseClosedError()));
            return;
        }
        if (!thread_.joinable()) {
            thread_ = std::thread([this] { loop(); });
        }
        jobs_.push_back(std::move(job));
        wake_.notify_one();
    }

    void close()
    {
        {
            std::lock_guard lock(mutex_);
            if (closed_) {
                return;
            }
            closed_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    const QString& path() const { return path_; }

private:
    using Clock = std::chrono::steady_clock;

    void loop()
    {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                const auto ready = [this] { return closed_ || !jobs_.empty(); };
                if (openError_) {
                    wake_.wait_until(lock, lastAttempt_ + timing_.reopenInterval, ready);
                } else {
                    wake_.wait(lock, ready);
                }
                if (closed_ && jobs_.empty()) {
                    break;
                }
                if (!jobs_.empty()) {
                    job = std::move(jobs_.front());
                    jobs_.pop_front();
                }
            }
            if (!sql_ && (!openError_ || Clock::now() >= lastAttempt_ + timing_.reopenInterval)) {
                open();
            }
            if (!job) {
                continue;  // an idle retry of the opening
            }
            if (sql_) {
                job(sql_.get(), nullptr);
            } else {
                job(nullptr, openError_);
            }
        }
        sql_.reset();
        connection_.reset();
    }

    void open()
    {
        const bool failedBefore = static_cast<bool>(openError_);
        lastAttempt_ = Clock::now();
        try {
            const QFileInfo file(path_);
            if (file.exists()) {
                healIfCorrupt(path_);
            }
            if (!QDir().mkpath(file.absolutePath())) {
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
                sql_.reset();
                connection_.reset();
                moveAsideAsCorrupt(path_);
                connect(file);
            }
            openError_ = nullptr;
            announce_(std::nullopt, failedBefore);
        } catch (const std::exception& error) {
            failOpening(QString::fromUtf8(error.what()));
        } catch (...) {
            failOpening(QStringLiteral("The database cannot be opened"));
        }
    }

    void failOpening(const QString& reason)
    {
        openError_ = std::current_exception();
        sql_.reset();
        connection_.reset();
        announce_(reason, false);
    }

    void connect(const QFileInfo& file)
    {
        // Orders hold customers' names, phones and addresses. SQLite gives its journal the mode of
        // the database file, so both stay with their user. When this fails, opening reports why.
        makePrivateFile(file.absoluteFilePath());
        connection_ = std::make_unique<SQLite::Database>(file.absoluteFilePath().toStdString(),
                                                         SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE,
                                                         static_cast<int>(timing_.busyTimeout.count()));
        sql_ = std::make_unique<Sql>(*connection_);
        runVersionHandshake(*sql_, allSchemaEntities(), upgradeSteps());
        sql_->takeChangedTables();  // creating the schema is not a change anyone watches
    }

    const QString path_;
    const Timing timing_;
    const Announce announce_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool closed_ = false;
    std::thread thread_;

    // Touched only by the worker thread.
    std::unique_ptr<SQLite::Database> connection_;
    std::unique_ptr<Sql> sql_;
    std::exception_ptr openError_;
    Clock::time_point lastAttempt_;
};

AppDatabase::AppDatabase(QString folder, QObject* parent) : AppDatabase(std::move(folder), Timing{}, parent)
{
}

AppDatabase::AppDatabase(QString folder, Timing timing, QObject* parent) : QObject(parent)
{
    // Told on the worker thread, applied on this object's: the reason, and on a reopening a change of
    // every table, so that watched queries which failed meanwhile run again.
    const auto announce = [this](std::optional<QString> reason, bool reopened) {
        QMetaObject::invokeMethod(
            this,
            [this, reason, reopened] {
                if (reason != unavailableReason_) {
                    unavailableReason_ = reason;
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
    worker_ = std::make_unique<Worker>(QDir(folder).filePath(QString::fromLatin1(fileName)), timing, announce);
}

AppDatabase::~AppDatabase()
{
    close();
}

QString AppDatabase::filePath() const
{
    return worker_->path();
}

void AppDatabase::close()
{
    worker_->close();
}

void AppDatabase::submit(Job job)
{
    worker_->submit(std::move(job));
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
    QMetaObject::invokeMethod(this, [this, tables] { emit tablesChanged(tables); }, Qt::QueuedConnection);
}

}  // namespace velbay
