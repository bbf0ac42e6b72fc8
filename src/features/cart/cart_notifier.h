#pragma once

// The one cart of this till: every change a screen makes to the order being built goes through here, and
// every screen that shows it watches cartProvider. The cart survives leaving the selling screen; it is
// replaced whole on every change (StateHolder), so a watcher always sees a consistent cart.
//     CartNotifier& cart = container.read(cartProvider);
//     cart.addProduct(product);                          // one more unit, priced and routed now
//     const QString heldId = co_await cart.holdCart(QStringLiteral("Window seat"));
//
// Everything an operation depends on - the session, the tenant's tax settings, the promotions, the
// channels, the kitchen stations, the printer settings and the branch's products - is read when the
// operation runs, never kept. Promotions are worked out again by the operations that can change them
// (see each one), when the promotions list changes and when a cart is loaded, so the applied promotions
// describe the cart as of that moment. Every cart that comes from outside (new, recalled, a table's tab,
// a cloud order, a call-centre order) takes the tenant's current tax settings.
//
// The line operations act on the first line with the given id and do nothing when there is none. They
// also refuse, leaving the cart as it is, what would make a line's amount meaningless or overflow: a
// quantity above kMaxQuantity, a negative unit price or line discount, a line discount above the line's
// gross amount.
//
// The asynchronous operations wait for the database (or the cloud) and then act on the cart as it is
// when the answer comes. Their failures reach the caller that awaits them and nobody else, and leave the
// cart as it was; once the holder is gone an answer is dropped.
#include "core/cloud/cloud_providers.h"
#include "core/cloud/document_store.h"
#include "core/db/app_database_provider.h"
#include "core/db/tables/held_carts_table.h"
#include "core/db/tables/products_table.h"
#include "core/models/cart.h"
#include "core/models/kitchen_station.h"
#include "core/models/promotion.h"
#include "core/platform/platform_providers.h"
#include "core/repositories/channels_repository.h"
#include "core/repositories/tables_repository.h"
#include "core/session/pos_session_notifier.h"
#include "core/session/tenant_config.h"
#include "core/session/tenant_config_notifier.h"
#include "core/state/async_value.h"
#include "core/state/lifetime.h"
#include "core/state/state_holder.h"
#include "features/cart/configured_item.h"
#include "features/kitchen/fired_cart.h"
#include "features/kitchen/kitchen_stations_notifier.h"
#include "features/printer/printer_settings.h"
#include "features/printer/printer_settings_notifier.h"
#include "features/promotions/promotions_feed.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>

namespace velbay {

// A cart operation that cannot be done; what() is the message ("Cannot hold an empty cart").
class CartOperationError : public std::runtime_error {
public:
    explicit CartOperationError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// What the cart reads, each at the moment it needs it. The holders may still be loading: no channels
// means no channel name, no stations or printer settings mean no kitchen printers for a new line.
struct CartSources {
    StateHolder<PosSession>& session;
    StateHolder<TenantConfig>& tenantConfig;
    StateHolder<PromotionList>& promotions;
    StateHolder<AsyncValue<QList<SalesChannel>>>& channels;
    StateHolder<AsyncValue<QList<KitchenStation>>>& kitchenStations;
    StateHolder<AsyncValue<PrinterSettings>>& printerSettings;
    AppDatabase& db;
    TablesRepository& tables;
    cloud::DocumentStore* store;  // none: a table's cloud order is never read
    Clock& clock;
};

// A stored cart (a held cart's or a table tab's JSON text); throws CartFormatError when it cannot be read.
CartState readStoredCart(const QString& json);

// The cart with the tenant's tax settings, which every cart that comes from outside takes.
CartState withTenantTaxSettings(CartState cart, const TenantConfig& config);

class CartNotifier : public StateHolder<CartState>, public FiredCart {
    Q_OBJECT
public:
    static constexpr std::int64_t kMaxQuantity = kCartMaxQuantity;

    explicit CartNotifier(CartSources sources);

    // ---- lines ----

