#pragma once

// The floor plan's rules as plain functions, so that the screen only draws what they answer: which section
// chips there are and which one is selected, where a tile lands on a canvas, which actions a table's status
// offers, where a new table goes, and whether a table still carries a running order.
#include "core/db/tables/restaurant_tables_table.h"
#include "core/repositories/tables_repository.h"

#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace velbay {

// What the action sheet of a table offers, in the order the sheet lists them.
enum class TableAction { openOrder, seat, reserve, transfer, clear, free };

// The smallest side of a tile in pixels: a finger must still hit it on any canvas.
inline constexpr int kFloorTileMinSide = 56;

// A blank or missing section shares this key (it cannot be a trimmed section name).
QString noSectionKey();

// The table's section without surrounding spaces, or the no-section key when that is empty.
QString sectionKeyOf(const TableRow& table);

// The section keys of `tables`, each once, in the order the list first meets them.
std::vector<QString> sectionKeys(const std::vector<TableRow>& tables);

// The section shown: `stored` while a table still has it, else the first key; none without keys.
std::optional<QString> selectedSection(const std::vector<QString>& keys, const std::optional<QString>& stored);

// Where a table of fractional `geometry` sits on a `canvasWidth` x `canvasHeight` canvas: inside it where
// it fits, and never smaller than kFloorTileMinSide, even on a canvas narrower than that.
QRect tileRect(const TableLayout& geometry, int canvasWidth, int canvasHeight);

// The table's geometry as stored on its row.
TableLayout geometryOf(const TableRow& table);

// Arranging the floor. A drag reports how far the pointer went since its previous report, in pixels of a
// canvasWidth x canvasHeight canvas; each report starts from the rectangle the previous one left.
inline constexpr int kFloorHandleSide = 28;
inline constexpr double kFloorTileMinFraction = 0.07;

// The table moved with the pointer: left and top each kept within 0..1, the size unchanged (so a table
// pushed to the right edge may reach past it, as it did before).
TableLayout moveRect(const TableLayout& from, double dx, double dy, int canvasWidth, int canvasHeight);

// The table resized by the handle at its bottom trailing corner: width and height each kept within
// kFloorTileMinFraction..1. Left to right the handle is the bottom right corner, so left and top stay; right
// to left it is the bottom left corner, so the right edge stays and the left edge follows the pointer (never
// below 0).
TableLayout resizeRect(const TableLayout& from, double dx, double dy, int canvasWidth, int canvasHeight,
                       Qt::LayoutDirection direction);

// The sheet's actions for a table status text; an unknown text is handled as free.
std::vector<TableAction> actionsFor(const QString& statusWire);

// Where the table added after `existingTables` others goes: rows of four from the top left, the rows
// below the fifth piled at the bottom.
TableLayout newTablePlacement(int existingTables);

// The sort position of a table added after the `shown` tables of the branch: their number (0 for the
// first), or one past the highest position among them when they were numbered beyond that elsewhere, so a
// new table never lists before the tables already there.
std::int64_t newTableSortOrder(const std::vector<TableRow>& shown);

// The seats typed in the add-table dialog; anything that is not a number gives 4.
int seatsFromText(const QString& text);

// Whether the table's current order is a local order that still runs ("open", "pending",
// "sent_to_kitchen", "ready"); `orderStatus` is that order's status, none when no local order has the id.
bool tableHasLiveOrder(const TableRow& table, const std::optional<QString>& orderStatus);

}  // namespace velbay
