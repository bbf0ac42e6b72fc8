// Kitchen stations: the JSON form (lenient absence, strict types) and the routing rules.
#include "core/models/kitchen_station.h"
#include "core/models/json_fields.h"
#include "features/kitchen/kitchen_stations_repository.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

using nlohmann::json;

// Pins down how a kitchen station is read from JSON, written back and matched against an item.
// Absent or null members fall back to defaults, while a member of the wrong type makes the whole
// read throw, so a damaged configuration is not mistaken for an empty one. Writing is compared as
// text and then read back. The matching rules run as a table over four stations, each set up so
// that a different rule decides.
TEST(StationConfigJsonTest, MissingMembersTakeTheirDefaults)
{
    const KitchenStation empty = KitchenStation::fromJson(json::object());
    // The default for showOnKds is true, while the strings and lists default to empty.
    EXPECT_EQ(empty, (KitchenStation{QString(), QString(), {}, {}, {}, true, {}}));
    const KitchenStation nulls = KitchenStation::fromJson(
        {{"id", nullptr}, {"name", nullptr}, {"categoryIds", nullptr}, {"showOnKds", nullptr}});
    EXPECT_EQ(nulls, empty);
    // Leniency inside a list differs from that for a member: 5 and null are dropped and "a" and
    // "b" stay in order, whereas a list member that is itself no list throws.
    EXPECT_EQ(KitchenStation::fromJson({{"categoryIds", {"a", 5, nullptr, "b"}}}).categoryIds, (QStringList{"a", "b"}));
}

TEST(StationConfigJsonTest, AWrongTypeFailsTheRead)
{
    // The categoryIds entry is an object, since the JSON library reads a braced list of
    // string-first pairs as one. The last entry is an array where the station itself should be an
    // object.
    const json wrong[] = {
        {{"name", 5}},          {{"id", true}},          {{"categoryIds", {{"a", 1}}}},
        {{"printerIds", "p1"}}, {{"showOnKds", "true"}}, json::array(),
    };
    for (const json& input : wrong) {
        EXPECT_THROW(KitchenStation::fromJson(input), json_fields::JsonFieldError) << input.dump();
    }
    EXPECT_THROW(KitchenStationsRepository::stationsFromJson({{"stations", 1}}), json_fields::JsonFieldError)
        << "not a list";
    // Of the three entries 1 and "x" are dropped; the empty object counts as a station with
    // default members.
    EXPECT_EQ(KitchenStationsRepository::stationsFromJson({1, "x", json::object()}).size(), 1)
        << "entries that are not objects are skipped";
}

TEST(StationConfigJsonTest, WritesExactlyItsKeysInOrderAndReadsItselfBack)
{
    // showOnKds is false, the opposite of its default, so losing the key would show when reading
    // back. The empty productIds must still be written as [].
    const KitchenStation grill{QStringLiteral("st_grill"),    QStringLiteral("Grill"),
                               {QStringLiteral("cat_food")},  {},
                               {QStringLiteral("mo_cheese")}, false,
                               {QStringLiteral("kitchen-1")}};
    EXPECT_EQ(grill.toJson().dump(), R"({"id":"st_grill","name":"Grill","categoryIds":["cat_food"],"productIds":[],)"
                                     R"("modifierIds":["mo_cheese"],"showOnKds":false,"printerIds":["kitchen-1"]})");
    EXPECT_EQ(KitchenStation::fromJson(grill.toJson()), grill);
}

TEST(StationConfigRulesTest, MatchesItemByProductThenCategoryThenOption)
{
    const KitchenStation byCategory{"s1", "Grill", {"cat_food"}, {}, {}, true, {"k1"}};
    // Its category is cat_drinks while the burger row asks with cat_food, so only the product can
    // produce that match.
    const KitchenStation byProduct{"s2", "Bar", {"cat_drinks"}, {"p_burger"}, {}, true, {"k2"}};
    const KitchenStation byOption{"s3", "Cheese", {}, {}, {"mo_cheese"}, true, {"k3"}};
    const KitchenStation noRules{"s4", "Nothing", {}, {}, {}, true, {"k4"}};
    const struct {
        const char* name;
        const KitchenStation& station;
        std::optional<QString> category;
        QString product;
        QStringList options;
        bool expected;
    } cases[] = {
        {"category listed", byCategory, "cat_food", "p_any", {}, true},
        {"no category never matches by category", byCategory, std::nullopt, "p_any", {}, false},
        {"product listed, category not", byProduct, "cat_food", "p_burger", {}, true},
        {"an option listed matches whatever the product", byOption, "cat_x", "p_x", {"mo_other", "mo_cheese"}, true},
        {"no option listed", byOption, "cat_x", "p_x", {"mo_other"}, false},
        {"a station without rules matches nothing", noRules, "cat_food", "p_burger", {"mo_cheese"}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.station.matchesItem(c.category, c.product, c.options), c.expected) << c.name;
    }
    EXPECT_TRUE(byOption.hasRules()) << "modifier options alone are rules";
    EXPECT_FALSE(noRules.hasRules()) << "printers do not count as rules";

    // Only the members named here change; the id and the printers must come over from the
    // original.
    const KitchenStation renamed = byCategory.copyWith({.name = QStringLiteral("Hot"), .showOnKds = false});
    EXPECT_EQ(renamed.id, byCategory.id);
    EXPECT_EQ(renamed.name, QStringLiteral("Hot"));
    EXPECT_FALSE(renamed.showOnKds);
    EXPECT_EQ(renamed.printerIds, byCategory.printerIds);
}

}  // namespace
}  // namespace velbay
