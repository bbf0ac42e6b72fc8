// Typing an amount on a money keypad, key after key.
#include "core/utils/money_entry.h"

#include <gtest/gtest.h>

#include <vector>

namespace velbay {
namespace {

// Plays lists of keys through MoneyEntry::apply and compares the amounts in piastres. Each key
// works on the amount the one before it left, so 1, 2, 5, 0 from 0 passes through 1, 12 and 125 to
// 1250. The starting amount lets a case begin near the limit without typing all the digits before
// it.
Piastres typed(const std::vector<QString>& keys, Piastres from = 0)
{
    Piastres amount = from;
    for (const QString& key : keys) {
        amount = MoneyEntry::apply(amount, key);
    }
    return amount;
}

TEST(MoneyEntry, KeysShiftDigitsInAndOut)
{
    const QString C = MoneyEntry::kClear;
    const QString back = MoneyEntry::kBackspace;
    struct Case {
        const char* what;
        std::vector<QString> keys;
        Piastres from;
        Piastres expected;
    };
    // 99'999'999'999'999 has fourteen digits, so one more 9 reaches kMostPiastres, and a backspace
    // from there leads back to the same fourteen. The keys that are no digit run as one list and
    // must leave 42 as it was.
    const Case cases[] = {
        {"digits read as pounds with two decimals", {"1", "2", "5", "0"}, 0, 1'250},
        {"backspace drops the last digit", {"1", "2", "5", "0", back}, 0, 125},
        {"clear gives 0", {"1", "2", "5", "0", C}, 0, 0},
        {"a zero at 0 stays 0", {"0", "0"}, 0, 0},
        {"backspace and clear at 0 stay 0", {back, C, back}, 0, 0},
        {"1 0 0 is one pound", {"1", "0", "0"}, 0, 100},
        {"nine nines have no cap", {"9", "9", "9", "9", "9", "9", "9", "9", "9"}, 0, 999'999'999},
        {"the 15th digit is taken", {"9"}, 99'999'999'999'999, MoneyEntry::kMostPiastres},
        {"a 16th digit is ignored", {"9", "0"}, MoneyEntry::kMostPiastres, MoneyEntry::kMostPiastres},
        {"backspace still works at the limit", {"7", back}, MoneyEntry::kMostPiastres, 99'999'999'999'999},
        {"a key that is no digit changes nothing", {"", "12", "x", "٣", "."}, 42, 42},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(typed(c.keys, c.from), c.expected) << c.what;
    }
}

TEST(MoneyEntry, SixteenNinesStopAtTheLimitWithoutOverflow)
{
    // Nineteen digits would pass the 64-bit range; the entry stops at fifteen.
    EXPECT_EQ(typed(std::vector<QString>(19, QStringLiteral("9"))), MoneyEntry::kMostPiastres);
}

}  // namespace
}  // namespace velbay
