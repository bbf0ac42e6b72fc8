#pragma once

#include <QString>

#include <cstdint>

namespace velbay {

// Money is a signed count of piastres (1/100 Egyptian pound); no fractional piastres are ever stored.
using Piastres = std::int64_t;

// "12.50", "-0.05": the amount in pounds with exactly two decimals, the sign before the digits. Exact for every
// amount (whole-number arithmetic, never through a double).
QString formatAmount(Piastres piastres);

// "12.50 EGP", or "12.50 ج.م" when languageCode is exactly "ar". No digit grouping, Latin digits. Exact for
// every amount.
QString formatMoney(Piastres piastres, const QString& languageCode);

// "− 12.50 EGP": an amount taken off, behind a minus sign (U+2212, never a hyphen) and a space.
QString formatMoneyTakenOff(Piastres piastres, const QString& languageCode);

// Nearest integer, exact halves to even. Throws std::domain_error for NaN, infinities and values
// outside the 64-bit range.
std::int64_t roundHalfEven(double x);

// amount × percent / 100, rounded half to even, computed exactly. Throws std::domain_error when the result
// is outside the 64-bit range.
std::int64_t applyPercent(std::int64_t amount, std::int64_t percent);

}  // namespace velbay
