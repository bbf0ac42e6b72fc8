// Reading the back office's catalogue documents, and the mirror row and back.
#include "features/inventory/inventory_item_model.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

using cloud::Map;
using cloud::Value;

// Checks how an inventory item is built from a loosely typed document and from a mirror row. One
// test runs a table of small maps through readItem and inspects each result, the next expects
// certain maps to be refused with an exception, and the last goes from document to model to row
// and back. readItem fixes the two ids, so the tests vary only in the map, and "ii_x" is the value
// the name fallback is compared with.
InventoryItemModel readItem(const Map& data)
{
    return InventoryItemModel::fromFirestore(QStringLiteral("ii_x"), QStringLiteral("t1"), data);
}

// The checks use EXPECT rather than ASSERT, so a failing case is reported and the loop still goes
// on to the remaining ones.
TEST(InventoryItemModel, ReadsEachMemberForgivingly)
{
    // Each lambda has its own closure type, and std::function gives them one common type so that
    // they can sit in the same array.
    struct Case {
        const char* name;
        Map data;
        std::function<void(const InventoryItemModel&)> check;
    };
    // Each map holds only the members its case is about, so the rest take their fallbacks. Numbers
    // lose their fraction, as 1250.9 gives 1250 and 7.9 gives 7, but a number written as text is
    // not parsed: "1250" leaves the cost empty.
    const Case cases[] = {
        {"no names: both are the document id",
         {},
         [](const InventoryItemModel& item) {
             // The names fall back in a chain: the Arabic name takes the English one, and that
             // takes the document id. An empty map therefore gives "ii_x" twice, while a lone
             // "Milk" fills both.
             EXPECT_EQ(item.name, QStringLiteral("ii_x"));
             EXPECT_EQ(item.nameAr, QStringLiteral("ii_x"));
             EXPECT_EQ(item.unit, QStringLiteral("pcs"));
             EXPECT_TRUE(item.isActive);
             EXPECT_EQ(item.source, ItemSource::purchase);
             EXPECT_EQ(item.costMode, QStringLiteral("manual"));
         }},
        {"no Arabic name: the English one",
         {{"name", "Milk"}},
         [](const InventoryItemModel& item) { EXPECT_EQ(item.nameAr, QStringLiteral("Milk")); }},
        {"a blank unit is pcs",
         {{"unit", "   "}},
         [](const InventoryItemModel& item) { EXPECT_EQ(item.unit, QStringLiteral("pcs")); }},
        {"a unit keeps its leading space",
         {{"unit", " kg"}},
         [](const InventoryItemModel& item) { EXPECT_EQ(item.unit, QStringLiteral(" kg")); }},
        {"a count without a sub-unit is dropped",
         {{"sub_units_per_unit", 12}},
         [](const InventoryItemModel& item) {
             // Twelve means nothing without knowing twelve of what, so the count must vanish along
             // with the missing sub-unit.
             EXPECT_FALSE(item.subUnit);
             EXPECT_FALSE(item.subUnitsPerUnit);
         }},
        {"a sub-unit with a count of 0 keeps no count",
         {{"sub_unit", "g"}, {"sub_units_per_unit", 0}},
         [](const InventoryItemModel& item) {
             // The dependency runs one way: a count needs a sub-unit, but a sub-unit stands
             // without a count. Zero is read as no count, not stored as 0.
             EXPECT_EQ(item.subUnit, QStringLiteral("g"));
             EXPECT_FALSE(item.subUnitsPerUnit);
         }},
        {"a sub-unit with its count",
         {{"sub_unit", "g"}, {"sub_units_per_unit", 1000.0}},
         [](const InventoryItemModel& item) { EXPECT_EQ(item.subUnitsPerUnit, 1000.0); }},
        {"a blank category is none",
         {{"category", " "}},
         [](const InventoryItemModel& item) { EXPECT_FALSE(item.category); }},
        {"active absent, true or a text: active",
         {{"active", "no"}},
         [](const InventoryItemModel& item) { EXPECT_TRUE(item.isActive); }},
        {"only the boolean false is inactive",
         {{"active", false}},
         [](const InventoryItemModel& item) { EXPECT_FALSE(item.isActive); }},
        {"a manufactured item has no cycle",
         {{"source", "manufactured"}, {"purchaseCycle", "daily"}},
         [](const InventoryItemModel& item) {
             // The document does carry a cycle here, so the source is what has to suppress it.
             EXPECT_EQ(item.source, ItemSource::manufactured);
             EXPECT_FALSE(item.purchaseCycle);
         }},
        {"an unknown cycle is none",
         {{"purchaseCycle", "yearly"}},
         [](const InventoryItemModel& item) {
             // The map names no source, so it defaults to purchase. That shows the cycle is empty
             // because "yearly" is not recognised, not because of the rule for manufactured items.
             EXPECT_EQ(item.source, ItemSource::purchase);
             EXPECT_FALSE(item.purchaseCycle);
         }},
        {"a purchased item's cycle",
         {{"source", "purchase"}, {"purchaseCycle", "weekly"}},
         [](const InventoryItemModel& item) { EXPECT_EQ(item.purchaseCycle, PurchaseCycle::weekly); }},
        {"a cost is truncated",
         {{"costPrice_piastres", 1250.9}},
         [](const InventoryItemModel& item) { EXPECT_EQ(item.costPricePiastres, 1250); }},
        {"a cost of text is none",
         {{"costPrice_piastres", "1250"}},
         [](const InventoryItemModel& item) { EXPECT_FALSE(item.costPricePiastres); }},
        {"an interval of 0 is none",
         {{"defaultCountIntervalDays", 0}},
         [](const InventoryItemModel& item) { EXPECT_FALSE(item.defaultCountIntervalDays); }},
        {"a negative interval is none",
         {{"defaultCountIntervalDays", -3}},
         [](const InventoryItemModel& item) { EXPECT_FALSE(item.defaultCountIntervalDays); }},
        {"an interval is truncated",
         {{"defaultCountIntervalDays", 7.9}},
         [](const InventoryItemModel& item) { EXPECT_EQ(item.defaultCountIntervalDays, 7); }},
        {"the cost mode is compared exactly",
         {{"cost_mode", "LAST_PURCHASE"}},
         [](const InventoryItemModel& item) { EXPECT_EQ(item.costMode, QStringLiteral("manual")); }},
        {"last purchase",
         {{"cost_mode", "last_purchase"}},
         [](const InventoryItemModel& item) { EXPECT_EQ(item.costMode, QStringLiteral("last_purchase")); }},
    };
    for (const Case& c : cases) {
        // The checks run inside lambdas, so the trace is what ties a failure to its case. It lasts
        // for one iteration only.
        SCOPED_TRACE(c.name);
        // The model is a temporary that lives until this statement ends, which covers the whole
        // call to check.
        c.check(readItem(c.data));
    }
}

