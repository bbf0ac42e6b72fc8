#include "features/tables/ui/floor_canvas.h"

#include "features/tables/floor_plan.h"
#include "features/tables/ui/floor_tile.h"
#include "shared/theme/floor_plan_style.h"

#include <QPainter>

namespace velbay {
namespace {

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

QRect FloorCanvas::geometryFor(const QString& tableId) const
{
    const FloorTile* tile = m_tiles.value(tableId);
    if (tile == nullptr) {
        return {};
    }
    return tileRect(geometryOf(tile->table()), width(), height());
}

void FloorCanvas::place(FloorTile* tile)
{
    // From the tile's own table: while the canvas is refreshed the tile is not yet among its tiles, and a
    // lookup by id would place it nowhere until the next resize.
    const QRect where = tileRect(geometryOf(tile->table()), width(), height());
    if (tile->geometry() != where) {
        tile->setGeometry(where);
    }
}

void FloorCanvas::retextTile(FloorTile* tile)
{
    tile->setTexts(m_seatsSuffix, m_statusText ? m_statusText(tile->table().status) : QString(), m_readyText);
}

void FloorCanvas::showTables(const std::vector<TableRow>& tables)
{
    QHash<QString, FloorTile*> kept;
    QStringList order;
    bool created = false;
    for (const TableRow& table : tables) {
        FloorTile* tile = m_tiles.take(table.id);
        const bool isNew = tile == nullptr;
        if (isNew) {
            tile = new FloorTile(this);
            connect(tile, &FloorTile::tapped, this, [this, tile] { emit tableTapped(tile->table()); });
            tile->setReady(m_ready.contains(table.id));
            created = true;
        }
        const bool moved = isNew || !sameFloorPlace(geometryOf(tile->table()), geometryOf(table));
        const bool restated = isNew || tile->table().status != table.status;
        tile->setTable(table);
        if (restated) {
            retextTile(tile);
        }
        if (moved) {
            place(tile);
        }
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
        for (const QString& id : std::as_const(order)) {
            m_tiles.value(id)->raise();
        }
    }
    m_order = std::move(order);
}

void FloorCanvas::showReady(const QSet<QString>& readyTableIds)
{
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
    m_statusText = std::move(statusText);
    for (FloorTile* tile : std::as_const(m_tiles)) {
        retextTile(tile);
    }
}

void FloorCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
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
