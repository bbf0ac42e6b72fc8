/*
 * Climbs from the anchor to the nearest screen, pushes a pick-mode TablesScreen on its navigator
 * and waits for the row that screen leaves with.
 */
#include "features/tables/ui/table_picker.h"

#include "features/tables/ui/tables_screen.h"
#include "shared/widgets/navigator.h"

namespace velbay {

QCoro::Task<std::optional<TableRow>> pickTable(QWidget* anchor)
{
    Screen* screen = nullptr;
    for (QWidget* widget = anchor; widget && !screen; widget = widget->parentWidget()) {
        screen = qobject_cast<Screen*>(widget);
    }
    Navigator* navigator = screen ? screen->navigator() : nullptr;
    if (navigator == nullptr) {
        co_return std::nullopt;
    }
    Container& container = screen->container();
    auto* floor = new TablesScreen(container, true, container.read(floorWatchesProvider).make());
    const std::any picked = co_await navigator->pushForAnswer(floor);
    // The pointer form of any_cast gives null instead of throwing, so an empty answer falls
    // through to nullopt.
    if (const auto* table = std::any_cast<TableRow>(&picked)) {
        co_return *table;
    }
    co_return std::nullopt;
}

}  // namespace velbay
