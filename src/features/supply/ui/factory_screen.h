#pragma once

// The factory's view of one production order, opened from the warehouse's production orders with the
// order as it was listed there. Without "inventory.adjust" only the failure message shows. The view is
// chosen once, by the status the order was opened with: a confirmed order shows the bill-of-materials
// approval (the quantities to produce, saved by Recalculate, the raw materials against the stock, the gaps
// and "Approve & start"), an order in progress the production report (what was made and used, with the
// live variance, and its submission); any other status a notice. A refused or failed action keeps what
// was typed; a done one closes the screen. The typed values and their rules live in factory_view.h.
#include "features/supply/factory_view.h"
#include "features/supply/production_order_model.h"
#include "features/supply/supply_action.h"
#include "shared/widgets/screen.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velbay {

class StatePage;
class TopBar;
template <class T>
class LoadedValue;

class FactoryScreen : public Screen {
    Q_OBJECT
public:
    enum class View { refused, notOpen, approval, report };

    FactoryScreen(Container& container, ProductionOrderModel order, QWidget* parent = nullptr);

    const ProductionOrderModel& order() const { return m_order; }
    View view() const { return m_view; }
    StatePage* page() const { return m_page; }
    const BomApproveForm& approvalForm() const { return m_approval; }
    const ProductionReportForm& reportForm() const { return m_report; }

    // The buttons' flows.
    QCoro::Task<void> recalculate();
    QCoro::Task<void> approve();
    QCoro::Task<void> submitReport();

    void retranslate() override;

private:
    void chooseView();
    void refresh();
    QWidget* approvalBody(const ProductionOrderDetailModel& detail);
    QWidget* reportBody();
    void showBusy();
    // After a closing action: done, its notice and back to the screen below; failed or refused, the
    // failure notice with every typed value kept and the buttons free again.
    void closeAfter(SupplyOutcomeKind outcome, TextPair done);

    ProductionOrderModel m_order;
    View m_view = View::refused;
    bool m_chosen = false;
    BomApproveForm m_approval;
    ProductionReportForm m_report;
    LoadedValue<ProductionOrderDetailModel>* m_detail = nullptr;
    LoadedValue<QList<ProductionReportLineModel>>* m_draft = nullptr;
    QMetaObject::Connection m_loaded;
    TopBar* m_topBar;
    StatePage* m_page;
    QVBoxLayout* m_content;
    QWidget* m_body = nullptr;
    QList<QPushButton*> m_actions;
};

}  // namespace velbay
