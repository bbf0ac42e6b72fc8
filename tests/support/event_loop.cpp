#include "support/event_loop.h"

#include <QCoreApplication>
#include <QEvent>

namespace velbay::test {

void settle()
{
    // What the test itself handed to deleteLater goes first; deletions posted by event handlers are
    // delivered in their turn with the rest, never ahead of a queued call posted before them (a flow
    // resumed through one must find the widgets it awaited still there).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A resumed coroutine may post the next step, so a few rounds are run; ten is far more than any
    // flow of the till chains.
    for (int round = 0; round < 10; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

}  // namespace velbay::test
