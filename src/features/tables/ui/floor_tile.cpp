#include "features/tables/ui/floor_tile.h"

#include "core/repositories/tables_repository.h"
#include "shared/theme/floor_plan_style.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace velbay {
namespace {

constexpr int kFloorTilePadding = 6;
constexpr int kFloorTileRadius = 12;

}  // namespace

FloorTile::FloorTile(QWidget* parent) : QPushButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    connect(this, &QPushButton::clicked, this, &FloorTile::tapped);
}

bool FloorTile::setTable(const TableRow& table)
{
    const bool shown =
        m_table.label != table.label || m_table.capacity != table.capacity || m_table.status != table.status;
    m_table = table;
    setObjectName(QStringLiteral("table_") + table.id);
    setProperty("status", TableStatusWire::wire(TableStatusWire::fromWire(table.status)));
    if (shown) {
        update();
    }
    return shown;
}

bool FloorTile::setReady(bool ready)
{
    if (m_ready == ready) {
        return false;
    }
    m_ready = ready;
    setProperty("ready", ready);
    update();
    return true;
}

void FloorTile::setTexts(const QString& seatsSuffix, const QString& statusText, const QString& readyText)
{
    if (m_seatsSuffix == seatsSuffix && m_statusText == statusText && m_readyText == readyText) {
        return;
    }
    m_seatsSuffix = seatsSuffix;
    m_statusText = statusText;
    m_readyText = readyText;
    update();
}

void FloorTile::paintEvent(QPaintEvent*)
{
    const AppTheme::FloorTileColours colours = AppTheme::floorTileColours(TableStatusWire::fromWire(m_table.status));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath background;
    background.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kFloorTileRadius, kFloorTileRadius);
    painter.fillPath(background, colours.tint);

    const QRect inner = rect().adjusted(kFloorTilePadding, kFloorTilePadding, -kFloorTilePadding, -kFloorTilePadding);
    QFont small = font();
    small.setPointSizeF(std::max(7.0, small.pointSizeF() * 0.8));
    const int smallLine = QFontMetrics(small).height();
    const int labelHeight = std::max(inner.height() - 2 * smallLine, smallLine);

    // The label as large as the tile allows, down to the small text's size.
    QFont label = font();
    label.setBold(true);
    label.setPointSizeF(std::max(small.pointSizeF(), std::min(22.0, labelHeight * 0.6)));
    while (label.pointSizeF() > small.pointSizeF() &&
           QFontMetrics(label).horizontalAdvance(m_table.label) > inner.width()) {
        label.setPointSizeF(label.pointSizeF() - 1.0);
    }
    painter.setPen(colours.text);
    painter.setFont(label);
    const QRect labelRect(inner.left(), inner.top(), inner.width(), labelHeight);
    painter.drawText(labelRect, Qt::AlignCenter,
                     QFontMetrics(label).elidedText(m_table.label, Qt::ElideRight, inner.width()));
    painter.setFont(small);
    const QRect seatsRect(inner.left(), labelRect.bottom() + 1, inner.width(), smallLine);
    painter.drawText(seatsRect, Qt::AlignCenter, QString::number(m_table.capacity) + m_seatsSuffix);
    const QRect statusRect(inner.left(), seatsRect.bottom() + 1, inner.width(), smallLine);
    painter.drawText(statusRect, Qt::AlignCenter,
                     QFontMetrics(small).elidedText(m_statusText, Qt::ElideRight, inner.width()));

    if (m_ready) {
        QFont pillFont = small;
        pillFont.setBold(true);
        const QFontMetrics metrics(pillFont);
        const int pillWidth = metrics.horizontalAdvance(m_readyText) + 12;
        const int pillHeight = metrics.height() + 2;
        // Top trailing: the right corner, or the left one right to left.
        const int x = layoutDirection() == Qt::RightToLeft ? 3 : width() - pillWidth - 3;
        const QRect pill(x, 3, pillWidth, pillHeight);
        QPainterPath pillPath;
        pillPath.addRoundedRect(QRectF(pill), pillHeight / 2.0, pillHeight / 2.0);
        painter.fillPath(pillPath, AppTheme::floorReadyPill());
        painter.setPen(Qt::white);
        painter.setFont(pillFont);
        painter.drawText(pill, Qt::AlignCenter, m_readyText);
    }
}

}  // namespace velbay
