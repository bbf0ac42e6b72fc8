#pragma once

#include "core/db/tables/shifts_table.h"
#include "core/state/container.h"

#include <QCoro/QCoroTask>

namespace velbay {

class Screen;

// Stand-in until the close-shift flow is built (its checks of open orders and busy tables, then the
// close-shift screen): goes straight to the close-shift screen of `shift` above `context`. Completes
// when done; does nothing once `context` is gone.
QCoro::Task<void> promptCloseShift(Screen* context, Container& container, ShiftRow shift);

}  // namespace velbay
