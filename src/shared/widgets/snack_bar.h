#pragma once

#include <QString>

#include <chrono>

class QWidget;

namespace velbay {

enum class SnackBarTone { normal, error };

// Shows `text` in a floating bar at the bottom of the window of `anchor` for `duration`; a newer snack bar
// replaces one still shown. The error tone shows it on red.
void showSnackBar(QWidget* anchor, const QString& text, std::chrono::milliseconds duration = std::chrono::seconds(4),
                  SnackBarTone tone = SnackBarTone::normal);

}  // namespace velbay
