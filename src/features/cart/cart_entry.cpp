/*
 * Turns typed text into piastres and counts, and works out discounts and their percents. Typed
 * money goes through decimalOf() and then roundTypedHalfAway(), where the upper bound is checked;
 * typedCount() reads its digits without a double. An empty result means no usable entry, but
 * typedDeliveryFee() answers 0 for text it cannot read.
 */
#include "features/cart/cart_entry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velbay {
namespace {

// A decimal number with surrounding spaces; none when the text is not one.
std::optional<double> decimalOf(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<std::int64_t> roundTypedHalfAway(double x)
{
    // Checked before llround(), whose result is unspecified for a value that does not fit.
    if (!std::isfinite(x) || std::fabs(x) > static_cast<double>(kMaxTypedPiastres)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(std::llround(x));
}

std::optional<Piastres> typedDeliveryFee(const QString& text)
{
    QString cleaned = text.trimmed();
    cleaned.remove(QLatin1Char(','));
    const std::optional<double> pounds = decimalOf(cleaned);
    if (!pounds || !std::isfinite(*pounds) || *pounds <= 0) {
        return 0;
    }
    return roundTypedHalfAway(*pounds * 100);
}

std::optional<Piastres> typedPrice(const QString& text)
{
    const std::optional<double> pounds = decimalOf(text);
    if (!pounds || !std::isfinite(*pounds) || *pounds < 0) {
        return std::nullopt;
    }
    return roundTypedHalfAway(*pounds * 100);
}

std::optional<Piastres> typedOrderDiscount(const QString& text, bool percentMode, Piastres linesTotal)
{
    const std::optional<double> value = decimalOf(text);
    if (!value || !std::isfinite(*value) || *value < 0 || linesTotal <= 0) {
        return std::nullopt;
    }
    // With a lines total of 9990, "12.5" as a percent is 1248.75 and gives 1249; as pounds it
    // gives 1250.
    const std::optional<Piastres> amount =
        roundTypedHalfAway(percentMode ? static_cast<double>(linesTotal) * *value / 100 : *value * 100);
    if (!amount) {
        return std::nullopt;
    }
    return std::clamp<Piastres>(*amount, 0, linesTotal);
}

std::optional<std::int64_t> typedCount(const QString& text, std::int64_t max)
{
    const QString digits = text.trimmed();
    // Twelve digits always fit in 64 bits, so toLongLong() cannot overflow. Leading zeros count
    // towards the limit.
    if (digits.isEmpty() || digits.size() > 12) {
        return std::nullopt;
    }
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return std::nullopt;
        }
    }
    const std::int64_t value = digits.toLongLong();
    if (value > max) {
        return std::nullopt;
    }
    return value;
}

Piastres itemDiscountAmount(Piastres unitPrice, std::int64_t quantity, std::int64_t percent)
{
    // The gross amount fits (the cart refuses a line whose amount would not), and the percent is at most 100.
    const Piastres gross = unitPrice * quantity;
    // Splitting off the hundreds keeps gross × percent from overflowing. For 5 × 333 at 10
    // percent, gross is 1665: 16 × 10 + (65 × 10 + 50) / 100 = 167, from 166.5.
    return gross / 100 * percent + (gross % 100 * percent + 50) / 100;
}

std::int64_t discountPercentOf(Piastres amount, Piastres linesTotal)
{
    if (linesTotal <= 0 || amount <= 0) {
        return 0;
    }
    const std::int64_t whole = amount / linesTotal;
    const std::int64_t rest = amount % linesTotal;
    if (whole > std::numeric_limits<std::int64_t>::max() / 200 ||
        rest > std::numeric_limits<std::int64_t>::max() / 100) {
        return static_cast<std::int64_t>(std::llround(static_cast<long double>(amount) * 100 / linesTotal));
    }
    // 100 × whole plus 100 × rest / linesTotal, the last part rounded: exact, without overflow.
    const std::int64_t scaled = rest * 100;
    const std::int64_t remainder = scaled % linesTotal;
    // The comparison asks whether twice the remainder reaches linesTotal, without doubling it. For
    // 1250 of 10000, scaled is 125000: 12, remainder 5000, so 13.
    return whole * 100 + scaled / linesTotal + (remainder >= linesTotal - remainder ? 1 : 0);
}

}  // namespace velbay
