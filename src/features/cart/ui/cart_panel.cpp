/*
 * Lays out the cart column and keeps it in step with the cart, the language, the user, the tables,
 * the channels, the discounts, the held carts and the tenant settings. Control runs in a loop: a
 * tap changes the cart through the notifier, the notifier reports a change, and refresh() redraws
 * the whole panel from state, so handlers seldom touch a widget themselves. Taking units off a
 * line the kitchen already has is not done here; it is passed on as a sentLineVoidRequested
 * signal. Actions that open a dialog are coroutines, which check a guard once the dialog closes,
 * since the panel may have ended meanwhile, and read anything they need from the cart again.
 */
#include "features/cart/ui/cart_panel.h"

#include "core/repositories/channels_repository.h"
#include "core/repositories/orders_repository.h"
#include "core/session/current_actor.h"
#include "core/session/pos_session_notifier.h"
#include "features/auth/ui/manager_override_dialog.h"
#include "features/cart/amount_due.h"
#include "features/cart/cart_entry.h"
#include "features/cart/cart_notifier.h"
#include "features/cart/cart_price_changes.h"
#include "features/cart/charge_gate.h"
#include "features/cart/discount_approval.h"
#include "features/cart/held_carts_notifier.h"
#include "features/cart/ui/cart_bill_actions.h"
#include "features/cart/ui/cart_field_dialog.h"
#include "features/cart/ui/cart_kitchen_actions.h"
#include "features/cart/ui/cart_line_tile.h"
#include "features/cart/ui/cart_totals.h"
#include "features/cart/ui/discount_section.h"
#include "features/cart/ui/hold_recall_bar.h"
#include "features/cart/ui/order_context_widgets.h"
#include "features/tables/branch_tables.h"
#include "features/tables/ui/table_picker.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/l10n/texts.h"
#include "shared/widgets/modal.h"
#include "shared/widgets/screen.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/touch_scrolling.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace velbay {
namespace {

constexpr int kChargeHeight = 44;
// The lines keep room for about two tiles however short the window.
constexpr int kLinesMinHeight = 120;
// Either of these two permissions is enough for refresh() to show the Charge button; a user with
// neither does not see it.
const QString kPaymentCash = QStringLiteral("pos.payment.cash");
const QString kPaymentCard = QStringLiteral("pos.payment.card");

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("divider"));
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    return line;
}

// A line counts as sent as soon as one of its units is: quantity 3 with sentQty 1 is sent. Callers
// then turn a reduction into a void request instead of editing the cart directly.
bool isSent(const CartLine& line)
{
    return line.quantity > 0 && line.sentQty > 0;
}

}  // namespace

