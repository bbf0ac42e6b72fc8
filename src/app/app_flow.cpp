/*
 * Turns what screens report into moves of one navigator's stack. Each screen that joins goes
 * through follow(), which finds its type and connects its signals to lambdas that push, replace or
 * clear; a screen made by such a lambda comes back through follow() when the navigator announces
 * it, so the next step is wired in turn. Steps that must wait are coroutines, and they check that
 * the screen or the flow still exists before using it again. Selling and the floor plan share the
 * one cart of cartProvider.
 */
#include "app/app_flow.h"

#include "app/payment_hooks.h"

#include "features/accounts/ui/house_accounts_screen.h"
#include "features/auth/ui/device_setup_screen.h"
#include "features/auth/ui/pin_login_screen.h"
#include "features/callcenter/ui/incoming_orders_screen.h"
#include "features/cart/cart_notifier.h"
#include "features/hub/ui/hub_screen.h"
#include "features/inventory/ui/inventory_screen.h"
#include "features/inventory/ui/stocktake_screen.h"
#include "features/kitchen/ui/kitchen_stations_screen.h"
#include "features/orders/ui/orders_history_screen.h"
#include "features/pos/ui/branch_picker_screen.h"
#include "features/pos/ui/pos_menu_screen.h"
#include "features/printer/ui/printer_setup_screen.h"
#include "features/receipt/ui/receipt_screen.h"
#include "features/shift/ui/close_shift_prompt.h"
#include "features/shift/ui/close_shift_screen.h"
#include "features/shift/ui/open_shift_screen.h"
#include "features/supply/ui/factory_screen.h"
#include "features/supply/ui/order_request_builder_screen.h"
#include "features/supply/ui/order_request_screen.h"
#include "features/supply/ui/warehouse_screen.h"
#include "features/tables/ui/tables_screen.h"
#include "shared/l10n/texts.h"
#include "shared/widgets/navigator.h"
#include "shared/widgets/snack_bar.h"

