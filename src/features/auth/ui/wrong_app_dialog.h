#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

namespace velbay {

// Tells a waiter ("captain") that this till is not their app: a red icon, the title, the text and one
// button. A tap outside closes it too. Completes when it is closed (or when the screen of `anchor` goes).
QCoro::Task<void> showWrongAppDialog(QWidget* anchor, bool isAr);

}  // namespace velbay
