#pragma once

#include "core/db/tables/restaurant_tables_table.h"

#include <QPushButton>

namespace velbay {

// One table on the floor: its label (scaled down to fit), seats and status in the status colours, on a
// rounded tint, with the READY pill in its top trailing corner while the kitchen reports its order ready.
// Painted in one pass so that a status change repaints one tile and nothing else; a button underneath, so
// that it takes taps and keys as every other button of the till does.
class FloorTile : public QPushButton {
    Q_OBJECT
public:
    explicit FloorTile(QWidget* parent = nullptr);

    const TableRow& table() const { return m_table; }
    bool isReady() const { return m_ready; }

    // Answer whether anything shown changed (and repaint then).
    bool setTable(const TableRow& table);
    bool setReady(bool ready);
    // The words of the tile in the current language: the seats suffix, the status label and the pill.
    void setTexts(const QString& seatsSuffix, const QString& statusText, const QString& readyText);

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TableRow m_table;
    bool m_ready = false;
    QString m_seatsSuffix;
    QString m_statusText;
    QString m_readyText;
};

}  // namespace velbay
