/*
 * Delivers queued operations to the cloud one at a time and records each result in the queue
 * table. start() recovers interrupted rows, begins watching the counts and connectivity, and sets
 * a periodic timer. The timer, a return to online, a change of cloud user and retryTerminal() all
 * lead to flush(), which picks the due rows and passes them to processOne(). Only one flush runs
 * at a time, guarded by flushing_. The engine can be destroyed during a wait, so the coroutines
 * hold a QPointer to it and check that before touching members again.
 */
#include "features/sync/sync_engine.h"

#include "core/cloud/cloud_error.h"
#include "core/db/app_database.h"
#include "core/db/daos/sync_queue_dao.h"
#include "core/db/watched_query.h"
#include "core/platform/clock.h"
#include "core/platform/connectivity.h"
#include "core/repositories/sync_operation.h"
#include "features/shift/shift_remote.h"
#include "features/sync/sync_policy.h"
#include "features/sync/sync_status.h"

#include <QCoroSignal>
#include <QPointer>
#include <QSet>

namespace velbay {
namespace {

// The engine gave up waiting for the writer.
class WriteTimedOut : public std::runtime_error {
public:
    WriteTimedOut() : std::runtime_error("The cloud write did not complete within 30 s") {}
};

// A transient failure is retried without being counted; any other one counts as a rejection and
// moves the row towards being blocked.
struct Failure {
    QString text;
    bool transient = false;
};

// Rethrows the error to sort it by type, so it must not be null. WriteTimedOut has to be caught
// ahead of std::exception, its base, or a timeout would count as a rejection. For a shift error
// either a listed code or a status of 500 and above is enough: 503 is transient, 409 only if its
// code is listed.
Failure readFailure(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const WriteTimedOut& e) {
        return {QString::fromUtf8(e.what()), true};
    } catch (const cloud::CloudError& e) {
        return {QString::fromUtf8(e.what()), sync::isTransientFailureCode(e.code())};
    } catch (const ShiftOpenException& e) {
        return {QString::fromUtf8(e.what()), sync::isTransientFailureCode(e.code()) || e.httpStatus() >= 500};
    } catch (const std::exception& e) {
        return {QString::fromUtf8(e.what()), false};
    } catch (...) {
        return {QStringLiteral("Unknown error"), false};
    }
}

// Settles once: when the write ends or when its time is up, whichever comes first.
class WriteRace : public QObject {
    Q_OBJECT
public:
    // A null error means the write succeeded. The second caller is ignored, so a write that ends
    // after the timeout cannot replace the recorded outcome.
    void settle(std::exception_ptr error)
    {
        if (settled) {
            return;
        }
        // Set before the signal, because processOne() reads this flag to decide whether there is
        // still something to wait for.
        settled = true;
        outcome = std::move(error);
        emit done();
    }

    bool settled = false;
    std::exception_ptr outcome;

signals:
    void done();
};

// Runs the write to its end even when the engine has stopped waiting for it: a write cannot be called
// back, and its result no longer matters once the row has been rescheduled.
QCoro::Task<void> runWrite(std::shared_ptr<WriteRace> race, SyncOpWriter writer, SyncQueueRow row)
{
    std::exception_ptr error;
    try {
        co_await writer(row);
    } catch (...) {
        error = std::current_exception();
    }
    race->settle(error);
}

}  // namespace

// Only stores what it is given; no row is read and no signal connected until start().
SyncEngine::SyncEngine(AppDatabase& db, SyncStatusNotifier& status, SyncOpWriter writer, Connectivity& connectivity,
                       Clock& clock, std::function<bool()> hasCloudUser, QObject* parent)
    : QObject(parent), db_(db), status_(status), writer_(std::move(writer)), connectivity_(connectivity),
      clock_(clock), hasCloudUser_(std::move(hasCloudUser))
{
}

SyncEngine::~SyncEngine() = default;

// An empty hasCloudUser_ means that sign-in is not checked at all.
bool SyncEngine::canFlush() const
{
    return online_ && !disposed_ && (!hasCloudUser_ || hasCloudUser_());
}

