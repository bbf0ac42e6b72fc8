/*
 * Checks computeTaxRaw against hand-worked amounts and against a second, integer-only computation
 * of the same rules. A Regime bundles the tax settings of a branch, and taxed spreads them into
 * the call. For the sweep over many bases, reference works out the expected Amounts from 128-bit
 * fractions, while amountsOf strips the labels from the real outcome so that the two can be
 * compared. Labels are compared as literal strings in the smaller tests. The last test does
 * without reference and looks at how totals behave at the top of the integer range.
 */
#include "core/models/tax.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

using namespace velbay;

namespace {

const QString kVatEn = QStringLiteral("VAT (14%)");
const QString kVatAr = QStringLiteral("ضريبة القيمة المضافة (14%)");

// Leaves the Arabic name empty; a test that needs one builds its TenantTax itself.
TenantTax tax(const char* nameEn, double percent)
{
    return {QString::fromUtf8(nameEn), QString(), percent};
}

// The regimes a branch can be in, each with the taxes its tests use.
struct Regime {
    const char* name;
    // While this is false, reference reads neither the two switches below nor the list:
    // vatIncluded alone decides between 14 % added to the base and 14 % contained in it.
    bool configured;
    bool enabled;
    bool inclusive;
    QList<TenantTax> taxes;
    bool vatIncluded;
};

const Regime kVatAdded{"default VAT added", false, false, false, {}, false};
const Regime kVatIncluded{"default VAT included", false, false, false, {}, true};
const Regime kInclusive{"configured inclusive 10 % and 5 %", true, true, true, {tax("A", 10), tax("B", 5)}, false};
const Regime kInclusiveThree{"configured inclusive 10 %, 5 % and 0.5 %",    true, true, true,
                             {tax("A", 10), tax("B", 5), tax("Levy", 0.5)}, false};
const Regime kExclusive{"configured exclusive 12.5 %", true, true, false, {tax("Service", 12.5)}, false};
const Regime kExclusiveTwo{"configured exclusive 12.5 % and 14 %", true, true, false,
                           {tax("Service", 12.5), tax("VAT", 14)}, false};
// The listed 14 % would show up in the outcome if the switch were ignored.
const Regime kDisabled{"configured, switched off", true, false, true, {tax("VAT", 14)}, false};

TaxOutcome taxed(Piastres base, const Regime& regime, bool isAr = false)
{
    return computeTaxRaw(base, regime.configured, regime.enabled, regime.inclusive, regime.taxes, isAr,
                         regime.vatIncluded);
}

// The exact reference: amounts as fractions of integers, rounded half to even in 128 bits.
__extension__ typedef __int128 Exact;

// Rounds numerator / denominator to the nearest integer, an exact half going to the even
// neighbour. The denominator must be positive. 350 / 100 leaves quotient 3 and remainder 50; twice
// 50 equals 100 and 3 is odd, so the result is 4. 1050 / 100 is also an exact half, but its
// quotient 10 is even and stays.
std::int64_t exactRound(Exact numerator, Exact denominator)
{
    Exact quotient = numerator / denominator;
    Exact remainder = numerator % denominator;
    // C++ division truncates toward zero, so a negative numerator leaves a negative remainder.
    // Moving to the floor makes the remainder non-negative, which the comparison with half the
    // denominator relies on: -350 / 100 goes from -3 and -50 to -4 and 50.
    if (remainder < 0) {  // floor division
        quotient -= 1;
        remainder += denominator;
    }
    const Exact twice = remainder * 2;
    if (twice > denominator || (twice == denominator && quotient % 2 != 0)) {
        quotient += 1;
    }
    return static_cast<std::int64_t>(quotient);
}

// A percent in hundredths (12.5 -> 1250): every test tax is a whole number of hundredths.
Exact hundredths(double percent)
{
    // The cast truncates, so the added 0.5 turns it into rounding for the non-negative percents
    // used here, even if the product falls a hair below the whole number.
    return static_cast<Exact>(percent * 100 + 0.5);
}

// What an outcome holds, without its labels (the worked values check those).
struct Amounts {
    Piastres subtotal = 0;
    std::vector<Piastres> lines;
    Piastres tax = 0;
    Piastres total = 0;

