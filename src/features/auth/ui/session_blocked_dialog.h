#pragma once

#include "core/session/session_guard.h"

#include <QWidget>

#include <QCoro/QCoroTask>

namespace velbay {

// The refusal of a session check: a red lock, the title, the body and one button that closes it. A tap
// outside does not close it. Completes when it is closed (or when the screen of `anchor` goes).
QCoro::Task<void> showSessionBlockedDialog(QWidget* anchor, SessionCheck check, bool isAr);

}  // namespace velbay