    // One more unit of the product: on its plain line (no variant, no modifiers) when there is one -
    // the unit is then unsent and the line keeps its price - else on a new line priced for the cart's
    // channel and the session's branch. Re-runs promotions.
    void addProduct(const ProductRow& product);
    // What a new line of the product costs before its choices: the cart's channel price, else the session
    // branch's, else the base price. The menu shows this price.
    Piastres unitPriceOf(const ProductRow& product) const;
    // Always a new line: configured items are never merged. Re-runs promotions.
    void addConfigured(const ProductRow& product, const ConfiguredItem& item);
    // 0 or less removes the line; units already sent are lowered with the quantity. Re-runs promotions.
    void updateQtyByLineId(const QString& lineId, std::int64_t quantity);
    // Drops every line with the id. Re-runs promotions, also when nothing was removed.
    void removeLine(const QString& lineId);
    // Moves `units` of the line (all of them when none or at least its quantity) to the voided lines,
    // which no total counts; the line keeps the rest, its sent units lowered with them. Re-runs promotions.
    void voidLine(const QString& lineId, std::optional<std::int64_t> units = std::nullopt);
    // What "−" on a line came to.
    enum class UnitTaken { taken, lineRemoved, needsVoid, lineGone };
    // "−" takes one unit, never more: an unsent unit leaves at once (the line goes with its last unit);
    // when every unit is already sent, the unit can only leave through a void and nothing changes here.
    UnitTaken takeOneUnit(const QString& lineId);
    // The kitchen note; an empty (or blank) text removes it, none leaves it. Re-runs promotions.
    void addLineNote(const QString& lineId, const std::optional<QString>& note);
    // The discount of the whole line. Re-runs promotions.
    void applyItemDiscount(const QString& lineId, Piastres amount);
    // A custom unit price; the variant and modifier part stays recorded as it was. Re-runs promotions.
    void setLineUnitPrice(const QString& lineId, Piastres price);

    // ---- the order ----

    // The order discount; no name removes an earlier one. Re-runs promotions.
    void applyOrderDiscount(Piastres amount, const std::optional<QString>& name);
    // Selects (or, with none, clears) the sales channel and prices every line of a product the branch
    // still has as a new line would cost on that channel: a custom price is replaced too. The products
    // are read first; the cart repriced is the one of the moment they arrive. Selecting a channel
    // removes typed customer details; clearing it removes the channel's order reference. Re-runs
    // promotions. Nothing happens when the channel is the cart's already.
    QCoro::Task<void> setChannel(std::optional<QString> channelId);
    // Trimmed; an empty text removes it.
    void setChannelRef(const QString& reference);
    // Re-runs promotions. Leaving dine-in also leaves the table, unless the order already went to the
    // kitchen (then it keeps the table it was fired for).
    void setOrderType(OrderType type);
    // Details not given keep their current value.
    void setDelivery(Piastres fee, const std::optional<QString>& name, const std::optional<QString>& phone,
                     const std::optional<QString>& address);
    // None detaches; the name, phone and address stay. Re-runs promotions.
    void attachCustomer(const std::optional<QString>& customerId);
    // The table, and dine-in. Re-runs promotions, since the order type may have changed.
    void assignTable(const QString& tableId);

    // ---- held carts and table tabs ----

