#include "core/utils/money_entry.h"

namespace velbay::MoneyEntry {

Piastres apply(Piastres amount, const QString& key)
{
    if (key == kClear) {
        return 0;
    }
    if (key == kBackspace) {
        return amount / 10;
    }
    if (key.size() != 1 || !key.front().isDigit() || key.front().unicode() > u'9') {
        return amount;
    }
    const Piastres digit = key.front().unicode() - u'0';
    // Both sides are non-negative and the amount has at most kMostDigits digits, so this cannot overflow.
    if (amount < 0 || amount > kMostPiastres / 10) {
        return amount;
    }
    return amount * 10 + digit;
}

}  // namespace velbay::MoneyEntry
