#pragma once

// A button that floats over a screen at the bottom of its trailing side (right, or left in Arabic), above
// everything else on it, as the "add" buttons of the setup lists do. It follows the screen's size, its
// direction and its own size (call adjustSize() after changing its text):
//     m_add = new QPushButton(this);        // a child of the screen itself, not of a layout
//     floatAtBottomTrailing(m_add);
// A list under it leaves room at its end (AppTheme::buttonMinHeight + the margin) so that nothing stays
// hidden below it.
class QWidget;

namespace velbay {

void floatAtBottomTrailing(QWidget* button, int margin = 24);

}  // namespace velbay
