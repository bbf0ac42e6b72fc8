#pragma once

#include "core/repositories/tables_repository.h"
#include "core/session/session_watched_value.h"

#include <vector>

namespace velbay {

// The signed-in branch's tables by sort order, then label, kept up to date with every change of the local
// table rows; none outside a session with a branch.
using BranchTablesNotifier = SessionWatchedValue<std::vector<TableRow>>;

inline const Provider<BranchTablesNotifier> branchTablesProvider{
    "branchTablesProvider", [](Container& c) {
        TablesRepository& tables = c.read(tablesRepositoryProvider);
        return std::make_unique<BranchTablesNotifier>(
            c.read(posSessionProvider),
            [&tables](const PosSession& session) { return tables.watchTables(session.branchId, session.tenantId); },
            std::vector<TableRow>{});
    }};

// The label of the table with `tableId` in `tables`, or none.
std::optional<QString> tableLabelIn(const AsyncValue<std::vector<TableRow>>& tables,
                                    const std::optional<QString>& tableId);

}  // namespace velbay
