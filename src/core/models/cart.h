#pragma once

// The cart: the one order being built on this till, an immutable value replaced whole on every change.
// Everything that prices, prints or stores an order reads it; its JSON is the content of a held cart
// and of a table's saved tab, so that format is exact. Totals are derived on every read, never stored:
//     const CartState cart = CartState::fromJson(json);   // then re-apply the tenant's tax settings
//     const Piastres due = cart.totalPiastres();
#include "core/models/promotion.h"
#include "core/models/tax.h"
#include "core/models/tenant_tax.h"
#include "core/utils/money.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace velbay {

enum class OrderType { dineIn, takeaway, delivery };

// The most a cashier can type, and so the most a cart may hold from anywhere: a line's quantity (and its
// sent units), and any one money field (100,000,000.00 EGP, either sign). A stored or cloud cart beyond
// them is refused rather than totalled.
inline constexpr std::int64_t kCartMaxQuantity = 9'999;
inline constexpr Piastres kCartMaxPiastres = 10'000'000'000;

// "dine_in", "takeaway", "delivery": the cart JSON, the order document and the promotions speak it.
QString orderTypeWire(OrderType type);
// Any other text is dine-in.
OrderType orderTypeFromWire(const QString& wire);

// Stored cart JSON that cannot be read: a required member missing, a member of the wrong type, or an
// integer given with a fraction or beyond 64 bits. key() names it ("lines[2].quantity").
class CartFormatError : public std::runtime_error {
public:
    CartFormatError(std::string key, const std::string& problem);

    const std::string& key() const { return m_key; }

private:
    std::string m_key;
};

// One chosen modifier option, its names as they were when it was chosen.
struct ModifierSelection {
    QString groupId;
    QString optionId;
    QString nameSnapshotAr;
    QString nameSnapshotEn;
    Piastres priceDeltaPiastres = 0;

    // "groupId", "optionId", "name_snapshot_ar", "name_snapshot_en", "priceDelta_piastres".
    nlohmann::ordered_json toJson() const;
    // Nothing unless the ids and both names ("name_snapshot_ar", else "nameSnapshotAr"; the same for
    // English) are texts; the price delta is any number truncated, and one no 64-bit integer holds
    // leaves the entry out too.
    static std::optional<ModifierSelection> fromJson(const nlohmann::json& json);

    friend bool operator==(const ModifierSelection&, const ModifierSelection&) = default;
};

struct CartLine {
    QString lineId;
    QString productId;
    std::optional<QString> categoryId;  // the product's category when the line was made
    std::optional<QString> variantId;
    std::optional<QString> variantNameAr;
    std::optional<QString> variantNameEn;
    QString nameAr;
    QString nameEn;
    std::int64_t quantity = 0;
    Piastres unitPricePiastres = 0;     // variant and modifier deltas included
    Piastres itemDiscountPiastres = 0;  // for the whole line, not per unit
    QList<ModifierSelection> modifiers;
    QStringList kitchenPrinterIds;
    std::optional<QString> notes;
    std::int64_t sentQty = 0;    // units already sent to the kitchen
    Piastres addonPiastres = 0;  // the part of the unit price that comes from variant and modifiers

    // The only fields a line may change; absent ones keep their value, so a note cannot be cleared.
    struct Changes {
        std::optional<std::int64_t> quantity = std::nullopt;
        std::optional<Piastres> unitPricePiastres = std::nullopt;
        std::optional<Piastres> itemDiscountPiastres = std::nullopt;
        std::optional<QString> notes = std::nullopt;
        std::optional<std::int64_t> sentQty = std::nullopt;
    };
    // Sent units never exceed the quantity: lowering the quantity lowers them with it.
    CartLine copyWith(const Changes& changes) const;

    // Saturates at the 64-bit range instead of wrapping; within the cart's bounds it is exact.
    Piastres amountPiastres() const;
    std::int64_t unsentQty() const { return std::max<std::int64_t>(0, quantity - sentQty); }

    // "Large · Cheese, Olives": the variant's name and the modifiers' names in the asked language;
    // nothing when there is neither.
    std::optional<QString> configurationSummary(bool isAr) const;

    // The field names as keys, in field order, absent texts as null.
    nlohmann::ordered_json toJson() const;
    // The first field beyond kCartMaxQuantity / kCartMaxPiastres (or a negative quantity), as its key.
    std::optional<std::string> outOfBoundsKey() const;

    // Throws CartFormatError, also for a line beyond the cart's bounds; `where` prefixes the key it names
    // ("lines[2]").
    static CartLine fromJson(const nlohmann::json& json, const std::string& where = {});

    friend bool operator==(const CartLine&, const CartLine&) = default;
};

