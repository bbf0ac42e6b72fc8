#pragma once

// The column beside the menu on the selling screen: the one current cart (cartProvider) and every
// control that works on it short of adding products. It holds no data of its own: it redraws from the
// cart, the session's actor, the branch's tables, the channels and the held carts whenever one changes,
// and changes the cart only through CartNotifier. The selling screen gives it one thing, what "Charge"
// does:
//     auto* panel = new CartPanel(container(), [this]() -> QCoro::Task<void> { co_await showPaymentSheet(...); });
// Its flows await dialogs and the database; after each wait they go on only while the panel is still
// on its screen (guard()). A line already sent to the kitchen is never simply removed: the minus (one
// unit), a swipe (the line) and a lower quantity ask for a void through sentLineVoidRequested().
#include "core/db/tables/orders_table.h"
#include "core/db/watched_query.h"
#include "core/models/cart.h"
#include "core/repositories/discounts_repository.h"
#include "core/state/container.h"
#include "core/state/lifetime.h"
#include "shared/l10n/app_localizations.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace velbay {

class CartBillActions;
class CartKitchenActions;
class CartLineTile;
class CartNotifier;
class CartTotals;
class ChannelSelector;
class DeliveryFields;
class DiscountSection;
class HoldRecallBar;
class OrderContextBanner;
class OrderTypeSelector;
enum class LineAction;

class CartPanel : public QWidget {
    Q_OBJECT
public:
    using ChargeAction = std::function<QCoro::Task<void>()>;

    CartPanel(Container& container, ChargeAction onCharge, QWidget* parent = nullptr);
    ~CartPanel() override;

    Container& container() const { return m_container; }
    CartNotifier& cart() const;
    const AppLocalizations& l10n() const;
    // True while the panel exists and its screen is on the stack.
    Guard guard() const { return Guard(m_shown); }

    // The table pick of a dine-in order: the tables screen in pick mode; the picked table is attached
    // to the cart. Answers whether one was.
    QCoro::Task<bool> assignTableForCart();
    // The table pick when the cart needs a table (CartNotifier::needsTable), before it is charged or sent;
    // answers whether the cart may go on.
    QCoro::Task<bool> ensureTable();
    // "New order": empties the cart, asking first when it has lines.
    QCoro::Task<void> startNewOrder();

    // The cart's line with the id, as it is now; none when it has left the cart.
    std::optional<CartLine> lineById(const QString& lineId) const;

    // The row that holds "Print bill" and "Send to kitchen" for dine-in and delivery orders, and the slot
    // of "Call captain".
    QWidget* kitchenRow() const { return m_kitchenRow; }
    QWidget* captainSlot() const { return m_captainSlot; }

signals:
    // The cashier asked to void `units` of a line already sent to the kitchen (once per request).
    void sentLineVoidRequested(const QString& lineId, std::int64_t units);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void refreshLines(const CartState& cart);

    QCoro::Task<void> charge();
    void chooseOrderType(OrderType type);
    void minus(const QString& lineId);
    void plus(const QString& lineId);
    void swipe(const QString& lineId);
    void lineAction(const QString& lineId, LineAction action);
    QCoro::Task<void> editQty(QString lineId);
    QCoro::Task<void> itemNote(QString lineId);
    QCoro::Task<void> itemDiscount(QString lineId);
    QCoro::Task<void> priceOverride(QString lineId);

    Container& m_container;
    ChargeAction m_onCharge;
    Lifetime* m_shown;
    bool m_followsScreen = false;

    QPushButton* m_newOrder;
    OrderTypeSelector* m_orderType;
    ChannelSelector* m_channel;
    QPointer<DeliveryFields> m_delivery;
    QVBoxLayout* m_deliverySlot;
    OrderContextBanner* m_banner;
    QScrollArea* m_upper;
    qsizetype m_shownLineCount = 0;
    QLabel* m_empty;
    QScrollArea* m_linesArea;
    QWidget* m_lines;
    QVBoxLayout* m_linesLayout;
    DiscountSection* m_discounts;
    CartTotals* m_totals;
    HoldRecallBar* m_holdRecall;
    QWidget* m_kitchenRow;
    QWidget* m_captainSlot;
    QPushButton* m_charge;
    // The order whose partial payments the Charge button follows, and the connection that does it.
    std::optional<QString> m_prepaidOf;
    QMetaObject::Connection m_prepaidWatch;
    // The local copy of the cart's sent order: once another till's payment of it is known, Charge goes.
    std::optional<QString> m_firedOrderOf;
    std::unique_ptr<Watched<std::optional<OrderRow>>> m_firedOrder;
    CartBillActions* m_bill;
    CartKitchenActions* m_kitchen;
};

}  // namespace velbay
