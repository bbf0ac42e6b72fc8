#pragma once

// The schema of this release: its tables in creation order, its version number, and the upgrade steps
// that bring an older file up to it.

#include "core/db/sql.h"

#include <string>
#include <vector>

namespace velbay {

inline constexpr int schemaVersion = 37;

// One change of an upgrade step: create `table` (addedColumn empty), or add one of its columns with
// the column's current definition. Both are skipped when already done, so an interrupted run resumes.
struct SchemaAction {
    const TableInfo* table = nullptr;
    std::string addedColumn;
};

// Applies to files whose stored version is below `version`.
struct UpgradeStep {
    int version = 0;
    std::vector<SchemaAction> actions;
    // Fills what the actions added from the rows already stored; must be safe to run again.
    void (*fill)(Sql& sql) = nullptr;
};

// Every table, in the order a new database creates them.
const std::vector<const TableInfo*>& allSchemaEntities();

// Steps 2..37 in increasing order.
const std::vector<UpgradeStep>& upgradeSteps();

// Reads user_version: 0 creates every table, an older version runs the steps it lacks and then records
// schemaVersion; a newer version (a later release wrote the file) is left as it is. Each statement commits
// on its own; a failing one stops the run with the version unchanged. Indexes are ensured every time. A new
// file with an orders table also gets the kept daily number of the orders (an older one gets it from step 35).
void runVersionHandshake(Sql& sql, const std::vector<const TableInfo*>& tables, const std::vector<UpgradeStep>& steps);

}  // namespace velbay
