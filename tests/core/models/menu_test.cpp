/*
 * Feeds hand-built JSON to the readers of modifier groups, options and product variants, then
 * checks the text that the encoders write and the decoders take back. Each reader returns an
 * optional: empty means the record is dropped, otherwise defaults are filled in and fractions cut
 * off. The reader tests work on single json values, the codec tests on whole lists stored as text.
 */
#include "core/models/menu.h"

#include <gtest/gtest.h>

#include <limits>

using namespace velbay;
using nlohmann::json;

namespace {

// toStdString() gives UTF-8, so Arabic names compare with the plain literals below and json::parse
// gets a type it accepts.
std::string text(const QString& s)
{
    return s.toStdString();
}

}  // namespace

TEST(MenuReaders, GroupFieldsAndTheirDefaults)
{
    struct Case {
        const char* what;
        json input;
        std::int64_t min;
        std::int64_t max;
        bool required;
    };
    // The names and id are valid in each row, so only min, max or required decides the result.
    // -2.7 becomes -2, where rounding down would give -3; that row also shows that a max below min
    // does not refuse the group.
    const Case cases[] = {
        {"no min or max: one option at most", {{"id", "g"}, {"name_ar", "ا"}, {"name_en", "a"}}, 0, 1, false},
        {"a real max reads as its integer",
         {{"id", "g"}, {"name_ar", "ا"}, {"name_en", "a"}, {"max", 3.0}},
         0,
         3,
         false},
        {"numbers are truncated toward zero",
         {{"id", "g"}, {"name_ar", "ا"}, {"name_en", "a"}, {"min", 1.9}, {"max", -2.7}},
         1,
         -2,
         false},
        {"null min and max take the defaults",
         {{"id", "g"}, {"name_ar", "ا"}, {"name_en", "a"}, {"min", nullptr}, {"max", nullptr}},
         0,
         1,
         false},
        {"a text \"true\" is not required",
         {{"id", "g"}, {"name_ar", "ا"}, {"name_en", "a"}, {"required", "true"}},
         0,
         1,
         false},
        {"1 is not required", {{"id", "g"}, {"name_ar", "ا"}, {"name_en", "a"}, {"required", 1}}, 0, 1, false},
        {"the boolean true is", {{"id", "g"}, {"name_ar", "ا"}, {"name_en", "a"}, {"required", true}}, 0, 1, true},
    };
    for (const auto& c : cases) {
        const auto group = ModifierGroup::fromJson(c.input);
        // Fatal, since the lines after it dereference the optional; a failure here also skips the
        // remaining rows.
        ASSERT_TRUE(group) << c.what;
        EXPECT_EQ(group->min, c.min) << c.what;
        EXPECT_EQ(group->max, c.max) << c.what;
        EXPECT_EQ(group->required, c.required) << c.what;
    }
}

TEST(MenuReaders, NamesComeFromEitherSpellingAndARecordWithoutThemIsDropped)
{
    // Of the seven options, o1, o3 and o6 survive in their stored order; a bad option costs only
    // itself, not the group.
    const json group = {
        {"id", "g"},
        {"nameAr", "إضافات"},
        {"nameEn", "Extras"},
        {"options",
         {
             {{"id", "o1"}, {"nameAr", "جبن"}, {"nameEn", "Cheese"}, {"priceDelta_piastres", 500}},
             {{"id", "o2"}, {"name_ar", "بدون إنجليزي"}},                                   // no English name at all
             {{"id", "o3"}, {"name_ar", "ا"}, {"name_en", nullptr}, {"nameEn", "Olives"}},  // null falls back
             {{"id", 4}, {"name_ar", "ا"}, {"name_en", "Numeric id"}},
             {{"id", "o5"}, {"name_ar", 5}, {"nameAr", "ا"}, {"name_en", "x"}},  // a present non-text does not fall
                                                                                 // back
             "not an object",
             {{"id", "o6"}, {"name_ar", "ب"}, {"name_en", "Bacon"}, {"priceDelta_piastres", -3.9}},
         }},
    };
    const auto read = ModifierGroup::fromJson(group);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->nameAr, QStringLiteral("إضافات"));
    EXPECT_EQ(read->nameEn, QStringLiteral("Extras"));
    // o3 has no price, so its delta is 0.
    const QList<ModifierOption> expected = {
        {QStringLiteral("o1"), QStringLiteral("جبن"), QStringLiteral("Cheese"), 500},
        {QStringLiteral("o3"), QStringLiteral("ا"), QStringLiteral("Olives"), 0},
        {QStringLiteral("o6"), QStringLiteral("ب"), QStringLiteral("Bacon"), -3},
    };
    EXPECT_EQ(read->options, expected);

    // Written back, the camel-case names become snake case.
    const json written = json::parse(text(encodeModifierGroups({*read})));
    EXPECT_EQ(written[0]["name_ar"], "إضافات");
    EXPECT_EQ(written[0]["name_en"], "Extras");
    EXPECT_FALSE(written[0].contains("nameAr"));
    EXPECT_EQ(written[0]["options"][0]["name_en"], "Cheese");

    // Names and ids have no default: this group lacks its English name, the variant below its id.
    EXPECT_FALSE(ModifierGroup::fromJson({{"id", "g"}, {"name_ar", "ا"}}));
    EXPECT_FALSE(ProductVariant::fromJson({{"name_ar", "ا"}, {"name_en", "a"}}));
}

