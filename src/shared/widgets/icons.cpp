/*
 * Paints the icons in code, so they come out sharp at whatever size and colour is asked for. Each
 * icon function hands a lambda to drawn, which prepares the pixmap, the painter and the length of
 * one grid unit, then runs the lambda at once; that is why the lambdas may capture by reference.
 * Shapes are given in grid units times that length. Only the icons that take a direction are
 * mirrored for right-to-left; the rest look the same in both.
 */
#include "shared/widgets/icons.h"

#include <QPainter>
#include <QPainterPath>

#include <utility>

namespace velbay::icons {
namespace {

// Draws `draw(painter, unit)` antialiased on a transparent pixmap of `size` (at twice its pixels, for dense
// screens), on a grid of 24 units. Drawn as if left to right; a right-to-left line gets the mirror image.
template <class Draw>
QPixmap drawn(int size, Qt::LayoutDirection direction, Draw draw)
{
    QPixmap pixmap(size * 2, size * 2);
    // Set before the painter opens, so that it works in logical coordinates: for size 48 the
    // pixmap has 96 pixels a side, but the drawing spans 48 and one unit is 2.
    pixmap.setDevicePixelRatio(2);
    // A new pixmap's content is undefined until it is filled.
    pixmap.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is returned.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal unit = size / 24.0;
        if (direction == Qt::RightToLeft) {
            // The flip alone would put the drawing at negative x, so the origin first moves to the
            // right edge: a point at 4 units lands at 20.
            painter.translate(24 * unit, 0);
            painter.scale(-1, 1);
        }
        draw(painter, unit);
    }
    return pixmap;
}

// For icons without a leading or trailing side, which are never mirrored.
template <class Draw>
QPixmap drawn(int size, Draw draw)
{
    return drawn(size, Qt::LeftToRight, std::move(draw));
}

// Round caps reach half the pen's width past a line's ends, so shapes stay at least that far from
// the edge of the grid.
QPen linePen(const QColor& colour, qreal width)
{
    QPen pen(colour, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

}  // namespace

QPixmap storefront(int size, const QColor& colour)
{
    return drawn(size, [&](QPainter& painter, qreal u) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        QPainterPath awning;
        awning.addRoundedRect(QRectF(2 * u, 3 * u, 20 * u, 6 * u), u, u);
        painter.drawPath(awning);
        painter.drawRect(QRectF(4 * u, 10 * u, 16 * u, 11 * u));
        // The window and door are painted white over the filled wall, not cut out, so they stay
        // white on a coloured background too.
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(6 * u, 12 * u, 5 * u, 4 * u));
        painter.drawRect(QRectF(13 * u, 13 * u, 5 * u, 8 * u));
    });
}

QPixmap backspace(int size, const QColor& colour)
{
    return drawn(size, [&](QPainter& painter, qreal u) {
        painter.setPen(linePen(colour, 2 * u));
        QPainterPath key;
        key.moveTo(8 * u, 5 * u);
        key.lineTo(21 * u, 5 * u);
        key.lineTo(21 * u, 19 * u);
        key.lineTo(8 * u, 19 * u);
        // The key's point, halfway between the top at 5 and the bottom at 19.
        key.lineTo(2 * u, 12 * u);
        key.closeSubpath();
        painter.drawPath(key);
        painter.drawLine(QPointF(11 * u, 9 * u), QPointF(17 * u, 15 * u));
        painter.drawLine(QPointF(17 * u, 9 * u), QPointF(11 * u, 15 * u));
    });
}

QPixmap deviceOff(int size, const QColor& colour)
{
    return drawn(size, [&](QPainter& painter, qreal u) {
        painter.setPen(linePen(colour, 2 * u));
        painter.drawRoundedRect(QRectF(6 * u, 2 * u, 12 * u, 20 * u), 2 * u, 2 * u);
        painter.drawLine(QPointF(10 * u, 18.5 * u), QPointF(14 * u, 18.5 * u));
        // The stroke crosses the whole device from corner to corner, stopping short of the edges
        // to leave room for its round caps.
        painter.drawLine(QPointF(2.5 * u, 2.5 * u), QPointF(21.5 * u, 21.5 * u));
    });
}

QPixmap lock(int size, const QColor& colour)
{
    return drawn(size, [&](QPainter& painter, qreal u) {
        painter.setPen(linePen(colour, 2 * u));
        // drawArc counts in sixteenths of a degree, counterclockwise from three o'clock, so this
        // is the upper half of the oval. Its ends lie at the box's middle, y = 9, where the two
        // straight legs take over down to the body at 11.
        painter.drawArc(QRectF(7 * u, 3 * u, 10 * u, 12 * u), 0, 180 * 16);
        painter.drawLine(QPointF(7 * u, 9 * u), QPointF(7 * u, 11 * u));
        painter.drawLine(QPointF(17 * u, 9 * u), QPointF(17 * u, 11 * u));
        // Without the pen the body keeps its exact size; an outline would widen it by one unit on
        // each side.
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawRoundedRect(QRectF(4 * u, 11 * u, 16 * u, 11 * u), 2 * u, 2 * u);
    });
}

