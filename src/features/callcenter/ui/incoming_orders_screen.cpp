/*
 * Shows the branch's waiting orders as cards and lets the cashier take one into the cart. A change
 * of the provider and retranslate() both lead to refresh(), which throws the cards away and builds
 * them again from the provider's current value. A card's button starts accept(), whose outcome
 * ends either in acceptedIntoCart() or in a snack bar. Since accept() suspends, the screen may be
 * gone when it resumes, and its guard covers that.
 */
#include "features/callcenter/ui/incoming_orders_screen.h"

#include "core/utils/money.h"
#include "features/callcenter/callcenter_texts.h"
#include "features/callcenter/incoming_card_text.h"
#include "features/callcenter/incoming_order_acceptance.h"
#include "features/callcenter/pending_incoming_orders.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/spinner_widget.h"
#include "shared/widgets/state_page.h"
#include "shared/widgets/text_alignment.h"
#include "shared/widgets/top_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velbay {

IncomingOrdersScreen::IncomingOrdersScreen(Container& container)
    : Screen(container), m_topBar(new TopBar(this)), m_cards(new QVBoxLayout)
{
    setObjectName(QStringLiteral("IncomingOrdersScreen"));
    m_topBar->addLanguageToggle(container.read(localeProvider));

    m_page = StatePage::cardList(m_cards, QStringLiteral("incoming"));
    setBody(m_topBar, m_page);

    // The connection reports later changes only. Nothing is filled here, so the first texts and
    // cards come from retranslate() or from the first change, whichever is earlier.
    connect(&container.read(pendingIncomingOrdersProvider), &StateHolderBase::changed, this,
            &IncomingOrdersScreen::refresh);
}

void IncomingOrdersScreen::retranslate()
{
    const AppLocalizations& text = l10n();
    m_topBar->setTitle(text(texts::hubIncomingOrders));
    m_page->errorMessage()->setText(text(callcenter_texts::loadError));
    m_page->emptyMessage()->setText(text(callcenter_texts::empty));
    // Cards carry translated words fixed when they were built, so a change of language has to
    // rebuild them.
    refresh();
}

void IncomingOrdersScreen::refresh()
{
    const AsyncValue<QList<IncomingOrder>>& orders = container().read(pendingIncomingOrdersProvider).value();
    // Anything but a ready value counts as an empty list, so the cards of an earlier answer go
    // away. For that reason showValue() gets the whole value too: emptiness alone would not tell a
    // branch without orders from one still loading.
    const QList<IncomingOrder> list =
        orders.isReady() ? orders.data.value_or(QList<IncomingOrder>{}) : QList<IncomingOrder>{};
    m_page->showValue(orders, list.isEmpty());
    StatePage::clearCards(m_cards);
    for (const IncomingOrder& order : list) {
        m_cards->addWidget(cardFor(order));
    }
}

QWidget* IncomingOrdersScreen::cardFor(const IncomingOrder& order)
{
    const AppLocalizations& text = l10n();
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("incomingCard"));
    card->setProperty("role", QStringLiteral("card"));
    card->setProperty("orderId", order.id());
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 12, 12);
    auto* words = new QVBoxLayout;
    auto* customer = new QLabel(incomingCardTitle(order, text), card);
    customer->setObjectName(QStringLiteral("incomingCustomer"));
    auto* details = new QLabel(incomingCardDetails(order, text), card);
    details->setObjectName(QStringLiteral("incomingDetails"));
    details->setWordWrap(true);
    auto* total = new QLabel(formatMoney(order.totalPiastres(), text.localeName()), card);
    total->setObjectName(QStringLiteral("incomingTotal"));
    for (QLabel* label : {customer, details, total}) {
        alignToStart(label, text.direction());
        words->addWidget(label);
    }
    row->addLayout(words, 1);
    auto* acceptButton = new QPushButton(text(callcenter_texts::accept), card);
    acceptButton->setObjectName(QStringLiteral("acceptIncomingButton"));
    acceptButton->setProperty("role", QStringLiteral("primary"));
    acceptButton->setCursor(Qt::PointingHandCursor);
    row->addWidget(acceptButton, 0, Qt::AlignVCenter);
    // The lambda keeps its own copy of the order, because refresh() may replace the list and this
    // card at any answer.
    connect(acceptButton, &QPushButton::clicked, this, [this, order] { accept(order); });
    return card;
}

// The order is taken by value so that it lives in the coroutine's frame; a reference could dangle
// once the first co_await returns to the event loop.
QCoro::Task<void> IncomingOrdersScreen::accept(IncomingOrder order)
{
    using Kind = AcceptIncomingOutcome::Kind;
    const Guard alive = guard();
    AcceptIncomingOutcome outcome;
    try {
        auto accepting = container().read(incomingOrderAcceptanceProvider).accept(std::move(order));
        outcome = co_await std::move(accepting);
    } catch (const std::exception&) {
        // A thrown error joins the failures the service reports itself, so both show the same
        // message.
        outcome.kind = Kind::failed;
    }
    // After the await, the screen must not be touched before this check: the signal, l10n() and
    // the snack bar below all use it.
    if (!alive) {
        co_return;
    }
    switch (outcome.kind) {
    case Kind::inCart:
        emit acceptedIntoCart();
        break;
    case Kind::noShift:
        showSnackBar(this, l10n()(callcenter_texts::openShiftFirst));
        break;
    case Kind::takenElsewhere:
        showSnackBar(this, l10n()(callcenter_texts::acceptedElsewhere));
        break;
    case Kind::failed:
        showSnackBar(this, l10n()(texts::somethingWentWrong));
        break;
    }
}

}  // namespace velbay
