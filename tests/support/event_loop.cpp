#include "support/event_loop.h"

#include <QCoreApplication>
#include <QEvent>

namespace velbay::test {

void settle()
{
    // A resumed coroutine may post the next step, so a few rounds are run; ten is far more than any
    // flow of the till chains.
    for (int round = 0; round < 10; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

}  // namespace velbay::test
