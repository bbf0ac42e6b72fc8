/*
 * Holds the till's current cart and changes it by building a new state and publishing it through
 * one function, which either evaluates promotions again or keeps those applied. Carts also arrive
 * whole from held rows, table tabs, this till's order rows, cloud documents and call-centre
 * orders, and get the tenant's current tax settings before they are published. The coroutines wait
 * on the database or the cloud, so they test a lifetime guard before using the object again. Where
 * the table or order could have changed meanwhile, they compare it with the one they started from.
 */
#include "features/cart/cart_notifier.h"

#include "core/cloud/cloud_error.h"
#include "core/cloud/tenant_paths.h"
#include "core/db/daos/held_carts_dao.h"
#include "core/db/daos/orders_dao.h"
#include "core/db/daos/products_dao.h"
#include "core/db/tables/orders_table.h"
#include "core/repositories/product_menu_config.h"
#include "core/services/promotions_engine.h"
#include "core/utils/ids.h"
#include "features/cart/cart_from_incoming.h"
#include "features/cart/cart_from_local_order.h"
#include "features/cart/kitchen_routing.h"
#include "features/cart/remote_order_cart.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <stdexcept>

namespace velbay {
namespace {

// How long a send or bill waits for its order's cloud copy before it goes on with the cart as it is.
constexpr std::chrono::milliseconds kCatchUpDeadline{5000};

// unit × quantity, or none when 64 bits cannot hold it.
std::optional<Piastres> grossAmount(Piastres unitPrice, std::int64_t quantity)
{
    // The builtin reports overflow, where a plain signed multiplication would be undefined. 250 ×
    // 4 gives 1000; a result past the 64-bit range gives none, and the line edits below then
    // refuse the change.
    Piastres gross = 0;
    if (__builtin_mul_overflow(unitPrice, quantity, &gross)) {
        return std::nullopt;
    }
    return gross;
}

bool grossFits(Piastres unitPrice, std::int64_t quantity)
{
    return grossAmount(unitPrice, quantity).has_value();
}

}  // namespace

// Just the parsing is inside the try, so what fromJson throws for well-formed JSON with unsuitable
// content reaches the caller unchanged.
CartState readStoredCart(const QString& json)
{
    nlohmann::json parsed;
    try {
        parsed = nlohmann::json::parse(json.toStdString());
    } catch (const nlohmann::json::exception& error) {
        // A syntax error, and also a number beyond the range of a double (an out_of_range error).
        throw CartFormatError("cart", std::string("is not JSON: ") + error.what());
    }
    return CartState::fromJson(parsed);
}

// Overwrites the tax fields a loaded cart was saved with, so a held cart follows the settings in
// force now. The call-centre case must come after the copying, or the tenant's values would
// replace it.
CartState withTenantTaxSettings(CartState cart, const TenantConfig& config)
{
    cart.vatIncluded = config.pricesIncludeVat;
    cart.taxConfigured = config.taxConfigured;
    cart.taxEnabled = config.taxEnabled;
    cart.taxInclusive = config.taxInclusive;
    cart.taxes = config.taxes;
    cart.taxIsAr = config.defaultLanguage == QLatin1String("ar");
    if (cart.fromCallCentre) {
        // The call centre's prices hold their tax: it is shown within them, never added to them.
        cart.vatIncluded = true;
        cart.taxInclusive = true;
    }
    return cart;
}

CartNotifier::CartNotifier(CartSources sources) : m_sources(sources)
{
    // Set directly, without store, because an empty cart needs no promotions evaluated. The two
    // connections below then keep a live cart current: new tax settings leave its promotions
    // alone, while new promotion rules evaluate them again.
    setValue(withTaxConfig(CartState::empty));
    connect(&m_sources.tenantConfig, &StateHolderBase::changed, this,
            [this] { store(withTaxConfig(value()), Promotions::keep); });
    connect(&m_sources.promotions, &StateHolderBase::changed, this, [this] { store(value(), Promotions::rerun); });
}

CartState CartNotifier::withTaxConfig(CartState cart) const
{
    return withTenantTaxSettings(std::move(cart), m_sources.tenantConfig.value());
}

// The evaluated list replaces the old one whole, so a promotion that no longer applies drops out.
// The clock is read just here: a cart left untouched keeps its promotions as time passes, until
// the next change that asks for a rerun.
CartState CartNotifier::withPromotions(CartState cart) const
{
    if (cart.fromCallCentre) {
        // The call centre applied its promotions when it took the order.
        cart.appliedPromos.clear();
        return cart;
    }
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(m_sources.clock.nowMs());
    cart.appliedPromos = PromotionsEngine::evaluate(m_sources.session.value().branchId, cart, now,
                                                    orderTypeWire(cart.orderType), m_sources.promotions.value());
    return cart;
}

// Callers ask for a rerun when they change something promotions may depend on, such as lines,
// order type, channel or customer, and for keep when they change tax settings, delivery details,
// references or sent counts. Tax settings are not added here, so a cart loaded from elsewhere must
// pass through withTaxConfig first.
void CartNotifier::store(CartState next, Promotions promotions)
{
    if (promotions == Promotions::rerun) {
        next = withPromotions(std::move(next));
    }
    setValue(std::move(next));
}

// Finds the line by id and hands it to the callback, which returns the replacement or nothing to
// refuse. A refusal or an unknown id publishes nothing, so listeners see no change.
template <class Change>
void CartNotifier::changeLine(const QString& lineId, const Change& change)
{
    const QList<CartLine>& lines = value().lines;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].lineId != lineId) {
            continue;
        }
        const std::optional<CartLine> changed = change(lines[i]);
        if (!changed) {
            return;
        }
        // Edits a copy, since the current state is replaced through store and not altered in
        // place. The return after store matters too: the references taken above may belong to the
        // state just replaced.
        QList<CartLine> next = lines;
        next[i] = *changed;
        store(value().copyWith({.lines = std::move(next)}), Promotions::rerun);
        return;
    }
}

