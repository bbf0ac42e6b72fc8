#pragma once

// Damage done to a closed database file as a failing disk would do it: one page overwritten with bytes
// that are no page at all, behind a header that still reads.

#include <QString>

namespace velbay::test {

// The root page of a table or index of the file (interior once the b-tree spans pages).
int rootPageOf(const QString& path, const char* tableOrIndex);

// Overwrites page `page` (1 is the first) of the file with noise.
void damagePage(const QString& path, int page);

}  // namespace velbay::test
