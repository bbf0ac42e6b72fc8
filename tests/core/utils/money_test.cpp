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
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatMoney(c.piastres, c.language), c.expected) << c.piastres << " " << c.language.toStdString();
    }
}

TEST(RoundHalfEven, RoundsToNearestWithExactHalvesToEven)
{
    const std::pair<double, std::int64_t> cases[] = {
        {2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {-0.5, 0}, {1.5, 2}, {-1.5, -2},
        {2.4999, 2}, {2.5001, 3}, {0.0, 0}, {-0.0, 0}, {7.0, 7}, {-2.6, -3},
        {1.005 * 100, 100},  // 100.49999999999999 in double precision: not a tie
        {9007199254740993.0, 9007199254740992},
    };
    for (const auto& [x, expected] : cases) {
        EXPECT_EQ(roundHalfEven(x), expected) << x;
    }
}

TEST(RoundHalfEven, RefusesValuesThatHaveNoIntegerResult)
{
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
    const Case cases[] = {
        {1050, 10, 105}, {125, 10, 12}, {135, 10, 14}, {999, 15, 150},
        {0, 50, 0}, {5, 50, 2}, {-5, 50, -2}, {100, 0, 0}, {100, 100, 100},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(applyPercent(c.amount, c.percent), c.expected) << c.amount << " x " << c.percent;
    }
}
