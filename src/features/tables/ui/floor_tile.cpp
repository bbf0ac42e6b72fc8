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
// The READY pill's distance from the tile's edges, and the least room kept between it and the label.
constexpr int kFloorPillInset = 3;
constexpr int kFloorPillGap = 2;
constexpr qreal kFloorPillMinPointSize = 6.0;
// The small lines give way in steps: the status word shrinks down to the least size, the seats line is
// left out before it gets smaller than a readable one.
constexpr qreal kFloorLineMinPointSize = 5.0;
constexpr qreal kFloorSeatsMinPointSize = 7.5;
constexpr qreal kFloorFontStep = 0.5;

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

void FloorTile::layOutLines(Layout& layout, const QRect& inner, int top, const QFont& small) const
{
    const int room = inner.bottom() + 1 - top;
    // The status word may use the tile's width up to the pill's margins: on the narrowest tile the padding
    // would otherwise cut "Bill requested".
    const QRect wide = rect().adjusted(kFloorPillInset, 0, -kFloorPillInset, 0);
    // The largest size of the small lines at which they leave the label at least one line of their own: three
    // lines with the seats, else two without them. The status word fits the width too where it can.
    const auto fits = [&](const QFont& font, int lines) {
        const QFontMetrics metrics(font);
        return metrics.height() * lines <= room && (metrics.horizontalAdvance(m_statusText) <= inner.width() ||
                                                    font.pointSizeF() <= kFloorLineMinPointSize);
    };
    QFont lines = small;
    bool seats = true;
    while (!fits(lines, 3) && lines.pointSizeF() > kFloorSeatsMinPointSize) {
        lines.setPointSizeF(std::max(kFloorSeatsMinPointSize, lines.pointSizeF() - kFloorFontStep));
    }
    if (!fits(lines, 3)) {
        seats = false;
        lines = small;
        while (!fits(lines, 2) && lines.pointSizeF() > kFloorLineMinPointSize) {
            lines.setPointSizeF(std::max(kFloorLineMinPointSize, lines.pointSizeF() - kFloorFontStep));
        }
    }
    const QFontMetrics lineMetrics(lines);
    const int line = lineMetrics.height();
    layout.linesFont = lines;
    const int labelHeight = std::max(room - line * (seats ? 2 : 1), 0);
    layout.labelFont = fittedLabelFont(labelHeight, inner.width(), lines.pointSizeF());
    const QFontMetrics metrics(layout.labelFont);
    layout.labelText = metrics.elidedText(m_table.label, Qt::ElideRight, inner.width());
    layout.labelBox = QRect(inner.left(), top, inner.width(), labelHeight);
    // The ink of the label as drawText centres it in its box.
    const QRect labelLine = metrics.boundingRect(layout.labelBox, Qt::AlignCenter, layout.labelText);
    layout.labelInk =
        metrics.tightBoundingRect(layout.labelText).translated(labelLine.left(), labelLine.top() + metrics.ascent());
    layout.seatsBox = seats ? QRect(inner.left(), layout.labelBox.bottom() + 1, inner.width(), line) : QRect();
    layout.statusBox = QRect(wide.left(), inner.bottom() + 1 - line, wide.width(), line);
    layout.statusText = lineMetrics.elidedText(m_statusText, Qt::ElideRight, wide.width());
}

