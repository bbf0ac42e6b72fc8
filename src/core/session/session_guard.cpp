/*
 * Checks whether open shifts on other devices stand in the way of this till. Both prechecks query
 * the tenant's open shifts, pass over those of this device and ask isDeviceLive about the others.
 * The cashier check stops at the first live one, while the branch check counts them against the
 * branch's limit. Doubt is settled in two directions: a failed query or malformed shift does not
 * block, but a device whose state cannot be read counts as live.
 */
#include "core/session/session_guard.h"

#include "core/cloud/tenant_paths.h"
#include "core/device/device_liveness.h"
#include "core/device/device_registry.h"
#include "core/repositories/branches_repository.h"
#include "core/state/first_within.h"

#include <cmath>

namespace velbay {
namespace {

// A text member, "" when absent; throws when present with another kind, which fails the whole check.
QString optionalText(const cloud::DocumentSnapshot& shift, const QString& key)
{
    const cloud::Value* value = shift.field(key);
    if (value == nullptr) {
        return {};
    }
    const auto text = value->stringValue();
    if (!text) {
        throw std::invalid_argument("shift member is not a text");
    }
    return *text;
}

}  // namespace

cloud::Query openShiftsWhere(const QString& tenantId, const QString& field, const QString& value)
{
    // The two conditions apply together: the given field must match and the shift must still be
    // open.
    return cloud::Query{tenantShifts(tenantId), {}, std::nullopt}
        .where(field, value)
        .where(QStringLiteral("status"), QStringLiteral("open"));
}

cloud::CollectionPath tenantShifts(const QString& tenantId)
{
    return cloud::tenantDocument(tenantId).collection(QStringLiteral("shifts"));
}

int maxOpenPosFrom(const cloud::Value* maxOpenPos)
{
    const auto number = maxOpenPos != nullptr ? maxOpenPos->numberValue() : std::nullopt;
    // A missing, non-numeric or non-finite setting falls back to the default before any arithmetic
    // is done on it.
    if (!number || !std::isfinite(*number)) {
        return kDefaultMaxOpenPos;
    }
    const double floored = std::floor(*number);
    // Rounds down, then tests the range before the cast to int. 2.9 gives 2, while 0.5 rounds to 0
    // and so gives the default, as does a number above kMostMaxOpenPos.
    return floored > 0 && floored <= kMostMaxOpenPos ? static_cast<int>(floored) : kDefaultMaxOpenPos;
}

QCoro::Task<bool> SessionGuard::isDeviceLive(QString tenantId, QString deviceId)
{
    // A till is live by its device's heartbeat, as the back end judges it when a shift opens: a shift
    // that names no device would otherwise count as a till for ever, and no till can close it.
    if (deviceId.isEmpty()) {
        co_return false;
    }
    // Unreadable: better to refuse a second till than to let two run on one account.
    auto reading = deviceLiveness(std::move(tenantId), std::move(deviceId));
    const std::optional<bool> live = co_await std::move(reading);
    // No reading counts as live, so true is the answer when deviceLiveness yields nothing.
    co_return live.value_or(true);
}

// Three answers: true or false when the device's state is known, nothing when the read failed or
// this guard went away meanwhile. isDeviceLive relies on that difference.
QCoro::Task<std::optional<bool>> SessionGuard::deviceLiveness(QString tenantId, QString deviceId)
{
    cloud::DocumentPath path;
    try {
        path = deviceDocumentPath(tenantId, deviceId);
    } catch (const std::exception&) {
        co_return false;  // an id that names no document names no device, live or not
    }
    try {
        const Guard alive(&m_lifetime);
        const cloud::DocumentSnapshot device = co_await m_store.get(path);
        // Tested before m_clock is used, since the object may be gone once the wait is over.
        if (!alive) {
            co_return std::nullopt;
        }
        const auto lastSeen = lastSeenAtMs(device);
        // A device document without a last-seen time counts as not live, which is a known answer
        // and not a failed read.
        co_return lastSeen&& isLiveAt(*lastSeen, m_clock.nowMs());
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<int> SessionGuard::maxOpen(QString tenantId, QString branchId)
{
    try {
        const cloud::DocumentPath path = branchConfigDocument(tenantId, branchId);
        const cloud::DocumentSnapshot branch = co_await m_store.get(path);
        co_return maxOpenPosFrom(branch.field(QStringLiteral("maxOpenPos")));
    } catch (const std::exception&) {
        // A failed read of the branch is not passed on, so the count in countBranch still goes
        // ahead with the default limit.
        co_return kDefaultMaxOpenPos;
    }
}

QCoro::Task<SessionCheck> SessionGuard::precheckCashier(QString cashierId, QString deviceId, QString tenantId)
{
    if (tenantId.isEmpty() || cashierId.isEmpty()) {
        co_return SessionCheck::notBlocked();
    }
    try {
        const cloud::Query open = openShiftsWhere(tenantId, QStringLiteral("cashierId"), cashierId);
        const auto shifts = co_await m_store.query(open);
        for (const cloud::DocumentSnapshot& shift : shifts) {
            const QString shiftDevice = optionalText(shift, QStringLiteral("deviceId"));
            // A shift that names no device is skipped, and so is one from this very device, which
            // lets a cashier return to their own open shift.
            if (shiftDevice.isEmpty() || shiftDevice == deviceId) {
                continue;
            }
            if (co_await isDeviceLive(tenantId, shiftDevice)) {
                // One live device elsewhere is enough, so the remaining shifts are not looked at.
                co_return SessionCheck::alreadyOpen(optionalText(shift, QStringLiteral("platform")));
            }
        }
    } catch (const std::exception&) {
        // Also reached when a shift's deviceId or platform is not a text: one malformed shift met
        // before a decision ends the check without blocking.
        co_return SessionCheck::notBlocked();
    }
    co_return SessionCheck::notBlocked();
}

QCoro::Task<SessionCheck> SessionGuard::precheckBranch(QString branchId, QString deviceId, QString tenantId)
{
    if (tenantId.isEmpty() || branchId.isEmpty()) {
        co_return SessionCheck::notBlocked();
    }
    // The count needs several cloud reads in a row, so it runs against a time limit; if no result
    // arrives in time, the branch counts as not full.
    auto counting = firstWithin(m_clock, kBranchCheckWaitMs, countBranch(branchId, deviceId, tenantId));
    const std::optional<SessionCheck> check = co_await std::move(counting);
    co_return check.value_or(SessionCheck::notBlocked());
}

QCoro::Task<SessionCheck> SessionGuard::countBranch(QString branchId, QString deviceId, QString tenantId)
{
    try {
        const Guard alive(&m_lifetime);
        const int limit = co_await maxOpen(tenantId, branchId);
        if (!alive) {
            co_return SessionCheck::notBlocked();
        }
        const cloud::Query open = openShiftsWhere(tenantId, QStringLiteral("branchId"), branchId);
        const auto shifts = co_await m_store.query(open);
        int count = 0;
        for (const cloud::DocumentSnapshot& shift : shifts) {
            // Tested anew on each pass, because the liveness read in the previous one may have
            // waited long enough for this guard to go away.
            if (!alive) {
                co_return SessionCheck::notBlocked();
            }
            // Waiters' shifts do not take up one of the branch's till places.
            if (optionalText(shift, QStringLiteral("kind")) == QStringLiteral("captain")) {
                continue;
            }
            const QString shiftDevice = optionalText(shift, QStringLiteral("deviceId"));
            // The cheap comparison comes first and saves a cloud read for this device's own
            // shifts. A shift without a device is not counted, as isDeviceLive answers false for
            // an empty id.
            if (shiftDevice != deviceId && co_await isDeviceLive(tenantId, shiftDevice)) {
                ++count;
            }
        }
        // The count leaves this till out, so reaching the limit already means there is no room:
        // with a limit of 2, one other live till lets this one in and two block it.
        if (count >= limit) {
            co_return SessionCheck::branchFull(count, limit, false);
        }
    } catch (const std::exception&) {
        co_return SessionCheck::notBlocked();
    }
    co_return SessionCheck::notBlocked();
}

}  // namespace velbay
