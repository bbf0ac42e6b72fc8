/*
 * Draws a payment split into a typed cash part and a remainder paid by a second method, and
 * commits both as one order. The cash amount and the two chosen method ids are the tab's own
 * state; the amount due and the rules come from the form. A new method choice is stored and the
 * whole tab redrawn, so what is on screen follows from that state. Confirming builds the two
 * tenders from the same values and hands the commit to settle.
 */
#include "features/payment/ui/split_tab.h"

#include "features/payment/ui/amount_card.h"
#include "features/payment/ui/method_dropdown.h"
#include "shared/widgets/money_numpad_widget.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace velbay::payment {

SplitTab::SplitTab(TabContext context)
    : TabPage(std::move(context)),
      m_cashSide(new MethodDropdown("cashMethodDropdown", this)),
      m_cardSide(new MethodDropdown("cardMethodDropdown", this)),
      m_due(new AmountCard("due", true, this)),
      m_cash(new AmountCard("cashPortion", false, this)),
      m_card(new AmountCard("cardRemainder", false, this)),
      m_numpad(new MoneyNumpad),
      m_confirm(new QPushButton)
{
    setObjectName(QStringLiteral("splitTab"));
    m_confirm->setObjectName(QStringLiteral("confirmSplitButton"));
    QVBoxLayout* info = besideKeypad(m_numpad, m_confirm, m_cashAmount, [this] { confirm(); });
    auto* sides = new QHBoxLayout;
    sides->setSpacing(10);
    sides->addWidget(m_cashSide);
    sides->addWidget(m_cardSide);
    info->addLayout(sides);
    info->addWidget(m_due);
    info->addWidget(m_cash);
    info->addWidget(m_card);
    info->addStretch();
    // Each callback redraws from the last inputs, because a choice arrives without any. The id is
    // kept raw and resolved by the form at each use.
    m_cashSide->changed = [this](const QString& id) {
        m_cashChosen = id;
        display(m_inputs);
    };
    m_cardSide->changed = [this](const QString& id) {
        m_cardChosen = id;
        display(m_inputs);
    };
}

void SplitTab::display(const SheetInputs& inputs)
{
    m_inputs = inputs;
    const bool isAr = inputs.isAr;
    const QList<PaymentMethod> list = form().splitMethods();
    m_cashSide->display(sheetText(texts::paymentCashPortion, isAr), form().splitCashMethodFor(m_cashChosen), list,
                        QStringLiteral("cash"), isAr);
    m_cardSide->display(sheetText(texts::paymentCardRemainder, isAr), form().splitCardMethodFor(m_cardChosen), list,
                        QStringLiteral("card"), isAr);
    m_due->display(sheetText(texts::paymentAmountDue, isAr), sheetMoney(form().due(), isAr));
    m_cash->display(sheetText(texts::paymentCashPortion, isAr), sheetMoney(m_cashAmount, isAr));
    // With 10000 due and 4000 typed the rest is 6000. At 10000 or more typed the rest is below 1,
    // so the card shows a dash instead of zero or a negative amount.
    const Piastres rest = form().due() - m_cashAmount;
    m_card->display(sheetText(texts::paymentCardRemainder, isAr),
                    rest >= 1 ? sheetMoney(rest, isAr) : QStringLiteral("—"),
                    rest >= 1 ? AppTheme::AmountState::amount : AppTheme::AmountState::none);
    m_confirm->setText(sheetText(texts::paymentConfirmSplit, isAr));
    m_confirm->setEnabled(!m_busy && form().mayConfirmSplit(m_cashAmount));
}

void SplitTab::confirm()
{
    // The keypad callback calls this directly, so the condition that enables the button is tested
    // again here.
    if (m_busy || !form().mayConfirmSplit(m_cashAmount)) {
        return;
    }
    // The methods are resolved as in display, so the tenders match what was shown. The second
    // amount is the difference, so the two add up to the amount due.
    const QList<PaymentInput> tenders{
        PaymentInput{.method = form().splitCashMethodFor(m_cashChosen),
                     .amountPiastres = m_cashAmount,
                     .providerRef = std::nullopt},
        PaymentInput{.method = form().splitCardMethodFor(m_cardChosen),
                     .amountPiastres = form().due() - m_cashAmount,
                     .providerRef = std::nullopt},
    };
    // The tenders are captured by value and stay as confirmed; the cart and the override total are
    // read when settle runs the function.
    settle([this, tenders] {
        return commits().commitOrder(form().cart(), m_context.afterwards, form().overrideTotal(), tenders,
                                     PaymentKind::split);
    });
}

}  // namespace velbay::payment