// Members are initialised in the order the class declares them, not in the order written here, so
// m_lines has to be declared before m_linesLayout, which is built on it. The bill and kitchen
// helpers receive the panel while it is still being constructed; they must exist before the body
// runs, because their buttons are placed in the layouts below.
CartPanel::CartPanel(Container& container, ChargeAction onCharge, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_onCharge(std::move(onCharge)),
      m_shown(new Lifetime(this)),
      m_newOrder(new QPushButton(this)),
      m_orderType(new OrderTypeSelector(this)),
      m_channel(new ChannelSelector(this)),
      m_deliverySlot(new QVBoxLayout),
      m_banner(new OrderContextBanner(this)),
      m_upper(new QScrollArea(this)),
      m_empty(new QLabel(this)),
      m_linesArea(new QScrollArea(this)),
      m_lines(new QWidget),
      m_linesLayout(new QVBoxLayout(m_lines)),
      m_discounts(new DiscountSection(*this, this)),
      m_totals(new CartTotals(this)),
      m_holdRecall(new HoldRecallBar(*this, this)),
      m_kitchenRow(new QWidget(this)),
      m_captainSlot(new QWidget(this)),
      m_charge(new QPushButton(this)),
      m_bill(new CartBillActions(*this)),
      m_kitchen(new CartKitchenActions(*this))
{
    setObjectName(QStringLiteral("cartPanel"));
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 8);
    column->setSpacing(2);

    // Hold, Recall and New order head the column, above everything that comes and goes with the order
    // type, the table and the lines: nothing above them can push them, so a finger aimed at one never lands
    // on a row that has just appeared there.
    auto* top = new QHBoxLayout;
    top->setContentsMargins(12, 0, 12, 0);
    top->setSpacing(8);
    top->addWidget(m_holdRecall, 1);
    m_newOrder->setObjectName(QStringLiteral("newOrderButton"));
    m_newOrder->setProperty("role", QStringLiteral("link"));
    top->addWidget(m_newOrder);
    column->addLayout(top);
    connect(m_newOrder, &QPushButton::clicked, this, [this] { startNewOrder(); });

    // Everything down to the lines shares one area that scrolls only when the window is too short for it
    // (a delivery form on a 600-pixel screen); the totals, the discount and the kitchen and Charge buttons
    // below stay in view, so no total is ever cut at the area's edge. Where the height allows, the area
    // fits exactly and the lines alone scroll. The discount stands under the totals, on the buttons: it
    // keeps its place whatever the lines and the totals hold.
    m_upper->setObjectName(QStringLiteral("cartUpper"));
    m_upper->setProperty("role", QStringLiteral("plain"));
    m_upper->setFrameShape(QFrame::NoFrame);
    m_upper->setWidgetResizable(true);
    m_upper->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* upper = new QWidget;
    auto* upperColumn = new QVBoxLayout(upper);
    upperColumn->setContentsMargins(0, 0, 0, 0);
    upperColumn->setSpacing(2);

    for (QWidget* context : std::initializer_list<QWidget*>{m_orderType, m_channel}) {
        auto* padded = new QHBoxLayout;
        padded->setContentsMargins(12, 0, 12, 0);
        padded->addWidget(context);
        upperColumn->addLayout(padded);
    }
    m_deliverySlot->setContentsMargins(12, 0, 12, 0);
    upperColumn->addLayout(m_deliverySlot);
    // "Call captain" stands at the end of the table's banner, its place kept while it is hidden: it comes
    // with the first kitchen send and must push nothing aside.
    auto* banner = new QHBoxLayout;
    banner->setContentsMargins(12, 0, 12, 0);
    banner->addWidget(m_banner, 1);
    m_captainSlot->setObjectName(QStringLiteral("captainSlot"));
    auto* captain = new QHBoxLayout(m_captainSlot);
    captain->setContentsMargins(0, 0, 0, 0);
    captain->addWidget(m_bill->callCaptainButton());
    QSizePolicy keptPlace = m_captainSlot->sizePolicy();
    keptPlace.setRetainSizeWhenHidden(true);
    m_captainSlot->setSizePolicy(keptPlace);
    banner->addWidget(m_captainSlot);
    upperColumn->addLayout(banner);
    upperColumn->addWidget(divider(upper));

    m_empty->setObjectName(QStringLiteral("cartEmpty"));
    m_empty->setProperty("role", QStringLiteral("muted"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    // The same minimum as the lines area, which takes this label's place when the first line
    // arrives, so the swap does not change the least height the upper area needs.
    m_empty->setMinimumHeight(kLinesMinHeight);
    m_linesArea->setObjectName(QStringLiteral("cartLines"));
    m_linesArea->setProperty("role", QStringLiteral("plain"));
    m_linesArea->setFrameShape(QFrame::NoFrame);
    m_linesArea->setWidgetResizable(true);
    m_linesArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_linesArea->setMinimumHeight(kLinesMinHeight);
    m_linesLayout->setContentsMargins(4, 0, 4, 0);
    m_linesLayout->setSpacing(0);
    // m_lines was created without a parent; from here the scroll area owns it, and with it the
    // tiles.
    m_linesArea->setWidget(m_lines);
    // A line tells a sideways swipe from a scroll and hands the scroll over.
    handedDragScroller(*m_linesArea);
    // The label and the lines area both get the stretch, but refreshLines() shows just one of them
    // at a time, so whichever is visible takes all the spare height.
    upperColumn->addWidget(m_empty, 1);
    upperColumn->addWidget(m_linesArea, 1);

    m_upper->setWidget(upper);
    column->addWidget(m_upper, 1);
    column->addWidget(divider(this));
    column->addWidget(m_totals);
    column->addWidget(m_discounts);

    m_kitchenRow->setObjectName(QStringLiteral("kitchenRow"));
    auto* kitchen = new QHBoxLayout(m_kitchenRow);
    kitchen->setContentsMargins(12, 0, 12, 0);
    kitchen->addWidget(m_bill->printBillButton(), 1);
    kitchen->addWidget(m_kitchen->sendButton(), 1);
    // A takeaway order has no kitchen row, but keeps its place: the area above, with the discount at its
    // foot, never moves when the order type changes.
    QSizePolicy kitchenPlace = m_kitchenRow->sizePolicy();
    kitchenPlace.setRetainSizeWhenHidden(true);
    m_kitchenRow->setSizePolicy(kitchenPlace);
    column->addWidget(m_kitchenRow);

    m_charge->setObjectName(QStringLiteral("chargeButton"));
    m_charge->setProperty("role", QStringLiteral("primary"));
    m_charge->setFixedHeight(kChargeHeight);
    auto* charge = new QHBoxLayout;
    charge->setContentsMargins(12, 0, 12, 0);
    charge->addWidget(m_charge);
    column->addLayout(charge);
    connect(m_charge, &QPushButton::clicked, this, [this] { this->charge(); });

    connect(m_orderType, &OrderTypeSelector::typeChosen, this, [this](OrderType type) { chooseOrderType(type); });
    // The selector reports "no channel" as an empty id, while the cart holds it as nullopt, so it
    // is translated here.
    connect(m_channel, &ChannelSelector::channelChosen, this, [this](const QString& channelId) {
        cart().setChannel(channelId.isEmpty() ? std::nullopt : std::optional(channelId));
    });
    // A tap opens the picker whether or not the cart already has a table, which is how a table can
    // be changed; ensureTable() opens it only when one is needed. The returned task is dropped: a
    // QCoro task starts at once and carries on without its handle.
    connect(m_banner, &OrderContextBanner::tapped, this, [this] { assignTableForCart(); });

    // Everything the panel shows comes from these; any change redraws it.
    const std::initializer_list<StateHolderBase*> sources{
        &cart(),
        &container.read(localeProvider),
        &container.read(currentActorProvider),
        &container.read(branchTablesProvider),
        &container.read(channelsProvider),
        &container.read(predefinedDiscountsProvider),
        &container.read(heldCartsProvider),
        &container.read(tenantConfigProvider),
    };
    for (StateHolderBase* source : sources) {
        connect(source, &StateHolderBase::changed, this, &CartPanel::refresh);
    }
    // The connections above report later changes only, so the first drawing is asked for here,
    // after every widget is in place.
    refresh();
}

CartPanel::~CartPanel()
{
    // Ended by hand while the panel's members still exist. As a child object, m_shown itself is
    // destroyed only later, in the QObject destructor.
    m_shown->end();
}

CartNotifier& CartPanel::cart() const
{
    return m_container.read(cartProvider);
}

const AppLocalizations& CartPanel::l10n() const
{
    return m_container.read(localeProvider).localizations();
}

// Ties the panel's lifetime to that of the screen around it, so that m_shown ends when the
// screen's does. This waits for a show event because the panel may not yet sit inside its screen
// when it is constructed. The flag keeps later shows from connecting again; if no Screen is found
// among the parents, the next show looks once more.
void CartPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_followsScreen) {
        return;
    }
    for (QWidget* widget = parentWidget(); widget; widget = widget->parentWidget()) {
        if (auto* screen = qobject_cast<Screen*>(widget)) {
            m_followsScreen = true;
            connect(&screen->lifetime(), &Lifetime::ended, m_shown, &Lifetime::end);
            return;
        }
    }
}