Piastres CartNotifier::unitPriceOf(const ProductRow& product) const
{
    return priceFor(product, value().channelId, m_sources.session.value().branchId);
}

// The add-on amount is both part of the unit price and kept by itself, so setChannel can later
// exchange the base price alone. A base of 5000 with an add-on of 500 gives 5500; a channel whose
// base is 6000 then gives 6500.
CartLine CartNotifier::newLine(const ProductRow& product, Piastres addon, const QList<ModifierSelection>& modifiers,
                               const QStringList& modifierOptionIds) const
{
    CartLine line;
    line.lineId = newId();
    line.productId = product.id;
    line.categoryId = lineCategoryId(product);
    line.nameAr = product.nameAr;
    line.nameEn = product.nameEn;
    line.quantity = 1;
    line.unitPricePiastres = unitPriceOf(product) + addon;
    line.addonPiastres = addon;
    line.modifiers = modifiers;
    line.kitchenPrinterIds = routeKitchenStations(
        product, modifierOptionIds, m_sources.kitchenStations.value().data.value_or(QList<KitchenStation>{}),
        m_sources.printerSettings.value().data);
    return line;
}

// Raises the quantity of the first line with this product and no variant or modifiers, which keeps
// its own price, note and sent count, so the added unit is still to be sent. If that line is at
// its limit the tap changes nothing; no second line is started.
void CartNotifier::addProduct(const ProductRow& product)
{
    const QList<CartLine>& lines = value().lines;
    for (const CartLine& line : lines) {
        if (line.productId == product.id && !line.variantId && line.modifiers.isEmpty()) {
            changeLine(line.lineId, [](const CartLine& plain) -> std::optional<CartLine> {
                if (plain.quantity >= kMaxQuantity || !grossFits(plain.unitPricePiastres, plain.quantity + 1)) {
                    return std::nullopt;
                }
                return plain.copyWith({.quantity = plain.quantity + 1});
            });
            return;
        }
    }
    const CartLine line = newLine(product, 0, {}, {});
    QList<CartLine> next = lines;
    next.append(line);
    store(value().copyWith({.lines = std::move(next)}), Promotions::rerun);
}

