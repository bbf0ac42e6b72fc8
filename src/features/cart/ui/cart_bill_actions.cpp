/*
 * Runs the bill and captain buttons of the cart panel. Both follow the same path: a click starts a
 * coroutine, which sets its busy flag, redraws the buttons, waits for a service, then clears the
 * flag and shows the result in a snack bar. The flags are separate, so one action can run while
 * the other waits.
 */
#include "features/cart/ui/cart_bill_actions.h"

#include "features/cart/bill_print_service.h"
#include "features/cart/captain_call_service.h"
#include "features/cart/cart_notifier.h"
#include "features/cart/ui/cart_panel.h"
#include "shared/l10n/texts.h"
#include "shared/widgets/snack_bar.h"

#include <QPushButton>

namespace velbay {

CartBillActions::CartBillActions(CartPanel& panel)
    : QObject(&panel), m_panel(panel), m_printBill(new QPushButton(&panel)), m_callCaptain(new QPushButton(&panel))
{
    m_printBill->setObjectName(QStringLiteral("printBillButton"));
    m_printBill->setFixedHeight(38);
    m_callCaptain->setObjectName(QStringLiteral("callCaptainButton"));
    m_callCaptain->setFixedSize(40, 28);
    // The returned task is dropped on purpose-free terms: a QCoro task starts at once and runs on
    // without its handle.
    connect(m_printBill, &QPushButton::clicked, this, [this] { printBill(); });
    connect(m_callCaptain, &QPushButton::clicked, this, [this] { callCaptain(); });
}

void CartBillActions::refresh()
{
    const AppLocalizations& l10n = m_panel.l10n();
    m_printBill->setText(QStringLiteral("⎙ ") + l10n(texts::cartPrintBill));
    // An empty cart has no bill, so this button depends on the cart as well as on its own flag.
    m_printBill->setEnabled(!m_printing && !m_panel.cart().value().isEmpty());
    // The phone alone: it shares the row of the table's banner. Its words are its tooltip and its name.
    m_callCaptain->setText(QStringLiteral("☏"));
    m_callCaptain->setToolTip(l10n(texts::cartCallCaptain));
    m_callCaptain->setAccessibleName(l10n(texts::cartCallCaptain));
    m_callCaptain->setEnabled(!m_calling);
}

QCoro::Task<void> CartBillActions::printBill()
{
    // The disabled button does not cover direct calls to this public method, so the flag is
    // checked here too.
    if (m_printing) {
        co_return;
    }
    const Guard alive = m_panel.guard();
    m_printing = true;
    refresh();
    auto printing = m_panel.container().read(billPrintServiceProvider).printBill();
    const BillPrintOutcome outcome = co_await std::move(printing);
    // This object is a child of the panel and is destroyed with it, so after the wait no member
    // may be touched until the guard has been checked.
    if (!alive) {
        co_return;
    }
    m_printing = false;
    refresh();
    // The general error text is the starting value and stays in place for a failed print.
    const TextPair* said = &texts::somethingWentWrong;
    switch (outcome.kind) {
    case BillPrintOutcome::Kind::printed:
        said = &texts::cartBillPrinted;
        break;
    case BillPrintOutcome::Kind::relayed:
        said = &texts::cartBillRelayed;
        break;
    case BillPrintOutcome::Kind::failed:
        break;
    }
    showSnackBar(&m_panel, m_panel.l10n()(*said), std::chrono::seconds(2));
}

QCoro::Task<void> CartBillActions::callCaptain()
{
    if (m_calling) {
        co_return;
    }
    const Guard alive = m_panel.guard();
    m_calling = true;
    refresh();
    auto calling = m_panel.container().read(captainCallServiceProvider).callCaptain();
    const CaptainCallOutcome outcome = co_await std::move(calling);
    if (!alive) {
        co_return;
    }
    m_calling = false;
    refresh();
    const AppLocalizations& l10n = m_panel.l10n();
    if (outcome.kind == CaptainCallOutcome::Kind::called) {
        showSnackBar(&m_panel, l10n(texts::cartCaptainCalled), std::chrono::seconds(2));
    } else {
        showSnackBar(&m_panel, l10n(texts::cartCaptainCallFailed));
    }
}

}  // namespace velbay
