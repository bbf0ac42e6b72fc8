/*
 * Drives sending the cart to the kitchen and voiding lines already sent. A send makes sure of a
 * table, asks before repeating a full send, fires the cart and maps the result to a message. A
 * void asks for a manager's approval, then what happens to the food, and only then calls the void
 * service. Both are coroutines that check the panel's guard after each wait, and both block a
 * second run: sending with one flag, voiding with a set of line ids.
 */
#include "features/cart/ui/cart_kitchen_actions.h"

#include "features/auth/ui/manager_override_dialog.h"
#include "features/cart/cart_notifier.h"
#include "features/cart/sent_line_void.h"
#include "features/cart/ui/cart_panel.h"
#include "features/kitchen/kitchen_fire_service.h"
#include "shared/l10n/texts.h"
#include "shared/widgets/modal.h"
#include "shared/widgets/plain_dialog.h"
#include "shared/widgets/snack_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>

namespace velbay {
namespace {

// "Is this item wasted, or does it return to stock?": Cancel, "Return to stock" or "Waste".
QCoro::Task<std::optional<VoidDisposition>> askDisposition(QWidget* anchor, const AppLocalizations& l10n)
{
    DialogFrame* dialog = plainDialog(l10n(texts::cartInventory), l10n(texts::cartWasteQuestion));
    // Added as a plain button rather than an answer button, since those answer true or false and
    // Cancel must give neither.
    QPushButton* back = dialog->addButton(l10n(texts::cartDispositionBack), "refuseButton");
    dialog->addAnswerButton(l10n(texts::cartReturnToStock), "returnButton", false);
    dialog->addAnswerButton(l10n(texts::cartWaste), "wasteButton", true, ButtonRole::Primary);
    // Cancel answers nothing, as a tap outside does.
    QObject::connect(back, &QPushButton::clicked, dialog, [dialog] { Modal::of(dialog)->answer(std::nullopt); });
    auto asking = showModal(anchor, dialog, Modal::Kind::Dialog);
    const std::optional<bool> answer = co_await std::move(asking);
    if (!answer) {
        co_return std::nullopt;
    }
    // True comes from the waste button and false from the return button, as they were set up
    // above.
    co_return *answer ? VoidDisposition::waste : VoidDisposition::stock;
}

}  // namespace

// Keeps a pointer to the text pair rather than a translated string; the translation happens when
// the snack bar is shown.
SendOutcome sendOutcomeOf(const KitchenFireResult& result)
{
    using std::chrono::seconds;
    using Kind = KitchenFireResult::Kind;
    switch (result.kind) {
    case Kind::sent:
        return {&texts::cartSentToKitchen, false, seconds(2)};
    case Kind::sentPrinterFailed:
        return {&texts::cartSentPrinterFailed, false, seconds(2)};
    case Kind::noShift:
        return {&texts::cartOpenShiftFirst, true, seconds(4)};
    // Both kinds leave the switch and share the message below it.
    case Kind::noKitchenItems:
    case Kind::printFailed:
        break;
    }
    return {&texts::cartNothingToSend, true, seconds(4)};
}

CartKitchenActions::CartKitchenActions(CartPanel& panel)
    : QObject(&panel), m_panel(panel), m_send(new QPushButton(&panel))
{
    m_send->setObjectName(QStringLiteral("sendToKitchenButton"));
    m_send->setFixedHeight(38);
    // Whether to resend is decided at the click: with unsent items only a normal send runs, and
    // with none left the whole cart is sent again after a question.
    connect(m_send, &QPushButton::clicked, this, [this] { send(!m_panel.cart().value().hasUnsentKitchenItems()); });
    connect(&panel, &CartPanel::sentLineVoidRequested, this,
            [this](const QString& lineId, std::int64_t units) { voidSentLine(lineId, units); });
}

void CartKitchenActions::refresh()
{
    const CartState& cart = m_panel.cart().value();
    // The same test that the click uses, so the arrow on the button matches what a press will do.
    const bool unsent = cart.hasUnsentKitchenItems();
    m_send->setProperty("resend", !unsent);
    m_send->setText((unsent ? QStringLiteral("➤ ") : QStringLiteral("↻ ")) + m_panel.l10n()(texts::cartSendToKitchen));
    // A cart whose lines have no kitchen routing keeps the button disabled even when no send is
    // running.
    m_send->setEnabled(!m_sending && cart.hasRoutedLines());
}

QCoro::Task<void> CartKitchenActions::send(bool resendAll)
{
    if (m_sending) {
        co_return;
    }
    const Guard alive = m_panel.guard();
    // Set before the first wait, so a second press during the table or resend question returns at
    // once.
    m_sending = true;
    refresh();
    std::optional<SendOutcome> outcome;
    try {
        // When this gives false the send ends without a message, but the flag is still cleared
        // below.
        bool goOn = co_await m_panel.ensureTable();
        if (!alive) {
            co_return;
        }
        if (goOn && resendAll) {
            const AppLocalizations& l10n = m_panel.l10n();
            const QString title = l10n(texts::cartResendTitle);
            const QString message = l10n(texts::cartResendMessage);
            const QString again = l10n(texts::cartSendAgain);
            const QString cancel = l10n(texts::cancel);
            const std::optional<bool> answer = co_await showConfirmDialog(&m_panel, title, message, again, cancel);
            if (!alive) {
                co_return;
            }
            // Only an explicit yes goes on; closing the question without an answer counts as no.
            goOn = answer == true;
        }
        if (goOn) {
            const KitchenFireResult result =
                co_await m_panel.container().read(kitchenFireServiceProvider).fire(m_panel.cart(), resendAll);
            if (!alive) {
                co_return;
            }
            outcome = sendOutcomeOf(result);
        }
    } catch (const std::exception&) {
        // An exception can also arrive after the panel is gone, so the guard is checked before the
        // outcome is shown.
        if (!alive) {
            co_return;
        }
        outcome = SendOutcome{&texts::somethingWentWrong, true, std::chrono::seconds(4)};
    }
    m_sending = false;
    refresh();
    // Unset when the user backed out, and then nothing is shown.
    if (outcome) {
        showSnackBar(&m_panel, m_panel.l10n()(*outcome->text), outcome->shownFor,
                     outcome->error ? SnackBarTone::error : SnackBarTone::normal);
    }
}

QCoro::Task<void> CartKitchenActions::voidSentLine(QString lineId, std::int64_t units)
{
    // Minus and a swipe, or two quick taps, ask twice: one void is enough.
    if (m_voiding.contains(lineId)) {
        co_return;
    }
    // The line is looked up afresh by its id, because it may have left the cart since the request
    // was made.
    std::optional<CartLine> line = m_panel.lineById(lineId);
    if (!line || units <= 0) {
        co_return;
    }
    // Caps the request at what the line holds: 5 units asked of a line of 3 become 3, while 2 stay
    // 2. The service voids exactly the quantity of this copy.
    line = line->copyWith({.quantity = std::min(units, line->quantity)});
    const Guard alive = m_panel.guard();
    // Entered before the first dialog opens. Since the set holds ids, only this line is blocked
    // and not the others.
    m_voiding.insert(lineId);
    try {
        Container& c = m_panel.container();
        const AppLocalizations& l10n = m_panel.l10n();
        const bool isAr = l10n.isArabic();
        const QString hint = l10n(texts::cartVoidReasonHint);
        const QString title = l10n(texts::cartVoidSentItem);
        const std::optional<ManagerOverrideResult> approval =
            co_await showManagerOverrideModal(&m_panel, c, hint, QStringLiteral("pos.order.void"), title);
        if (!alive) {
            co_return;
        }
        std::optional<VoidDisposition> disposition;
        // Without an approval the second question is skipped and nothing is voided.
        if (approval) {
            disposition = co_await askDisposition(&m_panel, l10n);
            if (!alive) {
                co_return;
            }
        }
        if (disposition) {
            auto voiding = c.read(sentLineVoidServiceProvider).voidLine(*line, *approval, *disposition, isAr);
            const SentLineVoidOutcome outcome = co_await std::move(voiding);
            if (!alive) {
                co_return;
            }
            switch (outcome.kind) {
            case SentLineVoidOutcome::Kind::voided:
                showSnackBar(&m_panel, l10n(texts::cartItemVoided), std::chrono::seconds(2));
                break;
            case SentLineVoidOutcome::Kind::orderStillOpen:
            // The cashier sees one error text for both kinds, although with an order still open
            // the units have already left the cart.
            case SentLineVoidOutcome::Kind::failed:
                showSnackBar(&m_panel, l10n(texts::somethingWentWrong), std::chrono::seconds(4));
                break;
            case SentLineVoidOutcome::Kind::lineGone:
                // Nothing was changed for a line that had already gone, so no message appears.
                break;
            }
        }
    } catch (const std::exception&) {
        if (!alive) {
            co_return;
        }
        showSnackBar(&m_panel, m_panel.l10n()(texts::somethingWentWrong));
    }
    // Reached after a void, a refusal and a caught exception alike, so the line can be asked about
    // again. Without it, later requests for the same id would be ignored.
    m_voiding.remove(lineId);
}

}  // namespace velbay
