#include "core/db/app_database.h"

#include "core/db/file_healing.h"
#include "core/db/schema.h"
#include "core/platform/private_file.h"

#include <QDir>
#include <QFileInfo>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace velbay {

// Owns the thread and, on it, the connection. The connection is opened by the first job, so nothing
// touches the file until the first statement is issued.
class AppDatabase::Worker {
public:
    explicit Worker(QString path) : path_(std::move(path)) {}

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
    void loop()
    {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return closed_ || !jobs_.empty(); });
                if (jobs_.empty()) {
                    break;
                }
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            if (!sql_ && !openError_) {
                open();
            }
            if (openError_) {
                job(nullptr, openError_);
            } else {
                job(sql_.get(), nullptr);
            }
        }
        sql_.reset();
        connection_.reset();
    }

    void open()
    {
        try {
            const QFileInfo file(path_);
            if (file.exists()) {
                healIfCorrupt(path_);
            }
            if (!QDir().mkpath(file.absolutePath())) {
                throw std::runtime_error("Cannot create the folder " + file.absolutePath().toStdString());
            }
            // Orders hold customers' names, phones and addresses. SQLite gives its journal the mode of
            // the database file, so both stay with their user. When this fails, opening reports why.
            makePrivateFile(file.absoluteFilePath());
            connection_ = std::make_unique<SQLite::Database>(file.absoluteFilePath().toStdString(),
                                                             SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            sql_ = std::make_unique<Sql>(*connection_);
            runVersionHandshake(*sql_, allSchemaEntities(), upgradeSteps());
            sql_->takeChangedTables();  // creating the schema is not a change anyone watches
        } catch (...) {
            openError_ = std::current_exception();
            sql_.reset();
            connection_.reset();
        }
    }

    const QString path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool closed_ = false;
    std::thread thread_;

    // Touched only by the worker thread.
    std::unique_ptr<SQLite::Database> connection_;
    std::unique_ptr<Sql> sql_;
    std::exception_ptr openError_;
};

AppDatabase::AppDatabase(QString folder, QObject* parent)
    : QObject(parent), worker_(std::make_unique<Worker>(QDir(folder).filePath(QString::fromLatin1(fileName))))
{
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
