/*
 * Checks when a promotion is open, which carts it applies to, and what its JSON reader and writer
 * accept and produce. The context and refusal tests lay a few keys over one valid base document
 * and pass it through Promotion::fromJson. Times are fixed dates in January 2025, so no result
 * depends on the day of the run. The last test covers the record of a promotion that carts and
 * orders store, whose reader is more lenient about the type.
 */
#include "core/models/promotion.h"

#include <gtest/gtest.h>

#include <limits>

using namespace velbay;
using nlohmann::json;

namespace {

// 2025-01-10 is a Friday (day 5), 2025-01-11 a Saturday.
QDateTime at(int day, int hour, int minute)
{
    // No zone is given, so this is local time. The same moment has different epoch milliseconds in
    // different zones, so date limits below are derived from nowMs.
    return QDateTime(QDate(2025, 1, day), QTime(hour, minute));
}

// Keys in extra replace those of the same name in a valid promotion. A null value stays in the
// document as null; it does not remove the key.
json document(json extra = json::object())
{
    json doc = {
        {"id", "p1"}, {"name_ar", "خصم"}, {"name_en", "Deal"}, {"type", "order_percent_off"}, {"percentOff", 10}};
    // The "no limits" row passes {}, which makes a null json, and update() throws for anything but
    // an object.
    if (extra.is_object()) {
        doc.update(extra);
    }
    return doc;
}

}  // namespace

TEST(PromoWindow, WhenAWindowIsOpen)
{
    // Minutes count from midnight: 22 * 60 = 1320 and 2 * 60 = 120. A start above the end runs
    // over midnight, so 23:30 (1410) is in for being past the start and 01:59 (119) for being
    // before the end.
    const PromoWindow overnight{std::nullopt, 1320, 120};
    // Day 5 is compared with the day of the time itself, not the day the night began: Friday is
    // open until 02:00 and again from 22:00, and Saturday at 01:00 is closed.
    const PromoWindow fridayOvernight{QSet<int>{5}, 1320, 120};
    const PromoWindow fromTen{std::nullopt, 600, std::nullopt};
    const PromoWindow anyDay{QSet<int>{}, std::nullopt, std::nullopt};
    // With the end excluded, 600 to 600 holds no minute; it does not mean the whole day.
    const PromoWindow emptyRange{std::nullopt, 600, 600};
    struct Case {
        const char* what;
        // Held by reference, so the windows above must outlive the table.
        const PromoWindow& window;
        QDateTime time;
        bool active;
    };
    const Case cases[] = {
        {"22:00-02:00 at 23:30", overnight, at(10, 23, 30), true},
        {"22:00-02:00 at 01:59", overnight, at(10, 1, 59), true},
        {"22:00-02:00 at 02:00: the end is excluded", overnight, at(10, 2, 0), false},
        {"22:00-02:00 at 21:59", overnight, at(10, 21, 59), false},
        {"22:00-02:00 at 22:00: the start is included", overnight, at(10, 22, 0), true},
        {"Friday 22:00-02:00 on Friday at 23:00", fridayOvernight, at(10, 23, 0), true},
        {"Friday 22:00-02:00 on Friday at 01:00: the day is today's", fridayOvernight, at(10, 1, 0), true},
        {"Friday 22:00-02:00 on Saturday at 01:00", fridayOvernight, at(11, 1, 0), false},
        {"from 10:00 with no end, at 10:00", fromTen, at(10, 10, 0), true},
        {"from 10:00 with no end, at 23:59", fromTen, at(10, 23, 59), true},
        {"from 10:00 with no end, at 09:59", fromTen, at(10, 9, 59), false},
        {"an empty day list restricts nothing", anyDay, at(11, 3, 0), true},
        {"start equal to end is never open", emptyRange, at(10, 10, 0), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.window.isActiveAt(c.time), c.active) << c.what;
    }
}

