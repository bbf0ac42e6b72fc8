/*
 * Checks where a role's rights come from and how its id is shown and recognised. Built-in roles
 * are looked up by exact id and give an empty result for an unknown one, while stored roles are
 * read from a JSON document that may lack fields but not mistype them. The remaining tests cover
 * turning an id into a readable title and spotting the captain role.
 */
#include "core/session/role.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace velbay;
using Json = nlohmann::json;

TEST(BuiltInRoles, KnowExactlyTheFiveRoleIds)
{
    const auto manager = Role::builtIn(QStringLiteral("manager"));
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->permissions, QStringList{"*"});
    EXPECT_EQ(manager->discountLimitPercent, 100);
    EXPECT_EQ(manager->voidLimitPiastres, 1073741824);
    EXPECT_EQ(Role::builtIn(QStringLiteral("owner")), manager);
    EXPECT_EQ(Role::builtIn(QStringLiteral("platform_admin")), manager);

    const auto cashier = Role::builtIn(QStringLiteral("cashier"));
    ASSERT_TRUE(cashier);
    // The size together with the first and last entries catches most accidental edits to the list
    // without repeating it here. Changing the built-in cashier list on purpose means updating
    // these checks too.
    EXPECT_EQ(cashier->permissions.size(), 21);
    EXPECT_EQ(cashier->permissions.first(), QStringLiteral("pos.access"));
    EXPECT_EQ(cashier->permissions.last(), QStringLiteral("reports.sales.own_branch"));
    EXPECT_TRUE(cashier->permissions.contains(QStringLiteral("pos.order.void")));
    EXPECT_FALSE(cashier->permissions.contains(QStringLiteral("pos.price.override")));
    EXPECT_EQ(cashier->discountLimitPercent, 10);
    EXPECT_EQ(cashier->voidLimitPiastres, 5000);

    const auto captain = Role::builtIn(QStringLiteral("captain"));
    ASSERT_TRUE(captain);
    EXPECT_EQ(captain->permissions, (QStringList{"pos.access", "pos.order.create", "pos.order.send_to_kitchen"}));
    EXPECT_EQ(captain->discountLimitPercent, 0);

    // Lookup neither trims nor ignores case, so "Manager" and " manager" are as unknown as an
    // empty id.
    for (const char* unknown : {"Manager", "storekeeper", "", " manager"}) {
        EXPECT_FALSE(Role::builtIn(QString::fromUtf8(unknown))) << unknown;
    }
}

TEST(RoleDocument, ReadsTheUnderscoredVoidLimitAndTruncatesNumbers)
{
    const auto role = Role::fromDocument(Json::parse(
        R"({"permissions":["inventory.*",3],"discountLimitPercent":15.7,"voidLimit_piastres":2500.9,"name":"X"})"));
    EXPECT_EQ(role.permissions, QStringList{"inventory.*"});
    EXPECT_EQ(role.discountLimitPercent, 15);
    EXPECT_EQ(role.voidLimitPiastres, 2500);

    // Role documents spell this key voidLimit_piastres, unlike the user record's
    // voidLimitPiastres. The other spelling is ignored without an error and the limit stays 0.
    const auto misspelt = Role::fromDocument(Json::parse(R"({"permissions":[],"voidLimitPiastres":900})"));
    EXPECT_EQ(misspelt.voidLimitPiastres, 0);
    // An empty document is a valid role with default values, not a failure.
    EXPECT_EQ(Role::fromDocument(Json::object()), Role{});

    EXPECT_THROW(Role::fromDocument(Json::parse(R"({"permissions":"*"})")), std::invalid_argument);
    EXPECT_THROW(Role::fromDocument(Json::parse(R"({"voidLimit_piastres":"5"})")), std::invalid_argument);
}

TEST(HumanizeRoleId, SplitsAtSeparatorRunsAndCapitalisesEachPiece)
{
    // A run of mixed separators counts as one split, and runs at either end add no empty piece, so
    // "__a--b  c__" becomes "A B C". Arabic letters have no case, so only the separator changes
    // there.
    const std::pair<QString, QString> cases[] = {
        {"branch_manager", "Branch Manager"},
        {"night-shift lead", "Night Shift Lead"},
        {"", ""},
        {"__a--b  c__", "A B C"},
        {"cASHIER", "CASHIER"},  // only the first character changes
        {"___", ""},
        {"مدير_فرع", "مدير فرع"},
    };
    for (const auto& [id, expected] : cases) {
        EXPECT_EQ(humanizeRoleId(id), expected) << id.toStdString();
    }
}

TEST(CaptainRole, OnlyTheExactIdIsTheWaitersRole)
{
    EXPECT_TRUE(isCaptainRole(QStringLiteral("captain")));
    for (const char* id : {"Captain", " captain", "captain ", "", "cashier", "captains"}) {
        EXPECT_FALSE(isCaptainRole(QString::fromLatin1(id))) << id;
    }
}