    bool operator==(const Amounts&) const = default;
};

Amounts amountsOf(const TaxOutcome& outcome)
{
    Amounts amounts{outcome.subtotalPiastres, {}, outcome.taxPiastres, outcome.totalPiastres};
    for (const auto& line : outcome.lines) {
        amounts.lines.push_back(line.amountPiastres);
    }
    return amounts;
}

Amounts reference(Piastres base, const Regime& regime)
{
    if (base <= 0) {
        return {};
    }
    if (!regime.configured) {
        // With VAT included the net is rounded and the tax is what remains: 1000 * 100 / 114 is
        // 877.19, so net 877 and tax 123. With VAT added the tax itself is rounded.
        const Piastres tax =
            regime.vatIncluded ? base - exactRound(Exact(base) * 100, 114) : exactRound(Exact(base) * 14, 100);
        return {base, {tax}, tax, regime.vatIncluded ? base : base + tax};
    }
    if (!regime.enabled || regime.taxes.isEmpty()) {
        return {base, {}, 0, base};
    }
    Amounts amounts;
    if (regime.inclusive) {
        Exact rates = 0;
        for (const TenantTax& t : regime.taxes) {
            rates += hundredths(t.percent);
        }
        // The base is the net plus all its taxes, so net = base * 10000 / (10000 + rates). At 10 %
        // and 5 % a base of 1000 gives 10,000,000 / 11,500 = 869.57, rounded to 870.
        const Piastres net = exactRound(Exact(base) * 10000, rates + 10000);
        Piastres given = 0;
        // Stops before the last tax, which takes the remainder below. The list cannot be empty
        // here because of the earlier return.
        for (qsizetype i = 0; i + 1 < regime.taxes.size(); ++i) {
            amounts.lines.push_back(exactRound(hundredths(regime.taxes[i].percent) * net, 10000));
            given += amounts.lines.back();
        }
        // Taking the remainder instead of rounding makes the lines add up to base - net exactly:
        // 1000 - 870 - 87 = 43.
        amounts.lines.push_back(base - net - given);
        return {net, amounts.lines, base - net, base};
    }
    for (const TenantTax& t : regime.taxes) {
        // Each percent applies to the base alone and is rounded by itself, so the tax is a sum of
        // rounded lines. At 12.5 % and 14 % a base of 12 gives 2 + 2 = 4, although 26.5 % of 12 is
        // 3.18.
        amounts.lines.push_back(exactRound(hundredths(t.percent) * base, 10000));
        amounts.tax += amounts.lines.back();
    }
    return {base, amounts.lines, amounts.tax, base + amounts.tax};
}

Piastres sumOfLines(const TaxOutcome& outcome)
{
    Piastres sum = 0;
    for (const auto& line : outcome.lines) {
        sum += line.amountPiastres;
    }
    return sum;
}

}  // namespace

TEST(ComputeTax, WorkedValues)
{
    struct Case {
        const Regime* regime;
        Piastres base;
        // Written as subtotal, lines, tax, total. The default included regime keeps the full base
        // as its subtotal, while a configured inclusive one reports the net there.
        TaxOutcome expected;
    };
    const QString a10 = QStringLiteral("A (10%)");
    const QString b5 = QStringLiteral("B (5%)");
    const Case cases[] = {
        {&kVatAdded, 25, {25, {{kVatEn, 4}}, 4, 29}},               // rhe(3.5) = 4
        {&kVatAdded, 75, {75, {{kVatEn, 10}}, 10, 85}},             // rhe(10.5) = 10
        {&kVatAdded, 1, {1, {{kVatEn, 0}}, 0, 1}},                  // still one line, of 0
        {&kVatIncluded, 1000, {1000, {{kVatEn, 123}}, 123, 1000}},  // net rhe(877.19...) = 877
        {&kVatIncluded, 114, {114, {{kVatEn, 14}}, 14, 114}},
        {&kInclusive, 1150, {1000, {{a10, 100}, {b5, 50}}, 150, 1150}},
        // 5 % of 870 is 43.5, which would round to 44: the last line takes the remainder, 43.
        {&kInclusive, 1000, {870, {{a10, 87}, {b5, 43}}, 130, 1000}},
        {&kExclusive, 333, {333, {{QStringLiteral("Service (12.5%)"), 42}}, 42, 375}},  // rhe(41.625)
        {&kDisabled, 1000, {1000, {}, 0, 1000}},  // switched off: no tax although one is listed
    };
    for (const auto& c : cases) {
        EXPECT_EQ(taxed(c.base, *c.regime), c.expected) << c.regime->name << " at " << c.base;
    }
    // Configured and enabled with no taxes: nothing to add.
    EXPECT_EQ(computeTaxRaw(500, true, true, false, {}, false, true), (TaxOutcome{500, {}, 0, 500}));
    // Nothing to tax gives the all-zero outcome without lines, whatever the regime.
    for (const Regime* regime :
         {&kVatAdded, &kVatIncluded, &kInclusive, &kInclusiveThree, &kExclusive, &kExclusiveTwo, &kDisabled}) {
        for (Piastres base : {Piastres{0}, Piastres{-5}}) {
            EXPECT_EQ(taxed(base, *regime), TaxOutcome{}) << regime->name << " at " << base;
        }
    }
}

