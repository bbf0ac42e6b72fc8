#pragma once

// How a "table.upsert" body meets the table's cloud document. Two tills may change one table at once: one
// seats a party while another drags the table across the floor. Each body carries only what its till
// decided, and the document keeps a version per group of members, so neither change undoes the other:
//   - placement ("posX", "posY", "width", "height"), versioned by "layoutUpdatedAt";
//   - everything else (status, order, seating time, label, ...), versioned by "stateUpdatedAt".
// A layout body is one that carries "layoutUpdatedAt"; any other body is the table's whole row.
//
// The order a table holds is not left to the clocks alone: a till decides on its own copy, which may not yet
// show an order another till has just seated. A whole row carries "priorOrderId", the order its till's copy
// named when the change was decided, and the document keeps the last one written:
//   - a row naming no order never takes the document's order off the table unless it was decided knowing
//     that order (its "priorOrderId"): a close or a free made on a copy without the order changes nothing
//     but the state's version, which moves to the refused change's time so that its till takes the state;
//   - a row decided knowing the document's order that takes it off the table (paid, moved) is taken
//     whatever its time: no state decided later without that knowledge holds the order on the table;
//   - a row seating an order nobody has decided on wins over a newer state decided without it (the document
//     holds no order and its "priorOrderId" is another): the other till closed the table as it saw it before
//     the seating arrived. It is written at the newer state's time, so that every till takes it.
// A row without "priorOrderId" (queued by an earlier release) is weighed by its time alone.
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
//     state (an equal time is taken, so a till's own row delivered again is harmless) or refused by the
//     order rules above;
//   - "updatedAt" becomes the larger of the two, so readers comparing it see every merged change.
// A document written without the version members (outside this system) counts its "updatedAt" for both.
std::optional<cloud::Map> mergeTableUpsert(const std::optional<cloud::Map>& document, const cloud::Map& body);

// The same for several bodies in their order, each weighed against the document as the ones before it
// left it: the merges to write one after another (none when nothing changes).
std::vector<cloud::Map> mergeTableUpserts(std::optional<cloud::Map> document, const std::vector<cloud::Map>& bodies);

}  // namespace velbay
