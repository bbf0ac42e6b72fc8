#pragma once

#include "features/payment/ui/payment_tab_page.h"

class QLabel;
class QPushButton;

namespace velbay {
class MoneyNumpad;
}

namespace velbay::payment {

class AmountCard;
class MethodChips;

// Partial: part of a fired order's amount due now, the order staying open with the rest.
class PartialTab : public TabPage {
public:
    explicit PartialTab(TabContext context);

    void display(const SheetInputs& inputs) override;

private:
    QCoro::Task<void> confirm();

    MethodChips* m_chips;
    QLabel* m_explanation;
    AmountCard* m_due;
    AmountCard* m_collect;
    AmountCard* m_balance;
    MoneyNumpad* m_numpad;
    QPushButton* m_confirm;
    Piastres m_amount = 0;
    QString m_chosen;
};

}  // namespace velbay::payment
