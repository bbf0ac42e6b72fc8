#include "core/utils/money.h"

#include <cmath>
#include <stdexcept>

namespace velbay {
namespace {

// 2^63 as a double: the first value that no longer fits a signed 64-bit integer.
constexpr double kInt64Limit = 9223372036854775808.0;

std::int64_t roundHalfEvenImpl(double x)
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

}  // namespace

QString formatMoney(Piastres piastres, const QString& languageCode)
{
    const QString amount = QString::number(static_cast<double>(piastres) / 100.0, 'f', 2);
    if (languageCode == QStringLiteral("ar")) {
        return amount + QStringLiteral(" \u062C.\u0645");
    }
    return amount + QStringLiteral(" EGP");
}

std::int64_t roundHalfEven(double x)
{
    return roundHalfEvenImpl(x);
}

std::int64_t applyPercent(std::int64_t amount, std::int64_t percent)
{
    return roundHalfEvenImpl(static_cast<double>(amount * percent) / 100.0);
}

}  // namespace velbay
