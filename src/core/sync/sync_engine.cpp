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

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QSet>

#include <algorithm>

namespace velbay {
namespace {

// A zero wait hands the event loop its queued work before a drain goes on; the other lane's building is
// waited for in steps of a millisecond.
constexpr std::chrono::milliseconds kServeTheLoop{0};
constexpr std::chrono::milliseconds kWaitForTheOtherLane{1};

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

// Documents whose update times the engine keeps; past this it starts again from none, which costs one
// read per commit until the times are learnt again.
constexpr qsizetype kKnownTimesBound = 10'000;

// The task's answer within the engine's 30 s, else WriteTimedOut. The task runs on after the time is up
// (its request is aborted at its own deadline); its late answer is dropped.
template <class T>
QCoro::Task<T> within30s(Clock& clock, QCoro::Task<T> task)
{
    const std::function<std::exception_ptr()> late = [] { return std::make_exception_ptr(WriteTimedOut()); };
    return within(clock, sync::kWriteTimeoutMs, std::move(task), late);
}

// A write's precondition did not hold: the document changed since its time was learnt ("failed-
// precondition"), one taken as new was there ("already-exists"), or one that had to exist was not
// ("not-found").
bool preconditionFailed(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const cloud::CloudError& e) {
        return e.code() == cloud::codes::FailedPrecondition || e.code() == cloud::codes::AlreadyExists ||
               e.code() == cloud::codes::NotFound;
    } catch (...) {
        return false;
    }
}

// The server refused the write outright. For a write sent as a creation of a document that was already
// there, this is what the security rules answer (they judge it by the rule for creating, which may refuse
// what the document already holds, such as the server's order number) rather than "already-exists".
bool permissionDenied(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const cloud::CloudError& e) {
        return e.code() == cloud::codes::PermissionDenied;
    } catch (...) {
        return false;
    }
}

std::chrono::milliseconds writeDeadline()
{
    return std::chrono::milliseconds{sync::kWriteTimeoutMs};
}

}  // namespace