// Appends a new line even when an identical one exists. The variant's and modifiers' differences
// form one add-on: 300 for the variant with 200 and 100 for two options gives 600. The option ids
// are collected because kitchen routing may depend on them.
void CartNotifier::addConfigured(const ProductRow& product, const ConfiguredItem& item)
{
    const Piastres variantDelta = item.variant ? item.variant->priceDeltaPiastres : 0;
    Piastres modifierDelta = 0;
    QStringList optionIds;
    for (const ModifierSelection& selection : item.modifiers) {
        modifierDelta += selection.priceDeltaPiastres;
        optionIds.append(selection.optionId);
    }
    CartLine line = newLine(product, variantDelta + modifierDelta, item.modifiers, optionIds);
    if (item.variant) {
        line.variantId = item.variant->id;
        line.variantNameAr = item.variant->nameAr;
        line.variantNameEn = item.variant->nameEn;
    }
    QList<CartLine> next = value().lines;
    next.append(line);
    store(value().copyWith({.lines = std::move(next)}), Promotions::rerun);
}

void CartNotifier::updateQtyByLineId(const QString& lineId, std::int64_t quantity)
{
    if (quantity <= 0) {
        const QList<CartLine>& lines = value().lines;
        // removeLine publishes a state even when nothing matched, so the id is checked first to
        // avoid a needless change and promotion run.
        if (std::any_of(lines.begin(), lines.end(),
                        [&lineId](const CartLine& line) { return line.lineId == lineId; })) {
            removeLine(lineId);
        }
        return;
    }
    changeLine(lineId, [quantity](const CartLine& line) -> std::optional<CartLine> {
        // A quantity that is too large is refused and the old one stays; it is not cut down to the
        // maximum.
        if (quantity > kMaxQuantity || !grossFits(line.unitPricePiastres, quantity)) {
            return std::nullopt;
        }
        return line.copyWith({.quantity = quantity});
    });
}

// Leaves no entry in voidedLines. For units the kitchen already has, voidLine is the one to use:
// its record is what stops a later merge with the stored or cloud order from bringing the line
// back.
void CartNotifier::removeLine(const QString& lineId)
{
    QList<CartLine> lines = value().lines;
    lines.removeIf([&lineId](const CartLine& line) { return line.lineId == lineId; });
    store(value().copyWith({.lines = std::move(lines)}), Promotions::rerun);
}

void CartNotifier::voidLine(const QString& lineId, std::optional<std::int64_t> units)
{
    QList<CartLine> lines = value().lines;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].lineId == lineId) {
            QList<CartLine> voided = value().voidedLines;
            const CartLine line = lines[i];
            // No unit count, or one at least as large as the quantity, voids the whole line.
            if (!units || *units >= line.quantity) {
                voided.append(lines.takeAt(i));
            } else if (*units > 0) {
                // A partial void splits the line, sent units first, and both parts keep the same
                // line id. Voiding 2 of 5 with 3 sent records 2 voided, both sent, and leaves 3
                // with 1 sent. Voiding 4 records 4 with 3 sent and leaves 1 with max(0, 3 - 4) = 0
                // sent.
                voided.append(line.copyWith({.quantity = *units, .sentQty = std::min(*units, line.sentQty)}));
                lines[i] = line.copyWith(
                    {.quantity = line.quantity - *units, .sentQty = std::max<std::int64_t>(0, line.sentQty - *units)});
            } else {
                return;
            }
            store(value().copyWith({.lines = std::move(lines), .voidedLines = std::move(voided)}), Promotions::rerun);
            return;
        }
    }
}

// Takes away a unit the kitchen has not been sent, and tells the caller what happened. With
// quantity 3 and 2 sent, the first call leaves 2 and returns taken; the next finds nothing unsent
// and returns needsVoid, leaving the cart as it is.
CartNotifier::UnitTaken CartNotifier::takeOneUnit(const QString& lineId)
{
    const std::optional<CartLine> line = lineById(lineId);
    if (!line) {
        return UnitTaken::lineGone;
    }
    if (line->unsentQty() == 0) {
        return UnitTaken::needsVoid;
    }
    // The test above has shown that an unsent unit exists, so a line of one can go without a void
    // record.
    if (line->quantity < 2) {
        removeLine(lineId);
        return UnitTaken::lineRemoved;
    }
    // An unsent unit goes: the sent ones stay counted as sent.
    changeLine(lineId, [](const CartLine& current) -> std::optional<CartLine> {
        return current.copyWith({.quantity = current.quantity - 1});
    });
    return UnitTaken::taken;
}

