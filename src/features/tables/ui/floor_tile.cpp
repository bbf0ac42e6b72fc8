#include "features/tables/ui/floor_tile.h"

#include "core/repositories/tables_repository.h"
#include "shared/theme/floor_plan_style.h"

#include "features/tables/floor_plan.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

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
    // Under a line's worth for the label, as many of the two small lines (seats, then status) as fit whole:
    // a line that does not fit is left out, not drawn cut at the tile's edge.
    const int smallLines = std::clamp((inner.height() - smallLine) / std::max(smallLine, 1), 0, 2);
    const int labelHeight = inner.height() - smallLines * smallLine;

    const QFont& label = fittedLabelFont(labelHeight, inner.width(), small.pointSizeF());
    painter.setPen(colours.text);
    painter.setFont(label);
    const QRect labelRect(inner.left(), inner.top(), inner.width(), labelHeight);
    painter.drawText(labelRect, Qt::AlignCenter,
                     QFontMetrics(label).elidedText(m_table.label, Qt::ElideRight, inner.width()));
    painter.setFont(small);
    const QRect seatsRect(inner.left(), labelRect.bottom() + 1, inner.width(), smallLine);
    if (smallLines >= 1) {
        painter.drawText(seatsRect, Qt::AlignCenter, QString::number(m_table.capacity) + m_seatsSuffix);
    }
    if (smallLines >= 2) {
        const QRect statusRect(inner.left(), seatsRect.bottom() + 1, inner.width(), smallLine);
        painter.drawText(statusRect, Qt::AlignCenter,
                         QFontMetrics(small).elidedText(m_statusText, Qt::ElideRight, inner.width()));
    }

    if (m_arranging) {
        painter.setPen(QPen(AppTheme::floorArrangeOutline(), 2, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kFloorTileRadius, kFloorTileRadius);
        const QRect handle = handleRect();
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppTheme::floorArrangeOutline());
        painter.drawRoundedRect(QRectF(handle).adjusted(2, 2, -2, -2), 6, 6);
        // Two grip lines across the corner the handle pulls.
        painter.setPen(QPen(Qt::white, 2));
        const bool mirrored = layoutDirection() == Qt::RightToLeft;
        for (const int inset : {9, 15}) {
            const int x = mirrored ? handle.left() + inset : handle.right() - inset;
            const int outer = mirrored ? handle.left() + 6 : handle.right() - 6;
            painter.drawLine(QPoint(x, handle.bottom() - 6), QPoint(outer, handle.bottom() - inset));
        }
    }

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

const QFont& FloorTile::fittedLabelFont(int labelHeight, int innerWidth, qreal smallPointSize)
{
    const QSize fittedTo(innerWidth, labelHeight);
    if (m_labelFontSize == fittedTo && m_labelFontFor == m_table.label && m_labelFontBase == font()) {
        return m_labelFont;
    }
    // The label as large as the tile allows, down to the small text's size.
    QFont label = font();
    label.setBold(true);
    label.setPointSizeF(std::max(smallPointSize, std::min(22.0, labelHeight * 0.6)));
    while (label.pointSizeF() > smallPointSize && QFontMetrics(label).horizontalAdvance(m_table.label) > innerWidth) {
        label.setPointSizeF(label.pointSizeF() - 1.0);
    }
    m_labelFont = label;
    m_labelFontFor = m_table.label;
    m_labelFontSize = fittedTo;
    m_labelFontBase = font();
    return m_labelFont;
}

void FloorTile::setArranging(bool on)
{
    if (m_arranging == on) {
        return;
    }
    m_arranging = on;
    m_dragging = false;
    setCursor(on ? Qt::SizeAllCursor : Qt::PointingHandCursor);
    update();
}

QRect FloorTile::handleRect() const
{
    const int x = layoutDirection() == Qt::RightToLeft ? 0 : width() - kFloorHandleSide;
    return {x, height() - kFloorHandleSide, kFloorHandleSide, kFloorHandleSide};
}

void FloorTile::mousePressEvent(QMouseEvent* event)
{
    if (!m_arranging) {
        QPushButton::mousePressEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_dragging = true;
    m_lastPointer = event->globalPosition();
    emit dragStarted(handleRect().contains(event->position().toPoint()));
}

void FloorTile::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_arranging) {
        QPushButton::mouseMoveEvent(event);
        return;
    }
    if (!m_dragging) {
        return;
    }
    // Measured on the screen: the tile itself moves under the pointer while it is dragged.
    const QPointF pointer = event->globalPosition();
    const QPointF delta = pointer - m_lastPointer;
    m_lastPointer = pointer;
    emit dragMoved(delta);
}

void FloorTile::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_arranging) {
        QPushButton::mouseReleaseEvent(event);
        return;
    }
    if (!m_dragging || event->button() != Qt::LeftButton) {
        return;
    }
    const QPointF pointer = event->globalPosition();
    if (pointer != m_lastPointer) {
        emit dragMoved(pointer - m_lastPointer);
    }
    m_dragging = false;
    emit dragEnded();
}

}  // namespace velbay