const FloorTile::Layout& FloorTile::layOut(const QFont& small)
{
    const LayoutInputs inputs{size(), m_table.label, font(), m_ready, m_readyText, m_statusText, layoutDirection()};
    if (m_layoutFor == inputs) {
        return m_layout;
    }
    m_layoutFor = inputs;
    m_layout = Layout{};
    Layout& layout = m_layout;
    const QRect inner = rect().adjusted(kFloorTilePadding, kFloorTilePadding, -kFloorTilePadding, -kFloorTilePadding);
    layOutLines(layout, inner, inner.top(), small);
    if (!m_ready) {
        return layout;
    }
    // The pill's word whole on the narrowest tile: its font gives way before its margins do.
    QFont pillFont = small;
    pillFont.setBold(true);
    const int room = width() - 2 * kFloorPillInset;
    while (pillFont.pointSizeF() > kFloorPillMinPointSize &&
           QFontMetrics(pillFont).horizontalAdvance(m_readyText) + 4 > room) {
        pillFont.setPointSizeF(std::max(kFloorPillMinPointSize, pillFont.pointSizeF() - kFloorFontStep));
    }
    const auto pillAt = [&](const QFont& font) {
        const QFontMetrics metrics(font);
        if (metrics.horizontalAdvance(m_readyText) + 4 > room) {
            return QRect();  // no pill where its word is cut
        }
        const int pillWidth = std::min(metrics.horizontalAdvance(m_readyText) + 12, room);
        // Top trailing: the right corner, or the left one right to left.
        const int x = layoutDirection() == Qt::RightToLeft ? kFloorPillInset : width() - pillWidth - kFloorPillInset;
        return QRect(x, kFloorPillInset, pillWidth, metrics.height());
    };
    layout.pillFont = pillFont;
    layout.pill = pillAt(pillFont);
    const auto clearOfPill = [&layout] {
        const QRect pillArea = layout.pill.adjusted(-kFloorPillGap, -kFloorPillGap, kFloorPillGap, kFloorPillGap);
        return !layout.labelInk.intersects(pillArea) && layout.labelBox.bottom() >= pillArea.bottom();
    };
    if (layout.pill.isNull() || clearOfPill()) {
        return layout;
    }
    // The label does not fit beside the pill: it goes under it, the pill and the lines shrinking until they
    // all fit. Only a tile smaller than the floor allows may leave the pill out, since a waiter finds the
    // table by its label.
    for (;;) {
        const int underPill = layout.pill.bottom() + 1 + kFloorPillGap;
        if (underPill < inner.bottom()) {
            layOutLines(layout, inner, underPill, small);
            if (clearOfPill() && layout.labelInk.bottom() < layout.statusBox.top() + 1 &&
                layout.labelInk.bottom() < height() - kFloorPillInset) {
                return layout;
            }
        }
        if (layout.pillFont.pointSizeF() <= kFloorPillMinPointSize) {
            break;
        }
        layout.pillFont.setPointSizeF(std::max(kFloorPillMinPointSize, layout.pillFont.pointSizeF() - kFloorFontStep));
        layout.pill = pillAt(layout.pillFont);
        if (layout.pill.isNull()) {
            break;
        }
    }
    layout.pill = QRect();
    layOutLines(layout, inner, inner.top(), small);
    return layout;
}

void FloorTile::paintEvent(QPaintEvent*)
{
    const AppTheme::FloorTileColours colours = AppTheme::floorTileColours(TableStatusWire::fromWire(m_table.status));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath background;
    background.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kFloorTileRadius, kFloorTileRadius);
    painter.fillPath(background, colours.tint);

    QFont small = font();
    small.setPointSizeF(std::max(7.0, small.pointSizeF() * 0.8));
    const Layout& layout = layOut(small);
    m_painted = {layout.labelInk, layout.labelText, layout.pill, layout.statusBox, layout.statusText};

    painter.setPen(colours.text);
    painter.setFont(layout.labelFont);
    painter.drawText(layout.labelBox, Qt::AlignCenter, layout.labelText);
    painter.setFont(layout.linesFont);
    if (!layout.seatsBox.isNull()) {
        painter.drawText(layout.seatsBox, Qt::AlignCenter, QString::number(m_table.capacity) + m_seatsSuffix);
    }
    painter.drawText(layout.statusBox, Qt::AlignCenter, layout.statusText);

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

    if (!layout.pill.isNull()) {
        QPainterPath pillPath;
        pillPath.addRoundedRect(QRectF(layout.pill), layout.pill.height() / 2.0, layout.pill.height() / 2.0);
        painter.fillPath(pillPath, AppTheme::floorReadyPill());
        painter.setPen(Qt::white);
        painter.setFont(layout.pillFont);
        painter.drawText(layout.pill, Qt::AlignCenter, m_readyText);
    }
}

QFont FloorTile::fittedLabelFont(int labelHeight, int innerWidth, qreal smallPointSize) const
{
    // The label as large as the tile allows, down to the small text's size.
    QFont label = font();
    label.setBold(true);
    label.setPointSizeF(std::max(smallPointSize, std::min(22.0, labelHeight * 0.6)));
    while (label.pointSizeF() > smallPointSize && QFontMetrics(label).horizontalAdvance(m_table.label) > innerWidth) {
        label.setPointSizeF(label.pointSizeF() - 1.0);
    }
    return label;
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