TEST(Promotion, WhereAndWhenItIsInForce)
{
    const QDateTime now = at(10, 12, 0);
    const std::int64_t nowMs = now.toMSecsSinceEpoch();
    struct Case {
        const char* what;
        json extra;
        QString branch;
        QString orderType;
        bool inForce;
    };
    // Both date limits are inclusive, unlike the end minute of a window. Noon is minute 720:
    // outside 1320 to 120, but past a start of 600 on a Friday.
    const Case cases[] = {
        {"no limits", {}, "b1", "takeaway", true},
        {"ends this millisecond", {{"endDateMs", nowMs}}, "b1", "takeaway", true},
        {"starts this millisecond", {{"startDateMs", nowMs}}, "b1", "takeaway", true},
        {"ended a millisecond ago", {{"endDateMs", nowMs - 1}}, "b1", "takeaway", false},
        {"starts in a millisecond", {{"startDateMs", nowMs + 1}}, "b1", "takeaway", false},
        {"another branch only", {{"branchIds", {"b2"}}}, "b1", "takeaway", false},
        {"this branch among others", {{"branchIds", {"b2", "b1"}}}, "b1", "takeaway", true},
        {"delivery only, on a takeaway", {{"orderTypes", {"delivery"}}}, "b1", "takeaway", false},
        {"delivery only, on a delivery", {{"orderTypes", {"delivery"}}}, "b1", "delivery", true},
        {"customer tags never match a cart of this till", {{"customerTags", {"vip"}}}, "b1", "takeaway", false},
        {"outside its window",
         {{"window", {{"startMinuteOfDay", 1320}, {"endMinuteOfDay", 120}}}},
         "b1",
         "takeaway",
         false},
        {"inside its window", {{"window", {{"daysOfWeek", {5}}, {"startMinuteOfDay", 600}}}}, "b1", "takeaway", true},
    };
    for (const auto& c : cases) {
        const auto promotion = Promotion::fromJson(document(c.extra));
        ASSERT_TRUE(promotion) << c.what;
        // No customer tags are passed here, so a promotion that asks for one cannot match.
        EXPECT_EQ(promotion->appliesToContext(c.branch, now, c.orderType), c.inForce) << c.what;
    }
    // A customer who does carry the tag would get it.
    EXPECT_TRUE(Promotion::fromJson(document({{"customerTags", {"vip"}}}))
                    ->appliesToContext(QStringLiteral("b1"), now, QStringLiteral("takeaway"), {QStringLiteral("vip")}));
}

