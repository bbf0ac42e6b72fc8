#pragma once

// What can still be read of a damaged database file, copied into the new one that replaces it: the sync
// queue's unfinished rows (so that the cloud still receives them) and the orders created since a given
// time with their lines. A damaged page stops a scan where it lies; each table is read from both ends, so
// the rows before and after one damaged page are kept.

#include "core/db/sql.h"

#include <QString>

#include <cstdint>

namespace velbay {

struct RescuedRecords {
    int queueRows = 0;
    int orders = 0;
    int orderItems = 0;
    // Whether every row looked for could be read: false when a damaged page hid some of them.
    bool complete = true;
};

// Reads `damagedPath` (read-only; it is never written) and inserts what it can into `fresh`, in one
// transaction. A damaged source or a row the new file refuses is left out and counted as not complete;
// only a failure of the new file itself is thrown.
RescuedRecords rescueRecords(const QString& damagedPath, Sql& fresh, std::int64_t ordersSinceMs);

}  // namespace velbay