SyncEngine::SyncEngine(AppDatabase& db, SyncStatusNotifier& status, SyncOpWriter& writer, Connectivity& connectivity,
                       Clock& clock, std::function<bool()> hasCloudUser, QObject* parent)
    : QObject(parent),
      m_db(db),
      m_status(status),
      m_writer(writer),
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
        // Online with nobody to deliver as: the chip says so instead of a sync that never comes.
        if (!m_flushing && m_online && !m_disposed && m_hasCloudUser && !m_hasCloudUser()) {
            m_status.reportWaitingForSignIn();
        }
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
    std::vector<Pick> picks = co_await pickDeliverable(m_clock.nowMs());
    if (!self) {
        co_return;
    }

    // A document's chosen rows form units: its consecutive writes together (up to a commit's worth), so
    // are consecutive rows the writer delivers together (a table's changes), and every other row on its
    // own. Wave k holds the k-th unit of every document; each wave starts after the one before it ended,
    // so the rows of one document land in queue order while those of different documents share commits,
    // and a document's run of writes is one commit, applied in order.
    std::vector<std::vector<std::vector<std::size_t>>> waves;
    {
        // What a unit takes more of: writes, rows delivered together, or nothing.
        enum class Takes { nothing, writes, together };
        struct LastUnit {
            std::size_t wave = 0;
            std::size_t unit = 0;
            std::size_t rows = 0;
            Takes takes = Takes::nothing;
        };
        QHash<QString, LastUnit> lastUnitOf;
        for (std::size_t i = 0; i < picks.size(); ++i) {
            const Takes takes = picks[i].write ? Takes::writes : picks[i].together ? Takes::together : Takes::nothing;
            const auto last = lastUnitOf.find(picks[i].key);
            if (takes != Takes::nothing && last != lastUnitOf.end() && last->takes == takes &&
                last->rows < static_cast<std::size_t>(sync::kWritesPerCommit)) {
                waves[last->wave][last->unit].push_back(i);
                ++last->rows;
                continue;
            }
            const std::size_t wave = last == lastUnitOf.end() ? 0 : last->wave + 1;
            if (wave == waves.size()) {
                waves.emplace_back();
            }
            waves[wave].push_back({i});
            lastUnitOf.insert(picks[i].key, {wave, waves[wave].size() - 1, 1, takes});
        }
    }

    std::vector<Attempt> attempts;
    attempts.reserve(picks.size());
    QSet<QString> failedTargets;
    for (const std::vector<std::vector<std::size_t>>& wave : waves) {
        // Stopping here leaves the rest pending and untouched, so nothing is counted against them.
        if (!canFlush()) {
            break;
        }
        const std::size_t waveStart = attempts.size();
        // Units of writes share commits, never split between two.
        std::vector<Job> jobs;
        std::vector<Job> alone;
        for (const std::vector<std::size_t>& unit : wave) {
            const Pick& pick = picks[unit.front()];
            if (failedTargets.contains(pick.key)) {
                continue;
            }
            if (pick.unwritable) {
                attempts.push_back(failed(pick, m_clock.nowMs(), pick.unwritable));
            } else if (!pick.write) {
                alone.push_back({unit, true});
            } else {
                if (jobs.empty() ||
                    jobs.back().rows.size() + unit.size() > static_cast<std::size_t>(sync::kWritesPerCommit)) {
                    jobs.push_back({{}, false});
                }
                jobs.back().rows.insert(jobs.back().rows.end(), unit.begin(), unit.end());
            }
        }
        jobs.insert(jobs.end(), alone.begin(), alone.end());
        // The jobs of a wave write different documents, so several go at once; each lane ends when the
        // jobs run out. Every lane is awaited before anything else, since they share this frame.
        std::size_t nextJob = 0;
        const std::size_t laneCount = std::min(jobs.size(), static_cast<std::size_t>(sync::kCommitsInFlight));
        std::vector<std::exception_ptr> laneFailures(laneCount);
        std::vector<QCoro::Task<void>> lanes;
        for (std::size_t lane = 0; lane < laneCount; ++lane) {
            lanes.push_back(runJobs(picks, jobs, nextJob, attempts, laneFailures[lane]));
        }
        for (QCoro::Task<void>& lane : lanes) {
            co_await lane;
        }
        for (const std::exception_ptr& failure : laneFailures) {
            if (failure) {
                std::rethrow_exception(failure);
            }
        }
        if (!self) {
            co_return;
        }
        for (std::size_t a = waveStart; a < attempts.size(); ++a) {
            if (!attempts[a].delivered) {
                failedTargets.insert(attempts[a].target.isEmpty() ? QStringLiteral("row:") + attempts[a].id
                                                                  : attempts[a].target);
            }
        }
    }
    if (!attempts.empty()) {
        co_await recordAttempts(attempts);
        if (!self) {
            co_return;
        }
    }
    m_status.reportIdle(m_clock.nowMs());
}

