#pragma once

#include "core/db/tables/restaurant_tables_table.h"

#include <QHash>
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
    // Where the table's tile goes on the canvas as it is now; every placement goes through here.
    QRect geometryFor(const QString& tableId) const;

signals:
    void tableTapped(const TableRow& table);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place(FloorTile* tile);
    void retextTile(FloorTile* tile);

    QHash<QString, FloorTile*> m_tiles;
    QStringList m_order;
    QSet<QString> m_ready;
    QString m_seatsSuffix;
    QString m_readyText;
    std::function<QString(const QString&)> m_statusText;
};

}  // namespace velbay
