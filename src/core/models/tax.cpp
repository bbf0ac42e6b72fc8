#include "core/models/tax.h"

#include <QtNumeric>

#include <limits>

namespace velbay {
namespace {

constexpr std::int64_t kDefaultVatPercent = 14;

// Sums and rounded amounts of a base the cart already holds at the end of the range (many lines within
// their bounds) stop at that end like the cart's own sums, rather than wrapping to a negative total or
// throwing out of every total the screen shows; the cart's money bounds then refuse the order.
std::int64_t saturatedSum(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    if (qAddOverflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

std::int64_t saturatedRound(double x)
{
    constexpr double kInt64Limit = 9223372036854775808.0;
    if (x >= kInt64Limit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (x < -kInt64Limit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return roundHalfEven(x);
}

// base × factor / divisor, the product formed in integers where it fits (every real amount), so the
// quotient is the correctly rounded one.
std::int64_t roundedQuotient(Piastres base, std::int64_t factor, double divisor)
{
    const bool fits = base <= std::numeric_limits<std::int64_t>::max() / factor;
    const double product = fits ? static_cast<double>(base * factor) : static_cast<double>(base) * factor;
    return saturatedRound(product / divisor);
}

}  // namespace

TaxOutcome computeTaxRaw(Piastres base, bool taxConfigured, bool taxEnabled, bool taxInclusive,
                         const QList<TenantTax>& taxes, bool isAr, bool vatIncluded)
{
    if (base <= 0) {
        return {};
    }
    if (!taxConfigured) {
        const QString label = isAr ? QStringLiteral("ضريبة القيمة المضافة (14%)") : QStringLiteral("VAT (14%)");
        if (vatIncluded) {
            const Piastres tax = base - roundedQuotient(base, 100, 100.0 + kDefaultVatPercent);
            return {base, {{label, tax}}, tax, base};
        }
        const Piastres tax = applyPercent(base, kDefaultVatPercent);
        return {base, {{label, tax}}, tax, saturatedSum(base, tax)};
    }
    if (!taxEnabled || taxes.isEmpty()) {
        return {base, {}, 0, base};
    }
    TaxOutcome outcome;
    if (taxInclusive) {
        double rates = 0.0;
        for (const TenantTax& tax : taxes) {
            rates += tax.percent;
        }
        const Piastres net = roundedQuotient(base, 100, rates + 100.0);
        const Piastres total = base - net;
        Piastres given = 0;
        for (qsizetype i = 0; i + 1 < taxes.size(); ++i) {
            const Piastres amount = saturatedRound(taxes[i].percent * static_cast<double>(net) / 100.0);
            outcome.lines.append({taxes[i].label(isAr), amount});
            given = saturatedSum(given, amount);
        }
        outcome.lines.append({taxes.last().label(isAr), total - given});
        outcome.subtotalPiastres = net;
        outcome.taxPiastres = total;
        outcome.totalPiastres = base;
        return outcome;
    }
    for (const TenantTax& tax : taxes) {
        const Piastres amount = saturatedRound(tax.percent * static_cast<double>(base) / 100.0);
        outcome.lines.append({tax.label(isAr), amount});
        outcome.taxPiastres = saturatedSum(outcome.taxPiastres, amount);
    }
    outcome.subtotalPiastres = base;
    outcome.totalPiastres = saturatedSum(base, outcome.taxPiastres);
    return outcome;
}

}  // namespace velbay
