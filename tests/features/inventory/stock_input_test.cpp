// What the inventory screens read from what was typed, without a window: the adjust dialog's delta and the
// stocktake's counts (what counts as entered, what a finish sends and in which order).
#include "features/inventory/stock_adjust.h"
#include "features/inventory/stocktake_count.h"

#include <gtest/gtest.h>

#include <optional>

namespace velbay {
namespace {

TEST(InventoryScreenInput, ANumberIsTheWholeTrimmedTextInTheCLocale)
{
    struct Case {
        const char* text;
        std::optional<double> number;
    };
    const Case cases[] = {
        {"12", 12},
        {" -2.5 ", -2.5},
        {"0", 0},
        {".5", 0.5},
        {"7.", 7},
        {"", std::nullopt},
        {".", std::nullopt},
        {"-", std::nullopt},
        {"1-2", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1,5", std::nullopt},  // the Arabic decimal comma is not read
        {"١٢", std::nullopt},   // nor Arabic-Indic digits
        {"inf", std::nullopt},
        {"nan", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readStockNumber(QString::fromUtf8(c.text)), c.number) << c.text;
    }
    EXPECT_EQ(readStockNumber(QString(400, QLatin1Char('9'))), std::nullopt) << "too large to be finite";
}

TEST(InventoryScreenInput, TheAdjustInputNeedsANumberOtherThanZero)
{
    struct Case {
        const char* delta;
        const char* notes;
        std::optional<double> read;
        std::optional<QString> notesRead;
    };
    const Case cases[] = {
        {"0", "", std::nullopt, std::nullopt},   {"-", "", std::nullopt, std::nullopt},
        {"1-2", "", std::nullopt, std::nullopt}, {"-0", "", std::nullopt, std::nullopt},
        {"-2.5", "  ", -2.5, std::nullopt},      {"+5", " broken box ", 5, QStringLiteral("broken box")},
    };
    for (const Case& c : cases) {
        const std::optional<AdjustInput> input =
            readAdjustInput(QString::fromLatin1(c.delta), StockReason::waste, QString::fromLatin1(c.notes));
        ASSERT_EQ(input.has_value(), c.read.has_value()) << c.delta;
        if (input) {
            EXPECT_EQ(input->delta, *c.read) << c.delta;
            EXPECT_EQ(input->reason, StockReason::waste);
            EXPECT_EQ(input->notes, c.notesRead) << c.delta;
        }
    }
}

TEST(StocktakeScreenCounts, EnteredCountsFollowEveryChangeAndKeepTheListingOrder)
{
    StocktakeCountState counts;
    for (const char* id : {"p_a", "p_b", "p_c", "p_d"}) {
        counts.ensure(QString::fromLatin1(id));
    }
    EXPECT_EQ(counts.entered(), 0);
    struct Step {
        const char* id;
        const char* text;
        int entered;
    };
    const Step steps[] = {
        {"p_c", "3", 1},  {"p_a", "1.5", 2},  {"p_b", ".", 2}, {"p_b", "0", 3},
        {"p_c", "3.", 3}, {"p_c", "3.1.", 2}, {"p_a", "", 1},  {"p_a", "2", 2},
    };
    for (const Step& step : steps) {
        counts.setText(QString::fromLatin1(step.id), QString::fromLatin1(step.text));
        EXPECT_EQ(counts.entered(), step.entered) << step.id << " " << step.text;
    }
    // In the order the items were listed, not typed; "3.1." is no count.
    const StocktakeCounts expected = {{QStringLiteral("p_a"), 2}, {QStringLiteral("p_b"), 0}};
    EXPECT_EQ(counts.counts(), expected);
    // An item never listed reads as empty; the ids' own order holds.
    const StocktakeCounts some = {{QStringLiteral("p_b"), 0}, {QStringLiteral("p_a"), 2}};
    EXPECT_EQ(counts.countsOf({QStringLiteral("p_x"), QStringLiteral("p_b"), QStringLiteral("p_a")}), some);
}

}  // namespace
}  // namespace velbay
