#pragma once

#include "core/cloud/cloud_providers.h"
#include "core/cloud/document_store.h"
#include "core/platform/clock.h"
#include "core/platform/platform_providers.h"
#include "core/state/container.h"
#include "core/state/lifetime.h"

#include <QString>

#include <optional>

#include <QCoro/QCoroTask>

namespace velbay {

enum class SessionBlockReason { none, alreadyOpen, branchFull };

// The answer of a session check: whether the action must be refused, and what the refusal shows.
struct SessionCheck {
    bool blocked = false;
    SessionBlockReason reason = SessionBlockReason::none;
    QString platform;      // alreadyOpen: the platform text of the other device's shift
    int openCount = 0;     // branchFull: the live open POS shifts counted
    int maxOpenCount = 0;  // branchFull: the branch's limit
    bool isCaptain = false;

    static SessionCheck notBlocked() { return {}; }
    static SessionCheck alreadyOpen(const QString& platform)
    {
        return {true, SessionBlockReason::alreadyOpen, platform, 0, 0, false};
    }
    static SessionCheck branchFull(int openCount, int maxOpenCount, bool isCaptain)
    {
        return {true, SessionBlockReason::branchFull, QString(), openCount, maxOpenCount, isCaptain};
    }

    friend bool operator==(const SessionCheck&, const SessionCheck&) = default;
};

// The branch's limit of open tills when its document names none or a value out of range.
inline constexpr int kDefaultMaxOpenPos = 3;
inline constexpr int kMostMaxOpenPos = 50;

// The limit a "maxOpenPos" value gives: rounded down first, then kept when it is 1..50, else the default.
// Rounding first matters: 0.5 must not become a limit of 0 that refuses every till of the branch.
int maxOpenPosFrom(const cloud::Value* maxOpenPos);

// One working till per cashier and a limit of tills per branch, checked against the open shift
// documents in the cloud. A check never stops the user on its own failures: a failed query lets the
// action through, and only an unreadable device document counts that device as live.
class SessionGuard {
public:
    SessionGuard(cloud::DocumentStore& store, Clock& clock) : m_store(store), m_clock(clock) {}

    // Before an online sign-in: refused while the cashier has an open shift on another live device.
    QCoro::Task<SessionCheck> precheckCashier(QString cashierId, QString deviceId, QString tenantId);
    // Before a shift opens: refused while the branch has as many live open POS shifts on other devices
    // as its limit. The cashier waits on it, so a cloud that has not answered within kBranchCheckWaitMs
    // (on the clock) lets the opening through, as a failed check does: the back end counts again when
    // it registers the shift.
    QCoro::Task<SessionCheck> precheckBranch(QString branchId, QString deviceId, QString tenantId);
    static constexpr std::int64_t kBranchCheckWaitMs = 1'500;

    // Whether the device's last heartbeat is recent. An empty id, or one that names no document, is no
    // live device; a failed read counts as live.
    QCoro::Task<bool> isDeviceLive(QString tenantId, QString deviceId);
    // The same, with nothing when the device document could not be read.
    QCoro::Task<std::optional<bool>> deviceLiveness(QString tenantId, QString deviceId);
    // The branch's open-till limit (kDefaultMaxOpenPos when its document cannot be read).
    QCoro::Task<int> maxOpen(QString tenantId, QString branchId);

private:
    QCoro::Task<SessionCheck> countBranch(QString branchId, QString deviceId, QString tenantId);

    cloud::DocumentStore& m_store;
    Clock& m_clock;
    // A check left behind after its wait (precheckBranch) may answer after the guard is gone: each step
    // after an await looks at this first.
    Lifetime m_lifetime;
};

inline const Provider<SessionGuard> sessionGuardProvider{
    "sessionGuardProvider",
    [](Container& c) { return std::make_unique<SessionGuard>(c.read(firestoreProvider), c.read(clockProvider)); }};

// The tenant's "shifts" collection, and its open shifts whose `field` equals `value`.
cloud::CollectionPath tenantShifts(const QString& tenantId);
cloud::Query openShiftsWhere(const QString& tenantId, const QString& field, const QString& value);

}  // namespace velbay
