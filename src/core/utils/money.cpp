#include "core/utils/money.h"

#include <QtNumeric>

#include <cmath>
#include <stdexcept>

namespace velbay {
namespace {

// 2^63 as a double: the first value that no longer fits a signed 64-bit integer.
constexpr double kInt64Limit = 9223372036854775808.0;

}  // namespace

std::int64_t roundHalfEven(double x)
{
    if (!std::isfinite(x)) {
        throw std::domain_error("roundHalfEven: value is not finite");
    }
    if (x >= kInt64Limit || x < -kInt64Limit) {
        throw std::domain_error("roundHalfEven: value is outside the 64-bit range");
    }
    const auto truncated = static_cast<std::int64_t>(x);
    const double fraction = x - static_cast<double>(truncated);
    if (std::fabs(fraction) != 0.5) {
        return static_cast<std::int64_t>(std::llround(x));
    }
    if (truncated % 2 == 0) {
        return truncated;
    }
    return x > 0 ? truncated + 1 : truncated - 1;
}

QString formatAmount(Piastres piastres)
{
    // Whole numbers only: through a double, amounts beyond 2^53 piastres would print other digits.
    const std::uint64_t size =
        piastres < 0 ? 0 - static_cast<std::uint64_t>(piastres) : static_cast<std::uint64_t>(piastres);
    return QStringLiteral("%1%2.%3")
        .arg(piastres < 0 ? QStringLiteral("-") : QString())
        .arg(size / 100)
        .arg(size % 100, 2, 10, QLatin1Char('0'));
}

QString formatMoney(Piastres piastres, const QString& languageCode)
{
    const QString amount = formatAmount(piastres);
    if (languageCode == QStringLiteral("ar")) {
        return amount + QStringLiteral(" \u062C.\u0645");
    }
    return amount + QStringLiteral(" EGP");
}

QString formatMoneyTakenOff(Piastres piastres, const QString& languageCode)
{
    return QStringLiteral("\u2212 ") + formatMoney(piastres, languageCode);
}

std::int64_t applyPercent(std::int64_t amount, std::int64_t percent)
{
    // Exact in whole numbers, without the product itself (it overflows long before the result does):
    // with amount = 100·q + r and percent = 100·pq + pr, amount × percent = 100·(q·percent + r·pq) + r·pr.
    // C++ division truncates, so every part has the sign of the product and no part cancels another.
    const std::int64_t q = amount / 100;
    const std::int64_t r = amount % 100;
    const std::int64_t pq = percent / 100;
    const std::int64_t pr = percent % 100;
    const std::int64_t tail = r * pr;  // below 100² in size
    std::int64_t whole = 0;
    bool overflow = qMulOverflow(q, percent, &whole);
    overflow = overflow || qAddOverflow(whole, r * pq + tail / 100, &whole);
    const std::int64_t rest = tail % 100;
    const bool up = rest > 50 || rest < -50 || ((rest == 50 || rest == -50) && whole % 2 != 0);
    if (!overflow && up) {
        overflow = qAddOverflow(whole, std::int64_t{rest > 0 ? 1 : -1}, &whole);
    }
    if (overflow) {
        throw std::domain_error("applyPercent: the result is outside the 64-bit range");
    }
    return whole;
}

}  // namespace velbay
