#pragma once

// The one way into closing a shift. Before the close-shift screen opens, the cashier is warned about the
// branch's orders still open and unpaid, then about tables still occupied or asking for their bill, and
// may stop there, go to the floor plan, or go on. The prompt only asks; the application's flow opens
// what the answer names:
//     const CloseShiftPromptAnswer answer = co_await promptCloseShift(screen, container);
//     if (!alive) co_return;
//     if (answer == CloseShiftPromptAnswer::closeShift) navigator.push(new CloseShiftScreen(container, shift, tips));
// Every wait ends with `context`: once it is gone the answer is `stop` and nothing more is shown.
#include "core/state/container.h"

#include <QCoro/QCoroTask>

namespace velbay {

class Screen;

enum class CloseShiftPromptAnswer { stop, goToTables, closeShift };

QCoro::Task<CloseShiftPromptAnswer> promptCloseShift(Screen* context, Container& container);

}  // namespace velbay
