/*
 * Lists a shift's orders as cards under a search box and runs the reprint, void and refund chosen
 * from a card's menu. A change in the orders or the search text calls refresh(), which filters the
 * list and rebuilds the cards; a change of actor goes through retranslate(), since the title
 * depends on the permission too. The void and refund handlers are coroutines that wait for a
 * dialog, so they hold a guard and check it before touching the screen again. They don't edit the
 * cards themselves: those change when the watched orders do.
 */
#include "features/orders/ui/orders_history_screen.h"

#include "core/session/current_actor.h"
#include "features/auth/ui/manager_override_dialog.h"
#include "features/orders/ui/orders_history_texts.h"
#include "features/orders/ui/refund_sheet.h"
#include "features/receipt/receipt_content.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/theme/badge_style.h"
#include "shared/theme/menu_style.h"
#include "shared/widgets/icons.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/spinner_widget.h"
#include "shared/widgets/state_page.h"
#include "shared/widgets/text_alignment.h"
#include "shared/widgets/top_bar.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace velbay {
namespace {

constexpr int kNumberWidth = 96;
// Set on a tile to its order's id. eventFilter() uses its presence to tell a tile from other
// watched objects, and its value to know which order was tapped.
const char* const kOrderIdProperty = "orderId";

struct Badge {
    // Points at one of the constexpr texts, which live as long as the program, so a badge can be
    // returned by value and translated by the caller.
    const TextPair* label;
    QColor colour;
};

// A status that none of the branches names is shown as open, so a new status needs its own branch
// here or it will read "Open".
Badge statusBadgeOf(const QString& status)
{
    if (status == OrderStatus::voided) {
        return {&texts::historyStatusVoided, AppTheme::danger};
    }
    if (status == OrderStatus::refunded) {
        return {&texts::historyStatusRefunded, AppTheme::danger};
    }
    if (status == OrderStatus::partiallyRefunded) {
        return {&texts::historyStatusPartiallyRefunded, AppTheme::amber};
    }
    if (status == OrderStatus::paid) {
        return {&texts::historyStatusPaid, AppTheme::success};
    }
    return {&texts::historyStatusOpen, AppTheme::indigo};
}

// The till's own number is the one its receipt shows until the server's arrives, so the cashier can find
// the order by it; the words say it is not final. In a right-to-left line "#7" needs a left-to-right mark
// before it, or the number is drawn before its sign ("7#").
QString pendingNumberLabel(const AppLocalizations& text, std::optional<std::int64_t> localNumber)
{
    // With local number 7 the English label is "Pending #7"; without a number it is the bare
    // "Pending #".
    if (!localNumber) {
        return text(texts::historyPendingNumber);
    }
    const QString mark = text.direction() == Qt::RightToLeft ? QStringLiteral("\u200E") : QString();
    return text(texts::historyPendingWords) + QLatin1Char(' ') + mark + QLatin1Char('#') +
           QString::number(*localNumber);
}

// The label is made without a parent; it gets one when the layout it is added to becomes part of
// the tile.
QLabel* badgeLabel(const QString& text, const QColor& colour, bool outlined, const char* name)
{
    auto* badge = new QLabel(text);
    badge->setObjectName(QString::fromLatin1(name));
    AppTheme::tintBadge(badge, colour, outlined);
    return badge;
}

}  // namespace

// `orders` must not be null: it is connected here and read at each refresh(). The texts are left
// to retranslate() and the tiles to refresh().
OrdersHistoryScreen::OrdersHistoryScreen(Container& container, std::unique_ptr<ShiftOrders> orders)
    : Screen(container),
      m_topBar(new TopBar(this)),
      m_search(new QLineEdit),
      m_tiles(new QVBoxLayout),
      m_orders(std::move(orders))
{
    setObjectName(QStringLiteral("OrdersHistoryScreen"));
    m_topBar->addLanguageToggle(container.read(localeProvider));
    // Made here and not in the initializer list because it needs m_tiles: members are initialized
    // in the order they are declared, and m_page is declared before m_tiles.
    m_page = StatePage::cardList(m_tiles, QStringLiteral("history"), {.margins = {24, 0, 24, 24}, .spacing = 10});
    m_page->emptyMessage()->setProperty("role", QStringLiteral("muted"));

    auto* body = new QWidget;
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 16, 0, 0);
    m_search->setObjectName(QStringLiteral("historySearch"));
    // A hint for on-screen keyboards. It validates nothing, so the query can still hold characters
    // other than digits.
    m_search->setInputMethodHints(Qt::ImhDigitsOnly);
    m_search->addAction(QIcon(icons::search(18, AppTheme::mutedText)), QLineEdit::LeadingPosition);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(24, 0, 24, 12);
    searchRow->addWidget(m_search);
    bodyColumn->addLayout(searchRow);
    bodyColumn->addWidget(m_page, 1);
    setBody(m_topBar, body);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        // " 12 " searches for "12", and spaces alone count as an empty query.
        m_query = text.trimmed();
        refresh();
    });
    connect(m_orders.get(), &StateHolderBase::changed, this, &OrdersHistoryScreen::refresh);
    // The new actor may gain or lose the history permission, which picks the title as well as the
    // orders listed, so refresh() alone would leave the old title standing.
    connect(&container.read(currentActorProvider), &StateHolderBase::changed, this, &OrdersHistoryScreen::retranslate);
}

