#pragma once

// One line of the cart panel: its name (on up to two lines), under it the unit price, configuration and note,
// the quantity control, the line total with the sent badge under it, and the menu of line actions. It changes
// nothing itself: it says what the cashier did and the panel acts. A drag from the tile's end edge towards
// its start (right to left, mirrored under right-to-left) over more than a third of its width is a swipe;
// a shorter one springs back. A drag tells its direction once it has gone kDragSlop pixels: across, it is
// the tile's swipe to its end; up or down, the rest of it goes to the scroller of the list the tile is in
// (the list's touch scrolling, see handedDragScroller), so the list follows the finger.
#include "core/models/cart.h"
#include "shared/l10n/app_localizations.h"

#include <QPointF>
#include <QWidget>

class QLabel;
class QScroller;
class QToolButton;

namespace velbay {

enum class LineAction { note, discount, priceOverride };

class CartLineTile : public QWidget {
    Q_OBJECT
public:
    CartLineTile(const CartLine& line, const AppLocalizations& l10n, QWidget* parent = nullptr);

    static constexpr int kDragSlop = 10;

    const QString& lineId() const { return m_lineId; }

    QSize sizeHint() const override;
    // The subtitle wraps to a second line in a narrow panel: the tile is as tall as its width needs.
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSizeHint() const override;

    // The text and colour of the sent badge of a line; none for a line that is not sent.
    struct Badge {
        QString text;
        bool full = false;
    };
    static std::optional<Badge> badgeFor(const CartLine& line, const AppLocalizations& l10n);
    // "12.50 EGP  ·  Large · Cheese  ·  no onions": the parts the line has.
    static QString subtitleFor(const CartLine& line, const AppLocalizations& l10n);

signals:
    void minusTapped(const QString& lineId);
    void plusTapped(const QString& lineId);
    void quantityTapped(const QString& lineId);
    void swiped(const QString& lineId);
    void actionChosen(const QString& lineId, LineAction action);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // How far the content has moved towards the start edge, in pixels (0 at rest).
    void slide(int offset);

    // The scroller of the list around the tile, with the point in its own terms; none outside a list.
    QScroller* listScroller() const;
    QPointF inList(const QPointF& globalPosition) const;

    enum class Drag { none, undecided, swipe, scroll };

    QString m_lineId;
    QWidget* m_background;
    QWidget* m_content;
    QPointF m_pressedAt;  // global
    Drag m_drag = Drag::none;
    int m_offset = 0;
};

}  // namespace velbay
