#pragma once

#include "core/sync/sync_status.h"
#include "shared/l10n/app_localizations.h"

#include <QString>

namespace velbay {

// What the chip's colours stand for; the theme's state palette colours each.
enum class SyncTone { busy, done, waiting, offline, failed };

// What the sync status chip shows for one status in one language.
struct SyncChipContent {
    QString label;
    QString detail;          // the counts joined with " · ", empty when both are 0
    QString detailLine;      // the detail, with the retry hint when operations are blocked
    QString accessibleText;  // the label, then " — " and the detail when there is one
    SyncTone tone = SyncTone::busy;
    bool pulsing = false;   // only while a flush runs
    bool tappable = false;  // only while operations are blocked
};

SyncChipContent syncChipContent(const SyncStatus& status, AppLanguage language);

// The notice shown after a tap has put the blocked operations back into the queue.
QString syncRetryNotice(AppLanguage language);

}  // namespace velbay