OrdersHistoryScreen::~OrdersHistoryScreen() = default;

// Read anew at each call and not stored, so the title and the list follow whoever is acting now.
bool OrdersHistoryScreen::mayViewHistory() const
{
    return container().read(currentActorProvider).value().hasPermission(kViewHistoryPermission);
}

void OrdersHistoryScreen::retranslate()
{
    const AppLocalizations& text = l10n();
    m_topBar->setTitle(text(mayViewHistory() ? texts::posRecentOrders : texts::historyOpenOrders));
    m_search->setPlaceholderText(text(texts::historySearchHint));
    m_page->errorMessage()->setText(text(texts::somethingWentWrong));
    m_page->emptyMessage()->setText(text(texts::historyEmpty));
    // The tiles carry translated texts of their own and have no way to be relabelled, so they are
    // rebuilt in the new language.
    refresh();
}

void OrdersHistoryScreen::refresh()
{
    const AsyncValue<std::vector<OrderRow>>& orders = m_orders->value();
    // The permission is applied before the search, so a query can't bring up an order the actor
    // may not see. Until the orders are ready the list is empty.
    const std::vector<OrderRow> shown =
        orders.isReady()
            ? filterOrders(visibleOrders(orders.data.value_or(std::vector<OrderRow>{}), mayViewHistory()), m_query)
            : std::vector<OrderRow>{};
    // Emptiness is judged after both filters: a search that matches nothing counts as an empty
    // list even when the shift has orders.
    m_page->showValue(orders, shown.empty());
    // Without this the new tiles would be added below the old ones.
    StatePage::clearCards(m_tiles);
    for (const OrderRow& order : shown) {
        m_tiles->addWidget(tileFor(order));
    }
}

// Builds a card as a snapshot of `order`. Nothing in it is updated later; a change shows when
// refresh() makes a new card.
QWidget* OrdersHistoryScreen::tileFor(const OrderRow& order)
{
    const AppLocalizations& text = l10n();
    auto* tile = new QFrame;
    tile->setObjectName(QStringLiteral("orderTile"));
    tile->setProperty("role", QStringLiteral("card"));
    tile->setProperty(kOrderIdProperty, order.id);
    // The labels ignore mouse events, so a release over one of them passes on to the tile and
    // reaches this filter as well.
    tile->installEventFilter(this);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(16, 12, 16, 12);

    auto* number = new QLabel(tile);
    number->setObjectName(QStringLiteral("orderNumber"));
    number->setMinimumWidth(kNumberWidth);
    // The server's number wins once it is known; until then the till's own is shown in muted text.
    if (order.serverOrderNumber) {
        number->setText(QStringLiteral("#") + QString::number(*order.serverOrderNumber));
        AppTheme::tintStrongText(number, AppTheme::indigo);
    } else {
        number->setText(pendingNumberLabel(text, order.localOrderNumber));
        AppTheme::tintStrongText(number, AppTheme::mutedText);
    }
    alignToStart(number, text.direction());
    row->addWidget(number);

    auto* middle = new QVBoxLayout;
    auto* when = new QLabel(receiptDateTime(order.createdAtUtcMs), tile);
    when->setObjectName(QStringLiteral("orderTime"));
    alignToStart(when, text.direction());
    middle->addWidget(when);
    auto* badges = new QHBoxLayout;
    const Badge status = statusBadgeOf(order.status);
    badges->addWidget(badgeLabel(text(*status.label), status.colour, false, "statusBadge"));
    if (order.syncStatus == OrderSyncStatus::pending) {
        badges->addWidget(badgeLabel(text(texts::historyPendingSync), AppTheme::indigo, true, "syncBadge"));
    }
    badges->addStretch();
    middle->addLayout(badges);
    // The stretch gives the spare width to the middle column, which pushes the total and the menu
    // button to the row's end.
    row->addLayout(middle, 1);

    auto* total = new QLabel(formatMoney(order.totalPiastres, text.localeName()), tile);
    total->setObjectName(QStringLiteral("orderTotal"));
    total->setProperty("strong", true);
    row->addWidget(total);

    auto* more = new QToolButton(tile);
    more->setObjectName(QStringLiteral("orderMenu"));
    more->setText(QStringLiteral("⋮"));
    more->setPopupMode(QToolButton::InstantPopup);
    // setMenu() does not take ownership, so the button is made the menu's parent and the menu goes
    // when the tile does.
    auto* menu = new QMenu(more);
    menu->setObjectName(QStringLiteral("orderActions"));
    AppTheme::styleMenu(menu);
    for (const OrderAction action : orderActionsFor(order)) {
        switch (action) {
        case OrderAction::reprint:
            // The actions capture a copy of the order, because `order` refers into refresh()'s
            // local list, which is gone by the time of a click.
            connect(menu->addAction(text(texts::historyReprint)), &QAction::triggered, this,
                    [this, order] { reprint(order); });
            break;
        case OrderAction::voidOrder:
            connect(AppTheme::markDanger(menu->addAction(text(texts::historyVoid))), &QAction::triggered, this,
                    [this, order] { voidOrder(order); });
            break;
        case OrderAction::refund:
            connect(AppTheme::markDanger(menu->addAction(text(texts::historyRefund))), &QAction::triggered, this,
                    [this, order] { refund(order); });
            break;
        }
    }
    more->setMenu(menu);
    row->addWidget(more);
    return tile;
}

