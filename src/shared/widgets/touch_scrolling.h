#pragma once

// A till is worked with fingers: every scrolling page scrolls by dragging it, with a flick carrying on
// (kinetic scrolling), for a finger and a mouse press-drag alike. A tap that does not move still reaches
// the button under it.
//
// Installed once for the whole application, next to the theme, so that no screen has to remember it:
//     AppTheme::applyLight(application);
//     installTouchScrolling(application);
// Text fields that scroll keep their own dragging, which selects text.
class QAbstractScrollArea;
class QApplication;

namespace velbay {

void installTouchScrolling(QApplication& application);

// Makes one area scroll by dragging; what installTouchScrolling does for each area as it is first shown.
void enableTouchScrolling(QAbstractScrollArea& area);

}  // namespace velbay
