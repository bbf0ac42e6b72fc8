#pragma once

// The selling screen's action tiles in one row that never needs a drag: the tiles stand in their order as
// far as the width takes them, whole, and the rest wait in the same order behind "More" at the row's end
// (a tile with its own menu is a submenu there). The row places its tiles itself, from the leading edge.
//     auto* row = new ActionBarRow;
//     row->setTiles({tables, cash, tip}, l10n(texts::posMoreActions));
#include <QList>
#include <QWidget>

class QMenu;
class QPushButton;

namespace velbay {

class ActionBarRow : public QWidget {
    Q_OBJECT
public:
    explicit ActionBarRow(QWidget* parent = nullptr);

    // Replaces the tiles (the old ones go once control returns); the row takes the new ones.
    void setTiles(const QList<QPushButton*>& tiles, const QString& moreText);
    const QList<QPushButton*>& tiles() const { return m_tiles; }
    // "More" (object name "moreTile"); hidden while every tile stands in the row.
    QPushButton* moreButton() const { return m_more; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void relayout();

    QList<QPushButton*> m_tiles;
    QPushButton* m_more;
    QMenu* m_moreMenu;
};

}  // namespace velbay
