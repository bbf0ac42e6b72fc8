#pragma once

#include <QString>

#include <chrono>

class QWidget;

namespace velbay {

// Shows `text` in a floating bar at the bottom of the window of `anchor` for `duration`; a newer snack bar
// replaces one still shown.
void showSnackBar(QWidget* anchor, const QString& text, std::chrono::milliseconds duration = std::chrono::seconds(4));

}  // namespace velbay
