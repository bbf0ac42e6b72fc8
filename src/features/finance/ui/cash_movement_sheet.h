#pragma once

// The bottom sheet in which the cashier records cash brought into the drawer (perhaps from a treasury) or
// paid out of it (an expense, perhaps stock bought), during an open shift:
//     const bool recorded = co_await showCashMovementSheet(this, container(), CashMovementKind::expense, shift.id);
// It answers true when a movement was recorded and false when it was dismissed. A confirm that was
// started goes on when the sheet is dismissed meanwhile: the movement is still recorded.
#include "core/state/container.h"
#include "core/state/lifetime.h"
#include "features/finance/cash_movement_form.h"
#include "shared/widgets/bottom_sheet.h"

#include <QCoro/QCoroTask>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace velbay {

class ExpenseCategoryGrid;
class ExpenseItemList;
class MoneyNumpad;
class QuantityStepper;
class StockItemPicker;
class TopUpSourcePicker;

class CashMovementSheet : public BottomSheet {
    Q_OBJECT
public:
    CashMovementSheet(Container& container, CashMovementKind kind, QString shiftId);

    const CashMovementForm& form() const { return m_form; }
    bool isBusy() const { return m_busy; }

    // The action of "Record".
    QCoro::Task<void> confirm();
    // Ends the sheet's work: answers that arrive later change nothing.
    void close();

    QSize sizeHint() const override;

private:
    void refresh();
    QCoro::Task<void> addItem();

    Container& m_container;
    QString m_shiftId;
    CashMovementForm m_form;
    bool m_busy = false;
    Lifetime* m_open;
    QScrollArea* m_scroll;
    QWidget* m_column;
    QLabel* m_title;
    QLabel* m_amountLabel;
    QLabel* m_amountValue;
    QCheckBox* m_custom;
    QLabel* m_customExplanation;
    QLineEdit* m_customName;
    ExpenseCategoryGrid* m_categories;
    ExpenseItemList* m_items;
    StockItemPicker* m_stockItem;
    QuantityStepper* m_quantity;
    TopUpSourcePicker* m_topUpSource;
    QLineEdit* m_note;
    MoneyNumpad* m_numpad;
    QPushButton* m_record;
};

QCoro::Task<bool> showCashMovementSheet(QWidget* anchor, Container& container, CashMovementKind kind, QString shiftId);

}  // namespace velbay
