#pragma once

#include "core/db/tables/restaurant_tables_table.h"
#include "core/repositories/tables_repository.h"

#include <QHash>
#include <QPointF>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

namespace velbay {

class FloorTile;

// The floor: one tile per table id, placed from the table's fractions of the canvas measured from the
// physical left in both languages (a floor is a room, not a text). A new list or READY set touches only
// the tiles whose table or badge changed; later tables lie on top of earlier ones.
// Arranging: a drag of a tile keeps the table's rectangle here from its start, each report of the pointer
// moving or resizing it (moveRect, resizeRect), and the tile drawn from it; on release layoutDropped asks
// for the save. The rectangle stays until the save of that drag is reported done (then the tile follows
// the table's row again) or the next drag of the table starts; a failed save leaves it where it was dragged.
class FloorCanvas : public QWidget {
    Q_OBJECT
public:
    explicit FloorCanvas(QWidget* parent = nullptr);

    // The tables to show, in list order.
    void showTables(const std::vector<TableRow>& tables);
    void showReady(const QSet<QString>& readyTableIds);
    // The words every tile shows, in the current language.
    void setTexts(const QString& seatsSuffix, const QString& readyText,
                  std::function<QString(const QString& statusWire)> statusText);

    FloorTile* tileOf(const QString& tableId) const { return m_tiles.value(tableId); }
    // Where the table's tile goes on the canvas as it is now, as every placement puts it.
    QRect geometryFor(const QString& tableId) const;
    // The table's rectangle in floor fractions: the one of a drag in progress or unsaved, else its row's.
    TableLayout layoutFor(const QString& tableId) const;

    bool arranging() const { return m_arranging; }
    void setArranging(bool on);

    // A drag of the table's tile (what its tile reports); nothing happens unless arranging on a canvas
    // that has a size.
    void startDrag(const QString& tableId, bool byHandle);
    void dragBy(const QString& tableId, QPointF delta);
    void endDrag(const QString& tableId);
    // The save that layoutDropped asked for has ended; `drag` is the number it came with.
    void layoutSaveEnded(const QString& tableId, quint64 drag, bool saved);

signals:
    void tableTapped(const TableRow& table);
    // A drag ended: save `layout` for the table, then report with layoutSaveEnded(tableId, drag, ...).
    void layoutDropped(const QString& tableId, const TableLayout& layout, quint64 drag);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TableLayout layoutOf(const FloorTile* tile) const;
    void place(FloorTile* tile);
    void retextTile(FloorTile* tile);

    struct Drag {
        TableLayout layout;
        bool byHandle = false;
        quint64 number = 0;
    };

    QHash<QString, FloorTile*> m_tiles;
    QHash<QString, Drag> m_drags;
    quint64 m_dragCount = 0;
    bool m_arranging = false;
    QStringList m_order;
    QSet<QString> m_ready;
    QString m_seatsSuffix;
    QString m_readyText;
    std::function<QString(const QString&)> m_statusText;
};

}  // namespace velbay