QPixmap back(int size, const QColor& colour, Qt::LayoutDirection direction)
{
    return drawn(size, direction, [&](QPainter& painter, qreal u) {
        painter.setPen(linePen(colour, 2.4 * u));
        painter.drawLine(QPointF(4 * u, 12 * u), QPointF(20 * u, 12 * u));
        // The arrow head's tip is the line's left end, so it points left, and right once mirrored.
        painter.drawPolyline(QPolygonF({QPointF(11 * u, 5 * u), QPointF(4 * u, 12 * u), QPointF(11 * u, 19 * u)}));
    });
}

// Points right in a left-to-right window, the opposite way from back, and left once mirrored.
QPixmap chevron(int size, const QColor& colour, Qt::LayoutDirection direction)
{
    return drawn(size, direction, [&](QPainter& painter, qreal u) {
        painter.setPen(linePen(colour, 2.4 * u));
        painter.drawPolyline(QPolygonF({QPointF(9 * u, 5 * u), QPointF(16 * u, 12 * u), QPointF(9 * u, 19 * u)}));
    });
}

QPixmap delivery(int size, const QColor& colour, Qt::LayoutDirection direction)
{
    return drawn(size, direction, [&](QPainter& painter, qreal u) {
        painter.setPen(linePen(colour, 2 * u));
        // The load box, then the cab in front of it, then the wheels.
        painter.drawRoundedRect(QRectF(2 * u, 6 * u, 12 * u, 10 * u), u, u);
        QPainterPath cab;
        // The cab's outline is left open: it starts and ends at x = 14, the right edge of the load
        // box, which serves as its back.
        cab.moveTo(14 * u, 9 * u);
        cab.lineTo(18.5 * u, 9 * u);
        cab.lineTo(22 * u, 12.5 * u);
        cab.lineTo(22 * u, 16 * u);
        cab.lineTo(14 * u, 16 * u);
        painter.drawPath(cab);
        // The white fill hides the outlines of the box and cab behind the wheels, so the wheels
        // must be drawn last.
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPointF(6.5 * u, 17.5 * u), 2.2 * u, 2.2 * u);
        painter.drawEllipse(QPointF(17.5 * u, 17.5 * u), 2.2 * u, 2.2 * u);
    });
}

QPixmap check(int size, const QColor& colour)
{
    return drawn(size, [&](QPainter& painter, qreal u) {
        painter.setPen(linePen(colour, 3 * u));
        painter.drawPolyline(QPolygonF({QPointF(4 * u, 12.5 * u), QPointF(9.5 * u, 18 * u), QPointF(20 * u, 6.5 * u)}));
    });
}

QPixmap update(int size, const QColor& colour)
{
    return drawn(size, [&](QPainter& painter, qreal u) {
        painter.setPen(linePen(colour, 2 * u));
        // Most of a circle, open at the top right where its arrow head sits.
        painter.drawArc(QRectF(3 * u, 3 * u, 18 * u, 18 * u), 60 * 16, 300 * 16);
        // The arc begins at 60 degrees, at about (16.5, 4.2), so the middle point of this head
        // sits almost on its end.
        painter.drawPolyline(
            QPolygonF({QPointF(15 * u, 2.5 * u), QPointF(16.5 * u, 4.7 * u), QPointF(14 * u, 6.5 * u)}));
        painter.drawLine(QPointF(12 * u, 8 * u), QPointF(12 * u, 15 * u));
        painter.drawPolyline(
            QPolygonF({QPointF(9 * u, 12.5 * u), QPointF(12 * u, 15.5 * u), QPointF(15 * u, 12.5 * u)}));
    });
}

QPixmap receipt(int size, const QColor& colour)
{
    return drawn(size, [&](QPainter& painter, qreal u) {
        painter.setPen(linePen(colour, 2 * u));
        QPainterPath paper;
        paper.moveTo(5 * u, 2 * u);
        paper.lineTo(19 * u, 2 * u);
        paper.lineTo(19 * u, 21 * u);
        // Cuts the torn lower edge from right to left. Each tooth is 3.5 wide, so four cover the
        // 14 units from 19 to 5: they start at 19, 15.5, 12 and 8.5, and the last ends under the
        // left edge. Changing the count or the width means changing the other.
        for (int tooth = 0; tooth < 4; ++tooth) {
            const qreal right = 19 - tooth * 3.5;
            paper.lineTo((right - 1.75) * u, 19 * u);
            paper.lineTo((right - 3.5) * u, 21 * u);
        }
        // Draws the left edge, from the last tooth back up to the starting corner.
        paper.closeSubpath();
        painter.drawPath(paper);
        painter.drawLine(QPointF(8 * u, 7 * u), QPointF(16 * u, 7 * u));
        painter.drawLine(QPointF(8 * u, 11 * u), QPointF(16 * u, 11 * u));
        painter.drawLine(QPointF(8 * u, 15 * u), QPointF(13 * u, 15 * u));
    });
}