// No note at all means no change, while a blank one clears the line's note. Other text is stored
// as given, with its outer spaces.
void CartNotifier::addLineNote(const QString& lineId, const std::optional<QString>& note)
{
    if (!note) {
        return;
    }
    changeLine(lineId, [&note](const CartLine& line) -> std::optional<CartLine> {
        CartLine next = line;
        next.notes = note->trimmed().isEmpty() ? std::nullopt : note;
        return next;
    });
}

// The amount is for the whole line, not per unit: a line of 3 at 1000 accepts 0 to 3000. Anything
// outside is refused and the earlier discount stays.
void CartNotifier::applyItemDiscount(const QString& lineId, Piastres amount)
{
    changeLine(lineId, [amount](const CartLine& line) -> std::optional<CartLine> {
        const std::optional<Piastres> gross = grossAmount(line.unitPricePiastres, line.quantity);
        if (amount < 0 || !gross || amount > *gross) {
            return std::nullopt;
        }
        return line.copyWith({.itemDiscountPiastres = amount});
    });
}

// The price covers the whole unit, add-ons included, while addonPiastres stays as it was. Moving
// to another channel computes the price afresh for a product the branch lists.
void CartNotifier::setLineUnitPrice(const QString& lineId, Piastres price)
{
    changeLine(lineId, [price](const CartLine& line) -> std::optional<CartLine> {
        if (price < 0 || !grossFits(price, line.quantity)) {
            return std::nullopt;
        }
        return line.copyWith({.unitPricePiastres = price});
    });
}

void CartNotifier::applyOrderDiscount(Piastres amount, const std::optional<QString>& name)
{
    // Without a name, the clear flag is set as well, so the new amount does not keep the earlier
    // discount's name.
    store(value().copyWith({.orderDiscountPiastres = amount, .orderDiscountName = name, .clearDiscountName = !name}),
          Promotions::rerun);
}

QCoro::Task<std::vector<ProductRow>> CartNotifier::branchProducts()
{
    const PosSession session = m_sources.session.value();
    // The ids are captured by value, so the query refers neither to this object nor to a session
    // that may change while it runs.
    const auto listForBranch = [tenantId = session.tenantId, branchId = session.branchId](Sql& sql) {
        return ProductsDao(sql).listForBranch(tenantId, branchId);
    };
    co_return co_await m_sources.db.run(listForBranch);
}

QCoro::Task<void> CartNotifier::setChannel(std::optional<QString> channelId)
{
    const Guard alive(&m_lifetime);
    // Choosing the channel already set does nothing, which also keeps prices entered by hand.
    if (channelId == value().channelId) {
        co_return;
    }
    // Taken before the wait, so the prices below are worked out for the same branch the products
    // are read for.
    const QString branchId = m_sources.session.value().branchId;
    auto reading = branchProducts();
    const std::vector<ProductRow> products = co_await std::move(reading);
    if (!alive) {
        co_return;
    }
    // Holds pointers into products, so that vector must stay unchanged while the map is in use.
    QHash<QString, const ProductRow*> byId;
    for (const ProductRow& product : products) {
        byId.insert(product.id, &product);
    }
    // The cart is read after the wait, so lines added during the query are kept and priced too. A
    // line whose product is not in the list keeps its price.
    CartState next = value();
    for (CartLine& line : next.lines) {
        if (const ProductRow* product = byId.value(line.productId)) {
            line.unitPricePiastres = priceFor(*product, channelId, branchId) + line.addonPiastres;
        }
    }
    next.channelId = channelId;
    next.channelName.reset();
    // A sales channel and the customer's own delivery details exclude each other: setting a
    // channel drops the details, and leaving it drops the channel's reference.
    if (channelId) {
        const bool isAr = m_sources.tenantConfig.value().defaultLanguage == QLatin1String("ar");
        for (const SalesChannel& channel : m_sources.channels.value().data.value_or(QList<SalesChannel>{})) {
            if (channel.id == *channelId) {
                next.channelName = channel.displayName(isAr);
                break;
            }
        }
        next.customerName.reset();
        next.customerPhone.reset();
        next.customerAddress.reset();
    } else {
        next.channelRef.reset();
    }
    store(std::move(next), Promotions::rerun);
}

void CartNotifier::setChannelRef(const QString& reference)
{
    const QString trimmed = reference.trimmed();
    store(trimmed.isEmpty() ? value().copyWith({.clearChannelRef = true}) : value().copyWith({.channelRef = trimmed}),
          Promotions::keep);
}

