#include "core/sync/sync_engine.h"

#include "core/cloud/cloud_error.h"
#include "core/cloud/shift_remote.h"
#include "core/db/app_database.h"
#include "core/db/daos/sync_queue_dao.h"
#include "core/db/watched_query.h"
#include "core/platform/clock.h"
#include "core/platform/connectivity.h"
#include "core/state/first_within.h"
#include "core/sync/sync_operation.h"
#include "core/sync/sync_policy.h"
#include "core/sync/sync_status.h"

#include <QPointer>
#include <QSet>

namespace velbay {
namespace {

// The engine gave up waiting for the writer.
class WriteTimedOut : public std::runtime_error {
public:
    WriteTimedOut() : std::runtime_error("The cloud write did not complete within 30 s") {}
};

struct Failure {
    QString text;
    bool transient = false;
};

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

// Runs the write to its end even when the engine has stopped waiting for it: a write cannot be called
// back, and its result no longer matters once the row has been rescheduled. The writer is copied, since
// the write may be its own closure's coroutine.
QCoro::Task<void> runWrite(SyncOpWriter writer, SyncQueueRow row)
{
    co_await writer(row);
}

}  // namespace

SyncEngine::SyncEngine(AppDatabase& db, SyncStatusNotifier& status, SyncOpWriter writer, Connectivity& connectivity,
                       Clock& clock, std::function<bool()> hasCloudUser, QObject* parent)
    : QObject(parent),
      m_db(db),
      m_status(status),
      m_writer(std::move(writer)),
      m_connectivity(connectivity),
      m_clock(clock),
      m_hasCloudUser(std::move(hasCloudUser))
{
}

SyncEngine::~SyncEngine() = default;

bool SyncEngine::canFlush() const
{
    return m_online && !m_disposed && (!m_hasCloudUser || m_hasCloudUser());
}

QCoro::Task<void> SyncEngine::start()
{
    QPointer<SyncEngine> self(this);
    // GCC 12 destroys a closure passed as a temporary inside a co_await expression twice, so every job
    // handed to the database is a named object.
    const auto recover = [now = m_clock.nowMs()](Sql& sql) { return SyncQueueDao(sql).recoverInFlight(now); };
    co_await m_db.run(recover);
    if (!self || m_disposed) {
        co_return;
    }

    auto pending = SyncQueueDao::watchPendingCount(m_db);
    connect(pending.get(), &WatchedQuery::changed, this,
            [this, watched = pending.get()] { m_status.reportPending(static_cast<int>(watched->value())); });
    m_pendingWatch = std::move(pending);
    auto terminal = SyncQueueDao::watchTerminalCount(m_db);
    connect(terminal.get(), &WatchedQuery::changed, this,
            [this, watched = terminal.get()] { m_status.reportTerminalCount(static_cast<int>(watched->value())); });
    m_terminalWatch = std::move(terminal);

    m_lastReading = m_connectivity.current();
    m_online = sync::isOnline(*m_lastReading);
    if (!m_online) {
        m_status.reportOffline();
    }
    m_connectivityConnection = connect(&m_connectivity, &Connectivity::changed, this, &SyncEngine::onConnectivity);

    m_timer = m_clock.startTimer(sync::kFlushIntervalMs, true, [this] {
        if (m_online) {
            flushInBackground();
        }
    });

    if (m_online) {
        co_await flush();
    }
}

void SyncEngine::onConnectivity(const QStringList& kinds)
{
    if (m_lastReading && *m_lastReading == kinds) {
        return;
    }
    m_lastReading = kinds;
    const bool wasOnline = m_online;
    m_online = sync::isOnline(kinds);
    if (!m_online) {
        m_status.reportOffline();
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

QCoro::Task<void> SyncEngine::flush()
{
    if (m_flushing || !canFlush()) {
        co_return;
    }
    QPointer<SyncEngine> self(this);
    m_flushing = true;
    struct ClearFlag {
        QPointer<SyncEngine> engine;
        ~ClearFlag()
        {
            if (engine) {
                engine->m_flushing = false;
            }
        }
    } clearFlag{self};

    m_status.reportSyncing();
    const std::int64_t now = m_clock.nowMs();
    const auto readQueue = [](Sql& sql) { return SyncQueueDao(sql).unfinishedOps(); };
    const std::vector<SyncQueueRow> unfinished = co_await m_db.run(readQueue);
    if (!self) {
        co_return;
    }

    // Only the rows still unfinished keep their place in the cache, so it never outgrows the queue.
    QHash<QString, QString> targets;
    targets.reserve(static_cast<qsizetype>(unfinished.size()));
    QList<sync::QueuedOp> queue;
    queue.reserve(static_cast<qsizetype>(unfinished.size()));
    for (const SyncQueueRow& row : unfinished) {
        const auto known = m_targets.constFind(row.id);
        const QString target =
            known != m_targets.constEnd() ? *known : syncop::targetDocument(row.operation, row.payload);
        targets.insert(row.id, target);
        queue.append({row.id, row.status, row.nextAttemptUtcMs, target});
    }
    m_targets = std::move(targets);
    const QList<int> picked = sync::deliverableRows(queue, now);

    std::vector<Attempt> attempts;
    attempts.reserve(static_cast<std::size_t>(picked.size()));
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
        Attempt attempt = co_await attemptOne(unfinished[static_cast<std::size_t>(index)]);
        if (!self) {
            co_return;
        }
        if (!attempt.delivered) {
            failedTargets.insert(target);
        }
        attempts.push_back(std::move(attempt));
    }
    if (!attempts.empty()) {
        co_await recordAttempts(attempts);
        if (!self) {
            co_return;
        }
    }
    m_status.reportIdle(m_clock.nowMs());
}

QCoro::Task<SyncEngine::Attempt> SyncEngine::attemptOne(SyncQueueRow row)
{
    QPointer<SyncEngine> self(this);
    Attempt attempt;
    attempt.id = row.id;
    attempt.retries = row.retries;
    attempt.attemptedAtUtcMs = m_clock.nowMs();

    const std::function<std::exception_ptr()> late = [] { return std::make_exception_ptr(WriteTimedOut()); };
    QCoro::Task<void> write = runWrite(m_writer, row);
    const Settled settled = co_await settledWithin(m_clock, sync::kWriteTimeoutMs, std::move(write), late);
    const std::exception_ptr& outcome = settled.failure;
    if (!self) {
        co_return attempt;
    }
    if (!outcome) {
        attempt.delivered = true;
        co_return attempt;
    }
    const Failure failure = readFailure(outcome);
    attempt.error = sync::shortErrorText(failure.text);
    attempt.transient = failure.transient;
    attempt.failedAtUtcMs = m_clock.nowMs();
    co_return attempt;
}

QCoro::Task<void> SyncEngine::recordAttempts(const std::vector<Attempt>& attempts)
{
    QPointer<SyncEngine> self(this);
    // One commit for the whole batch: the queue file is written durably, and a commit per row would cost
    // far more than the cloud writes themselves. A stop before this commit leaves the batch's rows
    // pending and due, so they are written again, in order, by the next flush; the writes are merges of
    // whole bodies, so the repetition changes nothing.
    struct Outcome {
        QString id;
        std::int64_t attemptedAt = 0;
        bool delivered = false;
        QString error;
        std::optional<std::int64_t> nextAttempt;  // none: blocked
        bool countsAsRejection = false;
    };
    std::vector<Outcome> outcomes;
    outcomes.reserve(attempts.size());
    for (const Attempt& attempt : attempts) {
        Outcome outcome{attempt.id, attempt.attemptedAtUtcMs, attempt.delivered, attempt.error, std::nullopt, false};
        if (!attempt.delivered) {
            if (attempt.transient) {
                outcome.nextAttempt = attempt.failedAtUtcMs + sync::kTransientRetryDelayMs;
            } else {
                outcome.countsAsRejection = true;
                const auto delay = sync::retryDelayAfterRejection(static_cast<int>(attempt.retries) + 1);
                if (delay) {
                    outcome.nextAttempt = attempt.failedAtUtcMs + *delay;
                }
            }
        }
        outcomes.push_back(std::move(outcome));
    }

    const auto record = [outcomes](Sql& sql) {
        SyncQueueDao dao(sql);
        for (const Outcome& outcome : outcomes) {
            dao.markInFlight(outcome.id, outcome.attemptedAt);  // keeps the time of the attempt on the row
            if (outcome.delivered) {
                dao.markDone(outcome.id);
                continue;
            }
            if (outcome.countsAsRejection) {
                dao.incrementRetries(outcome.id);
            }
            if (outcome.nextAttempt) {
                dao.markFailure(outcome.id, outcome.error, *outcome.nextAttempt);
            } else {
                dao.markTerminal(outcome.id, outcome.error);
            }
        }
    };
    co_await m_db.transaction(record);
    if (!self) {
        co_return;
    }
    for (const Outcome& outcome : outcomes) {
        if (outcome.delivered) {
            continue;
        }
        if (outcome.nextAttempt) {
            m_status.reportBackingOff(outcome.error, *outcome.nextAttempt);
        } else {
            m_status.reportFailure(outcome.error);
        }
    }
}

QCoro::Task<void> SyncEngine::retryTerminal()
{
    QPointer<SyncEngine> self(this);
    const auto requeue = [now = m_clock.nowMs()](Sql& sql) { return SyncQueueDao(sql).requeueTerminal(now); };
    co_await m_db.run(requeue);
    if (self && m_online) {
        co_await flush();
    }
}

QCoro::Task<void> SyncEngine::dispose()
{
    m_disposed = true;
    disconnect(m_connectivityConnection);
    m_pendingWatch.reset();
    m_terminalWatch.reset();
    m_timer.reset();
    co_return;
}

}  // namespace velbay