QCoro::Task<void> SyncEngine::start()
{
    QPointer<SyncEngine> self(this);
    // GCC 12 destroys a closure passed as a temporary inside a co_await expression twice, so every job
    // handed to the database is a named object.
    const auto recover = [now = clock_.nowMs()](Sql& sql) { return SyncQueueDao(sql).recoverInFlight(now); };
    // Must come before the first flush: a row that is not pending holds back the later rows of its
    // target, so one left in flight by an earlier run would block them.
    co_await db_.run(recover);
    // The pointer is tested first, since disposed_ may be read only while the engine exists.
    if (!self || disposed_) {
        co_return;
    }

    // The lambda keeps a raw pointer to the watched query. That stays valid when ownership moves
    // to the member, and the connection ends with the query.
    auto pending = SyncQueueDao::watchPendingCount(db_);
    connect(pending.get(), &WatchedQuery::changed, this,
            [this, watched = pending.get()] { status_.reportPending(static_cast<int>(watched->value())); });
    pendingWatch_ = std::move(pending);
    auto terminal = SyncQueueDao::watchTerminalCount(db_);
    connect(terminal.get(), &WatchedQuery::changed, this,
            [this, watched = terminal.get()] { status_.reportTerminalCount(static_cast<int>(watched->value())); });
    terminalWatch_ = std::move(terminal);

    // The first reading is stored before connecting, so a signal that merely repeats it is
    // ignored.
    lastReading_ = connectivity_.current();
    online_ = sync::isOnline(*lastReading_);
    if (!online_) {
        status_.reportOffline();
    }
    connectivityConnection_ = connect(&connectivity_, &Connectivity::changed, this, &SyncEngine::onConnectivity);

    // A row waiting for its next attempt has no timer of its own; this tick is what finds it due.
    timer_ = clock_.startTimer(sync::kFlushIntervalMs, true, [this] {
        if (online_) {
            flushInBackground();
        }
    });

    if (online_) {
        co_await flush();
    }
}

// Only the step from offline to online starts a flush. Going from one network kind to another
// while online just updates the reading.
void SyncEngine::onConnectivity(const QStringList& kinds)
{
    if (lastReading_ && *lastReading_ == kinds) {
        return;
    }
    lastReading_ = kinds;
    const bool wasOnline = online_;
    online_ = sync::isOnline(kinds);
    if (!online_) {
        status_.reportOffline();
    } else if (!wasOnline) {
        flushInBackground();
    }
}

void SyncEngine::cloudUserChanged()
{
    if (canFlush()) {
        flushInBackground();
    }
}

void SyncEngine::flushInBackground()
{
    // A failed flush leaves the queue as it was; the next trigger tries again.
    [](QPointer<SyncEngine> self) -> QCoro::Task<void> {
        try {
            if (self) {
                co_await self->flush();
            }
        } catch (const std::exception&) {
        }
    }(QPointer<SyncEngine>(this));
}

// Each flush reads all unfinished rows again, so a target is worked out once per row id and kept.
// This relies on a queued row keeping its operation and payload.
QString SyncEngine::targetOf(const SyncQueueRow& row)
{
    auto found = targets_.constFind(row.id);
    if (found == targets_.constEnd()) {
        found = targets_.insert(row.id, syncop::targetDocument(row.operation, row.payload));
    }
    return *found;
}

// Sends the rows that are due at the moment it starts. Rows queued or rescheduled while it runs
// wait for a later trigger.
QCoro::Task<void> SyncEngine::flush()
{
    if (flushing_ || !canFlush()) {
        co_return;
    }
    QPointer<SyncEngine> self(this);
    flushing_ = true;
    // Clears the flag on every way out, exceptions included, unless the engine is gone by then.
    struct ClearFlag {
        QPointer<SyncEngine> engine;
        ~ClearFlag()
        {
            if (engine) {
                engine->flushing_ = false;
            }
        }
    } clearFlag{self};

    status_.reportSyncing();
    const std::int64_t now = clock_.nowMs();
    const auto readQueue = [](Sql& sql) { return SyncQueueDao(sql).unfinishedOps(); };
    const std::vector<SyncQueueRow> unfinished = co_await db_.run(readQueue);
    if (!self) {
        co_return;
    }

    // Built in the same order as unfinished, so an index picked from one is valid in the other.
    QList<sync::QueuedOp> queue;
    queue.reserve(static_cast<qsizetype>(unfinished.size()));
    for (const SyncQueueRow& row : unfinished) {
        queue.append({row.id, row.status, row.nextAttemptUtcMs, targetOf(row)});
    }
    const QList<int> picked = sync::deliverableRows(queue, now);

    // Keeps the order of writes within a target. If rows A1, A2 and B1 are picked and A1 fails, A2
    // is skipped while B1 is still sent. Rows without a target do not hold each other back.
    QSet<QString> failedTargets;
    for (const int index : picked) {
        // Stopping here leaves the rest pending and untouched, so nothing is counted against them.
        if (!canFlush()) {
            break;
        }
        const QString& target = queue[index].target;
        if (!target.isEmpty() && failedTargets.contains(target)) {
            continue;
        }
        const bool delivered = co_await processOne(unfinished[static_cast<std::size_t>(index)]);
        if (!self) {
            co_return;
        }
        if (!delivered) {
            failedTargets.insert(target);
        }
    }
    status_.reportIdle(clock_.nowMs());
}

