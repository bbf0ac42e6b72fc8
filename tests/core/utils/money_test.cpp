/*
 * Checks money arithmetic with tables of cases: formatMoney writes a whole number of piastres as
 * text, roundHalfEven turns a double into an integer, and applyPercent takes a percentage of an
 * integer amount. The two rounding functions send exact halves to the even neighbour and throw
 * std::domain_error when no 64-bit result exists. Many cases sit on ties, sign changes and the
 * edges of the range, where a detour through double or a plain 64-bit product would show.
 */
#include "core/utils/money.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace velbay;

TEST(FormatMoney, WritesTwoDecimalsAndTheCurrencyOfTheLanguage)
{
    const QString arabicPound = QStringLiteral(" \u062C.\u0645");
    struct Case {
        Piastres piastres;
        QString language;
        QString expected;
    };
    // With -5 the whole pounds are 0, and an integer 0 has no sign, so the minus must be written
    // separately. The smallest Piastres value has no positive counterpart in 64 bits, so its
    // digits can't be had by simply negating it.
    const Case cases[] = {
        {1250, QStringLiteral("en"), QStringLiteral("12.50 EGP")},
        {1250, QStringLiteral("ar"), QStringLiteral("12.50") + arabicPound},
        {0, QStringLiteral("ar"), QStringLiteral("0.00") + arabicPound},
        {-5, QStringLiteral("en"), QStringLiteral("-0.05 EGP")},
        {100, QStringLiteral("en"), QStringLiteral("1.00 EGP")},
        {100, QStringLiteral("AR"), QStringLiteral("1.00 EGP")},  // the language match is exact
        {100, QString(), QStringLiteral("1.00 EGP")},
        {1234567, QStringLiteral("en"), QStringLiteral("12345.67 EGP")},  // no grouping
        {-123456789, QStringLiteral("en"), QStringLiteral("-1234567.89 EGP")},
        // Beyond 2^53 a double no longer holds every piastre: the digits must still be the amount's own.
        {9007199254740993, QStringLiteral("en"), QStringLiteral("90071992547409.93 EGP")},
        {std::numeric_limits<Piastres>::max(), QStringLiteral("en"), QStringLiteral("92233720368547758.07 EGP")},
        {std::numeric_limits<Piastres>::min(), QStringLiteral("en"), QStringLiteral("-92233720368547758.08 EGP")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatMoney(c.piastres, c.language), c.expected) << c.piastres << " " << c.language.toStdString();
    }
}

TEST(RoundHalfEven, RoundsToNearestWithExactHalvesToEven)
{
    // 9007199254740993 is 2^53 + 1, which a double can't hold: the literal is already
    // 9007199254740992 before the call, so this case checks that the conversion adds no error of
    // its own.
    const std::pair<double, std::int64_t> cases[] = {
        {2.5, 2},
        {3.5, 4},
        {-2.5, -2},
        {-3.5, -4},
        {0.5, 0},
        {-0.5, 0},
        {1.5, 2},
        {-1.5, -2},
        {2.4999, 2},
        {2.5001, 3},
        {0.0, 0},
        {-0.0, 0},
        {7.0, 7},
        {-2.6, -3},
        {1.005 * 100, 100},  // 100.49999999999999 in double precision: not a tie
        {9007199254740993.0, 9007199254740992},
    };
    for (const auto& [x, expected] : cases) {
        EXPECT_EQ(roundHalfEven(x), expected) << x;
    }
}

TEST(RoundHalfEven, RefusesValuesThatHaveNoIntegerResult)
{
    // 1e19 is finite but above the int64 maximum of about 9.22e18, so it is refused like NaN and
    // the infinities.
    for (double x : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity(), 1e19, -1e19}) {
        EXPECT_THROW(roundHalfEven(x), std::domain_error) << x;
    }
}

TEST(ApplyPercent, TakesThePercentAndRoundsHalvesToEven)
{
    struct Case {
        std::int64_t amount;
        std::int64_t percent;
        std::int64_t expected;
    };
    // 125 at 10 percent is 12.5 and goes to 12, while 135 gives 13.5 and goes to 14. Signs follow
    // the same rule: -350 at 1 percent is -3.5 and goes to -4.
    const Case cases[] = {
        {1050, 10, 105}, {125, 10, 12},   {135, 10, 14}, {999, 15, 150}, {0, 50, 0},  {5, 50, 2},    {-5, 50, -2},
        {100, 0, 0},     {100, 100, 100}, {250, -1, -2}, {-350, 1, -4},  {1, 150, 2}, {-1, 250, -2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(applyPercent(c.amount, c.percent), c.expected) << c.amount << " x " << c.percent;
    }
}

// The product of amount and percent leaves the 64-bit range long before the result does.
TEST(ApplyPercent, IsExactUpToTheEdgesOfTheRangeAndRefusesWhatLiesBeyond)
{
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();
    struct Case {
        std::int64_t amount;
        std::int64_t percent;
        std::int64_t expected;
    };
    // least / 100 drops the last two digits, so taking it 10000 percent gives exactly least / 100
    // * 100, just inside the range.
    const Case cases[] = {
        {most, 2, 184467440737095516},    // .14 rounds down
        {most, 50, 4611686018427387904},  // exactly ...903.5: the even neighbour
        {most, 100, most},
        {least, 100, least},
        {least, 1, -92233720368547758},  // -...758.08
        {most, -100, -most},
        {100, most, most},
        {3, most, 276701161105643274},  // 276701161105643274.21
        {least / 100, 10000, least / 100 * 100},
        {9007199254740993, 100, 9007199254740993},  // beyond 2^53, where a double drops the last piastre
        {9007199254740993, 50, 4503599627370496},   // ...496.5: the even neighbour
    };
    for (const auto& c : cases) {
        EXPECT_EQ(applyPercent(c.amount, c.percent), c.expected) << c.amount << " x " << c.percent;
    }
    // Results just past an edge are refused too: least at -100 percent is 2^63, one more than
    // most, and most / 50 at 5001 percent is about 9.225e18 against a limit of about 9.223e18.
    const std::pair<std::int64_t, std::int64_t> outOfRange[] = {
        {most, 101}, {least, 101}, {least, -100}, {most, most}, {least, least}, {most / 50, 5001}, {101, most},
    };
    for (const auto& [amount, percent] : outOfRange) {
        EXPECT_THROW(applyPercent(amount, percent), std::domain_error) << amount << " x " << percent;
    }
}
