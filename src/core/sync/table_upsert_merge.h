#pragma once

// How a "table.upsert" body meets the table's cloud document. Two tills may change one table at once: one
// seats a party while another drags the table across the floor. Each body carries only what its till
// decided, and the document keeps a version per group of members, so neither change undoes the other:
//   - placement ("posX", "posY", "width", "height"), versioned by "layoutUpdatedAt";
//   - everything else (status, order, seating time, label, ...), versioned by "stateUpdatedAt".
// A layout body is one that carries "layoutUpdatedAt"; any other body is the table's whole row.
#include "core/cloud/value.h"

#include <optional>
#include <vector>

namespace velbay {

// What to merge into the document for `body`, or nothing when the body changes nothing (it is older than
// what the document holds, or the document holds it already). `document` is none when the table has no
// document yet.
//   - no document: the body, both versions set to its "updatedAt";
//   - a layout body: its placement and "layoutUpdatedAt", when newer than the document's placement;
//   - a whole row: every member but the placement, with "stateUpdatedAt", unless older than the document's
//     state (an equal time is taken, so a till's own row delivered again is harmless);
//   - "updatedAt" becomes the larger of the two, so readers comparing it see every merged change.
// A document written without the version members (outside this system) counts its "updatedAt" for both.
std::optional<cloud::Map> mergeTableUpsert(const std::optional<cloud::Map>& document, const cloud::Map& body);

// The same for several bodies in their order, each weighed against the document as the ones before it
// left it: the merges to write one after another (none when nothing changes).
std::vector<cloud::Map> mergeTableUpserts(std::optional<cloud::Map> document, const std::vector<cloud::Map>& bodies);

}  // namespace velbay