void CartNotifier::setOrderType(OrderType type)
{
    CartState next = value().copyWith({.orderType = type});
    // A table kept by a takeaway or delivery cart would be freed, and its tab deleted, when this order
    // is paid. A fired order keeps the table it went to the kitchen for.
    if (type != OrderType::dineIn && !next.fireOrderId) {
        next.tableId.reset();
    }
    store(std::move(next), Promotions::rerun);
}

void CartNotifier::setDelivery(Piastres fee, const std::optional<QString>& name, const std::optional<QString>& phone,
                               const std::optional<QString>& address)
{
    store(value().copyWith(
              {.deliveryFeePiastres = fee, .customerName = name, .customerPhone = phone, .customerAddress = address}),
          Promotions::keep);
}

void CartNotifier::attachCustomer(const std::optional<QString>& customerId)
{
    store(value().copyWith({.customerId = customerId, .clearCustomer = !customerId}), Promotions::rerun);
}

void CartNotifier::assignTable(const QString& tableId)
{
    // Table and order type are set together, because setOrderType takes the table off a cart that
    // is not dine-in and has no fired order.
    store(value().copyWith({.orderType = OrderType::dineIn, .tableId = tableId}), Promotions::rerun);
}

HeldCartRow CartNotifier::rowFor(const QString& id, const QString& label, const CartState& cart) const
{
    const PosSession& session = m_sources.session.value();
    return HeldCartRow{.id = id,
                       .tenantId = session.tenantId,
                       .branchId = session.branchId,
                       .cashierId = session.cashierId,
                       .label = label,
                       .cartJson = QString::fromStdString(cart.toJson().dump()),
                       .status = HeldCartStatus::held,
                       .createdAtUtcMs = m_sources.clock.nowMs()};
}

QCoro::Task<QString> CartNotifier::holdCart(QString label)
{
    const Guard alive(&m_lifetime);
    if (value().isEmpty()) {
        throw CartOperationError(QStringLiteral("Cannot hold an empty cart"));
    }
    // The row is built before the wait, and the cart is cleared after the insert has succeeded. If
    // the insert throws, the cashier still has the cart.
    const HeldCartRow row = rowFor(newId(), label, value());
    co_await m_sources.db.run(&HeldCartsDao::insert, row);
    if (alive) {
        clearCart();
    }
    co_return row.id;
}

QCoro::Task<void> CartNotifier::recallCart(QString heldId)
{
    const Guard alive(&m_lifetime);
    const std::optional<HeldCartRow> row = co_await m_sources.db.run(&HeldCartsDao::findById, heldId);
    if (!alive) {
        co_return;
    }
    if (!row) {
        throw CartOperationError(QStringLiteral("Held cart %1 not found").arg(heldId));
    }
    // Promotions run again, as rules and time may have moved on since the cart was held. The row
    // is marked recalled afterwards, so one whose JSON cannot be read throws here without being
    // marked.
    store(withTaxConfig(readStoredCart(row->cartJson)), Promotions::rerun);
    co_await m_sources.db.run(&HeldCartsDao::markRecalled, heldId);
}

QCoro::Task<void> CartNotifier::saveTableTab()
{
    const Guard alive(&m_lifetime);
    const std::optional<QString> tableId = value().tableId;
    if (!tableId) {
        co_return;
    }
    std::optional<QString> label;
    try {
        auto lookup = m_sources.tables.findById(*tableId);
        const std::optional<TableRow> table = co_await std::move(lookup);
        if (table) {
            label = table->label;
        }
    } catch (const std::exception&) {
        // The tab is saved under its default label: a label is no reason to lose the table's order.
    }
    // The cart may have moved on to another table (or been paid) while the table was looked up; its
    // content must not become this table's tab.
    if (!alive || value().tableId != tableId) {
        co_return;
    }
    co_await m_sources.db.run(&HeldCartsDao::insert, tableTabOf(value(), label));
}

