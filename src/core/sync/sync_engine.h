#pragma once

#include "core/sync/firestore_op_writer.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velbay {
class AppDatabase;
class Clock;
class ClockTimer;
class Sql;
class Connectivity;
class SyncStatusNotifier;
class WatchedQuery;

// The pump that delivers the local sync queue to the cloud. Each flush reads the unfinished rows a page at
// a time and takes up to 500 that may go now; rows of different documents share one commit (up to 500
// writes), and a document's consecutive writes go together in one commit, in queue order (a row delivered
// alone between them puts the later ones in a later commit, after it landed). Commits and rows delivered
// alone of different documents are on their way several at once.
// A row the server refused is retried after 10 s, 30 s and 60 s and blocked at the fourth refusal; a row
// that met an outage (no network, time-out, service down, nobody signed in) waits 60 s and is never
// blocked for it. A commit the server refuses is split down to single writes, so one bad row neither
// blocks nor fails the others, and only a single write's refusal counts against its row.
//
// A document's first write in a commit carries a precondition on its update time as the engine last
// knew it (from its own previous write, else from one batched read per commit, or "must not exist" when
// the read found none, or when the till created the document and so needs no read); its later writes in
// the same commit follow it. A write abandoned at its 30 s limit is aborted. So no write whose outcome was
// unknown can land after a later write of the same document, whatever the network does with it: a late
// copy finds the document changed and fails. A commit that meets a document changed by someone else reads
// the documents again and is retried; that is never counted against a row.
//
// It flushes on its 30 s timer, when the network comes back, when a cloud user signs in, and when
// blocked rows are put back; never while offline or while no cloud user is signed in. The outcomes of a
// flush are stored at its end (attempt time, done, or the error with the next attempt) in one transaction,
// cut short only when it runs long, so the queue's bookkeeping stays cheap beside the cloud writes and a
// screen's read never waits behind a long one.
class SyncEngine : public QObject {
    Q_OBJECT
public:
    // Everything must outlive the engine. `hasCloudUser` tells whether a cloud user is signed in; call
    // cloudUserChanged() whenever that may have changed.
    SyncEngine(AppDatabase& db, SyncStatusNotifier& status, SyncOpWriter& writer, Connectivity& connectivity,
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

    // Runs inside the transaction that records a row as delivered, once per such row, with the row's
    // operation and cloud document: whatever a delivery settles is stored together with it.
    using DeliveryHook = std::function<void(Sql& sql, const QString& operation, const QString& target)>;
    void setDeliveryHook(DeliveryHook hook) { m_deliveryHook = std::move(hook); }

public slots:
    void cloudUserChanged();

private:
    void onConnectivity(const QStringList& kinds);
    void flushInBackground();
    bool canFlush() const;
    // One row handed to the cloud, and how it ended.
    struct Attempt {
        QString id;
        QString operation;
        QString target;
        std::int64_t retries = 0;  // as read before the attempt
        std::int64_t attemptedAtUtcMs = 0;
        bool delivered = false;
        QString error;  // shortened and redacted
        bool transient = false;
        std::int64_t failedAtUtcMs = 0;
    };
    // A row chosen for this flush, with its write (none: delivered alone) or why it cannot be written.
    struct Pick {
        SyncQueueRow row;
        QString target;  // its cloud document; empty when the payload does not tell
        QString key;     // what keeps its place in order: the target, else the row itself
        std::optional<DocumentWrite> write;
        bool together = false;  // delivered alone, in one step with its document's next such rows
        std::exception_ptr unwritable;

        QString path() const { return write->write.path.toString(); }
    };
    // Work of one wave: a commit of the writes of `rows` (each document's together, in queue order), or rows
    // of one document delivered alone (one, or a run the writer delivers together).
    struct Job {
        std::vector<std::size_t> rows;
        bool alone = false;
    };
    // Takes the wave's jobs one after another from `next` until none are left; several run at once. Keeps
    // what failed the lane in `failure` instead of throwing it, so that the flush awaits every lane first.
    QCoro::Task<void> runJobs(const std::vector<Pick>& picks, const std::vector<Job>& jobs, std::size_t& next,
                              std::vector<Attempt>& attempts, std::exception_ptr& failure);
    // Pages through the unfinished rows and answers those that may go now, in queue order.
    QCoro::Task<std::vector<Pick>> pickDeliverable(std::int64_t now);
    // Commits the writes of `rows` with their preconditions; splits a refused batch, keeping a document's
    // later writes back when an earlier one did not land.
    QCoro::Task<void> commitRows(const std::vector<Pick>& picks, std::vector<std::size_t> rows,
                                 std::vector<Attempt>& attempts);
    // The writes of `rows`, in their order, made again from their rows (without preconditions) a slice at a
    // time, the event loop served between slices. Throws when a row no longer makes its write.
    QCoro::Task<QList<cloud::Write>> writesOf(const std::vector<Pick>& picks, const std::vector<std::size_t>& rows);
    // Learns the update times of the readable documents of `rows` (one row per document) not known yet, in
    // one read; those the till created only when `evenCreatedHere`.
    QCoro::Task<void> readUnknownTimes(const std::vector<Pick>& picks, const std::vector<std::size_t>& rows,
                                       bool evenCreatedHere);
    // Learns the update time of a document the till may not read, from a write that changes nothing.
    QCoro::Task<void> probeTime(const Pick& pick);
    // Delivers `rows` (one, or rows of one document that go together) without a commit; a refused group is
    // delivered again one row at a time, up to the refused one.
    QCoro::Task<void> deliverAlone(const std::vector<Pick>& picks, std::vector<std::size_t> rows,
                                   std::vector<Attempt>& attempts);
    Attempt attemptOf(const Pick& pick, std::int64_t attemptedAt) const;
    Attempt failed(const Pick& pick, std::int64_t attemptedAt, const std::exception_ptr& error) const;
    void forgetTimes(const std::vector<Pick>& picks, const std::vector<std::size_t>& rows);
    // Stores the outcomes of a flush in short slices, each one transaction, then reports the failures.
    QCoro::Task<void> recordAttempts(const std::vector<Attempt>& attempts);

    AppDatabase& m_db;
    SyncStatusNotifier& m_status;
    SyncOpWriter& m_writer;
    Connectivity& m_connectivity;
    Clock& m_clock;
    std::function<bool()> m_hasCloudUser;
    DeliveryHook m_deliveryHook;

    std::unique_ptr<WatchedQuery> m_pendingWatch;
    std::unique_ptr<WatchedQuery> m_terminalWatch;
    std::unique_ptr<ClockTimer> m_timer;
    QMetaObject::Connection m_connectivityConnection;
    std::optional<QStringList> m_lastReading;
    // Each document's update time as this engine last saw it (nothing: the document did not exist), by
    // path. Forgotten when a write's outcome is unknown; dropped whole when it grows past its bound.
    QHash<QString, std::optional<cloud::Timestamp>> m_updateTimes;
    bool m_flushing = false;
    bool m_buildingWrites = false;  // a lane is making its commit's writes (writesOf)
    bool m_online = false;
    bool m_disposed = false;
};

}  // namespace velbay
