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
class QScroller;

namespace velbay {

void installTouchScrolling(QApplication& application);

// Makes one area scroll by dragging; what installTouchScrolling does for each area as it is first shown.
void enableTouchScrolling(QAbstractScrollArea& area);

// For an area whose rows tell a sideways swipe from a scroll themselves: the area gets a scroller that
// takes no drag of its own (and installTouchScrolling leaves it so); a row hands it each drag it does not
// keep, through QScroller::handleInput, and the page follows the finger from the moment it is handed over.
// Made before the area first shows.
QScroller& handedDragScroller(QAbstractScrollArea& area);

}  // namespace velbay
