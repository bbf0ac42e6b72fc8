#pragma once

#include "core/db/tables/restaurant_tables_table.h"

#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

namespace velbay {

// Asks the cashier for a table of the branch: the tables screen in pick mode, pushed above the screen
// that shows `anchor`. Answers the table picked (free, reserved or cleaning), or nothing when the
// cashier went back or `anchor` is on no screen.
QCoro::Task<std::optional<TableRow>> pickTable(QWidget* anchor);

}  // namespace velbay
