/*
 * Shows one tile per table and turns floor fractions into pixel rectangles. layoutOf decides which
 * rectangle counts, and place applies it whenever a list, a drag or a resize calls for it. A drag
 * runs through startDrag, dragBy and endDrag, lives in m_drags apart from the table's row, and is
 * given up when layoutSaveEnded reports its save. Texts and the READY set are remembered so that
 * tiles created later get them too.
 */
#include "features/tables/ui/floor_canvas.h"

#include "features/tables/floor_plan.h"
#include "features/tables/ui/floor_tile.h"
#include "shared/theme/floor_plan_style.h"

#include <QPainter>

namespace velbay {
namespace {

// Compares place and size alone, exactly, so a changed label or status does not count as a move.
bool sameFloorPlace(const TableLayout& a, const TableLayout& b)
{
    return a.posX == b.posX && a.posY == b.posY && a.width == b.width && a.height == b.height;
}

}  // namespace

FloorCanvas::FloorCanvas(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("floorCanvas"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// A table without a tile gives a null rectangle.
QRect FloorCanvas::geometryFor(const QString& tableId) const
{
    const FloorTile* tile = m_tiles.value(tableId);
    return tile != nullptr ? tileRect(layoutOf(tile), width(), height()) : QRect();
}

TableLayout FloorCanvas::layoutFor(const QString& tableId) const
{
    const FloorTile* tile = m_tiles.value(tableId);
    return tile != nullptr ? layoutOf(tile) : TableLayout{};
}

TableLayout FloorCanvas::layoutOf(const FloorTile* tile) const
{
    if (const auto drag = m_drags.constFind(tile->table().id); drag != m_drags.cend()) {
        return drag->layout;
    }
    return geometryOf(tile->table());
}

void FloorCanvas::setArranging(bool on)
{
    m_arranging = on;
    for (FloorTile* tile : std::as_const(m_tiles)) {
        tile->setArranging(on);
    }
}

void FloorCanvas::startDrag(const QString& tableId, bool byHandle)
{
    // Without a size the canvas has no pixels to measure the fractions against.
    if (!m_arranging || width() <= 0 || height() <= 0 || !m_tiles.contains(tableId)) {
        return;
    }
    // layoutFor is read before the insert, so a second drag continues from a rectangle that is
    // still unsaved. The insert then replaces that entry under a new number.
    m_drags.insert(tableId, {layoutFor(tableId), byHandle, ++m_dragCount});
}

void FloorCanvas::dragBy(const QString& tableId, QPointF delta)
{
    const auto drag = m_drags.find(tableId);
    FloorTile* tile = m_tiles.value(tableId);
    if (!m_arranging || drag == m_drags.end() || tile == nullptr || width() <= 0 || height() <= 0) {
        return;
    }
    // Each delta is added to the rectangle the previous one left, so no starting point is kept.
    // Resizing needs the layout direction because the tile's handle sits in the left corner when
    // the layout is right to left.
    drag->layout = drag->byHandle ? resizeRect(drag->layout, delta.x(), delta.y(), width(), height(), layoutDirection())
                                  : moveRect(drag->layout, delta.x(), delta.y(), width(), height());
    place(tile);
}

void FloorCanvas::endDrag(const QString& tableId)
{
    const auto drag = m_drags.constFind(tableId);
    if (!m_arranging || drag == m_drags.cend()) {
        return;
    }
    // The entry stays in m_drags after the release, which holds the tile in place while the save
    // runs.
    emit layoutDropped(tableId, drag->layout, drag->number);
}

// With drag 4 being saved and drag 5 already started, the report for 4 finds number 5 and changes
// nothing; a successful report for 5 removes the entry.
void FloorCanvas::layoutSaveEnded(const QString& tableId, quint64 drag, bool saved)
{
    const auto found = m_drags.find(tableId);
    // A newer drag of the table keeps its own rectangle; a failed save keeps the dragged one.
    if (!saved || found == m_drags.end() || found->number != drag) {
        return;
    }
    // Erased before placing, since layoutOf would otherwise still answer with the dragged
    // rectangle.
    m_drags.erase(found);
    if (FloorTile* tile = m_tiles.value(tableId)) {
        place(tile);
    }
}

void FloorCanvas::place(FloorTile* tile)
{
    // From the tile itself: while a new list is shown the tile is not among m_tiles, and looking it up there
    // would place it nowhere.
    const QRect where = tileRect(layoutOf(tile), width(), height());
    if (tile->geometry() != where) {
        tile->setGeometry(where);
    }
}

void FloorCanvas::retextTile(FloorTile* tile)
{
    // Until setTexts has run, m_statusText is empty and calling it would throw, so the status
    // stays blank.
    tile->setTexts(m_seatsSuffix, m_statusText ? m_statusText(tile->table().status) : QString(), m_readyText);
}

void FloorCanvas::showTables(const std::vector<TableRow>& tables)
{
    QHash<QString, FloorTile*> kept;
    QStringList order;
    bool created = false;
    for (const TableRow& table : tables) {
        // Taking each reused tile out leaves in m_tiles just those whose tables are no longer
        // listed; they are deleted after the loop.
        FloorTile* tile = m_tiles.take(table.id);
        const bool isNew = tile == nullptr;
        if (isNew) {
            tile = new FloorTile(this);
            // The row is read from the tile at the moment of the tap, so the signal carries the
            // latest one.
            connect(tile, &FloorTile::tapped, this, [this, tile] {
                if (!m_arranging) {
                    emit tableTapped(tile->table());
                }
            });
            // Copied because the handlers outlive the caller's list.
            const QString id = table.id;
            connect(tile, &FloorTile::dragStarted, this, [this, id](bool byHandle) { startDrag(id, byHandle); });
            connect(tile, &FloorTile::dragMoved, this, [this, id](QPointF delta) { dragBy(id, delta); });
            connect(tile, &FloorTile::dragEnded, this, [this, id] { endDrag(id); });
            tile->setArranging(m_arranging);
            tile->setReady(m_ready.contains(table.id));
            created = true;
        }
        // A table being dragged, or whose drag is not saved yet, stays where the drag put it.
        const bool moved =
            isNew || (!m_drags.contains(table.id) && !sameFloorPlace(geometryOf(tile->table()), geometryOf(table)));
        // This and the comparison above need the tile's old row, so both come before setTable.
        const bool restated = isNew || tile->table().status != table.status;
        tile->setTable(table);
        if (restated) {
            retextTile(tile);
        }
        if (moved) {
            place(tile);
        }
        // Qt keeps a child hidden when it is created under a parent already on screen, until it is
        // shown.
        if (isNew) {
            tile->show();
        }
        kept.insert(table.id, tile);
        order.append(table.id);
    }
    qDeleteAll(m_tiles);
    m_tiles = std::move(kept);
    // List order is stacking order; it is restored only when it may have changed, since raising repaints.
    if (created || order != m_order) {
        // Each raise puts its tile on top, so for A, B, C the last one, C, ends up highest.
        for (const QString& id : std::as_const(order)) {
            m_tiles.value(id)->raise();
        }
    }
    m_order = std::move(order);
}

void FloorCanvas::showReady(const QSet<QString>& readyTableIds)
{
    // Kept for showTables, which gives a new tile its badge from this set.
    m_ready = readyTableIds;
    for (FloorTile* tile : std::as_const(m_tiles)) {
        tile->setReady(m_ready.contains(tile->table().id));
    }
}

void FloorCanvas::setTexts(const QString& seatsSuffix, const QString& readyText,
                           std::function<QString(const QString&)> statusText)
{
    m_seatsSuffix = seatsSuffix;
    m_readyText = readyText;
    // Kept because retextTile calls it again when a table's status changes.
    m_statusText = std::move(statusText);
    for (FloorTile* tile : std::as_const(m_tiles)) {
        retextTile(tile);
    }
}

void FloorCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The fractions stay as they are; their pixels follow the new size, for dragged tiles as well.
    for (FloorTile* tile : std::as_const(m_tiles)) {
        place(tile);
    }
}

void FloorCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::floorCanvasBackground());
}

}  // namespace velbay
