// What the factory screen holds without a window: typed quantities read leniently, the live variance of a
// consumed quantity, and the lines that Recalculate and the report send, with their fallbacks.
#include "features/supply/factory_view.h"

#include <gtest/gtest.h>

#include <optional>

namespace velbay {
namespace {

// Checks the logic behind the factory screen with plain values and no window or back end. Typed
// text goes through a lenient reader that yields a number or nothing; the live variance, the
// approval form and the report form are then checked for what they make of readable, cleared and
// garbled text. The forms keep the text as typed and turn it into numbers when the lines are
// built, and a field without a usable number falls back to the value its line already had. The
// helpers build lines whose numbers agree with each other, so that a changed field stands out.
ProductionOrderLineModel approvalLine(const char* itemId, double confirmed, double warehouseOnHand)
{
    return ProductionOrderLineModel{.itemId = QString::fromLatin1(itemId),
                                    .itemName = QString::fromLatin1(itemId),
                                    .unit = QStringLiteral("pcs"),
                                    .requestedQty = 9,
                                    .confirmedQty = confirmed,
                                    .warehouseOnHand = warehouseOnHand,
                                    .remainingAfter = warehouseOnHand - confirmed,
                                    .belowMin = true};
}

// The consumed quantity starts equal to the expected one with a variance of 0, which is also what
// the report must give back for a field without a usable entry.
ProductionReportRawModel rawEntry(const char* itemId, double expected)
{
    return {QString::fromLatin1(itemId), QString::fromLatin1(itemId), QStringLiteral("kg"), expected, expected, 0};
}

TEST(FactoryScreenViewTest, ATypedQuantityIsADecimalNumberNeverBelowZero)
{
    // A negative number is read and raised to 0, while unreadable text gives no value at all, so
    // callers can tell a typed zero from nothing usable. The decimal comma in "2,5" counts as
    // unreadable.
    const std::pair<const char*, std::optional<double>> cases[] = {{"2.5", 2.5}, {" 7 ", 7}, {".5", 0.5},   {"3.", 3},
                                                                   {"-2", 0},    {"", {}},   {"1.2.3", {}}, {".", {}},
                                                                   {"abc", {}},  {"2,5", {}}};
    for (const auto& [typed, read] : cases) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(readFactoryQuantity(QString::fromLatin1(typed)), read);
    }
    // Four hundred nines are well-formed digits but exceed the largest double, about 1.8e308, so
    // the result must be no value and not infinity.
    EXPECT_EQ(readFactoryQuantity(QString(400, QLatin1Char('9'))), std::nullopt);
}

TEST(FactoryScreenViewTest, TheLiveVarianceIsRedAboveFivePercentOfWhatWasExpected)
{
    struct Case {
        const char* typed;
        double expected;
        const char* shown;
        bool flagged;
    };
    // For 2 expected the limit is 0.10: 2.2 is 0.20 over and flagged, 2.1 lies on the limit and is
    // not, although 2.1 - 2 in binary comes out a hair above 0.1. Cleared or garbled text counts
    // as 0 consumed, hence "-2". With nothing expected there is no percentage to exceed, so 5
    // stays unflagged.
    const Case cases[] = {
        {"2.2", 2, "+0.20", true}, {"2.1", 2, "+0.10", false}, {"1.9", 2, "-0.10", false}, {"", 2, "-2", true},
        {"1.2.3", 2, "-2", true},  {"2", 2, "0", false},       {"5", 0, "+5", false},      {"0.333", 0.33, "0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const LiveVariance shown = liveVariance(QString::fromLatin1(c.typed), c.expected);
        EXPECT_EQ(shown.shown, QString::fromLatin1(c.shown));
        EXPECT_EQ(shown.flagged, c.flagged);
    }
}

TEST(FactoryScreenViewTest, RecalculateSendsTypedQuantitiesAndKeepsTheRestOfEachLine)
{
    const QList<ProductionOrderLineModel> lines{approvalLine("zero", 5, 2), approvalLine("garbled", 3, 1),
                                                approvalLine("untouched", 2.555, 1), approvalLine("typed", 4, 1.25)};
    BomApproveForm form;
    // Rounding to two places is for display. The field was not typed in, so the line sent below
    // keeps 2.555 and not 2.56.
    EXPECT_EQ(form.quantityText(lines[2]), QStringLiteral("2.56"));
    form.setQuantityText("zero", "0");
    form.setQuantityText("garbled", "1.2.3");
    form.setQuantityText("typed", " 2.5 ");
    EXPECT_EQ(form.quantityText(lines[3]), QStringLiteral(" 2.5 "));

    const QList<ProductionOrderLineModel> sent = form.recalculatedLines(lines);
    // The second number is the stock on hand less the quantity, rounded: 1 - 2.555 = -1.555
    // becomes -1.56. The garbled field falls back to its confirmed 3, giving 1 - 3 = -2, whereas
    // the typed 0 is taken as it is and leaves 2.
    EXPECT_EQ(sent, (QList<ProductionOrderLineModel>{lines[0].copyWith(0, 2), lines[1].copyWith(3, -2),
                                                     lines[2].copyWith(2.555, -1.56), lines[3].copyWith(2.5, -1.25)}));

    const QList<BomExplosionLineModel> bom{
        {"a", "A", "kg", 2, 5, 0}, {"b", "B", "kg", 3, 1, 2}, {"c", "C", "kg", 1, 0, 1}};
    // Lines whose last number is above 0 stay, in their old order: b needs 3, has 1 and lacks 2,
    // while a has 5 for the 2 it needs and drops out.
    EXPECT_EQ(BomApproveForm::shortLines(bom), (QList<BomExplosionLineModel>{bom[1], bom[2]}));
}

// The same raw material on two recipe lines keeps a field each; a cleared or never-typed field reports
// what was expected, a produced 0 stays 0.
TEST(FactoryScreenViewTest, TheReportKeysItsFieldsByLineAndRawEntry)
{
    const ProductionReportLineModel twice{QStringLiteral("p_twice"),
                                          QStringLiteral("Twice"),
                                          QStringLiteral("pcs"),
                                          2,
                                          2,
                                          {rawEntry("ii_flour", 2), rawEntry("ii_flour", 1)}};
    const ProductionReportLineModel bread{QStringLiteral("ii_bread"),
                                          QStringLiteral("Bread"),
                                          QStringLiteral("pcs"),
                                          40,
                                          40,
                                          {rawEntry("ii_flour", 3.2), rawEntry("ii_oil", 0.2)}};
    ProductionReportForm form;
    form.setLines({twice, bread});
    EXPECT_EQ(form.consumedText(1, 0), QStringLiteral("3.20"));
    form.setConsumedText(0, 0, "");
    form.setConsumedText(0, 1, "1.5");
    form.setConsumedText(1, 1, "-1");
    form.setProducedText(1, "0");
    EXPECT_EQ(form.consumedText(0, 0), QString());
    // A cleared field shows the full -2 while it is being edited, yet the report below sends the
    // expected 2 with variance 0 for it.
    EXPECT_EQ(form.variance(0, 0).shown, QStringLiteral("-2"));
    EXPECT_EQ(form.variance(0, 1).shown, QStringLiteral("+0.50"));

    const ProductionOrderModel order{.id = QStringLiteral("prod_x"),
                                     .tenantId = QStringLiteral("demo"),
                                     .warehouseId = QStringLiteral("wh_central"),
                                     .createdBy = QStringLiteral("u_store"),
                                     .status = ProductionOrderStatus::inProgress,
                                     .sourceRequestIds = {},
                                     .lines = {}};
    const ProductionReportModel report = form.report(order, 1'234);
    EXPECT_EQ(report.tenantId, QStringLiteral("demo"));
    EXPECT_EQ(report.productionOrderId, QStringLiteral("prod_x"));
    EXPECT_EQ(report.factoryLocationId, QStringLiteral("wh_central"));
    EXPECT_EQ(report.warehouseId, QStringLiteral("wh_central"));
    // The order's creator u_store is not carried over into the report; the author stays empty
    // here. Both location fields, in contrast, come from the order's one warehouse id.
    EXPECT_EQ(report.createdBy, QString());
    EXPECT_EQ(report.createdAtMs, 1'234);
    // The fields in their final form: 1.5 typed against 1 expected gives variance 0.5, and "-1" is
    // raised to 0, so the oil shows -0.2. The first line's produced quantity was not typed and
    // stays 2, the second's typed 0 is kept.
    EXPECT_EQ(report.lines, (QList<ProductionReportLineModel>{
                                twice.copyWith({twice.rawMaterials[0], twice.rawMaterials[1].copyWith(1.5, 0.5)}, 2),
                                bread.copyWith({bread.rawMaterials[0], bread.rawMaterials[1].copyWith(0, -0.2)}, 0)}));
}

}  // namespace
}  // namespace velbay