// The row id is derived from the table, which lets openTable and closeTable find the tab from the
// table id alone. A missing or blank label becomes the default, for example "table:t5" for table
// t5.
HeldCartRow CartNotifier::tableTabOf(const CartState& sent, const std::optional<QString>& tableLabel) const
{
    const QString tableId = sent.tableId.value_or(QString());
    const QString label =
        tableLabel && !tableLabel->trimmed().isEmpty() ? *tableLabel : QStringLiteral("table:") + tableId;
    return rowFor(tableTabId(tableId), label, sent);
}

// Adds lines the cloud's order has and the cart lacks. Lines already in the cart are left as they
// are, even if the quantities differ. A failed read ends quietly, so the caller can go on with the
// cart it has.
QCoro::Task<void> CartNotifier::catchUpWithFiredOrder()
{
    const Guard alive(&m_lifetime);
    const std::optional<QString> orderId = value().fireOrderId;
    if (!orderId || orderId->isEmpty()) {
        co_return;
    }
    std::optional<CartState> cloudCart;
    try {
        auto reading = cartFromRemoteOrder(*orderId, kCatchUpDeadline);
        cloudCart = co_await std::move(reading);
    } catch (const std::exception&) {
        co_return;
    }
    if (!alive || !cloudCart || value().fireOrderId != orderId) {
        co_return;
    }
    CartState next = value();
    QSet<QString> held;
    for (const CartLine& line : next.lines) {
        held.insert(line.lineId);
    }
    // Voided ids count as held, or the cloud copy would undo a void. With a and b in the cart, c
    // voided, and a, c and d in the cloud, d alone is added.
    for (const CartLine& line : next.voidedLines) {
        held.insert(line.lineId);
    }
    const qsizetype before = next.lines.size();
    for (const CartLine& line : cloudCart->lines) {
        if (!held.contains(line.lineId)) {
            next.lines.append(line);
        }
    }
    if (next.lines.size() != before) {
        store(std::move(next), Promotions::rerun);
    }
}

// An empty result and an exception mean different things to openTable: after the first it may
// start from this till's rows or a new cart, after the second it needs this till's own record of
// the order.
QCoro::Task<std::optional<CartState>> CartNotifier::cartFromRemoteOrder(QString orderId, cloud::Deadline deadline)
{
    try {
        if (m_sources.store == nullptr) {
            co_return std::nullopt;
        }
        const cloud::DocumentPath path = cloud::tenantDocument(m_sources.session.value().tenantId)
                                             .collection(QStringLiteral("orders"))
                                             .document(orderId);
        const cloud::DocumentSnapshot document = co_await m_sources.store->get(path, deadline);
        co_return cartFromOrderDocument(document);
    } catch (const cloud::CloudError& error) {
        if (error.code() == cloud::codes::NotFound || error.code() == cloud::codes::InvalidArgument) {
            co_return std::nullopt;
        }
        // Offline or refused: a new cart here would run beside the table's order, and its lines would be
        // sold a second time.
        throw CartOperationError(QStringLiteral("The table's order could not be read"));
    } catch (const std::exception&) {
        // A path the id cannot name: no order can be read under it, so the table opens with a new cart.
        co_return std::nullopt;
    }
}