// Redraws everything from current state. Besides the sources connected in the constructor, it is
// called by two watches it sets up itself, on the fired order and on its prepaid amount. It can
// therefore run often and also from within itself, so each watch is renewed only when the order id
// differs from the one remembered.
void CartPanel::refresh()
{
    // A copy: a view drawn below may change the cart, which redraws the panel again.
    const CartState cart = this->cart().value();
    const AppLocalizations& l10n = this->l10n();
    const auto& tables = m_container.read(branchTablesProvider).value();
    setLayoutDirection(l10n.direction());

    m_newOrder->setText(QStringLiteral("+ ") + l10n(texts::cartNewOrder));
    m_orderType->display(cart.orderType, l10n);
    m_channel->display(cart, m_container.read(channelsProvider).value(), l10n);
    // The delivery form exists only while the order is a delivery. It is kept across redraws, so
    // what is being typed is not lost to a rebuilt widget, and a new one is made the next time the
    // type becomes delivery.
    if (cart.orderType == OrderType::delivery) {
        if (!m_delivery) {
            m_delivery = new DeliveryFields(this->cart(), cart, this);
            m_deliverySlot->addWidget(m_delivery);
        }
        m_delivery->display(cart, l10n);
    } else if (m_delivery) {
        // Hidden at once, because deleteLater() takes effect only when control is back in the
        // event loop. An immediate delete could destroy a field whose own signal led to this
        // redraw.
        m_delivery->hide();
        m_delivery->deleteLater();
        m_delivery = nullptr;
    }
    m_banner->display(cart, tables, l10n);

    refreshLines(cart);
    m_discounts->display(cart, m_container.read(predefinedDiscountsProvider).value(), l10n);
    m_totals->display(cart, l10n);
    m_holdRecall->display(cart, m_container.read(heldCartsProvider).value(), l10n);

    m_bill->refresh();
    m_kitchen->refresh();
    // Despite the name, a delivery order counts too: takeaway alone hides the kitchen row.
    const bool tableSide = cart.orderType != OrderType::takeaway;
    m_kitchenRow->setVisible(tableSide);
    // All three are needed: a dine-in order, a table, and an order already fired to the kitchen.
    m_captainSlot->setVisible(cart.orderType == OrderType::dineIn && cart.tableId && cart.fireOrderId);

    const BranchUser& actor = m_container.read(currentActorProvider).value();
    m_charge->setVisible(actor.hasPermission(kPaymentCash) || actor.hasPermission(kPaymentCard));
    // The id is remembered before the watch is made, and the old watch is dropped first, so the
    // row of an earlier order cannot decide whether this one may be charged. When the cart has no
    // fired order, the watch simply stays empty.
    if (m_firedOrderOf != cart.fireOrderId) {
        m_firedOrderOf = cart.fireOrderId;
        m_firedOrder.reset();
        if (cart.fireOrderId) {
            m_firedOrder = m_container.read(ordersRepositoryProvider).watchById(*cart.fireOrderId);
            connect(m_firedOrder.get(), &WatchedQuery::changed, this, [this] { refresh(); });
        }
    }
    // Stays nullopt when nothing is fired or the watch has not delivered a value yet; its changed
    // signal brings the panel back here once it has.
    const std::optional<OrderRow> firedOrder =
        m_firedOrder && m_firedOrder->hasValue() ? m_firedOrder->value() : std::nullopt;
    // While the tables are not loaded, an empty list stands in for them. A change of the tables
    // triggers another refresh, so the answer is worked out again when they arrive.
    const ChargeBlock block = chargeBlockOf(cart, tables.data.value_or(std::vector<TableRow>{}), firedOrder);
    m_charge->setEnabled(!cart.isEmpty() && block == ChargeBlock::none);
    // A blocked order shows the reason on the button in place of an amount, and the return skips
    // the prepaid reading below, which would serve only that amount.
    if (block != ChargeBlock::none) {
        m_charge->setText(l10n(block == ChargeBlock::movedElsewhere ? texts::cartOrderMovedElsewhere
                                                                    : texts::cartOrderSettledElsewhere));
        return;
    }
    // What the payment sheet will ask: after partial payments, only the rest is still due.
    Piastres prepaid = 0;
    if (cart.fireOrderId) {
        auto& prepaidReading = m_container.read(prepaidPiastresProvider, *cart.fireOrderId);
        // The reading belongs to one order id. When the cart moves to another fired order, the old
        // connection is cut first; otherwise payments on the earlier order would go on redrawing
        // this panel.
        if (m_prepaidOf != cart.fireOrderId) {
            disconnect(m_prepaidWatch);
            m_prepaidOf = cart.fireOrderId;
            m_prepaidWatch = connect(&prepaidReading, &StateHolderBase::changed, this, [this] { refresh(); });
        }
        // Until the reading has data, nothing is counted as prepaid; the label corrects itself
        // through the watch above when the data comes.
        prepaid = prepaidReading.value().data.value_or(0);
    }
    m_charge->setText(l10n(texts::cartCharge) +
                      formatMoney(amountDue(cart.totalPiastres(), prepaid), l10n.localeName()));
}

