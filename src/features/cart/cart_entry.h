#pragma once

// What the cart panel makes of the numbers a cashier types. Money and percents typed here round halves
// away from zero (tax and promotions, in the cart itself, stay half to even). Nothing typed may go beyond
// kMaxTypedPiastres (100,000,000.00 EGP) or a quantity beyond CartNotifier::kMaxQuantity: such an entry,
// like a negative or non-finite one, is no entry at all.
//     const std::optional<Piastres> price = typedPrice(field->text());   // "12.50" -> 1250, "-1" -> none
#include "core/models/cart.h"
#include "core/utils/money.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velbay {

inline constexpr Piastres kMaxTypedPiastres = kCartMaxPiastres;

// `x` to the nearest integer, halves away from zero; none when not finite or beyond ±kMaxTypedPiastres.
std::optional<std::int64_t> roundTypedHalfAway(double x);

// The delivery fee field: trimmed, every "," removed ("12,50" is 1250 pounds), in pounds. A finite
// amount above 0 gives its piastres; empty, not a number, 0 or less give 0; beyond the bound, none.
std::optional<Piastres> typedDeliveryFee(const QString& text);

// A custom unit price in pounds (surrounding spaces allowed); none when not a number, negative, not
// finite or beyond the bound. 0 is a price: the line becomes free.
std::optional<Piastres> typedPrice(const QString& text);

// The order discount typed in the discount section: pounds, or a percent of `linesTotal`; clamped to
// 0 … linesTotal. None when not a number, negative, not finite or beyond the bound, and when the lines
// total is 0 or less.
std::optional<Piastres> typedOrderDiscount(const QString& text, bool percentMode, Piastres linesTotal);

// A whole number typed in a digits-only field (a quantity, an item percent); none when empty, not
// digits or above `max`.
std::optional<std::int64_t> typedCount(const QString& text, std::int64_t max);

// An item discount of `percent` of the line's gross amount, halves away from zero.
Piastres itemDiscountAmount(Piastres unitPrice, std::int64_t quantity, std::int64_t percent);

// The whole percent of `linesTotal` that an order discount takes, halves away from zero; 0 when the lines
// total is 0 or less.
std::int64_t discountPercentOf(Piastres amount, Piastres linesTotal);

}  // namespace velbay
