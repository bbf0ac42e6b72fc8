/*
 * Covers what a branch user may do and how the record travels as JSON. Permission checks compare
 * an asked key with the held keys, either exactly or through a wildcard at a dot. Reading has
 * three outcomes that callers must tell apart: a user, an empty result when identity is missing,
 * and an exception when a present value has the wrong type.
 */
#include "core/session/branch_user.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace velbay;
using Json = nlohmann::json;

namespace {

// Fills only the id and the permissions, so the other fields keep their defaults and cannot
// influence a permission check.
BranchUser userWith(QStringList permissions)
{
    BranchUser user;
    user.id = QStringLiteral("u");
    user.permissions = std::move(permissions);
    return user;
}

}  // namespace

TEST(HasPermission, AcceptsTheWildcardExactKeysAndDottedPrefixes)
{
    struct Case {
        QStringList held;
        QString asked;
        bool allowed;
    };
    // For "pos.order.discount.item" the grants that match are the key itself,
    // "pos.order.discount.*", "pos.order.*", "pos.*" and "*". A held key without a wildcard covers
    // nothing below it, which is why "pos" does not allow "pos.order.void".
    const Case cases[] = {
        {{"*"}, "pos.order.void", true},
        {{"*"}, ".hidden", true},
        {{"*"}, "", true},
        {{"pos.*"}, "pos.order.void", true},
        {{"pos.*"}, "pos.tables.manage", true},
        {{"pos.*"}, "inventory.adjust", false},
        {{"pos.*"}, "pos", false},  // the prefix wildcard covers keys below it, not the bare prefix
        {{"pos.order.*"}, "pos.order.discount.item", true},
        {{"pos.order.discount.*"}, "pos.order.discount.item", true},
        {{"pos.order.*"}, "pos.orders.void", false},  // prefix ends at a dot, not inside a segment
        {{"pos"}, "pos", true},
        {{"pos"}, "pos.order.void", false},
        {{"pos.order.void"}, "pos.order.void", true},
        {{"pos.order.void"}, "pos.order.void.extra", false},
        {{"pos.order.void"}, "POS.ORDER.VOID", false},  // keys are case-sensitive
        {{"inventory.*", "pos.access"}, "inventory.adjust", true},
        {{".*"}, ".hidden", false},  // a leading dot tries no wildcard
        {{".hidden"}, ".hidden", true},
        {{"pos.*"}, "pos.", true},
        {{}, "pos.access", false},
        {{"*.*"}, "pos.access", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(userWith(c.held).hasPermission(c.asked), c.allowed)
            << c.held.join(',').toStdString() << " asked " << c.asked.toStdString();
    }
}

TEST(BranchUserJson, WritesTheEightKeysInOrderAndReadsThemBack)
{
    BranchUser user;
    user.id = QStringLiteral("u_cashier");
    user.name = QStringLiteral("كاشير");
    user.roleId = QStringLiteral("cashier");
    user.permissions = {QStringLiteral("pos.access")};
    user.discountLimitPercent = 10;
    user.voidLimitPiastres = 5000;
    user.branchIds = {QStringLiteral("br_mall")};

    const auto json = user.toJson();
    // The text is compared as a whole, so key order counts. The default nlohmann::json sorts
    // object keys and would put branchIds first, so toJson has to return a type that keeps
    // insertion order. An absent PIN hash is written as null, not left out.
    EXPECT_EQ(json.dump(),
              R"({"id":"u_cashier","name":"كاشير","roleId":"cashier","permissions":["pos.access"],)"
              R"("discountLimitPercent":10,"voidLimitPiastres":5000,"pinHash":null,"branchIds":["br_mall"]})");
    // Going through text turns the ordered object into the plain Json type used for reading. The
    // comparison also fails if fromJson gives an empty result.
    EXPECT_EQ(BranchUser::fromJson(Json::parse(json.dump())), user);

    user.pinHash = QStringLiteral("$2b$10$abc");
    EXPECT_EQ(BranchUser::fromJson(Json::parse(user.toJson().dump())), user);
}

TEST(BranchUserJson, ReadsLenientlyWhereAbsentAndDropsRecordsWithoutIdentity)
{
    const auto minimal = BranchUser::fromJson(Json::parse(R"({"id":"u","name":"N","roleId":"r"})"));
    ASSERT_TRUE(minimal);
    EXPECT_TRUE(minimal->permissions.isEmpty());
    EXPECT_EQ(minimal->discountLimitPercent, 0);
    EXPECT_EQ(minimal->voidLimitPiastres, 0);
    EXPECT_FALSE(minimal->pinHash);

    // Elements that are not strings are skipped while their neighbours stay. Numbers are cut
    // toward zero, so -7.9 becomes -7 and not -8.
    const auto mixed = BranchUser::fromJson(
        Json::parse(R"({"id":"u","name":"N","roleId":"r","permissions":["a",1,null,"b"],"discountLimitPercent":12.9,)"
                    R"("voidLimitPiastres":-7.9,"branchIds":[2,"b1"]})"));
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->permissions, (QStringList{"a", "b"}));
    EXPECT_EQ(mixed->discountLimitPercent, 12);
    EXPECT_EQ(mixed->voidLimitPiastres, -7);
    EXPECT_EQ(mixed->branchIds, QStringList{"b1"});

    // A missing id or roleId, a numeric id and a null name each give an empty result without
    // throwing, so one bad record need not stop the reading of others.
    for (const char* text : {R"({"name":"N","roleId":"r"})", R"({"id":5,"name":"N","roleId":"r"})",
                             R"({"id":"u","name":null,"roleId":"r"})", R"({"id":"u","name":"N"})"}) {
        EXPECT_FALSE(BranchUser::fromJson(Json::parse(text))) << text;
    }
}

TEST(BranchUserJson, RefusesPresentValuesOfTheWrongType)
{
    // Falling back to a default here would silently change a user's rights or limits, so a present
    // value of the wrong type throws. A list that is not an array is refused outright, unlike a
    // stray element inside a proper array.
    for (const char* text : {
             R"({"id":"u","name":"N","roleId":"r","permissions":"pos.access"})",
             R"({"id":"u","name":"N","roleId":"r","branchIds":{"b1":true}})",
             R"({"id":"u","name":"N","roleId":"r","discountLimitPercent":"10"})",
             R"({"id":"u","name":"N","roleId":"r","voidLimitPiastres":true})",
             R"({"id":"u","name":"N","roleId":"r","pinHash":111111})",
         }) {
        EXPECT_THROW(BranchUser::fromJson(Json::parse(text)), std::invalid_argument) << text;
    }
}
