#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The sync engine's rules as plain functions: when rows are retried, which rows may go out now, what
// counts as being online and how an error is worded on a queue row.
namespace velbay::sync {

inline constexpr std::int64_t kFlushIntervalMs = 30'000;
inline constexpr std::int64_t kWriteTimeoutMs = 30'000;
// Rows one flush delivers at most: a backlog goes out in commits of many documents each, not a commit
// per row, and the timer's next tick takes the rest. Eight commits' worth, so that a flush's own reads,
// its table transactions and its bookkeeping are shared among many rows.
inline constexpr int kRowsPerFlush = 4000;
// Writes per commit request: the store's own limit.
inline constexpr int kWritesPerCommit = 500;
// Writes made from their rows in one go (choosing a flush's rows, building a commit) before the event loop
// is served again: a few milliseconds' work for order documents, so a drain never holds up the screen.
inline constexpr int kWritesPerBuildSlice = 25;
// Commits (and rows delivered alone) of one flush that may be on their way at once. They always write
// different documents; a document's next write waits until its previous one ended.
inline constexpr int kCommitsInFlight = 6;
// Unfinished rows read from the queue at a time, so a long backlog is never held whole, and a screen's
// read queued behind one page waits for a short read, not a long one.
inline constexpr int kQueuePageRows = 100;
// The outcomes of a flush are stored in one transaction (one sync of the file), cut into slices, each its
// own transaction and its own job on the database worker, only when it has run this long: a cashier's read
// issued meanwhile waits for one slice, never for a long bookkeeping.
inline constexpr std::int64_t kRecordSliceMs = 25;
// Commits of one batch that may meet a document changed since its update time was read; each such
// meeting reads the batch's documents again.
inline constexpr int kPreconditionRounds = 3;
// A failure of the network or of the cloud service itself says nothing about the row, so it never
// counts toward blocking the row; the row simply waits this long.
inline constexpr std::int64_t kTransientRetryDelayMs = 60'000;
inline constexpr int kRejectionsBeforeBlocking = 4;
inline constexpr int kErrorTextLimit = 240;

// The wait after the n-th rejection of a row (10 s, 30 s, 60 s), or nothing when the n-th rejection
// blocks the row ("terminal_error").
std::optional<std::int64_t> retryDelayAfterRejection(int rejections);

// Online when any connection kind is not "none"; an empty reading counts as offline.
bool isOnline(const QStringList& connectionKinds);

// Failure codes of the cloud layer and of the shift-opening call that mean "try again later" rather
// than "the server refused this row": transport failures, time-outs, the service being down or busy,
// and a missing or lapsed sign-in.
bool isTransientFailureCode(const QString& code);

// An error text fit to be stored on a queue row and shown: cloud::redactSecrets of it, cut after 240
// characters and followed by "…".
QString shortErrorText(const QString& errorText);

// A queue row as far as the choice of rows to deliver is concerned.
struct QueuedOp {
    QString id;
    QString status;  // "pending", "in_flight" or "terminal_error"
    std::int64_t nextAttemptUtcMs = 0;
    QString target;  // the cloud document the row writes; empty when it cannot be told
};

// Chooses the rows to deliver now from the unfinished rows ("pending", "in_flight", "terminal_error"),
// offered one at a time oldest first (creation time, then insertion order), so that the queue can be read
// a page at a time. A row goes out when it is pending and due and no earlier row for the same document is
// still waiting, in flight or blocked, so that an older write can never land after a newer one. Only the
// documents held back this way are remembered between rows.
class DeliveryPicker {
public:
    explicit DeliveryPicker(std::int64_t nowUtcMs, int limit = kRowsPerFlush) : m_now(nowUtcMs), m_limit(limit) {}

    // Whether `op`, the next unfinished row in queue order, goes out now. Answers false once full.
    bool offer(const QueuedOp& op);
    bool isFull() const { return m_picked >= m_limit; }

private:
    std::int64_t m_now;
    int m_limit;
    int m_picked = 0;
    QSet<QString> m_held;
};

}  // namespace velbay::sync