// Gathers the saved tab, this till's open kitchen order with its items, and the table's row, then
// picks a source. A tab that still matches the table's order wins; otherwise the cloud's order is
// tried, then this till's rows, then an empty dine-in cart. Until that choice is made the previous
// cart stays in place, so a failed read leaves it unchanged.
QCoro::Task<void> CartNotifier::openTable(QString tableId)
{
    const Guard alive(&m_lifetime);
    const QString tabId = tableTabId(tableId);
    const std::optional<HeldCartRow> tab = co_await m_sources.db.run(&HeldCartsDao::findById, tabId);
    if (!alive) {
        co_return;
    }
    // What this till's sends recorded for the table: a tab written before a send (or lost) is brought level
    // with it, so that every line the kitchen was sent is billed.
    std::optional<OrderRow> sentOrder = co_await m_sources.db.run(&OrdersDao::openKitchenOrderOfTable, tableId);
    if (!alive) {
        co_return;
    }
    std::vector<OrderItemRow> sentItems;
    if (sentOrder) {
        sentItems = co_await m_sources.db.run(&OrdersDao::itemsFor, sentOrder->id);
        if (!alive) {
            co_return;
        }
    }
    // A failure here is passed on, unlike in saveTableTab: which order the table now names decides
    // the steps below.
    auto lookup = m_sources.tables.findById(tableId);
    const std::optional<TableRow> table = co_await std::move(lookup);
    if (!alive) {
        co_return;
    }
    // An empty id is turned into none, so that the comparisons below see one form of "no order".
    const std::optional<QString> currentOrderId =
        table && table->currentOrderId && !table->currentOrderId->isEmpty() ? table->currentOrderId : std::nullopt;
    // This till's record of a send stays open until this till settles the order, though another till may have
    // paid, voided or moved it since: a table changed after the send that no longer names the order has moved
    // on without it. A table left as it was before the send (the till stopped before seating it) keeps it.
    if (sentOrder && sentOrder->id != currentOrderId && table && table->updatedAtUtcMs > sentOrder->createdAtUtcMs) {
        // For an order recorded at 1000, a table updated at 1500 that does not name it lands here;
        // one last updated at 900 keeps the order.
        sentOrder.reset();
        sentItems.clear();
    }
    if (tab) {
        const CartState saved = readStoredCart(tab->cartJson);
        // The tab's order is the one it fired, else the one a send recorded here after the tab was written.
        std::optional<QString> tabOrderId = saved.fireOrderId;
        if (!tabOrderId || tabOrderId->isEmpty()) {
            tabOrderId = sentOrder ? std::optional<QString>(sentOrder->id) : std::nullopt;
        }
        // Another till may have paid, voided, moved or re-seated the table's order: this till's tab then
        // describes an order the table no longer has.
        bool stale = tabOrderId != currentOrderId;
        // Matching ids are not enough, since the table may still name an order already settled on
        // this till. When neither side has an order the tab is an unsent cart and stays valid.
        if (!stale && tabOrderId) {
            const std::optional<OrderRow> order = co_await m_sources.db.run(&OrdersDao::findById, *tabOrderId);
            if (!alive) {
                co_return;
            }
            stale = order && OrderStatus::isSettled(order->status);
        }
        if (!stale) {
            // Stored rows are merged when the tab names no order or this same one; otherwise two
            // orders' lines would end up in one cart.
            const bool behind = sentOrder && (!saved.fireOrderId || saved.fireOrderId->isEmpty() ||
                                              *saved.fireOrderId == sentOrder->id);
            store(withTaxConfig(behind ? withLocalOrderLines(saved, *sentOrder, sentItems) : saved), Promotions::rerun);
            co_return;
        }
        co_await m_sources.db.run(&HeldCartsDao::deleteById, tabId);
        if (!alive) {
            co_return;
        }
    }
    std::optional<CartState> cart;
    // An order settled here (a table whose release did not reach it) is never offered for payment again.
    bool currentIsSettled = false;
    std::optional<OrderRow> currentLocal;
    if (currentOrderId) {
        currentLocal = co_await m_sources.db.run(&OrdersDao::findById, *currentOrderId);
        if (!alive) {
            co_return;
        }
        currentIsSettled = currentLocal && OrderStatus::isSettled(currentLocal->status);
    }
    if (currentOrderId && !currentIsSettled) {
        std::exception_ptr unread;
        try {
            auto reading = cartFromRemoteOrder(*currentOrderId);
            cart = co_await std::move(reading);
        } catch (const CartOperationError&) {
            unread = std::current_exception();
        }
        if (!alive) {
            co_return;
        }
        // The cloud cannot be read (offline, or it refused): an order this till made is in its own file, lines
        // and all, though its tab may be lost (a healed file), so the table opens from that. Another till's
        // order stays closed: a new cart here would run beside it.
        if (unread && !currentLocal) {
            std::rethrow_exception(unread);
        }
        // If the open kitchen order is the table's current one, its items are already loaded.
        // Otherwise the current order's rows take its place, so that the cart below is built from
        // the right order.
        if (unread && !(sentOrder && sentOrder->id == currentLocal->id)) {
            sentItems = co_await m_sources.db.run(&OrdersDao::itemsFor, currentLocal->id);
            if (!alive) {
                co_return;
            }
            sentOrder = std::move(currentLocal);
        }
    }
    if (!cart) {
        cart = CartState::empty;
        cart->tableId = tableId;
        cart->orderType = OrderType::dineIn;
        // Starting from an empty cart, each row not voided becomes a line counted as fully sent,
        // so the kitchen is not asked for it again.
        if (sentOrder) {
            cart = withLocalOrderLines(*std::move(cart), *sentOrder, sentItems);
        }
    }
    store(withTaxConfig(*std::move(cart)), Promotions::rerun);
}

