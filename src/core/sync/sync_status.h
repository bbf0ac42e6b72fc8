#pragma once

#include "core/state/state_holder.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velbay {

// What the sync engine is doing. The order matters to the status chip, and the names are sent to the
// cloud by the device heartbeat. waitingForSignIn: online, but no cloud user to deliver as.
enum class SyncEngineState { initializing, idle, syncing, offline, backingOff, failed, waitingForSignIn };

// "initializing", "idle", "syncing", "offline", "backingOff", "failed" or "waitingForSignIn".
QString syncEngineStateName(SyncEngineState state);

// The engine's state with the queue counts and the last outcome.
struct SyncStatus {
    SyncEngineState state = SyncEngineState::initializing;
    int pendingCount = 0;
    int terminalErrorCount = 0;
    std::optional<std::int64_t> lastSyncedAtUtcMs = std::nullopt;
    std::optional<std::int64_t> nextAttemptAtUtcMs = std::nullopt;
    std::optional<QString> lastError = std::nullopt;

    // Fields to replace; absent ones are kept. The two times can be replaced but never cleared; with
    // clearError the result has no lastError even when one is given.
    struct Changes {
        std::optional<SyncEngineState> state = std::nullopt;
        std::optional<int> pendingCount = std::nullopt;
        std::optional<int> terminalErrorCount = std::nullopt;
        std::optional<std::int64_t> lastSyncedAtUtcMs = std::nullopt;
        std::optional<std::int64_t> nextAttemptAtUtcMs = std::nullopt;
        std::optional<QString> lastError = std::nullopt;
        bool clearError = false;
    };
    SyncStatus copyWith(const Changes& changes) const;

    bool operator==(const SyncStatus&) const = default;
};

// Holds the current SyncStatus and replaces it on every report.
class SyncStatusNotifier : public StateHolder<SyncStatus> {
    Q_OBJECT
public:
    using StateHolder::StateHolder;

    void reportPending(int count);
    void reportTerminalCount(int count);
    void reportSyncing();
    void reportIdle(std::int64_t atUtcMs);
    void reportOffline();
    void reportWaitingForSignIn();
    void reportBackingOff(const QString& error, std::int64_t nextAttemptUtcMs);
    void reportFailure(const QString& error);

private:
    void replace(const SyncStatus::Changes& changes) { setValue(value().copyWith(changes)); }
};

}  // namespace velbay
