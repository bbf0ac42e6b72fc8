/*
 * Turns what happens during syncing into partial changes of one status value. Each report names
 * only the fields it affects, and copyWith keeps the value of every field a change leaves out. A
 * report that sets only the state therefore leaves the counts, times and last error as they were.
 */
#include "core/sync/sync_status.h"

namespace velbay {

QString syncEngineStateName(SyncEngineState state)
{
    switch (state) {
    case SyncEngineState::initializing:
        return QStringLiteral("initializing");
    case SyncEngineState::idle:
        return QStringLiteral("idle");
    case SyncEngineState::syncing:
        return QStringLiteral("syncing");
    case SyncEngineState::offline:
        return QStringLiteral("offline");
    case SyncEngineState::backingOff:
        return QStringLiteral("backingOff");
    case SyncEngineState::failed:
        return QStringLiteral("failed");
    case SyncEngineState::waitingForSignIn:
        return QStringLiteral("waitingForSignIn");
    }
    // Reached only by a value that none of the cases lists.
    return QStringLiteral("initializing");
}

SyncStatus SyncStatus::copyWith(const Changes& changes) const
{
    SyncStatus next = *this;
    if (changes.state) {
        next.state = *changes.state;
    }
    if (changes.pendingCount) {
        next.pendingCount = *changes.pendingCount;
    }
    if (changes.terminalErrorCount) {
        next.terminalErrorCount = *changes.terminalErrorCount;
    }
    // Unset means "keep", so a change can set this time or the next attempt's but never clear
    // them; both are meaningful only together with the state.
    if (changes.lastSyncedAtUtcMs) {
        next.lastSyncedAtUtcMs = changes.lastSyncedAtUtcMs;
    }
    if (changes.nextAttemptAtUtcMs) {
        next.nextAttemptAtUtcMs = changes.nextAttemptAtUtcMs;
    }
    // Clearing needs its own flag because an unset lastError already means "keep". When both are
    // given, clearing wins.
    if (changes.clearError) {
        next.lastError.reset();
    } else if (changes.lastError) {
        next.lastError = changes.lastError;
    }
    return next;
}

void SyncStatusNotifier::reportPending(int count)
{
    // A flush owns the state while it runs; outside one, an emptied queue means everything arrived.
    std::optional<SyncEngineState> state;
    // A count of 0 turns offline or failed into idle too. With a count of 3 `state` stays unset,
    // so the current state is kept.
    if (value().state != SyncEngineState::syncing && count == 0) {
        state = SyncEngineState::idle;
    }
    replace({.state = state, .pendingCount = count});
}

void SyncStatusNotifier::reportTerminalCount(int count)
{
    replace({.terminalErrorCount = count});
}

void SyncStatusNotifier::reportSyncing()
{
    // The error of an earlier flush goes as soon as a new one begins, not only once it succeeds.
    replace({.state = SyncEngineState::syncing, .clearError = true});
}

void SyncStatusNotifier::reportIdle(std::int64_t atUtcMs)
{
    replace({.state = SyncEngineState::idle, .lastSyncedAtUtcMs = atUtcMs, .clearError = true});
}

void SyncStatusNotifier::reportOffline()
{
    replace({.state = SyncEngineState::offline});
}

void SyncStatusNotifier::reportWaitingForSignIn()
{
    replace({.state = SyncEngineState::waitingForSignIn});
}

void SyncStatusNotifier::reportBackingOff(const QString& error, std::int64_t nextAttemptUtcMs)
{
    // The error and the time travel in one change with the state, so the three belong to the same
    // failure.
    replace({.state = SyncEngineState::backingOff, .nextAttemptAtUtcMs = nextAttemptUtcMs, .lastError = error});
}

void SyncStatusNotifier::reportFailure(const QString& error)
{
    replace({.state = SyncEngineState::failed, .lastError = error});
}

}  // namespace velbay