TEST(ComputeTax, LabelsFollowTheLanguage)
{
    EXPECT_EQ(taxed(1000, kVatAdded, true).lines.at(0).label, kVatAr);
    EXPECT_EQ(taxed(1000, kVatIncluded, false).lines.at(0).label, kVatEn);

    const QList<TenantTax> taxes = {{QStringLiteral("VAT"), QStringLiteral("ضريبة"), 14},
                                    {QStringLiteral("Service"), QString(), 12.5},
                                    {QString(), QString(), 1.5}};
    const auto labels = [&](bool isAr) {
        QStringList texts;
        for (const auto& line : computeTaxRaw(10'000, true, true, false, taxes, isAr, false).lines) {
            texts.append(line.label);
        }
        return texts;
    };
    // Percents print without trailing zeros, and a tax with no name in either language is labelled
    // by its percent alone.
    EXPECT_EQ(labels(false),
              (QStringList{QStringLiteral("VAT (14%)"), QStringLiteral("Service (12.5%)"), QStringLiteral("1.5%")}));
    // A tax named only in English keeps its English name in Arabic labels.
    EXPECT_EQ(labels(true),
              (QStringList{QStringLiteral("ضريبة (14%)"), QStringLiteral("Service (12.5%)"), QStringLiteral("1.5%")}));
}

TEST(ComputeTax, NeverDriftsFromTheExactRoundingOfTheQuotient)
{
    // The fixed seed repeats the same bases on each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937_64 random(20240518);
    // Near the upper end a product such as base * 1250 passes 2^53, beyond which a double cannot
    // hold every integer.
    std::uniform_int_distribution<Piastres> large(0, 10'000'000'000'000);
    std::vector<Piastres> bases;
    // An unbroken run of small bases meets the exact halves: at 14 % these are 25, 75, 125 and so
    // on, in steps of 50.
    for (Piastres base = 0; base <= 200'000; ++base) {
        bases.push_back(base);
    }
    for (int i = 0; i < 10'000; ++i) {
        bases.push_back(large(random));
    }
    for (const Regime* regime : {&kVatAdded, &kVatIncluded, &kInclusiveThree, &kExclusiveTwo}) {
        int failures = 0;
        for (Piastres base : bases) {
            const TaxOutcome outcome = taxed(base, *regime);
            const Amounts expected = reference(base, *regime);
            const bool exact = amountsOf(outcome) == expected;
            const bool adds = sumOfLines(outcome) == outcome.taxPiastres;
            // Where the tax lies inside the price, the total must stay the base. Only the
            // configured inclusive regime must also split the base into subtotal and tax, because
            // the default included one keeps the whole base as its subtotal.
            const bool balances =
                regime->inclusive || regime->vatIncluded
                    ? outcome.totalPiastres == base &&
                          (!regime->inclusive || outcome.subtotalPiastres + outcome.taxPiastres == base)
                    : outcome.totalPiastres == base + sumOfLines(outcome);
            // The counter moves only when a check failed. The first five failures per regime are
            // printed and the rest only counted, which keeps a broad breakage readable.
            if (!(exact && adds && balances) && ++failures <= 5) {
                ADD_FAILURE() << regime->name << " at " << base << ": tax " << outcome.taxPiastres << " expected "
                              << expected.tax << ", net " << outcome.subtotalPiastres << " expected "
                              << expected.subtotal;
            }
        }
        EXPECT_EQ(failures, 0) << regime->name;
    }
}

// A cart of many lines, each within its bounds, holds a base at the end of the range: every total stops at
// that end, never wrapping to a negative total nor throwing out of the totals the screen shows.
TEST(ComputeTax, HostileColleagueManyLinesStopAtTheEndOfTheRange)
{
    constexpr Piastres kMost = std::numeric_limits<Piastres>::max();
    const QList<TenantTax> fourFull = {tax("A", 100), tax("B", 100), tax("C", 100), tax("D", 100)};
    // 20,000 lines of 9,999 at 100,000,000.00 EGP: 2e18 piastres, taxed four times over.
    const Piastres twentyThousandLines = 2'000'000'000'000'000'000;
    // This local hides the helper function of the same name, so the calls below go to
    // computeTaxRaw directly.
    const TaxOutcome taxed = computeTaxRaw(twentyThousandLines, true, true, false, fourFull, false, false);
    // 8e18 still fits a signed 64-bit integer, whose end is about 9.22e18, so the tax must be
    // exact. Adding the base would make 1e19, so only the total is capped.
    EXPECT_EQ(taxed.taxPiastres, 4 * twentyThousandLines);
    EXPECT_EQ(taxed.totalPiastres, kMost);
    for (const Regime* regime : {&kVatAdded, &kVatIncluded, &kInclusive, &kExclusive, &kExclusiveTwo}) {
        const TaxOutcome atTheEnd = computeTaxRaw(kMost, regime->configured, regime->enabled, regime->inclusive,
                                                  regime->taxes, false, regime->vatIncluded);
        EXPECT_GT(atTheEnd.totalPiastres, 0) << regime->name;
        EXPECT_GE(atTheEnd.taxPiastres, 0) << regime->name;
    }
    EXPECT_EQ(computeTaxRaw(kMost, true, true, false, fourFull, false, false).totalPiastres, kMost);
}