QCoro::Task<void> CartNotifier::closeTable(QString tableId)
{
    const Guard alive(&m_lifetime);
    // The tab is deleted first, so a failed delete leaves the cart open. What is cleared
    // afterwards is the current cart, whichever table it belongs to.
    co_await m_sources.db.run(&HeldCartsDao::deleteById, tableTabId(tableId));
    if (alive) {
        clearCart();
    }
}

// Moves just the cart in memory, and only if it is on the table being left; a saved tab is not
// touched here.
void CartNotifier::followTransfer(const QString& fromTableId, const QString& toTableId)
{
    if (value().tableId != fromTableId) {
        return;
    }
    store(value().copyWith({.tableId = toTableId}), Promotions::keep);
}

// Returns the cart without showing it, leaving install to the caller. The map is taken by value
// because the coroutine outlasts the call that starts it. If the notifier is gone after the wait
// there is no cart to return, hence the exception.
QCoro::Task<CartState> CartNotifier::prepareFromIncoming(cloud::Map order)
{
    const Guard alive(&m_lifetime);
    auto reading = branchProducts();
    const std::vector<ProductRow> products = co_await std::move(reading);
    if (!alive) {
        throw std::runtime_error("the cart went away while the call-centre order was prepared");
    }
    QHash<QString, ProductRow> byId;
    for (const ProductRow& product : products) {
        byId.insert(product.id, product);
    }
    const ProductLookup findProduct = [&byId](const QString& id) -> std::optional<ProductRow> {
        const auto found = byId.constFind(id);
        return found == byId.cend() ? std::nullopt : std::optional<ProductRow>(*found);
    };
    co_return withPromotions(withTaxConfig(cartFromIncoming(order, findProduct)));
}

// Expects a cart that already has its tax settings and promotions, as prepareFromIncoming returns
// it; neither is worked out again.
void CartNotifier::install(CartState cart)
{
    store(std::move(cart), Promotions::keep);
}

QCoro::Task<void> CartNotifier::loadFromIncoming(cloud::Map order)
{
    const Guard alive(&m_lifetime);
    // Preparation runs to its end before anything is installed, so an order that is rejected
    // leaves the current cart in place.
    auto preparing = prepareFromIncoming(std::move(order));
    CartState cart = co_await std::move(preparing);
    if (alive) {
        install(std::move(cart));
    }
}

// Marks the named lines sent up to their quantity at this call: 4 with 1 sent becomes 4 sent. Ids
// not in the cart are ignored.
void CartNotifier::markLinesSent(const QSet<QString>& lineIds)
{
    if (lineIds.isEmpty()) {
        return;
    }
    QList<CartLine> lines = value().lines;
    for (CartLine& line : lines) {
        if (lineIds.contains(line.lineId)) {
            line.sentQty = line.quantity;
        }
    }
    store(value().copyWith({.lines = std::move(lines)}), Promotions::keep);
}

void CartNotifier::markAllSent()
{
    QList<CartLine> lines = value().lines;
    for (CartLine& line : lines) {
        line.sentQty = line.quantity;
    }
    store(value().copyWith({.lines = std::move(lines)}), Promotions::keep);
}

void CartNotifier::setFireOrderId(const std::optional<QString>& orderId)
{
    // This id ties the cart to its order: catchUpWithFiredOrder reads the order by it, openTable
    // checks a saved tab against it, and setOrderType keeps the table while it is set.
    store(value().copyWith({.fireOrderId = orderId}), Promotions::keep);
}

// Returns a copy, which stays valid when the cart is changed afterwards, as takeOneUnit does.
std::optional<CartLine> CartNotifier::lineById(const QString& lineId) const
{
    for (const CartLine& line : value().lines) {
        if (line.lineId == lineId) {
            return line;
        }
    }
    return std::nullopt;
}

void CartNotifier::clearCart()
{
    // The bare empty state lacks the tenant's tax settings, so they are applied again for the next
    // sale.
    store(withTaxConfig(CartState::empty), Promotions::keep);
}

}  // namespace velbay