// Turns the release of a mouse button, whichever it is, over a tile into receiptAsked. Returning
// true ends the event there; other events go on to the base class.
bool OrdersHistoryScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && watched->property(kOrderIdProperty).isValid()) {
        emit receiptAsked(watched->property(kOrderIdProperty).toString());
        return true;
    }
    return Screen::eventFilter(watched, event);
}

void OrdersHistoryScreen::reprint(const OrderRow& order)
{
    emit receiptAsked(order.id);
}

// Takes the order by value so that the coroutine's frame owns it: the tile and the menu action it
// came from may be replaced while the dialog is open.
QCoro::Task<void> OrdersHistoryScreen::voidOrder(OrderRow order)
{
    if (order.status == OrderStatus::voided) {
        co_return;
    }
    // Made before the first wait and checked after each one: the screen may be gone when the
    // coroutine resumes, and its members must not be touched then.
    const Guard alive = guard();
    const AppLocalizations& text = l10n();
    std::optional<ManagerOverrideResult> approval;
    try {
        auto asking = showManagerOverrideModal(this, container(), text(texts::historyVoidHint), kVoidOrderPermission,
                                               text(texts::historyVoidTitle));
        approval = co_await std::move(asking);
    } catch (const std::exception&) {
        // A dialog that fails counts as one that was dismissed: without an approval nothing is
        // voided.
        approval.reset();
    }
    if (!alive || !approval) {
        co_return;
    }
    // The void lives with the container: leaving the screen does not stop an order half voided.
    auto running = container().read(orderVoidProvider).run(std::move(order), *approval);
    const OrderVoidOutcome outcome = co_await std::move(running);
    if (!alive) {
        co_return;
    }
    switch (outcome.kind) {
    case OrderVoidOutcome::Kind::voided:
        // The texts are read again because the language may have changed during the waits.
        showSnackBar(this, l10n()(texts::historyVoided));
        co_return;
    // An order found already voided gets no message, while a failed void and a failed audit show
    // the same error.
    case OrderVoidOutcome::Kind::alreadyVoided:
        co_return;
    case OrderVoidOutcome::Kind::voidFailed:
    case OrderVoidOutcome::Kind::auditFailed:
        showError();
        co_return;
    }
}

QCoro::Task<void> OrdersHistoryScreen::refund(OrderRow order)
{
    // Voided and fully refunded orders are among those that end here; a partially refunded one can
    // be refunded again.
    if (order.status != OrderStatus::paid && order.status != OrderStatus::partiallyRefunded) {
        co_return;
    }
    const Guard alive = guard();
    bool refunded = false;
    try {
        auto refunding = showRefundSheet(this, container(), std::move(order));
        refunded = co_await std::move(refunding);
    } catch (const std::exception&) {
        refunded = false;
    }
    // A refund still being recorded when the sheet is dismissed answers false, so it finishes
    // without this message.
    if (alive && refunded) {
        showSnackBar(this, l10n()(texts::historyRefundedDone));
    }
}

}  // namespace velbay
