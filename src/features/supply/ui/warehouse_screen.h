#pragma once

// Where a user with "inventory.transfer" works for one of the tenant's warehouses, in three tabs: the
// branches' submitted requests added up per item, each with the quantity to confirm and what it leaves in
// the warehouse, and the button that turns them into the warehouse's purchase and production orders; the
// warehouse's purchase orders; its production orders, of which a confirmed or started one opens the factory
// screen. With more than one warehouse a drop-down above the tabs picks the one worked for (the first by
// name until another is picked). Without the permission only the failure message shows.
#include "features/supply/production_order_model.h"
#include "shared/widgets/screen.h"

#include <QMetaObject>

class QComboBox;
class QLabel;
class QTabWidget;

namespace velbay {

class StatePage;
class TopBar;
class WarehouseTab;

class WarehouseScreen : public Screen {
    Q_OBJECT
public:
    explicit WarehouseScreen(Container& container);

    StatePage* page() const { return m_page; }
    // Shown only with more than one warehouse.
    QComboBox* warehousePicker() const { return m_picker; }
    QTabWidget* tabs() const { return m_tabs; }
    // The warehouse the tabs show; empty until the list is read.
    QString warehouseId() const { return m_warehouseId; }

    // Asks for the factory screen of `order`, as listed.
    void openFactory(const ProductionOrderModel& order);

    void retranslate() override;

signals:
    // A confirmed or started production order was tapped: the app opens the factory's view of it.
    void factoryAsked(const ProductionOrderModel& order);

private:
    bool mayTransfer() const;
    void refresh();
    void showWarehouse(const QString& warehouseId);

    TopBar* m_topBar;
    StatePage* m_page;
    QWidget* m_pickerRow;
    QLabel* m_pickerLabel;
    QComboBox* m_picker;
    QTabWidget* m_tabs;
    QList<WarehouseTab*> m_tabPages;
    QString m_chosenId;     // picked by the user; empty until then
    QString m_warehouseId;  // shown
};

}  // namespace velbay