TEST(Promotion, ReadsADocument)
{
    // Wrong types inside a list are skipped one by one: the 3 and the null in productIds, the "7"
    // in daysOfWeek, while 6.7 is cut to 6. The text "true" in stackable reads as false.
    const auto promotion = Promotion::fromJson({
        {"id", "p9"},
        {"nameAr", "وجبة"},
        {"name_en", nullptr},
        {"nameEn", "Meal deal"},
        {"type", "buy_qty_fixed_price"},
        {"percentOff", 12.9},
        {"categoryId", "c1"},
        {"productIds", {"a", 3, "b", nullptr}},
        {"buyQty", 3},
        {"fixedPrice_piastres", 10000.0},
        {"window", {{"daysOfWeek", {5, 6.7, "7"}}, {"endMinuteOfDay", 120}}},
        {"priority", -2},
        {"stackable", "true"},
        {"active", true},
    });
    ASSERT_TRUE(promotion);
    EXPECT_EQ(promotion->nameAr, QStringLiteral("وجبة"));
    EXPECT_EQ(promotion->nameEn, QStringLiteral("Meal deal"));
    EXPECT_EQ(promotion->type, PromoType::buyQtyFixedPrice);
    EXPECT_EQ(promotion->percentOff, 12);
    EXPECT_EQ(promotion->productIds, (QSet<QString>{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(promotion->fixedPricePiastres, 10000);
    EXPECT_EQ(promotion->window, (PromoWindow{QSet<int>{5, 6}, std::nullopt, 120}));
    EXPECT_EQ(promotion->priority, -2);
    EXPECT_FALSE(promotion->stackable);
    EXPECT_FALSE(promotion->productId);
    // Listed products and the category are alternatives: "b" matches by id without a category, "x"
    // only through c1.
    EXPECT_TRUE(promotion->targetsProduct(QStringLiteral("b"), std::nullopt));
    EXPECT_TRUE(promotion->targetsProduct(QStringLiteral("x"), QStringLiteral("c1")));
    EXPECT_FALSE(promotion->targetsProduct(QStringLiteral("x"), std::nullopt));

    // Written back in the document's order, optional members only when set, and read again unchanged.
    const auto written = promotion->toJson();
    // A QSet has no fixed order, so this exact text needs ids and days written sorted. Zeros such
    // as getQty are written, unset optionals such as productId are left out, and the input's
    // active key does not come back.
    EXPECT_EQ(written.dump(),
              R"({"id":"p9","name_ar":"وجبة","name_en":"Meal deal","type":"buy_qty_fixed_price","percentOff":12,)"
              R"("categoryId":"c1","productIds":["a","b"],"buyQty":3,"getQty":0,"fixedPrice_piastres":10000,)"
              R"("fixedAmount_piastres":0,"minOrder_piastres":0,"window":{"daysOfWeek":[5,6],"endMinuteOfDay":120},)"
              R"("priority":-2,"stackable":false})");
    EXPECT_EQ(Promotion::fromJson(json::parse(written.dump())), promotion);
}

TEST(Promotion, DocumentsThatAreLeftOut)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        json doc;
    };
    // Each row spoils one key of a valid document, so the refusal has a single cause. The day 1e12
    // would fit in 64 bits but not in an int, and unlike the skipped text "7" it costs the whole
    // document.
    const Case cases[] = {
        {"an unknown type, which would otherwise discount every order", document({{"type", "happy_hour"}})},
        {"no type", document({{"type", nullptr}})},
        {"a type that is not a text", document({{"type", 4}})},
        {"no English name under either key", document({{"name_en", nullptr}})},
        {"an id that is not a text", document({{"id", 7}})},
        {"a number in productId", document({{"productId", 42}})},
        {"a list in categoryId", document({{"categoryId", {"c1"}}})},
        {"a text in percentOff", document({{"percentOff", "10"}})},
        {"a percent no integer holds", document({{"percentOff", 1e300}})},
        {"NaN as a priority", document({{"priority", nan}})},
        {"an end date beyond 64 bits", document({{"endDateMs", 18446744073709551615ULL}})},
        {"productIds that is not a list", document({{"productIds", "a"}})},
        {"a window that is not an object", document({{"window", "evenings"}})},
        {"a day beyond any int", document({{"window", {{"daysOfWeek", {1e12}}}}})},
        {"a text as a minute", document({{"window", {{"startMinuteOfDay", "600"}}}})},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(Promotion::fromJson(c.doc)) << c.what;
    }
    // The same null name is harmless once nameEn is there to replace it.
    EXPECT_TRUE(Promotion::fromJson(document({{"name_en", nullptr}, {"nameEn", "Deal"}})));
}

TEST(AppliedPromo, ReadsWhatCartsAndOrdersStored)
{
    const AppliedPromo promo{QStringLiteral("p1"), QStringLiteral("خصم"), QStringLiteral("Deal"),
                             PromoType::buyXGetYFree, 6000};
    EXPECT_EQ(
        promo.toJson().dump(),
        R"({"promoId":"p1","name_ar":"خصم","name_en":"Deal","type":"buy_x_get_y_free","discount_piastres":6000})");
    EXPECT_EQ(AppliedPromo::fromJson(json::parse(promo.toJson().dump())), promo);

    struct Case {
        const char* what;
        json stored;
        std::optional<AppliedPromo> expected;
    };
    // Only type and discount differ between the records expected below.
    const auto deal = [](PromoType type, Piastres discount) {
        return AppliedPromo{QStringLiteral("p1"), QStringLiteral("ا"), QStringLiteral("a"), type, discount};
    };
    // A missing or unknown type becomes orderPercentOff here, whereas Promotion::fromJson refuses
    // it. A missing discount becomes 0, but one that no integer holds refuses the record, as a
    // missing promoId does.
    const Case cases[] = {
        {"no type: an order percent",
         {{"promoId", "p1"}, {"nameAr", "ا"}, {"nameEn", "a"}, {"discount_piastres", 5}},
         deal(PromoType::orderPercentOff, 5)},
        {"an unknown type still reads",
         {{"promoId", "p1"}, {"name_ar", "ا"}, {"name_en", "a"}, {"type", "old_kind"}},
         deal(PromoType::orderPercentOff, 0)},
        {"a discount truncated",
         {{"promoId", "p1"}, {"name_ar", "ا"}, {"name_en", "a"}, {"discount_piastres", 99.9}},
         deal(PromoType::orderPercentOff, 99)},
        {"no promotion id", {{"name_ar", "ا"}, {"name_en", "a"}}, std::nullopt},
        {"a discount beyond 64 bits",
         {{"promoId", "p1"}, {"name_ar", "ا"}, {"name_en", "a"}, {"discount_piastres", 1e300}},
         std::nullopt},
    };
    for (const auto& c : cases) {
        // Both sides are optionals, so one comparison covers refused and accepted rows without
        // dereferencing.
        EXPECT_EQ(AppliedPromo::fromJson(c.stored), c.expected) << c.what;
    }
}
