#pragma once

// The bottom sheet in which the cashier refunds some or all of the lines of a paid order, with a
// manager's approval, into the open shift:
//     const bool refunded = co_await showRefundSheet(this, container(), order);
// It answers true when a refund was recorded and false when it was closed any other way. A refund whose
// recording started goes on when the sheet is dismissed meanwhile: it is still recorded, the answer is false.
#include "core/db/tables/orders_table.h"
#include "core/state/container.h"
#include "core/state/lifetime.h"
#include "features/orders/refund_sheet_model.h"
#include "shared/widgets/bottom_sheet.h"

#include <QCoro/QCoroTask>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace velbay {

class RefundSheet : public BottomSheet {
    Q_OBJECT
public:
    RefundSheet(Container& container, OrderRow order);

    const RefundSheetModel& model() const { return m_model; }
    bool loadFailed() const { return m_loadFailed; }

    // The action of the refund button.
    QCoro::Task<void> confirm();
    // Ends the sheet's work: answers that arrive later change nothing.
    void close();

private:
    struct LineRow {
        QLabel* name;
        QLabel* detail;
        QPushButton* minus;
        QLabel* refundQty;
        QPushButton* plus;
    };

    QCoro::Task<void> init();
    void buildLines();
    void refresh();
    void changeRefundQty(qsizetype line, std::int64_t step);

    Container& m_container;
    OrderRow m_order;
    RefundSheetModel m_model;
    bool m_loadFailed = false;
    Lifetime* m_open;
    QStackedWidget* m_pages;
    QWidget* m_loading;
    QLabel* m_failure;
    QLabel* m_title;
    QLabel* m_remainingLabel;
    QLabel* m_remainingValue;
    QVBoxLayout* m_linesColumn;
    std::vector<LineRow> m_lineRows;
    QCheckBox* m_restock;
    QLabel* m_restockNote;
    QLabel* m_methodLabel;
    QComboBox* m_methodField;
    QLabel* m_methodNote;
    QPushButton* m_refund;
};

QCoro::Task<bool> showRefundSheet(QWidget* anchor, Container& container, OrderRow order);

}  // namespace velbay
