/*
 * Translates a sync status into the texts and flags the chip shows. The engine state selects label
 * and tone through lookOf(), while the two counts alone make up the detail; a blocked count also
 * makes the chip tappable.
 */
#include "features/sync/sync_status_texts.h"

#include "shared/l10n/texts.h"

namespace velbay {
namespace {

// The label is a reference, so it must name a text that outlives this object, not a temporary.
struct StateLook {
    const TextPair& label;
    SyncTone tone;
};

StateLook lookOf(const SyncStatus& status)
{
    switch (status.state) {
    case SyncEngineState::idle:
        // Rows queued since the last flush have not left: "All synced" would be a lie until they do.
        if (status.pendingCount > 0) {
            return {texts::syncWaitingToSend, SyncTone::waiting};
        }
        return {texts::syncAllSynced, SyncTone::done};
    case SyncEngineState::waitingForSignIn:
        return {texts::syncWaitingForSignIn, SyncTone::waiting};
    case SyncEngineState::offline:
        return {texts::syncOffline, SyncTone::offline};
    case SyncEngineState::backingOff:
        return {texts::syncRetryQueued, SyncTone::waiting};
    case SyncEngineState::failed:
        return {texts::syncFailed, SyncTone::failed};
    // Both states share the busy look, but only syncing makes the dot pulse.
    case SyncEngineState::initializing:
    case SyncEngineState::syncing:
        break;
    }
    return {texts::syncSyncing, SyncTone::busy};
}

}  // namespace

SyncChipContent syncChipContent(const SyncStatus& status, AppLanguage language)
{
    const AppLocalizations& l10n = AppLocalizations::of(language);
    const StateLook look = lookOf(status);

    SyncChipContent content;
    content.label = l10n(look.label);
    content.tone = look.tone;
    content.pulsing = status.state == SyncEngineState::syncing;
    content.tappable = status.terminalErrorCount > 0;

    // With 2 pending and 1 blocked the detail has two parts joined by the separator; with both
    // counts at 0 it stays empty.
    QStringList parts;
    if (status.pendingCount > 0) {
        parts.append(l10n(texts::syncPending, status.pendingCount));
    }
    if (status.terminalErrorCount > 0) {
        parts.append(l10n(texts::syncBlocked, status.terminalErrorCount));
    }
    const QString separator = QStringLiteral(" · ");
    content.detail = parts.join(separator);
    // The retry hint goes only into the visible line; the accessible text is built from the detail
    // without it.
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