// An absent name or unit gets a fallback, but one that is present with the wrong type must throw,
// unlike the other members, where a bad value is simply dropped or defaulted.
TEST(InventoryItemModel, ANameOrUnitThatIsNotTextRefusesTheDocument)
{
    for (const char* key : {"name", "name_ar", "unit"}) {
        for (const Value& value : {Value(5), Value(), Value(true)}) {
            SCOPED_TRACE(key);
            // The map has a single key, so the exception can come only from that member. An
            // exception of an unrelated type would fail the check too.
            EXPECT_THROW(readItem({{QString::fromLatin1(key), value}}), InvalidInventoryItem);
        }
    }
}

TEST(InventoryItemModel, TheMirrorRowKeepsEveryField)
{
    // The Arabic name, unit and cost mode differ from their fallbacks, so losing one on the way
    // through the row changes the result instead of being hidden by a default. The source is left
    // out and becomes purchase, which the monthly cycle needs in order to survive.
    const InventoryItemModel item = readItem({{"name", "Coffee beans"},
                                              {"name_ar", "بن"},
                                              {"unit", "kg"},
                                              {"sub_unit", "g"},
                                              {"sub_units_per_unit", 1000.0},
                                              {"category", "Coffee"},
                                              {"cost_mode", "last_purchase"},
                                              {"costPrice_piastres", 90000},
                                              {"purchaseCycle", "monthly"},
                                              {"defaultCountIntervalDays", 7}});
    const InventoryItemRow row = item.toRow(1234);
    // These direct checks on the row catch a mistake that toRow and fromRow might make in mirror
    // image, which the round trip below would not reveal.
    EXPECT_EQ(row.nameEn, QStringLiteral("Coffee beans"));
    EXPECT_EQ(row.source, QStringLiteral("purchase"));
    EXPECT_EQ(row.purchaseCycle, QStringLiteral("monthly"));
    EXPECT_EQ(row.updatedAtUtcMs, 1234);
    EXPECT_EQ(InventoryItemModel::fromRow(row), item);

    // A cycle stored beside a manufactured source is not read back.
    InventoryItemRow made = row;
    // Only the source changes and the copy still holds "monthly", so it is fromRow that has to
    // drop the cycle.
    made.source = QStringLiteral("manufactured");
    EXPECT_FALSE(InventoryItemModel::fromRow(made).purchaseCycle);
    EXPECT_EQ(itemSourceFromWire(std::nullopt), ItemSource::purchase);
    // The match is case-sensitive: a capital M makes the text unknown, and unknown text falls back
    // to purchase just as a missing value does.
    EXPECT_EQ(itemSourceFromWire(QStringLiteral("Manufactured")), ItemSource::purchase);
}

}  // namespace
}  // namespace velbay