// Rebuilds the list from nothing on every refresh: no tile is reused, so no pointer to a tile may
// be kept from one redraw to the next.
void CartPanel::refreshLines(const CartState& cart)
{
    const AppLocalizations& l10n = this->l10n();
    m_empty->setText(l10n(texts::cartEmpty));
    m_empty->setVisible(cart.isEmpty());
    m_linesArea->setVisible(!cart.isEmpty());
    // A tile may be the sender of the change that redraws it, so old tiles go once control returns.
    while (QLayoutItem* item = m_linesLayout->takeAt(0)) {
        // Taking an item from a layout does not delete its widget, so both are disposed of. The
        // stretch at the end of the list has no widget and loses only its item. Old tiles are
        // hidden immediately, or they would still be seen among the new ones until the event loop
        // deletes them.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    bool first = true;
    for (const CartLine& line : cart.lines) {
        // A divider goes before each line but the first, so three lines get two dividers and none
        // trails at the end.
        if (!first) {
            m_linesLayout->addWidget(divider(m_lines));
        }
        first = false;
        auto* tile = new CartLineTile(line, l10n, m_lines);
        connect(tile, &CartLineTile::minusTapped, this, &CartPanel::minus);
        connect(tile, &CartLineTile::plusTapped, this, &CartPanel::plus);
        connect(tile, &CartLineTile::swiped, this, &CartPanel::swipe);
        connect(tile, &CartLineTile::quantityTapped, this, [this](const QString& lineId) { editQty(lineId); });
        connect(tile, &CartLineTile::actionChosen, this, &CartPanel::lineAction);
        m_linesLayout->addWidget(tile);
    }
    // Takes up the height left over, so a few tiles stay together at the top instead of spreading
    // over the area.
    m_linesLayout->addStretch();
    // A product just added is what the cashier looks for: on a short window the lines may sit below a
    // delivery form, so the area above the buttons brings them into view.
    if (cart.lines.size() > m_shownLineCount) {
        // Once the layouts have settled: the area learns its new height from them.
        QTimer::singleShot(0, m_upper,
                           [area = m_upper, lines = m_linesArea] { area->ensureWidgetVisible(lines, 0, 0); });
    }
    // Remembered so that only a growing number of lines scrolls the area: going from 2 lines to 3
    // does, while a new quantity on an existing line or a removal leaves the view where the
    // cashier put it.
    m_shownLineCount = cart.lines.size();
}

// Gives a copy, or nullopt when the line has left the cart. The copy stays usable after the cart
// changes, which swipe() relies on to name a line it has just removed.
std::optional<CartLine> CartPanel::lineById(const QString& lineId) const
{
    return cart().lineById(lineId);
}

// Charging goes through the table first: if the cart needs one and the picker is cancelled, the
// charge is dropped without a message. Only then is the action given to the constructor awaited,
// and an exception from it ends in the snack bar here.
QCoro::Task<void> CartPanel::charge()
{
    const Guard alive = guard();
    try {
        const CartState& cart = this->cart().value();
        if (cart.isEmpty()) {
            co_return;
        }
        const bool seated = co_await ensureTable();
        if (!alive || !seated) {
            co_return;
        }
        co_await m_onCharge();
    } catch (const std::exception&) {
        if (alive) {
            showSnackBar(this, l10n()(texts::somethingWentWrong));
        }
    }
}

void CartPanel::chooseOrderType(OrderType type)
{
    const CartState& current = cart().value();
    // Once an order is fired its type is fixed. The selector may already show the tapped type, so
    // it is drawn again from the cart to put it back; choosing the current type again passes
    // through.
    if (current.fireOrderId && type != current.orderType) {
        showSnackBar(this, l10n()(texts::cartTypeLocked));
        m_orderType->display(current.orderType, l10n());
        return;
    }
    cart().setOrderType(type);
    // A channel is kept for deliveries only, so switching to another type clears whatever was
    // chosen.
    if (type != OrderType::delivery) {
        cart().setChannel(std::nullopt);
    }
    // Asks for the table straight away when the new type needs one. The answer is not awaited:
    // cancelling leaves the type chosen, and charge() asks again.
    ensureTable();
}

// True means the caller may go on: either no table is needed, or one has just been assigned.
QCoro::Task<bool> CartPanel::ensureTable()
{
    if (!cart().needsTable()) {
        co_return true;
    }
    co_return co_await assignTableForCart();
}

// False covers a cancelled picker, a failure and a panel that has ended alike, so callers need
// only one test before they stop. The cart is changed solely on the path that returns true.
QCoro::Task<bool> CartPanel::assignTableForCart()
{
    const Guard alive = guard();
    try {
        const std::optional<TableRow> picked = co_await pickTable(this);
        if (!alive || !picked) {
            co_return false;
        }
        cart().assignTable(picked->id);
        co_return true;
    } catch (const std::exception&) {
        co_return false;
    }
}

QCoro::Task<void> CartPanel::startNewOrder()
{
    const Guard alive = guard();
    try {
        if (!cart().value().isEmpty()) {
            const QString title = l10n()(texts::cartNewOrder);
            const QString message = l10n()(texts::cartNewOrderMessage);
            const QString cancel = l10n()(texts::cancel);
            const std::optional<bool> answer = co_await showConfirmDialog(this, title, message, title, cancel);
            // A dismissed dialog gives nullopt, which also differs from true, so anything but a
            // clear yes keeps the cart. A cart with no lines is cleared without asking.
            if (!alive || answer != true) {
                co_return;
            }
        }
        cart().clearCart();
    } catch (const std::exception&) {
        if (alive) {
            showSnackBar(this, l10n()(texts::somethingWentWrong));
        }
    }
}

void CartPanel::minus(const QString& lineId)
{
    // The notifier decides: it either deals with the unit itself or answers needsVoid, and then a
    // void of that one unit is requested.
    if (cart().takeOneUnit(lineId) == CartNotifier::UnitTaken::needsVoid) {
        emit sentLineVoidRequested(lineId, 1);
    }
}

void CartPanel::plus(const QString& lineId)
{
    if (const std::optional<CartLine> line = lineById(lineId)) {
        cart().updateQtyByLineId(lineId, line->quantity + 1);
    }
}

void CartPanel::swipe(const QString& lineId)
{
    const std::optional<CartLine> line = lineById(lineId);
    if (!line) {
        return;
    }
    if (isSent(*line)) {
        // Asks for the whole quantity, units not yet sent included: a line of 3 with 2 sent
        // requests 3. The line stays in the cart for now, since only a request has been made.
        emit sentLineVoidRequested(lineId, line->quantity);
        return;
    }
    const AppLocalizations& l10n = this->l10n();
    cart().removeLine(lineId);
    showSnackBar(this, l10n(texts::cartLineRemoved).arg(l10n.isArabic() ? line->nameAr : line->nameEn),
                 std::chrono::seconds(2));
}

void CartPanel::lineAction(const QString& lineId, LineAction action)
{
    // Each call starts a coroutine and returns at its first wait, so the menu's signal is not held
    // up while a dialog is open.
    switch (action) {
    case LineAction::note:
        itemNote(lineId);
        return;
    case LineAction::discount:
        itemDiscount(lineId);
        return;
    case LineAction::priceOverride:
        priceOverride(lineId);
        return;
    }
}

// The id is taken by value because the coroutine outlives its caller: a redraw while the dialog is
// open deletes the tile that sent the signal, and a reference into it would dangle. The other line
// dialogs below take theirs the same way.
QCoro::Task<void> CartPanel::editQty(QString lineId)
{
    const Guard alive = guard();
    try {
        const std::optional<CartLine> line = lineById(lineId);
        if (!line) {
            co_return;
        }
        const AppLocalizations& l10n = this->l10n();
        FieldDialog dialog = FieldDialog::titled(l10n, texts::cartQuantity);
        dialog.text = QString::number(line->quantity);
        dialog.digitsOnly = true;
        const std::optional<QString> typed = co_await showFieldDialog(this, std::move(dialog));
        if (!alive || !typed) {
            co_return;
        }
        const std::optional<std::int64_t> quantity = typedCount(*typed, CartNotifier::kMaxQuantity);
        // Read again, because the cart may have changed while the dialog was open; the quantity
        // from before it must not be used for the difference below.
        const std::optional<CartLine> current = lineById(lineId);
        if (!quantity || !current) {
            co_return;
        }
        // Only lowering a sent line needs a void, and for the difference alone: typing 2 over a
        // quantity of 5 requests 3 units. Raising a sent line, or changing an unsent one either
        // way, goes directly to the cart.
        if (isSent(*current) && *quantity < current->quantity) {
            emit sentLineVoidRequested(lineId, current->quantity - *quantity);
            co_return;
        }
        cart().updateQtyByLineId(lineId, *quantity);
    } catch (const std::exception&) {
        if (alive) {
            showSnackBar(this, l10n()(texts::somethingWentWrong));
        }
    }
}

QCoro::Task<void> CartPanel::itemNote(QString lineId)
{
    const Guard alive = guard();
    try {
        const std::optional<CartLine> line = lineById(lineId);
        if (!line) {
            co_return;
        }
        const AppLocalizations& l10n = this->l10n();
        FieldDialog dialog = FieldDialog::titled(l10n, texts::cartKitchenNote);
        dialog.confirm = l10n(texts::cartSave);
        dialog.hint = l10n(texts::cartKitchenNoteHint);
        dialog.text = line->notes.value_or(QString());
        dialog.multiline = true;
        const std::optional<QString> typed = co_await showFieldDialog(this, std::move(dialog));
        if (!alive || !typed) {
            co_return;
        }
        // A blank note removes the one the line had.
        cart().addLineNote(lineId, typed->trimmed());
    } catch (const std::exception&) {
        if (alive) {
            showSnackBar(this, l10n()(texts::somethingWentWrong));
        }
    }
}

// Approval is checked twice. The first check, made before a percentage is known, tells whether
// this user needs a manager to give an item discount at all; the second judges the percentage
// typed. A user may thus see no manager dialog, one before the percentage, one after it, or both.
// Leaving any of them ends the action with nothing applied.
QCoro::Task<void> CartPanel::itemDiscount(QString lineId)
{
    const Guard alive = guard();
    try {
        const AppLocalizations& l10n = this->l10n();
        // A copy, so both checks judge the user who started the action even if the current user
        // changes while a dialog is open.
        const BranchUser actor = m_container.read(currentActorProvider).value();
        const QString hint = l10n(texts::cartDiscountReasonHint);
        const QString overLimit = l10n(texts::cartItemDiscountOverLimit);
        std::optional<ManagerOverrideResult> approval;
        const ApprovalRule first = cartApproval(CartChange::itemDiscount, actor, std::nullopt, false);
        if (first.permission) {
            approval = co_await showManagerOverrideModal(this, m_container, hint, *first.permission, overLimit);
            if (!alive || !approval) {
                co_return;
            }
        }
        if (!alive) {
            co_return;
        }
        FieldDialog dialog = FieldDialog::titled(l10n, texts::cartApplyItemDiscount);
        dialog.hint = l10n(texts::cartPercentHint);
        dialog.digitsOnly = true;
        const std::optional<QString> typed = co_await showFieldDialog(this, std::move(dialog));
        if (!alive || !typed) {
            co_return;
        }
        const std::optional<std::int64_t> percent = typedCount(*typed, 100);
        // Unreadable input and a discount of zero both end here, before a manager could be asked
        // to approve nothing.
        if (!percent || *percent == 0) {
            co_return;
        }
        // Told whether an approval was already given, so the rule can take it into account. If it
        // still names a permission, the new approval replaces the first and is the one handed to
        // the service.
        const ApprovalRule second = cartApproval(CartChange::itemDiscount, actor, percent, approval.has_value());
        if (second.permission) {
            approval = co_await showManagerOverrideModal(this, m_container, hint, *second.permission, overLimit);
            if (!alive || !approval) {
                co_return;
            }
        }
        // The service reads the line as it is now: it may have changed, or left the cart, while the dialogs
        // were open.
        auto applying = m_container.read(cartPriceChangeServiceProvider)
                            .applyItemDiscount(lineId, *percent, approval, second.audited);
        // Nothing after this wait touches the panel, so the guard is not checked again.
        co_await std::move(applying);
    } catch (const std::exception&) {
        // A dialog that could not be shown: nothing is applied.
    }
}

// Unlike an item discount, a custom price opens the manager dialog for every user; the rule only
// supplies the permission passed to it. Approval comes before the price is typed, so a refusal
// costs the cashier no typing.
QCoro::Task<void> CartPanel::priceOverride(QString lineId)
{
    const Guard alive = guard();
    try {
        const AppLocalizations& l10n = this->l10n();
        const BranchUser actor = m_container.read(currentActorProvider).value();
        const ApprovalRule rule = cartApproval(CartChange::customPrice, actor, std::nullopt, false);
        const QString hint = l10n(texts::cartPriceReasonHint);
        const QString title = l10n(texts::cartCustomPrice);
        const std::optional<ManagerOverrideResult> approval =
            co_await showManagerOverrideModal(this, m_container, hint, rule.permission.value_or(QString()), title);
        if (!alive || !approval) {
            co_return;
        }
        // Read after the approval, so the field starts from the price the line has now, and a line
        // removed meanwhile ends the action.
        const std::optional<CartLine> line = lineById(lineId);
        if (!line) {
            co_return;
        }
        FieldDialog dialog = FieldDialog::titled(l10n, texts::cartCustomPrice);
        dialog.label = l10n(texts::cartNewPrice);
        dialog.text = formatAmount(line->unitPricePiastres);
        dialog.decimal = true;
        const std::optional<QString> typed = co_await showFieldDialog(this, std::move(dialog));
        if (!alive || !typed) {
            co_return;
        }
        const std::optional<Piastres> price = typedPrice(*typed);
        // Text that gives no price leaves the line as it was, and the approval just obtained goes
        // unused.
        if (!price) {
            co_return;
        }
        auto overriding = m_container.read(cartPriceChangeServiceProvider).overridePrice(lineId, *price, *approval);
        co_await std::move(overriding);
    } catch (const std::exception&) {
        // A dialog that could not be shown: the price stays.
    }
}

}  // namespace velbay
