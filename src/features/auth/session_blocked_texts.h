#pragma once

#include "core/session/session_guard.h"

#include <QString>

namespace velbay {

// The refusal dialog's texts for a session check, in Arabic or English, written from the text table.
// Empty for a check that is not blocked.
struct SessionBlockedCopy {
    QString title;
    QString body;
    QString button;
};
SessionBlockedCopy sessionBlockedCopy(const SessionCheck& check, bool isAr);

// How a shift's platform text reads in the dialog; anything unknown reads as "another device".
QString sessionPlatformName(const QString& platform, bool isAr);

}  // namespace velbay