    // Stores the cart as a held cart under a new id, empties the cart and answers the id. An empty
    // cart is refused ("Cannot hold an empty cart"); a failed write leaves the cart as it was.
    QCoro::Task<QString> holdCart(QString label);
    // Replaces the cart with a held one (also one recalled before) and marks it recalled. A missing id
    // fails with "Held cart <id> not found", a stored cart that cannot be read with CartFormatError.
    QCoro::Task<void> recallCart(QString heldId);
    // Stores the cart as its table's tab (labelled with the table's label, else "table:<id>"), when it
    // has a table and is still that table's cart when the write is made.
    QCoro::Task<void> saveTableTab();
    // Replaces the cart with the table's tab while the tab's order is still the table's current order and
    // not settled here; otherwise the tab is deleted and the table's cloud order (if still open) or a new
    // dine-in cart for the table is used. A tab that cannot be read fails with CartFormatError. A cloud
    // order that cannot be read (offline, refused) opens from this till's own copy of it, its order and
    // lines, when the till made it; another till's fails with CartOperationError, the cart left as it was.
    QCoro::Task<void> openTable(QString tableId);
    // Deletes the table's tab and empties the cart.
    QCoro::Task<void> closeTable(QString tableId);
    // The order of `fromTableId` moved to `toTableId` (its tab moved with it): a cart still at the old table
    // follows it, so that it is sent, billed and paid as the new table's.
    void followTransfer(const QString& fromTableId, const QString& toTableId);
    // Adds, as sent, the lines of the cart's fired order that other tills added to its cloud order and this
    // cart lacks, so that this till's next send or bill of the order carries them. Nothing happens
    // without a fired order, or when the cloud order cannot be read in time (offline: the cart as it stands
    // is all this till knows) or is settled.
    QCoro::Task<void> catchUpWithFiredOrder() override;
    // A call-centre order (the order document's data) as this branch's cart, with the tenant's tax
    // settings and the promotions that apply: everything that can fail, the cart untouched. Throws
    // CartFormatError for one beyond the cart's bounds. Prepared before the order is accepted, so that an
    // order taken from the cloud is never lost to a cart that could not be loaded.
    QCoro::Task<CartState> prepareFromIncoming(cloud::Map order);
    // Makes a prepared cart the cart, replacing whatever it held; no I/O, nothing that can fail.
    void install(CartState cart);
    // Both in a row.
    QCoro::Task<void> loadFromIncoming(cloud::Map order);

    // ---- kitchen state ----

    // The lines become fully sent; an empty set changes nothing.
    void markLinesSent(const QSet<QString>& lineIds) override;
    void markAllSent() override;
    // The order the first kitchen send created; none leaves the current one.
    void setFireOrderId(const std::optional<QString>& orderId) override;
    // The cart as it is now.
    CartState cartToFire() const override { return value(); }
    HeldCartRow tableTabOf(const CartState& sent, const std::optional<QString>& tableLabel) const override;

    // The first line with the id, as it is now; none when the cart has no such line.
    std::optional<CartLine> lineById(const QString& lineId) const;
    // Whether a table must be picked before the cart is charged or sent: a dine-in order is served at one.
    bool needsTable() const { return value().orderType == OrderType::dineIn && !value().tableId; }

    // An empty cart with the tenant's tax settings.
    void clearCart();

private:
    enum class Promotions { keep, rerun };

    CartState withTaxConfig(CartState cart) const;
    CartState withPromotions(CartState cart) const;
    void store(CartState next, Promotions promotions);
    // Replaces the first line with the id by what `change` makes of it; `change` answers none to refuse.
    template <class Change>
    void changeLine(const QString& lineId, const Change& change);
    // One unit of the product at its price for the cart's channel and the session's branch plus `addon`,
    // routed to the kitchen now.
    CartLine newLine(const ProductRow& product, Piastres addon, const QList<ModifierSelection>& modifiers,
                     const QStringList& modifierOptionIds) const;
    // A held cart row of the signed-in cashier, made now, holding the cart's JSON text.
    HeldCartRow rowFor(const QString& id, const QString& label, const CartState& cart) const;
    QCoro::Task<std::optional<CartState>> cartFromRemoteOrder(QString orderId, cloud::Deadline deadline = {});
    QCoro::Task<std::vector<ProductRow>> branchProducts();

    CartSources m_sources;
    Lifetime m_lifetime;  // ends with the holder: an answer that arrives later is dropped
};

// The container's parts the till's cart reads.
inline CartSources cartSourcesOf(Container& c)
{
    return CartSources{
        .session = c.read(posSessionProvider),
        .tenantConfig = c.read(tenantConfigProvider),
        .promotions = c.read(activePromotionsProvider),
        .channels = c.read(channelsProvider),
        .kitchenStations = c.read(kitchenStationsProvider),
        .printerSettings = c.read(printerSettingsProvider),
        .db = c.read(appDatabaseProvider),
        .tables = c.read(tablesRepositoryProvider),
        .store = &c.read(firestoreProvider),
        .clock = c.read(clockProvider),
    };
}

inline const Provider<CartNotifier> cartProvider{
    "cartProvider", [](Container& c) { return std::make_unique<CartNotifier>(cartSourcesOf(c)); }};

}  // namespace velbay