QPixmap restaurantTable(int size, const QColor& colour)
{
    return drawn(size, [&](QPainter& painter, qreal u) {
        painter.setPen(linePen(colour, 2 * u));
        painter.drawLine(QPointF(3 * u, 8 * u), QPointF(21 * u, 8 * u));
        painter.drawLine(QPointF(6 * u, 8 * u), QPointF(6 * u, 20 * u));
        painter.drawLine(QPointF(18 * u, 8 * u), QPointF(18 * u, 20 * u));
        painter.drawLine(QPointF(6 * u, 13 * u), QPointF(18 * u, 13 * u));
        painter.drawLine(QPointF(12 * u, 4 * u), QPointF(12 * u, 8 * u));
    });
}

namespace {

// Shared by printer and printerOff so that both show the same device. It uses the pen the caller
// has set and sets no brush, so the parts are outlines and the lower sheet shows through the body.
void drawPrinter(QPainter& painter, qreal u)
{
    painter.drawRect(QRectF(7 * u, 3 * u, 10 * u, 5 * u));
    QPainterPath body;
    body.addRoundedRect(QRectF(3 * u, 8 * u, 18 * u, 9 * u), 2 * u, 2 * u);
    painter.drawPath(body);
    painter.drawRect(QRectF(7 * u, 14 * u, 10 * u, 7 * u));
}

}  // namespace

QPixmap printerOff(int size, const QColor& colour)
{
    return drawn(size, [&](QPainter& painter, qreal u) {
        painter.setPen(linePen(colour, 2 * u));
        drawPrinter(painter, u);
        painter.drawLine(QPointF(2 * u, 2 * u), QPointF(22 * u, 22 * u));
    });
}

QPixmap printer(int size, const QColor& colour)
{
    return drawn(size, [&](QPainter& painter, qreal u) {
        painter.setPen(linePen(colour, 2 * u));
        drawPrinter(painter, u);
    });
}

QPixmap clockLock(int size, const QColor& colour)
{
    return drawn(size, [&](QPainter& painter, qreal u) {
        painter.setPen(linePen(colour, 2 * u));
        // The clock's face starts at 100 degrees and runs 260 counterclockwise to three o'clock,
        // which leaves the upper right open.
        painter.drawArc(QRectF(2 * u, 2 * u, 16 * u, 16 * u), 100 * 16, 260 * 16);
        painter.drawPolyline(QPolygonF({QPointF(10 * u, 5.5 * u), QPointF(10 * u, 10 * u), QPointF(13 * u, 12 * u)}));
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawRoundedRect(QRectF(13 * u, 15 * u, 9 * u, 7 * u), u, u);
        painter.setBrush(Qt::NoBrush);
        // The pen was turned off for the lock's body and is needed again for the shackle, thinner
        // at this small scale. The half oval ends at y = 15, right on top of the body.
        painter.setPen(linePen(colour, 1.6 * u));
        painter.drawArc(QRectF(15 * u, 11.5 * u, 5 * u, 7 * u), 0, 180 * 16);
    });
}

QPixmap bank(int size, const QColor& colour)
{
    return drawn(size, [&](QPainter& painter, qreal u) {
        painter.setPen(linePen(colour, 2 * u));
        painter.drawPolygon(QPolygonF({QPointF(3 * u, 9 * u), QPointF(12 * u, 3 * u), QPointF(21 * u, 9 * u)}));
        // The columns are spaced 4 units apart and centred on x = 12, under the roof's peak.
        for (const qreal x : {6.0, 10.0, 14.0, 18.0}) {
            painter.drawLine(QPointF(x * u, 11 * u), QPointF(x * u, 18 * u));
        }
        painter.drawLine(QPointF(3 * u, 21 * u), QPointF(21 * u, 21 * u));
    });
}

QPixmap search(int size, const QColor& colour)
{
    return drawn(size, [&](QPainter& painter, qreal u) {
        painter.setPen(linePen(colour, 2 * u));
        painter.drawEllipse(QPointF(10 * u, 10 * u), 6.5 * u, 6.5 * u);
        // The handle starts just outside the lens, whose edge on the diagonal is at about 14.6.
        painter.drawLine(QPointF(15 * u, 15 * u), QPointF(21 * u, 21 * u));
    });
}

QPixmap cloudOff(int size, const QColor& colour)
{
    return drawn(size, [&](QPainter& painter, qreal u) {
        painter.setPen(linePen(colour, 2 * u));
        QPainterPath cloud;
        cloud.moveTo(7 * u, 19 * u);
        // Unlike drawArc, arcTo takes whole degrees, and a negative sweep runs clockwise. The
        // three arcs go over the cloud from its left side to its right, with arcTo joining each to
        // the one before by a straight line. The first starts and the last ends at y = 19, so
        // closing the path draws a flat base.
        cloud.arcTo(QRectF(2 * u, 11 * u, 8 * u, 8 * u), 270, -180);
        cloud.arcTo(QRectF(6 * u, 5 * u, 11 * u, 11 * u), 160, -150);
        cloud.arcTo(QRectF(15 * u, 10 * u, 7 * u, 9 * u), 90, -180);
        cloud.closeSubpath();
        painter.drawPath(cloud);
        painter.drawLine(QPointF(3 * u, 3 * u), QPointF(21 * u, 21 * u));
    });
}

}  // namespace velbay::icons