namespace velbay {

// The navigator is the QObject parent, so it deletes the flow. The container is held as a plain
// reference and must outlive both.
AppFlow::AppFlow(Container& container, Navigator& navigator)
    : QObject(&navigator), m_container(container), m_navigator(navigator)
{
    connect(&navigator, &Navigator::screenAdded, this, &AppFlow::follow);
    // Screens already on the stack were announced before this connection existed; without this
    // pass their signals would lead nowhere.
    for (Screen* screen : navigator.screens()) {
        follow(screen);
    }
}

// The first matching type wins, and a screen of no listed type, such as DeviceSetupScreen, is left
// alone. Call it once per screen: lambda connections are not deduplicated, so a second call would
// make one signal move the stack twice.
void AppFlow::follow(Screen* screen)
{
    if (auto* pin = qobject_cast<PinLoginScreen*>(screen)) {
        followPinLogin(pin);
    } else if (auto* picker = qobject_cast<BranchPickerScreen*>(screen)) {
        followBranchPicker(picker);
    } else if (auto* hub = qobject_cast<HubScreen*>(screen)) {
        followHub(hub);
    } else if (auto* closeShift = qobject_cast<CloseShiftScreen*>(screen)) {
        // The shift is over and the cashier signed out: nothing below is theirs any more.
        connect(closeShift, &CloseShiftScreen::signedOut, this,
                [this] { m_navigator.clearTo(new PinLoginScreen(m_container)); });
    } else if (auto* selling = qobject_cast<PosMenuScreen*>(screen)) {
        followSelling(selling);
    } else if (auto* incoming = qobject_cast<IncomingOrdersScreen*>(screen)) {
        // The accepted order is sold like any delivery; leaving selling returns to the hub.
        connect(incoming, &IncomingOrdersScreen::acceptedIntoCart, this,
                [this] { m_navigator.replace(new PosMenuScreen(m_container)); });
    } else if (auto* floor = qobject_cast<TablesScreen*>(screen)) {
        followFloor(floor);
    } else if (auto* history = qobject_cast<OrdersHistoryScreen*>(screen)) {
        // From the history the receipt has no tenders to show.
        connect(history, &OrdersHistoryScreen::receiptAsked, this,
                [this](const QString& orderId) { m_navigator.push(new ReceiptScreen(m_container, orderId, {})); });
    } else if (auto* inventory = qobject_cast<InventoryScreen*>(screen)) {
        connect(inventory, &InventoryScreen::orderRequestsAsked, this,
                [this] { m_navigator.push(new OrderRequestScreen(m_container)); });
        connect(inventory, &InventoryScreen::warehouseOrdersAsked, this,
                [this] { m_navigator.push(new WarehouseScreen(m_container)); });
        connect(inventory, &InventoryScreen::stocktakeAsked, this,
                [this] { m_navigator.push(new StocktakeScreen(m_container, watchInventoryProducts(m_container))); });
    } else if (auto* requests = qobject_cast<OrderRequestScreen*>(screen)) {
        connect(requests, &OrderRequestScreen::builderAsked, this,
                [this](const OrderRequestModel& request, bool mayEdit) {
                    m_navigator.push(new OrderRequestBuilderScreen(m_container, request, mayEdit));
                });
    } else if (auto* warehouse = qobject_cast<WarehouseScreen*>(screen)) {
        connect(warehouse, &WarehouseScreen::factoryAsked, this,
                [this](const ProductionOrderModel& order) { m_navigator.push(new FactoryScreen(m_container, order)); });
    } else if (auto* receipt = qobject_cast<ReceiptScreen*>(screen)) {
        // PIN login, branch picker and hub replace one another, so in a stack begun by signing in
        // the bottom screen is the hub.
        connect(receipt, &ReceiptScreen::newOrderAsked, this, [this] { m_navigator.popToFirst(); });
    } else if (auto* openShift = qobject_cast<OpenShiftScreen*>(screen)) {
        // Going back from selling then returns to the hub, not to a shift already open.
        connect(openShift, &OpenShiftScreen::shiftOpened, this,
                [this] { m_navigator.replace(new PosMenuScreen(m_container)); });
    }
}

void AppFlow::followPinLogin(PinLoginScreen* screen)
{
    // Replacing rather than pushing keeps the PIN screen from staying underneath, where going back
    // would reach it.
    connect(screen, &PinLoginScreen::signedIn, this,
            [this] { m_navigator.replace(new BranchPickerScreen(m_container)); });
    connect(screen, &PinLoginScreen::restaurantChangeAsked, this,
            [this] { m_navigator.replace(new DeviceSetupScreen(m_container)); });
}

void AppFlow::followBranchPicker(BranchPickerScreen* screen)
{
    connect(screen, &BranchPickerScreen::branchChosen, this,
            [this] { m_navigator.replace(new HubScreen(m_container)); });
    // Signing out leaves nothing to go back to.
    connect(screen, &BranchPickerScreen::signedOut, this,
            [this] { m_navigator.clearTo(new PinLoginScreen(m_container)); });
}

// Replacing acts on the top of the stack, so being a selling screen is not enough: `from` must
// also be the top, or another screen would be removed in its stead. With selling on top, hub and
// selling become hub and floor; asked from the hub, the floor is simply added, giving the same
// stack.
void AppFlow::showFloorFrom(Screen* from)
{
    // The floor and the selling screen take each other's place, so that back leads to the hub rather than
    // through every visit between them.
    if (qobject_cast<PosMenuScreen*>(from) != nullptr && m_navigator.top() == from) {
        m_navigator.replace(floorScreen());
    } else {
        m_navigator.push(floorScreen());
    }
}

TablesScreen* AppFlow::floorScreen()
{
    // The till's cart follows an order the floor moves to another table.
    CartNotifier& cart = m_container.read(cartProvider);
    // The handler outlives this call and keeps a reference to the cart, so the cart must live as
    // long as the service can call it.
    m_container.read(floorTableServiceProvider)
        .followMovedOrdersWith([&cart](const QString& fromTableId, const QString& toTableId) {
            cart.followTransfer(fromTableId, toTableId);
        });
    // Nothing here keeps the new screen: the caller must hand it to the navigator.
    return new TablesScreen(m_container, false, m_container.read(floorWatchesProvider).make());
}

void AppFlow::followSelling(PosMenuScreen* screen)
{
    // The action can be kept and run later, so it holds the screen weakly, and chargeFrom() ends
    // at once if it is gone. The connections below may capture the plain pointer, because they run
    // only when that screen emits.
    screen->setChargeAction([this, selling = QPointer<PosMenuScreen>(screen)] { return chargeFrom(selling); });
    connect(screen, &PosMenuScreen::tablesAsked, this, [this, screen] { showFloorFrom(screen); });
    connect(screen, &PosMenuScreen::recentOrdersAsked, this,
            [this] { m_navigator.push(new OrdersHistoryScreen(m_container, watchShiftOrders(m_container))); });
    connect(screen, &PosMenuScreen::houseAccountsAsked, this,
            [this] { m_navigator.push(new HouseAccountsScreen(m_container, watchOnAccountOrders(m_container))); });
    connect(screen, &PosMenuScreen::closeShiftAsked, this,
            [this, screen](const ShiftRow& shift) { closeShiftFrom(screen, shift); });
}

void AppFlow::followHub(HubScreen* screen)
{
    // Every destination is pushed, so the hub stays below and going back returns to it. The switch
    // has no default, which lets a compiler warn when a new destination is not handled.
    connect(screen, &HubScreen::destinationChosen, this, [this](HubScreen::Destination destination) {
        Container& c = m_container;
        switch (destination) {
        case HubScreen::Destination::selling:
            m_navigator.push(new PosMenuScreen(c));
            return;
        case HubScreen::Destination::openShift:
            m_navigator.push(new OpenShiftScreen(c));
            return;
        case HubScreen::Destination::incomingOrders:
            m_navigator.push(new IncomingOrdersScreen(c));
            return;
        case HubScreen::Destination::inventory:
            m_navigator.push(new InventoryScreen(c, watchInventoryProducts(c)));
            return;
        case HubScreen::Destination::tables:
            m_navigator.push(floorScreen());
            return;
        case HubScreen::Destination::printerSetup:
            m_navigator.push(new PrinterSetupScreen(c));
            return;
        case HubScreen::Destination::kitchenStations:
            m_navigator.push(new KitchenStationsScreen(c));
            return;
        case HubScreen::Destination::branchPicker:
            m_navigator.push(new BranchPickerScreen(c));
            return;
        }
    });
    connect(screen, &HubScreen::closeShiftAsked, this,
            [this, screen](const ShiftRow& shift) { closeShiftFrom(screen, shift); });
}

QCoro::Task<void> AppFlow::chargeFrom(QPointer<PosMenuScreen> selling)
{
    if (!selling) {
        co_return;
    }
    // Made before the wait, while the screen is known to exist; the messenger in them watches the
    // screen itself from then on.
    PaymentSheetHooks hooks = paymentSheetHooksFor(selling, m_container);
    try {
        co_await showPaymentSheet(selling, m_container, std::move(hooks));
    } catch (const std::exception&) {
        // The sheet reports its own failures; nothing is left to do here.
    }
}

void AppFlow::followFloor(TablesScreen* screen)
{
    // The signal lends the table by reference; openTableOrderFrom() takes it by value, so its
    // coroutine has its own copy across the waits.
    connect(
        screen, &TablesScreen::orderAsked, this,
        [this, floor = QPointer<TablesScreen>(screen)](const TableRow& table) { openTableOrderFrom(floor, table); });
}

QCoro::Task<void> AppFlow::openTableOrderFrom(QPointer<TablesScreen> floor, TableRow table)
{
    if (!floor) {
        co_return;
    }
    // Two lifetimes are watched. `alive` covers the floor while the order is opening; once selling
    // has replaced the floor it can no longer serve, and `self` tells whether the flow is still
    // there.
    const Guard alive = floor->guard();
    const QPointer<AppFlow> self(this);
    CartNotifier& cart = m_container.read(cartProvider);
    try {
        auto opening = cart.openTable(table.id);
        co_await std::move(opening);
    } catch (const std::exception&) {
        // A failure is told only where it was asked for; if the cashier has left the floor
        // meanwhile, it passes silently.
        if (alive) {
            showSnackBar(floor, floor->l10n()(texts::somethingWentWrong));
        }
        co_return;
    }
    // Opening may finish after the floor has gone. Selling is then not shown, as it would land on
    // top of whatever the cashier went to.
    if (!alive) {
        co_return;
    }
    // The selling screen takes the floor's place (see showFloorFrom); the floor is gone once it shows.
    auto selling = m_navigator.top() == floor ? m_navigator.replaceForAnswer(new PosMenuScreen(m_container))
                                              : m_navigator.pushForAnswer(new PosMenuScreen(m_container));
    // Lasts as long as the selling screen does. Its answer is not used: the state of the cart
    // decides what follows. A table left with two lines in the cart goes on to be saved, one whose
    // bill was paid has an empty cart and ends here.
    co_await std::move(selling);
    // Paying the cart empties it: then there is no tab left to keep.
    if (!self || cart.value().isEmpty()) {
        co_return;
    }
    try {
        // The table's id is not passed: which table the tab belongs to is left to the cart, which
        // followTransfer() may have told of a move during the sale.
        auto saving = cart.saveTableTab();
        co_await std::move(saving);
    } catch (const std::exception&) {
        // The floor has usually been replaced by now, so the message goes to whichever screen is
        // on top. `self` is tested again because saving waited too, and m_navigator is reached
        // through it.
        if (self && m_navigator.top() != nullptr) {
            showSnackBar(m_navigator.top(), m_navigator.top()->l10n()(texts::somethingWentWrong));
        }
    }
}

// `shift` is a copy, since the signal's reference would not last through the prompt. The callers
// drop the returned task; the coroutine still runs to its end.
QCoro::Task<void> AppFlow::closeShiftFrom(Screen* screen, ShiftRow shift)
{
    const Guard alive = screen->guard();
    const CloseShiftPromptAnswer answer = co_await promptCloseShift(screen, m_container);
    // The screen may have closed while the prompt was open, and showFloorFrom() below needs it to
    // compare with the top.
    if (!alive) {
        co_return;
    }
    // Any other answer leaves the stack as it was.
    if (answer == CloseShiftPromptAnswer::goToTables) {
        showFloorFrom(screen);
    } else if (answer == CloseShiftPromptAnswer::closeShift) {
        // Pushed, so backing out returns to the screen that asked; only signing out there clears
        // the stack. The close-shift screen takes ownership of the tips.
        m_navigator.push(new CloseShiftScreen(m_container, shift, std::make_unique<ShiftTips>(m_container, shift.id)));
    }
}

}  // namespace velbay