struct CartState {
    QList<CartLine> lines;  // live lines, in the order they were added
    Piastres orderDiscountPiastres = 0;
    std::optional<QString> orderDiscountName;
    Piastres tipPiastres = 0;
    Piastres deliveryFeePiastres = 0;
    OrderType orderType = OrderType::dineIn;
    std::optional<QString> customerId;
    std::optional<QString> customerName;  // customer or delivery name
    std::optional<QString> customerPhone;
    std::optional<QString> customerAddress;
    std::optional<QString> channelRef;   // the sales channel's own order reference
    std::optional<QString> channelName;  // in the tenant's language
    QSet<QString> customerTags;          // for promotion targeting; no operation fills it, never stored
    std::optional<QString> notes;
    std::optional<QString> fireOrderId;  // the order made when the cart first went to the kitchen
    bool vatIncluded = false;
    // The branch's tax settings, copied from the tenant configuration whenever a cart is made or
    // loaded; not stored.
    bool taxConfigured = false;
    bool taxEnabled = false;
    bool taxInclusive = false;
    QList<TenantTax> taxes;
    bool taxIsAr = true;
    QList<CartLine> voidedLines;  // voided after they were sent to the kitchen, in voiding order
    std::optional<QString> channelId;
    std::optional<QString> tableId;
    QList<AppliedPromo> appliedPromos;  // what the promotions engine last applied
    // A call-centre order: its lines carry the prices the call centre took, promotions and VAT already in
    // them, and its ticket reached the kitchen on arrival. No promotion applies again, its tax is counted
    // within the prices, and it is paid without a kitchen send.
    bool fromCallCentre = false;

    static const CartState empty;

    // Absent fields keep their value. A clear flag wins over a value given for the same field.
    // The tip and the note are always carried over, the customer tags always emptied; the kitchen
    // order and the table cannot be cleared here (a new cart is built instead).
    struct Changes {
        std::optional<QList<CartLine>> lines = std::nullopt;
        std::optional<Piastres> orderDiscountPiastres = std::nullopt;
        std::optional<QString> orderDiscountName = std::nullopt;
        std::optional<Piastres> deliveryFeePiastres = std::nullopt;
        std::optional<OrderType> orderType = std::nullopt;
        std::optional<QString> customerId = std::nullopt;
        std::optional<QString> customerName = std::nullopt;
        std::optional<QString> customerPhone = std::nullopt;
        std::optional<QString> customerAddress = std::nullopt;
        std::optional<QString> channelRef = std::nullopt;
        std::optional<QString> channelName = std::nullopt;
        std::optional<QString> channelId = std::nullopt;
        std::optional<QString> fireOrderId = std::nullopt;
        std::optional<QString> tableId = std::nullopt;
        std::optional<bool> vatIncluded = std::nullopt;
        std::optional<bool> taxConfigured = std::nullopt;
        std::optional<bool> taxEnabled = std::nullopt;
        std::optional<bool> taxInclusive = std::nullopt;
        std::optional<QList<TenantTax>> taxes = std::nullopt;
        std::optional<bool> taxIsAr = std::nullopt;
        std::optional<QList<CartLine>> voidedLines = std::nullopt;
        std::optional<QList<AppliedPromo>> appliedPromos = std::nullopt;
        bool clearDiscountName = false;     // orderDiscountName
        bool clearCustomer = false;         // customerId only
        bool clearCustomerDetails = false;  // customerName, customerPhone, customerAddress
        bool clearChannelRef = false;       // channelRef
        bool clearChannel = false;          // channelId and channelName
    };
    CartState copyWith(const Changes& changes) const;

    // Totals, in the order they build on each other. Voided lines never count. Line discounts come
    // first, then the order discount, then the promotions (capped so that the discounts never take
    // the base below 0), then tax; tip and delivery fee are added after tax, never taxed.
    Piastres linesTotalPiastres() const;
    Piastres promoDiscountPiastres() const;
    Piastres basePiastres() const;      // the tax base
    Piastres discountPiastres() const;  // order discount + promotions; may exceed the lines total
    TaxOutcome taxOutcome() const;
    Piastres subtotalPiastres() const;
    QList<TaxLineAmount> taxLines() const;
    Piastres taxPiastres() const;
    Piastres totalPiastres() const;
    std::int64_t itemCount() const;
    bool isEmpty() const { return lines.isEmpty(); }
    QList<CartLine> unsentRoutedLines() const;  // lines with units not yet sent to the kitchen
    bool hasUnsentKitchenItems() const;
    bool hasRoutedLines() const { return !lines.isEmpty(); }

    // The first field of the cart, its lines (live and voided) or its promotions beyond the cart's
    // bounds, as its key ("lines[2].quantity"), then a lines total ("linesTotalPiastres") or, with the
    // tenant's tax settings on the cart, a total ("totalPiastres") beyond the money bound; none for a cart
    // every total can be taken of.
    std::optional<std::string> outOfBoundsKey() const;

    // The stored form (held carts, table tabs): the tax settings and customer tags are not written.
    nlohmann::ordered_json toJson() const;
    // Throws CartFormatError, also for a cart beyond its bounds. The tax settings come back as a new cart's: callers
    // re-apply the tenant's before totalling.
    static CartState fromJson(const nlohmann::json& json);

    friend bool operator==(const CartState&, const CartState&) = default;
};

}  // namespace velbay