// Returns true only when the write succeeded and its row was marked done. A row can reach the
// writer again after a timeout or a failed markDone, so writers must cope with a repeat.
QCoro::Task<bool> SyncEngine::processOne(SyncQueueRow row)
{
    QPointer<SyncEngine> self(this);
    const auto markInFlight = [id = row.id, now = clock_.nowMs()](Sql& sql) { return SyncQueueDao(sql).markInFlight(id, now); };
    co_await db_.run(markInFlight);
    if (!self) {
        co_return false;
    }

    auto race = std::make_shared<WriteRace>();
    const auto timeout = clock_.startTimer(sync::kWriteTimeoutMs, false,
                                           [race] { race->settle(std::make_exception_ptr(WriteTimedOut())); });
    // The task starts at once and may finish without suspending. Then done() has already been
    // emitted, and waiting for it would never end, hence the check of settled.
    runWrite(race, writer_, row);
    if (!race->settled) {
        co_await qCoro(race.get(), &WriteRace::done);
    }
    if (!self) {
        co_return false;
    }

    std::exception_ptr error = race->outcome;
    if (!error) {
        try {
            const auto markDone = [id = row.id](Sql& sql) { return SyncQueueDao(sql).markDone(id); };
            co_await db_.run(markDone);
            co_return true;
        } catch (...) {
            // Kept for the shared handling below, because a coroutine cannot await inside a catch
            // block. A row that could not be marked done is treated like a failed write.
            error = std::current_exception();
        }
        if (!self) {
            co_return false;
        }
    }

    const Failure failure = readFailure(error);
    const QString text = sync::shortErrorText(failure.text);
    const std::int64_t now = clock_.nowMs();
    // The retry count stays as it is, so lost connections alone never block a row.
    if (failure.transient) {
        const std::int64_t next = now + sync::kTransientRetryDelayMs;
        const auto markWaiting = [id = row.id, text, next](Sql& sql) { return SyncQueueDao(sql).markFailure(id, text, next); };
        co_await db_.run(markWaiting);
        if (self) {
            status_.reportBackingOff(text, next);
        }
        co_return false;
    }

    // row.retries was read before this attempt, so one is added for it: a row with 0 earlier
    // rejections gets the delay for 1, which is 10 s.
    const int rejections = static_cast<int>(row.retries) + 1;
    const auto delay = sync::retryDelayAfterRejection(rejections);
    // Without a delay the row is blocked, and the next computed from 0 goes unused.
    const auto markRejected = [id = row.id, text, next = now + delay.value_or(0), blocked = !delay](Sql& sql) {
        SyncQueueDao dao(sql);
        dao.incrementRetries(id);
        if (blocked) {
            dao.markTerminal(id, text);
        } else {
            dao.markFailure(id, text, next);
        }
    };
    co_await db_.run(markRejected);
    if (!self) {
        co_return false;
    }
    if (delay) {
        status_.reportBackingOff(text, now + *delay);
    } else {
        status_.reportFailure(text);
    }
    co_return false;
}

// Offline, the requeued rows simply stay in the queue. If a flush is already running, the call to
// flush() returns at once and they wait for the next trigger.
QCoro::Task<void> SyncEngine::retryTerminal()
{
    QPointer<SyncEngine> self(this);
    const auto requeue = [now = clock_.nowMs()](Sql& sql) { return SyncQueueDao(sql).requeueTerminal(now); };
    co_await db_.run(requeue);
    if (self && online_) {
        co_await flush();
    }
}

QCoro::Task<void> SyncEngine::dispose()
{
    // Makes canFlush() false, so a running flush stops before its next row; the row being written
    // is still finished.
    disposed_ = true;
    disconnect(connectivityConnection_);
    pendingWatch_.reset();
    terminalWatch_.reset();
    timer_.reset();
    co_return;
}

}  // namespace velbay

#include "sync_engine.moc"
