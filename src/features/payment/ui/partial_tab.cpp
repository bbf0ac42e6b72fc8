/*
 * Takes a typed part of the amount due and commits it with the chosen method. Each key and each
 * chip choice changes a member and then calls display with the stored inputs, which recomputes the
 * balance and whether confirming is allowed.
 */
#include "features/payment/ui/partial_tab.h"

#include "features/payment/ui/amount_card.h"
#include "features/payment/ui/method_chips.h"
#include "shared/widgets/money_numpad_widget.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velbay::payment {

PartialTab::PartialTab(TabContext context)
    : TabPage(std::move(context)),
      m_chips(new MethodChips(this)),
      m_explanation(new QLabel(this)),
      m_due(new AmountCard("due", true, this)),
      m_collect(new AmountCard("collect", false, this)),
      m_balance(new AmountCard("balance", false, this)),
      m_numpad(new MoneyNumpad),
      m_confirm(new QPushButton)
{
    setObjectName(QStringLiteral("partialTab"));
    m_confirm->setObjectName(QStringLiteral("chargePartialButton"));
    // The keypad and the button have no parent until this call adopts them. It also keeps a
    // reference to m_amount and writes each typed key into it.
    QVBoxLayout* info = besideKeypad(m_numpad, m_confirm, m_amount, [this] { confirm(); });
    info->addWidget(m_chips);
    m_explanation->setProperty("role", QStringLiteral("muted"));
    m_explanation->setWordWrap(true);
    info->addWidget(m_explanation);
    info->addWidget(m_due);
    info->addWidget(m_collect);
    info->addWidget(m_balance);
    info->addStretch();
    m_chips->chosen = [this](const QString& id) {
        m_chosen = id;
        display(m_inputs);
    };
}

void PartialTab::display(const SheetInputs& inputs)
{
    m_inputs = inputs;
    const bool isAr = inputs.isAr;
    const Piastres due = form().due();
    // Here and in confirm, m_chosen goes through partialMethodFor, so the method given to the
    // chips and the one charged follow the same rule.
    m_chips->display(form().partialMethods(), form().partialMethodFor(m_chosen), isAr, 1);
    m_explanation->setText(sheetText(texts::paymentPartialExplanation, isAr));
    m_due->display(sheetText(texts::paymentAmountDue, isAr), sheetMoney(due, isAr));
    m_collect->display(sheetText(texts::paymentCollectNow, isAr), sheetMoney(m_amount, isAr));
    // With 10000 due and 4000 typed the balance is 6000; with nothing typed a dash stands in its
    // place.
    m_balance->display(sheetText(texts::paymentBalanceAfter, isAr),
                       m_amount >= 1 ? sheetMoney(due - m_amount, isAr) : QStringLiteral("—"),
                       m_amount >= 1 ? AppTheme::AmountState::amount : AppTheme::AmountState::none);
    m_confirm->setText(sheetText(texts::paymentChargePartial, isAr));
    m_confirm->setEnabled(!m_busy && form().mayConfirmPartial(m_amount));
}

QCoro::Task<void> PartialTab::confirm()
{
    if (m_busy || !form().mayConfirmPartial(m_amount)) {
        co_return;
    }
    // A stored partial payment closes the sheet without an id: the order stays open.
    const CartState cart = form().cart();
    // Copied before settle starts, so the commit gets amounts and a method from one moment,
    // whatever keys or redraws come while it runs.
    const Piastres amount = m_amount;
    const Piastres due = form().due();
    const QString methodId = form().partialMethodFor(m_chosen);
    auto committing =
        settle([this, cart, amount, due, methodId] { return commits().commitPartial(cart, amount, due, methodId); });
    co_await std::move(committing);
}

}  // namespace velbay::payment
