/*
 * Finds a table's label by scanning the list for its id; a missing id, a missing list and an
 * unmatched id all give none.
 */
#include "features/tables/branch_tables.h"

namespace velbay {

std::optional<QString> tableLabelIn(const AsyncValue<std::vector<TableRow>>& tables,
                                    const std::optional<QString>& tableId)
{
    if (!tableId || !tables.data) {
        return std::nullopt;
    }
    for (const TableRow& table : *tables.data) {
        if (table.id == *tableId) {
            return table.label;
        }
    }
    return std::nullopt;
}

}  // namespace velbay
