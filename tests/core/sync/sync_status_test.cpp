#include "core/sync/sync_status.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velbay;

TEST(SyncStatus, CopyWithKeepsWhatIsNotGivenAndClearErrorWins)
{
    const SyncStatus start{SyncEngineState::backingOff, 3, 1, 100, 200, QStringLiteral("boom")};
    EXPECT_EQ(start.copyWith({}), start);
    EXPECT_EQ(start.copyWith({.lastError = QStringLiteral("new")}).lastError, QStringLiteral("new"));
    EXPECT_EQ(start.copyWith({.lastError = QStringLiteral("new"), .clearError = true}).lastError, std::nullopt);
    const SyncStatus moved = start.copyWith({.lastSyncedAtUtcMs = 300});
    EXPECT_EQ(moved.lastSyncedAtUtcMs, 300);
    EXPECT_EQ(moved.nextAttemptAtUtcMs, 200);
}

TEST(SyncStatusNotifier, ReportsFollowTheStateRules)
{
    SyncStatusNotifier notifier;
    QSignalSpy changed(&notifier, &SyncStatusNotifier::changed);
    EXPECT_EQ(notifier.value(), SyncStatus{});

    notifier.reportPending(3);  // a non-zero count keeps the state
    EXPECT_EQ(notifier.value().state, SyncEngineState::initializing);
    EXPECT_EQ(notifier.value().pendingCount, 3);

    notifier.reportSyncing();
    notifier.reportPending(0);  // a flush keeps "syncing" until it ends
    EXPECT_EQ(notifier.value().state, SyncEngineState::syncing);

    notifier.reportBackingOff(QStringLiteral("e1"), 5000);
    EXPECT_EQ(notifier.value().state, SyncEngineState::backingOff);
    EXPECT_EQ(notifier.value().lastError, QStringLiteral("e1"));
    EXPECT_EQ(notifier.value().nextAttemptAtUtcMs, 5000);

    notifier.reportFailure(QStringLiteral("e2"));
    EXPECT_EQ(notifier.value().state, SyncEngineState::failed);
    notifier.reportTerminalCount(2);
    EXPECT_EQ(notifier.value().state, SyncEngineState::failed);
    EXPECT_EQ(notifier.value().terminalErrorCount, 2);

    notifier.reportIdle(7000);
    EXPECT_EQ(notifier.value(), (SyncStatus{SyncEngineState::idle, 0, 2, 7000, 5000, std::nullopt}));

    notifier.reportOffline();
    EXPECT_EQ(notifier.value().state, SyncEngineState::offline);
    notifier.reportPending(4);
    EXPECT_EQ(notifier.value().state, SyncEngineState::offline);
    notifier.reportPending(0);  // an emptied queue outside a flush means everything arrived
    EXPECT_EQ(notifier.value().state, SyncEngineState::idle);
    EXPECT_EQ(changed.count(), 10);
}

TEST(SyncStatusNotifier, StateNamesAreTheWireNames)
{
    EXPECT_EQ(syncEngineStateName(SyncEngineState::initializing), QStringLiteral("initializing"));
    EXPECT_EQ(syncEngineStateName(SyncEngineState::backingOff), QStringLiteral("backingOff"));
    EXPECT_EQ(syncEngineStateName(SyncEngineState::failed), QStringLiteral("failed"));
}
