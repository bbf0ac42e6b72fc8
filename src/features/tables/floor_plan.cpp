/*
 * Turns table rows into what the floor shows: section keys, pixel rectangles, action lists and the
 * defaults of a new table. The functions work from their arguments alone, so they share no state
 * and need no order of calls. Geometry is kept as fractions of the canvas: tileRect turns them
 * into pixels, while moveRect and resizeRect turn a drag in pixels back into fractions.
 */
#include "features/tables/floor_plan.h"

#include "core/db/tables/orders_table.h"

#include <algorithm>
#include <cmath>

namespace velbay {

QString noSectionKey()
{
    return QString(QChar(0)) + QStringLiteral("nosection");
}

QString sectionKeyOf(const TableRow& table)
{
    const QString trimmed = table.section.value_or(QString()).trimmed();
    return trimmed.isEmpty() ? noSectionKey() : trimmed;
}

std::vector<QString> sectionKeys(const std::vector<TableRow>& tables)
{
    std::vector<QString> keys;
    for (const TableRow& table : tables) {
        QString key = sectionKeyOf(table);
        // A linear search instead of a set keeps the order of first meeting: "Bar", " Bar " and a
        // blank section give "Bar", then the no-section key.
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
            keys.push_back(std::move(key));
        }
    }
    return keys;
}

std::optional<QString> selectedSection(const std::vector<QString>& keys, const std::optional<QString>& stored)
{
    if (keys.empty()) {
        return std::nullopt;
    }
    if (stored && std::find(keys.begin(), keys.end(), *stored) != keys.end()) {
        return stored;
    }
    return keys.front();
}

namespace {

double floorFraction(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

// Limits without std::clamp's precondition: on a canvas smaller than a tile the upper end is the lower.
int floorLimited(double pixels, int low, int high)
{
    // The argument order matters for NaN: both comparisons are false, so min passes it on and max
    // answers low, and the cast to int never sees it.
    return static_cast<int>(std::max<double>(low, std::min<double>(pixels, std::max(low, high))));
}

}  // namespace

QRect tileRect(const TableLayout& geometry, int canvasWidth, int canvasHeight)
{
    const double left = floorFraction(geometry.posX);
    const double top = floorFraction(geometry.posY);
    // On a canvas 1000 wide, posX 0.98 gives 980, which is pulled back to 944 so that 56 pixels
    // remain for the tile.
    const int x = floorLimited(left * canvasWidth, 0, canvasWidth - kFloorTileMinSide);
    const int y = floorLimited(top * canvasHeight, 0, canvasHeight - kFloorTileMinSide);
    // A width or height that is not a finite number draws the smallest tile rather than failing.
    const double width = std::isfinite(geometry.width) ? geometry.width * canvasWidth : 0.0;
    const double height = std::isfinite(geometry.height) ? geometry.height * canvasHeight : 0.0;
    return {x, y, floorLimited(width, kFloorTileMinSide, canvasWidth),
            floorLimited(height, kFloorTileMinSide, canvasHeight)};
}

TableLayout geometryOf(const TableRow& table)
{
    return {.posX = table.posX, .posY = table.posY, .width = table.width, .height = table.height};
}

TableLayout moveRect(const TableLayout& from, double dx, double dy, int canvasWidth, int canvasHeight)
{
    TableLayout moved = from;
    moved.posX = std::clamp(from.posX + dx / canvasWidth, 0.0, 1.0);
    moved.posY = std::clamp(from.posY + dy / canvasHeight, 0.0, 1.0);
    return moved;
}

TableLayout resizeRect(const TableLayout& from, double dx, double dy, int canvasWidth, int canvasHeight,
                       Qt::LayoutDirection direction)
{
    const auto sized = [](double size) { return std::clamp(std::clamp(size, 0.0, 1.0), kFloorTileMinFraction, 1.0); };
    TableLayout resized = from;
    resized.height = sized(from.height + dy / canvasHeight);
    if (direction == Qt::RightToLeft) {
        // The right edge is fixed first and the width is taken from the new left, so stopping at 0
        // shortens the tile instead of pushing its right edge. With posX 0.05, width 0.2 and a
        // drag of -100 on 1000 pixels, right is 0.25, left stops at 0 and the width becomes 0.25,
        // not 0.3.
        const double right = from.posX + from.width;
        resized.posX = std::max(0.0, right - sized(from.width - dx / canvasWidth));
        resized.width = right - resized.posX;
    } else {
        resized.width = sized(from.width + dx / canvasWidth);
    }
    return resized;
}

std::vector<TableAction> actionsFor(const QString& statusWire)
{
    using A = TableAction;
    switch (TableStatusWire::fromWire(statusWire)) {
    case TableStatus::free:
        return {A::openOrder, A::seat, A::reserve};
    case TableStatus::reserved:
        return {A::openOrder, A::seat, A::free};
    case TableStatus::occupied:
    case TableStatus::billRequested:
        return {A::openOrder, A::transfer, A::clear, A::free};
    case TableStatus::cleaning:
        return {A::openOrder, A::free};
    }
    // Reached only by a status without a case above; opening an order is the one action that all
    // the lists share.
    return {A::openOrder};
}

TableLayout newTablePlacement(int existingTables)
{
    // The sixth table has n = 5, so column 1 of row 1: posX 0.26, posY 0.24. A negative count is
    // placed like the first table.
    const int n = std::max(existingTables, 0);
    return {.posX = std::min((n % 4) * 0.22 + 0.04, 0.85),
            .posY = std::min((n / 4) * 0.2 + 0.04, 0.85),
            .width = 0.18,
            .height = 0.16};
}

std::int64_t newTableSortOrder(const std::vector<TableRow>& shown)
{
    auto next = static_cast<std::int64_t>(shown.size());
    for (const TableRow& table : shown) {
        // Three tables numbered 0, 1 and 7 give 8, not 3.
        next = std::max(next, table.sortOrder + 1);
    }
    return next;
}

int seatsFromText(const QString& text)
{
    bool ok = false;
    // Empty text and a number too large for int also fail to parse, so they give 4 as well.
    const int seats = text.trimmed().toInt(&ok);
    return ok ? seats : 4;
}

bool tableHasLiveOrder(const TableRow& table, const std::optional<QString>& orderStatus)
{
    // No status counts as not running; a caller that could not find out must handle that before
    // asking, as FloorTableService::hasLiveOrder does.
    if (!table.currentOrderId || table.currentOrderId->isEmpty() || !orderStatus) {
        return false;
    }
    return *orderStatus == OrderStatus::open || *orderStatus == OrderStatus::pending ||
           *orderStatus == OrderStatus::sentToKitchen || *orderStatus == OrderStatus::ready;
}

}  // namespace velbay
