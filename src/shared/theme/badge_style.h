#pragma once

// A small status label on a rounded chip in a colour a rule picks at run time (a data colour, as the
// tints of app_theme.h): washed with the colour at 10 %, or outlined by it on no background.
#include <QColor>

class QWidget;

namespace velbay::AppTheme {

void tintBadge(QWidget* badge, const QColor& colour, bool outlined);

}  // namespace velbay::AppTheme
