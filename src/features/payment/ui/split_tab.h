#pragma once

#include "features/payment/ui/payment_tab_page.h"

class QPushButton;

namespace velbay {
class MoneyNumpad;
}

namespace velbay::payment {

class AmountCard;
class MethodDropdown;

// Split: a typed cash part, the rest by a second method.
class SplitTab : public TabPage {
public:
    explicit SplitTab(TabContext context);

    void display(const SheetInputs& inputs) override;

private:
    void confirm();

    MethodDropdown* m_cashSide;
    MethodDropdown* m_cardSide;
    AmountCard* m_due;
    AmountCard* m_cash;
    AmountCard* m_card;
    MoneyNumpad* m_numpad;
    QPushButton* m_confirm;
    Piastres m_cashAmount = 0;
    QString m_cashChosen;
    QString m_cardChosen;
};

}  // namespace velbay::payment
