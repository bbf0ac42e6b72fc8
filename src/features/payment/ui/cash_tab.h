#pragma once

#include "features/payment/ui/payment_tab_page.h"

class QPushButton;
class QWidget;

namespace velbay {
class FlowLayout;
class MoneyNumpad;
}  // namespace velbay

namespace velbay::payment {

class AmountCard;
class MethodChips;

// Cash: the tendered amount from the keypad or a quick-cash button, the change to hand back.
class CashTab : public TabPage {
public:
    explicit CashTab(TabContext context);

    void display(const SheetInputs& inputs) override;

private:
    void confirm();

    MethodChips* m_chips;
    AmountCard* m_due;
    AmountCard* m_tendered;
    AmountCard* m_change;
    QWidget* m_quick;
    FlowLayout* m_quickRow = nullptr;
    MoneyNumpad* m_numpad;
    QPushButton* m_confirm;
    Piastres m_tenderedAmount = 0;
    QString m_chosen;
};

}  // namespace velbay::payment
