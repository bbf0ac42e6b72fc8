#pragma once

// How an amount grows and shrinks as the cashier types it on a money keypad, one key at a time: the
// digits shift in from the right, so "1", "2", "5", "0" read 12.50 pounds. Every screen with a money
// keypad keeps its own amount and applies these rules to it:
//     m_amount = MoneyEntry::apply(m_amount, label);   // label: "0".."9", MoneyEntry::kClear, kBackspace
#include "core/utils/money.h"

#include <QString>

namespace velbay::MoneyEntry {

// The longest amount that can be typed: 999,999,999,999,999 piastres. Further digits are ignored, so a
// typed amount never overflows, nor does a sum of a few thousand of them.
inline constexpr int kMostDigits = 15;
inline constexpr Piastres kMostPiastres = 999'999'999'999'999;

inline const QString kClear = QStringLiteral("C");
inline const QString kBackspace = QStringLiteral("⌫");

// The amount after `key`: a digit shifts in (a "0" at 0 leaves 0), backspace drops the last digit, "C"
// gives 0. Any other key, and a digit once the amount has kMostDigits digits, leaves it as it is.
Piastres apply(Piastres amount, const QString& key);

}  // namespace velbay::MoneyEntry
