#pragma once

#include "core/db/tables/restaurant_tables_table.h"

#include <QFont>
#include <QPointF>
#include <QPushButton>
#include <QSize>

#include <optional>

namespace velbay {

// One table on the floor: its label (scaled down to fit), seats and status in the status colours, on a
// rounded tint, with the READY pill in its top trailing corner while the kitchen reports its order ready. The
// pill never covers the label: the label moves under it when the two do not fit side by side, the small lines
// giving way, and a tile too small for both keeps the label, by which a waiter finds the table.
// Painted in one pass so that a status change repaints one tile and nothing else; a button underneath, so
// that it takes taps and keys as every other button of the till does.
// While the floor is arranged the tile is outlined, carries a resize handle at its bottom trailing corner,
// and turns presses into drags (a touch arrives as the mouse events Qt makes of it): a press on the handle
// resizes, anywhere else moves. Taps then do nothing.
class FloorTile : public QPushButton {
    Q_OBJECT
public:
    explicit FloorTile(QWidget* parent = nullptr);

    const TableRow& table() const { return m_table; }
    bool isReady() const { return m_ready; }
    bool isArranging() const { return m_arranging; }

    // Answer whether anything shown changed (and repaint then).
    bool setTable(const TableRow& table);
    bool setReady(bool ready);
    // The words of the tile in the current language: the seats suffix, the status label and the pill.
    void setTexts(const QString& seatsSuffix, const QString& statusText, const QString& readyText);
    void setArranging(bool on);

    // The resize handle, in the tile's own coordinates.
    QRect handleRect() const;

    // Where the last paint put the label's ink (and which text it drew), the status line (and its text) and
    // the READY pill (null when the tile had no pill, or is smaller than the floor allows any tile to be).
    struct Painted {
        QRect labelInk;
        QString labelText;
        QRect pill;
        QRect statusBox;
        QString statusText;
    };
    const Painted& painted() const { return m_painted; }

signals:
    void tapped();
    // A drag by the handle resizes; any other drag moves. `delta` is the pointer's way since the last report.
    void dragStarted(bool byHandle);
    void dragMoved(QPointF delta);
    void dragEnded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Layout {
        QRect pill;
        QFont pillFont;
        QRect labelBox;
        QRect labelInk;
        QFont labelFont;
        QString labelText;
        // The seats line, shown only where it fits at a readable size; the status line is always shown.
        QRect seatsBox;
        QFont linesFont;
        QRect statusBox;
        QString statusText;
    };
    // The label never lies under the pill: it sits beside it where it fits, else under it. Laid out again
    // only when something it depends on changed: fitting the label measures it at each size, which is too
    // slow for every frame of a drag.
    const Layout& layOut(const QFont& small);
    // The label, the seats where they fit and the status from `top` down to the inner bottom edge.
    void layOutLines(Layout& layout, const QRect& inner, int top, const QFont& small) const;
    QFont fittedLabelFont(int labelHeight, int innerWidth, qreal smallPointSize) const;

    TableRow m_table;
    bool m_ready = false;
    bool m_arranging = false;
    bool m_dragging = false;
    QPointF m_lastPointer;
    QString m_seatsSuffix;
    QString m_statusText;
    QString m_readyText;
    struct LayoutInputs {
        QSize size;
        QString label;
        QFont font;
        bool ready = false;
        QString readyText;
        QString statusText;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        bool operator==(const LayoutInputs&) const = default;
    };
    std::optional<LayoutInputs> m_layoutFor;
    Layout m_layout;
    Painted m_painted;
};

}  // namespace velbay
