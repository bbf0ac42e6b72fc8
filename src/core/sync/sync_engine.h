#pragma once

#include "core/sync/firestore_op_writer.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace velbay {
class AppDatabase;
class Clock;
class ClockTimer;
class Connectivity;
class SyncStatusNotifier;
class WatchedQuery;

// The pump that delivers the local sync queue to the cloud. It takes the rows that may go now, hands
// each to the writer (30 s at most), marks it done, or schedules a retry: a row the server refused is
// retried after 10 s, 30 s and 60 s and blocked at the fourth refusal; a row that met an outage (no
// network, time-out, service down, nobody signed in) waits 60 s and is never blocked for it. Rows of one
// cloud document go out strictly in queue order. It flushes on its 30 s timer, when the network comes
// back, when a cloud user signs in, and when blocked rows are put back; never while offline or while no
// cloud user is signed in. The outcomes of a batch are stored in one transaction at its end (attempt
// time, done, or the error with the next attempt), so the queue's bookkeeping stays cheap beside the
// cloud writes.
class SyncEngine : public QObject {
    Q_OBJECT
public:
    // Everything must outlive the engine. `hasCloudUser` tells whether a cloud user is signed in; call
    // cloudUserChanged() whenever that may have changed.
    SyncEngine(AppDatabase& db, SyncStatusNotifier& status, SyncOpWriter writer, Connectivity& connectivity,
               Clock& clock, std::function<bool()> hasCloudUser, QObject* parent = nullptr);
    ~SyncEngine() override;

    // Recovers rows left in flight, starts listening and the timer, and flushes once when it can.
    // Called once.
    QCoro::Task<void> start();
    // Delivers what may go now. Returns at once when a flush already runs, when offline or when no cloud
    // user is signed in. Throws only when the queue itself cannot be read or updated.
    QCoro::Task<void> flush();
    // Puts every blocked row back into the queue (retries 0, due now) and flushes when it can.
    QCoro::Task<void> retryTerminal();
    // Stops the listeners and the timer; a flush in progress ends after its current row.
    QCoro::Task<void> dispose();

    bool isFlushing() const { return m_flushing; }

public slots:
    void cloudUserChanged();

private:
    void onConnectivity(const QStringList& kinds);
    void flushInBackground();
    bool canFlush() const;
    // One row handed to the writer, and how it ended.
    struct Attempt {
        QString id;
        std::int64_t retries = 0;  // as read before the attempt
        std::int64_t attemptedAtUtcMs = 0;
        bool delivered = false;
        QString error;  // shortened and redacted
        bool transient = false;
        std::int64_t failedAtUtcMs = 0;
    };
    // Writes one row, giving up after 30 s; records nothing.
    QCoro::Task<Attempt> attemptOne(SyncQueueRow row);
    // Stores the outcomes of a batch in one transaction, then reports the failures.
    QCoro::Task<void> recordAttempts(const std::vector<Attempt>& attempts);

    AppDatabase& m_db;
    SyncStatusNotifier& m_status;
    SyncOpWriter m_writer;
    Connectivity& m_connectivity;
    Clock& m_clock;
    std::function<bool()> m_hasCloudUser;

    std::unique_ptr<WatchedQuery> m_pendingWatch;
    std::unique_ptr<WatchedQuery> m_terminalWatch;
    std::unique_ptr<ClockTimer> m_timer;
    QMetaObject::Connection m_connectivityConnection;
    std::optional<QStringList> m_lastReading;
    QHash<QString, QString> m_targets;  // unfinished row id -> its cloud document; payloads never change
    bool m_flushing = false;
    bool m_online = false;
    bool m_disposed = false;
};

}  // namespace velbay