TEST(MenuReaders, ANumberNoIntegerHoldsOrOfTheWrongTypeDropsItsRecordOnly)
{
    const double infinity = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Cloud documents may carry NaN and infinities; JSON text may carry 1e300 and 2^64.
    for (const json& bad : {json(1e300), json(-1e300), json(infinity), json(nan), json(18446744073709551615ULL),
                            json(9223372036854775808.0), json("500"), json::array()}) {
        // v2 has the bad value in its price and v3 in its sort order, so v1 and v4 must remain
        // whichever field is hit.
        const json variants = json::array({
            {{"id", "v1"}, {"name_ar", "صغير"}, {"name_en", "Small"}, {"priceDelta_piastres", 0}},
            {{"id", "v2"}, {"name_ar", "كبير"}, {"name_en", "Large"}, {"priceDelta_piastres", bad}},
            {{"id", "v3"}, {"name_ar", "وسط"}, {"name_en", "Medium"}, {"sortOrder", bad}},
            {{"id", "v4"}, {"name_ar", "عائلي"}, {"name_en", "Family"}, {"priceDelta_piastres", 2500}},
        });
        QList<ProductVariant> read;
        for (const auto& entry : variants) {
            if (auto variant = ProductVariant::fromJson(entry)) {
                read.append(*variant);
            }
        }
        // Fatal, because read[1] below needs two entries. NaN and infinity are dumped as null, so
        // that is what the message shows for them.
        ASSERT_EQ(read.size(), 2) << bad.dump();
        EXPECT_EQ(read[0].id, QStringLiteral("v1"));
        EXPECT_EQ(read[1].priceDeltaPiastres, 2500);

        EXPECT_FALSE(
            ModifierOption::fromJson({{"id", "o"}, {"name_ar", "ا"}, {"name_en", "a"}, {"priceDelta_piastres", bad}}))
            << bad.dump();
        EXPECT_FALSE(ModifierGroup::fromJson({{"id", "g"}, {"name_ar", "ا"}, {"name_en", "a"}, {"max", bad}}))
            << bad.dump();
    }
    // The edges that still fit are kept exactly.
    const auto edge = ProductVariant::fromJson({{"id", "v"},
                                                {"name_ar", "ا"},
                                                {"name_en", "a"},
                                                {"priceDelta_piastres", std::numeric_limits<std::int64_t>::max()},
                                                {"sortOrder", -9223372036854775808.0}});
    ASSERT_TRUE(edge);
    EXPECT_EQ(edge->priceDeltaPiastres, std::numeric_limits<std::int64_t>::max());
    // The range is not symmetric: -2^63 is an exact double and still fits, while +2^63 above is
    // refused.
    EXPECT_EQ(edge->sortOrder, std::numeric_limits<std::int64_t>::min());

    // "options" that is not a list is a damaged group, not an empty one.
    EXPECT_FALSE(
        ModifierGroup::fromJson({{"id", "g"}, {"name_ar", "ا"}, {"name_en", "a"}, {"options", json::object()}}));
}

TEST(MenuCodec, EncodesInFieldOrderAndDecodesWhatItWrote)
{
    const QList<ProductVariant> variants = {
        {QStringLiteral("v1"), QStringLiteral("صغير"), QStringLiteral("Small"), 0, 2},
        {QStringLiteral("v2"), QStringLiteral("كبير"), QStringLiteral("Large"), 1500, 1},
    };
    // The whole text is compared, so key order, snake-case names and the lack of spaces are all
    // fixed here.
    EXPECT_EQ(text(encodeVariants(variants)),
              R"([{"id":"v1","name_ar":"صغير","name_en":"Small","priceDelta_piastres":0,"sortOrder":2},)"
              R"({"id":"v2","name_ar":"كبير","name_en":"Large","priceDelta_piastres":1500,"sortOrder":1}])");
    EXPECT_EQ(decodeVariants(encodeVariants(variants)), variants);  // stored order kept, sortOrder unused

    const QList<ModifierGroup> groups = {
        {QStringLiteral("g1"),
         QStringLiteral("صوص"),
         QStringLiteral("Sauce"),
         1,
         2,
         true,
         {{QStringLiteral("o1"), QStringLiteral("حار"), QStringLiteral("Hot"), 0},
          {QStringLiteral("o2"), QStringLiteral("ثوم"), QStringLiteral("Garlic"), 250}}},
        {QStringLiteral("g2"), QStringLiteral("بدون"), QStringLiteral("Without"), 0, 1, false, {}},
    };
    // An object that sorts its keys would put max and min before the names. Default values and the
    // empty options list are written out too.
    EXPECT_EQ(text(encodeModifierGroups({groups[1]})),
              R"([{"id":"g2","name_ar":"بدون","name_en":"Without","min":0,"max":1,"required":false,"options":[]}])");
    EXPECT_EQ(decodeModifierGroups(encodeModifierGroups(groups)), groups);
    EXPECT_EQ(text(encodeVariants({})), "[]");
}

TEST(MenuCodec, StoredTextsThatHoldNoList)
{
    // Valid JSON of another kind reads as an empty list, and so does a list without objects: 1,
    // "x", null and [] are each dropped without an error.
    for (const char* stored : {"", "{}", "[]", "null", "3", "\"[]\"", "[1, \"x\", null, []]"}) {
        EXPECT_TRUE(decodeModifierGroups(QString::fromUtf8(stored)).isEmpty()) << stored;
        EXPECT_TRUE(decodeVariants(QString::fromUtf8(stored)).isEmpty()) << stored;
    }
    // Text that cannot be parsed is not taken for an empty list: the parse_error reaches the
    // caller. "[1,]" is broken because JSON allows no comma after the last entry.
    for (const char* broken : {"[", "{\"id\":", "not json", "[1,]"}) {
        EXPECT_THROW(decodeModifierGroups(QString::fromUtf8(broken)), json::parse_error) << broken;
        EXPECT_THROW(decodeVariants(QString::fromUtf8(broken)), json::parse_error) << broken;
    }
}
