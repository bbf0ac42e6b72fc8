#include "features/sync/sync_status_texts.h"

#include "shared/l10n/texts.h"

namespace velbay {
namespace {

struct StateLook {
    const TextPair& label;
    std::uint32_t accent;
    std::uint32_t background;
};

StateLook lookOf(const SyncStatus& status)
{
    switch (status.state) {
    case SyncEngineState::idle:
        // Rows queued since the last flush have not left: "All synced" would be a lie until they do.
        if (status.pendingCount > 0) {
            return {texts::syncWaitingToSend, 0xF59E0B, 0xFCEDD5};
        }
        return {texts::syncAllSynced, 0x10B981, 0xE8F8EE};
    case SyncEngineState::waitingForSignIn:
        return {texts::syncWaitingForSignIn, 0xF59E0B, 0xFCEDD5};
    case SyncEngineState::offline:
        return {texts::syncOffline, 0x6B6B7A, 0xEEEEF1};
    case SyncEngineState::backingOff:
        return {texts::syncRetryQueued, 0xF59E0B, 0xFCEDD5};
    case SyncEngineState::failed:
        return {texts::syncFailed, 0xEF4444, 0xFCE4E1};
    case SyncEngineState::initializing:
    case SyncEngineState::syncing:
        break;
    }
    return {texts::syncSyncing, 0x4F46E5, 0xE8E9F0};
}

}  // namespace

SyncChipContent syncChipContent(const SyncStatus& status, AppLanguage language)
{
    const AppLocalizations& l10n = AppLocalizations::of(language);
    const StateLook look = lookOf(status);

    SyncChipContent content;
    content.label = l10n(look.label);
    content.accentRgb = look.accent;
    content.backgroundRgb = look.background;
    content.pulsing = status.state == SyncEngineState::syncing;
    content.tappable = status.terminalErrorCount > 0;

    QStringList parts;
    if (status.pendingCount > 0) {
        parts.append(l10n(texts::syncPending, status.pendingCount));
    }
    if (status.terminalErrorCount > 0) {
        parts.append(l10n(texts::syncBlocked, status.terminalErrorCount));
    }
    const QString separator = QStringLiteral(" · ");
    content.detail = parts.join(separator);
    content.detailLine = content.detail;
    if (content.tappable) {
        content.detailLine += separator + l10n(texts::syncTapToRetry);
    }
    content.accessibleText =
        content.detail.isEmpty() ? content.label : content.label + QStringLiteral(" — ") + content.detail;
    return content;
}

QString syncRetryNotice(AppLanguage language)
{
    return AppLocalizations::of(language)(texts::syncRetryingBlocked);
}

}  // namespace velbay
