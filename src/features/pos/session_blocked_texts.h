#pragma once

#include "features/pos/session_guard.h"

#include <QString>

namespace velbay {

// The refusal dialog's texts for a session check, in Arabic or English. Empty for a check that is not
// blocked.
struct SessionBlockedCopy {
    QString title;
    QString body;
    QString button;
};
SessionBlockedCopy sessionBlockedCopy(const SessionCheck& check, bool isAr);

// How a shift's platform text reads in the dialog; anything unknown reads as "another device".
QString sessionPlatformName(const QString& platform, bool isAr);

// Shown (in English in both languages) when this till ends a session taken over on another device.
inline const QString kSessionTakenOverNotice =
    QStringLiteral("This session was ended because the account was opened on another device.");

}  // namespace velbay