QCoro::Task<void> SyncEngine::runJobs(const std::vector<Pick>& picks, const std::vector<Job>& jobs, std::size_t& next,
                                      std::vector<Attempt>& attempts, std::exception_ptr& failure)
{
    QPointer<SyncEngine> self(this);
    try {
        while (next < jobs.size()) {
            const Job& job = jobs[next++];
            // Stopping here leaves the rest pending and untouched, so nothing is counted against them.
            if (!canFlush()) {
                continue;
            }
            if (job.alone) {
                co_await deliverAlone(picks, job.rows, attempts);
                if (!self) {
                    co_return;
                }
            } else {
                co_await commitRows(picks, job.rows, attempts);
                if (!self) {
                    co_return;
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
}

QCoro::Task<std::vector<SyncEngine::Pick>> SyncEngine::pickDeliverable(std::int64_t now)
{
    QPointer<SyncEngine> self(this);
    std::vector<Pick> picks;
    sync::DeliveryPicker picker(now);
    SyncQueueCursor after;
    while (!picker.isFull()) {
        const auto readPage = [after](Sql& sql) {
            return SyncQueueDao(sql).unfinishedPage(after, sync::kQueuePageRows);
        };
        SyncQueuePage page = co_await m_db.run(readPage);
        if (!self) {
            co_return picks;
        }
        int made = 0;
        for (SyncQueueRow& row : page.rows) {
            // Making a row's write reads its whole body: the screens get their turn between slices of them.
            if (made == sync::kWritesPerBuildSlice) {
                made = 0;
                co_await QCoro::sleepFor(kServeTheLoop);
                if (!self) {
                    co_return picks;
                }
            }
            // The target was kept when the row was queued (or by the upgrade that added it); a row without
            // one is read again from its payload.
            const QString target =
                row.targetDocument.isEmpty() ? syncop::targetDocument(row.operation, row.payload) : row.targetDocument;
            if (!picker.offer({row.id, row.status, row.nextAttemptUtcMs, target})) {
                continue;
            }
            ++made;
            Pick pick;
            pick.target = target;
            pick.key = target.isEmpty() ? QStringLiteral("row:") + row.id : target;
            try {
                pick.write = m_writer.documentWrite(row);
                pick.together = !pick.write && m_writer.deliversTogether(row);
                if (pick.write) {
                    // Only where and how it goes is kept: its body is made again from the row when its commit
                    // is built, so a flush holds the bodies of the commits on their way, not of every row.
                    pick.write->write.data = {};
                    pick.write->write.increments = {};
                }
            } catch (...) {
                pick.unwritable = std::current_exception();
            }
            pick.row = std::move(row);
            picks.push_back(std::move(pick));
        }
        if (page.rows.size() < static_cast<std::size_t>(sync::kQueuePageRows)) {
            break;
        }
        after = page.next;
    }
    co_return picks;
}

QCoro::Task<void> SyncEngine::readUnknownTimes(const std::vector<Pick>& picks, const std::vector<std::size_t>& rows,
                                               bool evenCreatedHere)
{
    QPointer<SyncEngine> self(this);
    QList<cloud::DocumentPath> unknown;
    for (const std::size_t i : rows) {
        const DocumentWrite& write = *picks[i].write;
        if (write.readable && (evenCreatedHere || !write.createdHere) && !m_updateTimes.contains(picks[i].path())) {
            unknown.append(write.write.path);
        }
    }
    if (unknown.isEmpty()) {
        co_return;
    }
    const QList<cloud::DocumentSnapshot> read =
        co_await within30s(m_clock, m_writer.read(std::move(unknown), writeDeadline()));
    if (!self) {
        co_return;
    }
    if (m_updateTimes.size() + read.size() > kKnownTimesBound) {
        m_updateTimes.clear();
    }
    for (const cloud::DocumentSnapshot& snapshot : read) {
        m_updateTimes.insert(snapshot.path.toString(),
                             snapshot.exists ? std::optional<cloud::Timestamp>(snapshot.updateTime) : std::nullopt);
    }
}

QCoro::Task<void> SyncEngine::probeTime(const Pick& pick)
{
    QPointer<SyncEngine> self(this);
    // An empty merge of a document that must exist changes nothing, so even a late copy of it is harmless,
    // and it answers the time the document has.
    cloud::Write probe = cloud::Write::merge(pick.write->write.path, {});
    probe.mustExist = true;
    const QString path = pick.path();
    try {
        QList<cloud::Write> probes{probe};
        const QList<cloud::Timestamp> times =
            co_await within30s(m_clock, m_writer.commit(std::move(probes), writeDeadline()));
        if (self && !times.isEmpty()) {
            m_updateTimes.insert(path, times.front());
        }
    } catch (const cloud::CloudError& error) {
        if (error.code() != cloud::codes::NotFound && error.code() != cloud::codes::FailedPrecondition) {
            throw;
        }
        if (self) {
            m_updateTimes.insert(path, std::nullopt);  // gone again since the write that found it there
        }
    }
}

QCoro::Task<void> SyncEngine::commitRows(const std::vector<Pick>& picks, std::vector<std::size_t> rows,
                                         std::vector<Attempt>& attempts)
{
    QPointer<SyncEngine> self(this);
    const std::int64_t attemptedAt = m_clock.nowMs();
    std::exception_ptr failure;
    bool preconditionMissed = false;
    // A document the till created is taken as new without a read; once a commit misses a precondition
    // (one of them was delivered by an earlier flush whose outcome was never stored), all are read.
    bool readCreated = false;
    // Each document's first row here: its write carries the precondition (and alone tells whether a read
    // is needed); the document's later writes follow it in the same commit.
    std::vector<std::size_t> leading;
    std::vector<bool> leads;
    {
        QSet<QString> seen;
        for (const std::size_t i : rows) {
            const QString path = picks[i].path();
            leads.push_back(!seen.contains(path));
            if (leads.back()) {
                seen.insert(path);
                leading.push_back(i);
            }
        }
    }
    const bool oneDocument = leading.size() == 1;
    for (int round = 0; round < sync::kPreconditionRounds; ++round) {
        // Documents the till may not read are taken as new until a write finds them there.
        bool guessed = false;
        bool guessedReadable = false;
        try {
            co_await readUnknownTimes(picks, leading, readCreated);
            if (!self) {
                co_return;
            }
            if (round > 0 && oneDocument && !m_updateTimes.contains(picks[rows.front()].path())) {
                co_await probeTime(picks[rows.front()]);
                if (!self) {
                    co_return;
                }
            }
            auto building = writesOf(picks, rows);
            QList<cloud::Write> writes = co_await std::move(building);
            if (!self) {
                co_return;
            }
            for (std::size_t k = 0; k < rows.size(); ++k) {
                if (!leads[k]) {
                    continue;
                }
                const std::size_t i = rows[k];
                cloud::Write& write = writes[static_cast<qsizetype>(k)];
                const auto known = m_updateTimes.constFind(picks[i].path());
                if (known != m_updateTimes.constEnd() && known->has_value()) {
                    write.mustHaveUpdateTime = **known;
                } else {
                    if (known == m_updateTimes.constEnd()) {
                        (picks[i].write->readable ? guessedReadable : guessed) = true;
                    }
                    write.mustExist = false;
                }
            }
            const QList<cloud::Timestamp> times =
                co_await within30s(m_clock, m_writer.commit(std::move(writes), writeDeadline()));
            if (!self) {
                co_return;
            }
            if (m_updateTimes.size() + static_cast<qsizetype>(rows.size()) > kKnownTimesBound) {
                m_updateTimes.clear();
            }
            for (std::size_t k = 0; k < rows.size(); ++k) {
                const Pick& pick = picks[rows[k]];
                if (k < static_cast<std::size_t>(times.size())) {
                    m_updateTimes.insert(pick.path(), times[static_cast<qsizetype>(k)]);
                } else {
                    m_updateTimes.remove(pick.path());
                }
                Attempt attempt = attemptOf(pick, attemptedAt);
                attempt.delivered = true;
                attempts.push_back(std::move(attempt));
            }
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) {
            co_return;
        }
        preconditionMissed = preconditionFailed(failure);
        // A document the till created and wrote as new without a read may have been there already (an
        // earlier flush delivered it, and the server numbered it since): the refusal may be the rules
        // judging an update as a creation. Its time is read and the commit goes again as an update; only a
        // refusal of writes whose documents were all read counts against a row.
        const bool blindCreateRefused = !preconditionMissed && guessedReadable && permissionDenied(failure);
        if (blindCreateRefused && canFlush()) {
            readCreated = true;
            continue;
        }
        // The documents changed since their times were learnt, or the commit's outcome is unknown: a time
        // kept now could let a late copy through, so they are learnt again.
        if (preconditionMissed || readFailure(failure).transient) {
            forgetTimes(picks, rows);
        }
        if (!preconditionMissed || !canFlush()) {
            break;
        }
        // The next round reads the commit's documents, those the till created too: one of them was there
        // already, or changed since its time was learnt.
        readCreated = true;
        // One it may not read was there: halves find it, unless it is alone already or a read may explain
        // the miss.
        if (guessed && !guessedReadable && !oneDocument) {
            break;
        }
    }

    const bool transient = readFailure(failure).transient;
    if (rows.size() > 1 && (preconditionMissed || !transient) && canFlush()) {
        // Which write the server refused is not told: halves find it, and the others go on.
        std::vector<std::size_t> second(rows.begin() + static_cast<std::ptrdiff_t>(rows.size() / 2), rows.end());
        rows.resize(rows.size() / 2);
        const std::size_t firstAttempt = attempts.size();
        co_await commitRows(picks, rows, attempts);
        if (!self || !canFlush()) {
            co_return;
        }
        // A document whose write did not land in the first half keeps its later writes pending and
        // untouched, so they still land after it.
        QSet<QString> landed;
        for (std::size_t a = firstAttempt; a < attempts.size(); ++a) {
            if (attempts[a].delivered) {
                landed.insert(attempts[a].id);
            }
        }
        QSet<QString> stopped;
        for (const std::size_t i : rows) {
            if (!landed.contains(picks[i].row.id)) {
                stopped.insert(picks[i].path());
            }
        }
        std::erase_if(second, [&](std::size_t i) { return stopped.contains(picks[i].path()); });
        if (!second.empty()) {
            co_await commitRows(picks, std::move(second), attempts);
        }
        co_return;
    }
    for (const std::size_t i : rows) {
        Attempt attempt = failed(picks[i], attemptedAt, failure);
        // A document that keeps changing under this till says nothing against the row.
        attempt.transient = attempt.transient || preconditionMissed;
        attempts.push_back(std::move(attempt));
    }
}

QCoro::Task<QList<cloud::Write>> SyncEngine::writesOf(const std::vector<Pick>& picks,
                                                      const std::vector<std::size_t>& rows)
{
    QPointer<SyncEngine> self(this);
    QList<cloud::Write> writes;
    // One lane makes its writes at a time: a commit's documents stay whole until the store has encoded
    // them, so lanes making theirs together would hold every lane's commit at once.
    while (m_buildingWrites) {
        co_await QCoro::sleepFor(kWaitForTheOtherLane);
        if (!self) {
            co_return writes;
        }
    }
    m_buildingWrites = true;
    struct EndBuilding {
        QPointer<SyncEngine> engine;
        ~EndBuilding()
        {
            if (engine) {
                engine->m_buildingWrites = false;
            }
        }
    } endBuilding{self};
    writes.reserve(static_cast<qsizetype>(rows.size()));
    for (std::size_t k = 0; k < rows.size(); ++k) {
        if (k > 0 && k % static_cast<std::size_t>(sync::kWritesPerBuildSlice) == 0) {
            // The other lanes and the screens get their turn between slices.
            co_await QCoro::sleepFor(kServeTheLoop);
            if (!self) {
                co_return writes;
            }
        }
        const Pick& pick = picks[rows[k]];
        std::optional<DocumentWrite> made = m_writer.documentWrite(pick.row);
        if (!made || made->write.path.toString() != pick.path()) {
            throw SyncOpError("the row no longer makes the write it was chosen for");
        }
        writes.append(std::move(made->write));
    }
    co_return writes;
}

QCoro::Task<void> SyncEngine::deliverAlone(const std::vector<Pick>& picks, std::vector<std::size_t> rows,
                                           std::vector<Attempt>& attempts)
{
    QPointer<SyncEngine> self(this);
    const Pick& first = picks[rows.front()];
    const std::int64_t attemptedAt = m_clock.nowMs();
    std::exception_ptr failure;
    try {
        if (rows.size() == 1) {
            co_await within30s(m_clock, m_writer.deliverAlone(first.row));
        } else {
            QList<SyncQueueRow> together;
            for (const std::size_t i : rows) {
                together.append(picks[i].row);
            }
            co_await within30s(m_clock, m_writer.deliverTogether(std::move(together)));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    // What a row delivered alone does to its document is the server's own (a cloud function), so its
    // update time is learnt again before the document's next write.
    m_updateTimes.remove(first.target);
    if (failure && rows.size() > 1 && !readFailure(failure).transient && canFlush()) {
        // Which row the server refused is not told: one at a time finds it, and the rows after it wait.
        for (const std::size_t i : rows) {
            std::vector<std::size_t> one{i};
            co_await deliverAlone(picks, std::move(one), attempts);
            if (!self || !attempts.back().delivered || !canFlush()) {
                co_return;
            }
        }
        co_return;
    }
    for (const std::size_t i : rows) {
        Attempt attempt = failure ? failed(picks[i], attemptedAt, failure) : attemptOf(picks[i], attemptedAt);
        attempt.delivered = !failure;
        attempts.push_back(std::move(attempt));
    }
}

SyncEngine::Attempt SyncEngine::attemptOf(const Pick& pick, std::int64_t attemptedAt) const
{
    Attempt attempt;
    attempt.id = pick.row.id;
    attempt.operation = pick.row.operation;
    attempt.target = pick.target;
    attempt.retries = pick.row.retries;
    attempt.attemptedAtUtcMs = attemptedAt;
    return attempt;
}

SyncEngine::Attempt SyncEngine::failed(const Pick& pick, std::int64_t attemptedAt,
                                       const std::exception_ptr& error) const
{
    Attempt attempt = attemptOf(pick, attemptedAt);
    const Failure failure = readFailure(error);
    attempt.error = sync::shortErrorText(failure.text);
    attempt.transient = failure.transient;
    attempt.failedAtUtcMs = m_clock.nowMs();
    return attempt;
}

void SyncEngine::forgetTimes(const std::vector<Pick>& picks, const std::vector<std::size_t>& rows)
{
    for (const std::size_t i : rows) {
        m_updateTimes.remove(picks[i].path());
    }
}

QCoro::Task<void> SyncEngine::recordAttempts(const std::vector<Attempt>& attempts)
{
    QPointer<SyncEngine> self(this);
    // Stored in one commit on the database worker, so a flush costs one sync of the file; a commit per row
    // would cost far more than the cloud writes themselves. A slice that runs long ends its commit early
    // and the rest follow in the next, so a cashier's read never waits behind all of it. A stop between
    // slices leaves the rows of the later ones pending and due, so they are written again, in order, by
    // the next flush; the writes are merges of whole bodies, so the repetition changes nothing. The
    // attempts come in wave order, so a document's rows are recorded in queue order, and the delivery hook
    // of an early row still sees the document's later rows unfinished.
    struct Outcome {
        QString id;
        QString operation;
        QString target;
        std::int64_t attemptedAt = 0;
        bool delivered = false;
        QString error;
        std::optional<std::int64_t> nextAttempt;  // none: blocked
        bool countsAsRejection = false;
    };
    auto outcomes = std::make_shared<std::vector<Outcome>>();
    outcomes->reserve(attempts.size());
    for (const Attempt& attempt : attempts) {
        Outcome outcome{attempt.id,        attempt.operation, attempt.target, attempt.attemptedAtUtcMs,
                        attempt.delivered, attempt.error,     std::nullopt,   false};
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
        outcomes->push_back(std::move(outcome));
    }

    for (std::size_t from = 0; from < outcomes->size();) {
        const auto recordSlice = [outcomes, from, hook = m_deliveryHook](Sql& sql) {
            QElapsedTimer running;
            running.start();
            SyncQueueDao dao(sql);
            std::size_t next = from;
            while (next < outcomes->size()) {
                const Outcome& outcome = (*outcomes)[next++];
                dao.markInFlight(outcome.id, outcome.attemptedAt);  // keeps the time of the attempt on the row
                if (outcome.delivered) {
                    dao.markDone(outcome.id);
                    if (hook) {
                        hook(sql, outcome.operation, outcome.target);
                    }
                } else {
                    if (outcome.countsAsRejection) {
                        dao.incrementRetries(outcome.id);
                    }
                    if (outcome.nextAttempt) {
                        dao.markFailure(outcome.id, outcome.error, *outcome.nextAttempt);
                    } else {
                        dao.markTerminal(outcome.id, outcome.error);
                    }
                }
                if (running.elapsed() >= sync::kRecordSliceMs) {
                    break;
                }
            }
            return next;
        };
        from = co_await m_db.transaction(recordSlice);
        if (!self) {
            co_return;
        }
    }
    for (const Outcome& outcome : *outcomes) {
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
