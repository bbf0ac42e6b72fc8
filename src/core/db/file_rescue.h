#pragma once

// What can still be read of a damaged database file, copied into the new one that replaces it: every table
// whole (shifts and cash movements, orders and their lines, tabs and held carts, tables, customers, the
// configuration and menu copies, stock, print marks), except the sync queue's rows already sent, and the
// day's highest order number of each branch, so that no number given that day is given again. Each table
// is read by rowid, never through an index, from both ends and stepping over what cannot be read, so that
// only the rows on a damaged page of the table itself (or behind its damaged interior page) are lost.

#include "core/db/sql.h"

#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velbay {

// One table of the rescue: the rows that reached the new file, and the rows of the damaged one that did
// not (counted through an index of the damaged file; none when no index of the table reads either).
struct RescuedTable {
    std::string table;
    int copied = 0;
    std::optional<int> lost = 0;
};

struct RescuedRecords {
    std::vector<RescuedTable> tables;  // every table of the schema, in its order
    // Whether every row looked for could be read: false when a damaged page hid some of them.
    bool complete = true;

    int copied(std::string_view table) const;
    // The tables that lost rows (or may have: a lost count left empty), in the schema's order.
    std::vector<RescuedTable> losses() const;
};

// Reads `damagedPath` (read-only; it is never written) and inserts what it can into `fresh`, in one
// transaction. A damaged source or a row the new file refuses is left out and counted as lost; only a
// failure of the new file itself is thrown.
RescuedRecords rescueRecords(const QString& damagedPath, Sql& fresh);

}  // namespace velbay
