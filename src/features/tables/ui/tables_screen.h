#pragma once

#include "core/db/tables/restaurant_tables_table.h"
#include "features/tables/floor_plan.h"
#include "features/tables/floor_plan_state.h"
#include "features/tables/floor_table_service.h"
#include "shared/widgets/screen.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;

namespace velbay {

class FloorActionSheet;
class FloorCanvas;
class StatePage;

// The branch's floor plan: the tables as tiles tinted by status, section chips when there are two
// sections or more, and the READY badge of tables whose order the kitchen reported ready.
// Normal mode: a tap opens the table's sheet (open its order, seat, reserve, transfer, close the bill, free
// it); "Open order" is answered by orderAsked, which the app's flow turns into the selling screen. The sheet
// shows the table as the floor does and follows it while open: a change from another till redraws its status
// and entries, and a table that is gone closes it.
// Pick mode: a free, reserved or cleaning table leaves the screen answering its TableRow
// (Navigator::pushForAnswer); a busy one is refused with a snack bar; going back answers nothing.
// Both modes add tables with the floating +.
// Arranging (normal mode only, switched by the top bar's button): a band under the section chips says how,
// taps do nothing, tiles are dragged and resized, and each drag is saved on release; a failed save says so.
class TablesScreen : public Screen {
    Q_OBJECT
public:
    // Its changes go through floorTableServiceProvider, which tells whoever follows moved orders. `watches`:
    // the branch's tables and ready orders it shows (floorWatchesProvider); the screen starts them.
    TablesScreen(Container& container, bool pickMode, FloorWatches watches);
    ~TablesScreen() override;

    bool pickMode() const { return m_pickMode; }
    FloorPlanState& floorState() const { return *m_state; }
    FloorCanvas* canvas() const { return m_canvas; }

    void start() override;
    void retranslate() override;

signals:
    // The cashier asked to open the table's running order (or start one) on this till.
    void orderAsked(const TableRow& table);

private:
    void refresh();
    void refreshChips(const std::vector<QString>& keys, const std::optional<QString>& selected);
    void tableTapped(const TableRow& table);
    // The table's row in the latest list of the branch's tables; none when the list does not hold it.
    std::optional<TableRow> latestRowOf(const QString& tableId) const;
    // The open sheet follows its table: it shows the table's new state, or closes when the table is gone.
    void keepSheetCurrent();
    void showArranging();
    QCoro::Task<void> saveLayout(QString tableId, TableLayout layout, quint64 drag);
    QCoro::Task<void> openActions(TableRow tapped);
    QCoro::Task<void> runAction(TableAction action, TableRow table);
    QCoro::Task<void> transfer(TableRow source);
    QCoro::Task<void> addTable();
    QCoro::Task<void> addTableSteps();
    void showOutcome(const FloorTableOutcome& outcome);
    QString statusText(const QString& statusWire) const;

    bool m_pickMode;
    FloorTableService& m_service;
    FloorPlanState* m_state;
    ReadyOrdersWatch* m_ready;
    TopBar* m_topBar;
    QToolButton* m_arrange = nullptr;
    StatePage* m_page;
    QWidget* m_chips;
    QHBoxLayout* m_chipRow;
    QLabel* m_arrangeHint;
    std::vector<QString> m_chipKeys;
    FloorCanvas* m_canvas;
    QPushButton* m_add;
    QPointer<FloorActionSheet> m_sheet;
};

}  // namespace velbay
