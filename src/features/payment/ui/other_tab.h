#pragma once

#include "features/payment/ui/payment_tab_page.h"

class QGridLayout;
class QLabel;

namespace velbay {
class SpinnerWidget;
}

namespace velbay::payment {

class AmountCard;

// Card / Other: one button per other method, and the house account for an attached customer; a tap pays
// the whole amount due.
class OtherTab : public TabPage {
public:
    explicit OtherTab(TabContext context);

    void display(const SheetInputs& inputs) override;

private:
    void payWith(const QString& methodId);
    void chargeOnAccount();

    AmountCard* m_due;
    QLabel* m_status;
    SpinnerWidget* m_spinner;
    QWidget* m_buttons;
    QGridLayout* m_grid;
};

}  // namespace velbay::payment
