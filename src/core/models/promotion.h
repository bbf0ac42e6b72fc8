#pragma once

// Promotions as the restaurant defines them in the cloud, and the record of one promotion applied to a
// cart. Whether a promotion is in force for a cart is decided here (window, dates, order type, branch,
// customer tags); what it is worth is the promotions engine's job (core/services).
#include "core/utils/money.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace velbay {

enum class PromoType {
    percentOffCategory,
    percentOffProduct,
    buyXGetYFree,
    buyXPercentOffY,
    orderPercentOff,
    buyQtyFixedPrice,
    orderFixedOff,
};

// "percent_off_category", "percent_off_product", "buy_x_get_y_free", "buy_x_percent_off_y",
// "order_percent_off", "buy_qty_fixed_price", "order_fixed_off".
QString promoTypeWire(PromoType type);
// The type of one of the seven wire texts (an exact match), else nothing.
std::optional<PromoType> knownPromoType(const QString& wire);
// The same, with any other text read as orderPercentOff: how an applied promotion stored in a cart or
// an order is read back.
PromoType promoTypeFromWire(const QString& wire);

// A weekly window in local time. Minutes count from local midnight (0 .. 1440); a start after the end
// wraps past midnight. Days are 1 = Monday .. 7 = Sunday; no day set, or an empty one, means every day.
struct PromoWindow {
    std::optional<QSet<int>> daysOfWeek;
    std::optional<int> startMinuteOfDay;
    std::optional<int> endMinuteOfDay;

    // The day is always the one of `time` itself, also in the part of a window after midnight.
    bool isActiveAt(const QDateTime& time) const;

    // "daysOfWeek" (ascending), "startMinuteOfDay", "endMinuteOfDay", each only when set.
    nlohmann::ordered_json toJson() const;
    // Nothing for an absent or null value. Numeric day entries are truncated, other entries skipped.
    // Throws json_fields::JsonFieldError for a value that is not an object or a member of the wrong type.
    static std::optional<PromoWindow> fromJson(const nlohmann::json* json);

    friend bool operator==(const PromoWindow&, const PromoWindow&) = default;
};

struct Promotion {
    QString id;
    QString nameAr;
    QString nameEn;
    PromoType type = PromoType::orderPercentOff;
    std::int64_t percentOff = 0;
    std::optional<QString> categoryId;
    std::optional<QString> productId;     // the "buy" product of the buy-X types
    std::optional<QString> getProductId;  // the "get" product of the buy-X types
    QSet<QString> productIds;
    std::int64_t buyQty = 0;
    std::int64_t getQty = 0;
    Piastres fixedPricePiastres = 0;
    Piastres fixedAmountPiastres = 0;
    Piastres minOrderPiastres = 0;
    std::optional<PromoWindow> window;
    QSet<QString> orderTypes;                 // wire texts; empty = every order type
    QSet<QString> branchIds;                  // empty = every branch
    QSet<QString> customerTags;               // empty = everyone
    std::optional<std::int64_t> startDateMs;  // first and last moment in force, both included
    std::optional<std::int64_t> endDateMs;
    std::int64_t priority = 0;  // higher is considered first
    bool stackable = false;

    // True when the promotion names the product, lists it, or names its category.
    bool targetsProduct(const QString& productId, const std::optional<QString>& categoryId) const;
    bool isActiveAt(const QDateTime& time) const;
    // In force for a cart of this branch, at this time, of this order type (its wire text) and for a
    // customer with these tags (every cart of this till has none).
    bool appliesToContext(const QString& branchId, const QDateTime& time, const QString& orderTypeWire,
                          const QSet<QString>& customerTags = {}) const;

    // The document form; optional members only when set, sets only when not empty (sorted).
    nlohmann::ordered_json toJson() const;
    // A promotion document (with "id" set from the document id), or nothing when it cannot be used:
    // "id", a name in each language ("name_ar", else "nameAr"; "name_en", else "nameEn") and one of
    // the seven types are needed, and a member of the wrong type, or a number that fits no 64-bit
    // integer, leaves the document out rather than misreading it.
    static std::optional<Promotion> fromJson(const nlohmann::json& json);

    friend bool operator==(const Promotion&, const Promotion&) = default;
};

// One promotion's discount on the current cart, kept in the cart and in the order document.
struct AppliedPromo {
    QString promoId;
    QString nameAr;
    QString nameEn;
    PromoType type = PromoType::orderPercentOff;
    Piastres discountPiastres = 0;

    // "promoId", "name_ar", "name_en", "type", "discount_piastres".
    nlohmann::ordered_json toJson() const;
    // Nothing unless "promoId" and both names are texts; a missing, null or unknown "type" reads as
    // orderPercentOff, a discount as any number truncated (missing: 0). A non-text type or a discount
    // no 64-bit integer holds leaves it out.
    static std::optional<AppliedPromo> fromJson(const nlohmann::json& json);

    friend bool operator==(const AppliedPromo&, const AppliedPromo&) = default;
};

}  // namespace velbay
