/*
 * Takes a cash payment: the tendered amount comes from the keypad, a quick-cash button or a tap on
 * the due card, and confirming commits it as a single tender. The tab's own state is the tendered
 * amount and the picked method id. Chips, due card and quick buttons change one of these and call
 * display(), which redraws everything from the state and the form.
 */
#include "features/payment/ui/cash_tab.h"

#include "features/payment/ui/amount_card.h"
#include "features/payment/ui/method_chips.h"
#include "shared/widgets/flow_layout.h"
#include "shared/widgets/money_numpad_widget.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace velbay::payment {

CashTab::CashTab(TabContext context)
    : TabPage(std::move(context)),
      m_chips(new MethodChips(this)),
      m_due(new AmountCard("due", true, this)),
      m_tendered(new AmountCard("tendered", false, this)),
      m_change(new AmountCard("change", false, this)),
      m_quick(new QWidget(this)),
      m_numpad(new MoneyNumpad),
      m_confirm(new QPushButton)
{
    setObjectName(QStringLiteral("cashTab"));
    m_confirm->setObjectName(QStringLiteral("confirmCashButton"));
    QVBoxLayout* info = besideKeypad(m_numpad, m_confirm, m_tenderedAmount, [this] { confirm(); });
    info->addWidget(m_chips);
    info->addWidget(m_due);
    info->addWidget(m_tendered);
    info->addWidget(m_change);
    m_quickRow = new FlowLayout(8, m_quick);
    info->addWidget(m_quick);
    info->addStretch();
    m_chips->chosen = [this](const QString& id) {
        // Kept as picked and resolved by cashMethodFor() at each use, so a method that drops out
        // of the list falls back without clearing the pick.
        m_chosen = id;
        display(m_inputs);
    };
    m_due->setTap([this] {
        // Tapping the due card tenders the exact amount, which leaves zero change.
        m_tenderedAmount = form().due();
        display(m_inputs);
    });
}

void CashTab::display(const SheetInputs& inputs)
{
    // Kept so the handlers can redraw without waiting for new inputs from the sheet.
    m_inputs = inputs;
    const bool isAr = inputs.isAr;
    const Piastres due = form().due();
    m_chips->display(form().cashMethods(), form().cashMethodFor(m_chosen), isAr, 2);
    m_due->display(sheetText(texts::paymentAmountDue, isAr), sheetMoney(due, isAr));
    m_tendered->display(sheetText(texts::paymentAmountTendered, isAr), sheetMoney(m_tenderedAmount, isAr));
    const Piastres change = m_tenderedAmount - due;
    // With 12000 due, 15000 tendered shows 3000; 10000 would be negative and shows a dash.
    if (change >= 0) {
        m_change->display(sheetText(texts::paymentChange, isAr), sheetMoney(change, isAr),
                          AppTheme::AmountState::change);
    } else {
        m_change->display(sheetText(texts::paymentChange, isAr), QStringLiteral("—"), AppTheme::AmountState::none);
    }
    // The suggestions depend on what is due, so old buttons are removed before new ones are added.
    clearLaidOut(m_quickRow);
    for (const Piastres amount : payment::quickCash(due)) {
        auto* button = new QPushButton(sheetMoney(amount, isAr), m_quick);
        button->setObjectName(QStringLiteral("quickCashButton"));
        // The amount is captured by value because the loop variable is gone by the time of the
        // click.
        connect(button, &QPushButton::clicked, this, [this, amount] {
            m_tenderedAmount = amount;
            display(m_inputs);
        });
        m_quickRow->addWidget(button);
    }
    m_confirm->setText(sheetText(texts::paymentConfirmCash, isAr));
    m_confirm->setEnabled(!m_busy && form().mayConfirmCash(m_tenderedAmount));
}

void CashTab::confirm()
{
    // The keypad area also receives this method as a callback, so the conditions are tested here
    // too and not left to the button's enabled state.
    if (m_busy || !form().mayConfirmCash(m_tenderedAmount)) {
        return;
    }
    // The tender records the full amount handed over, with the change beside it: 15000 and 3000
    // for 12000 due. The check above keeps the change from being negative.
    const PaymentInput tender{.method = form().cashMethodFor(m_chosen),
                              .amountPiastres = m_tenderedAmount,
                              .changePiastres = m_tenderedAmount - form().due(),
                              .providerRef = std::nullopt};
    // The tender is copied into the action, while the cart and override total are read when the
    // action runs.
    settle([this, tender] {
        return commits().commitOrder(form().cart(), m_context.afterwards, form().overrideTotal(), {tender},
                                     PaymentKind::cash);
    });
}

}  // namespace velbay::payment
