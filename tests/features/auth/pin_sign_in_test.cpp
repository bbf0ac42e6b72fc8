/*
 * Hands parsed JSON answers straight to pin_sign_in::parseResult, so no network or event loop
 * takes part. One test compares whole results, including what fills the gaps when claims are
 * absent. The other walks a table of broken answers and expects the same PinSignInException for
 * each.
 */
#include "features/auth/pin_sign_in.h"

#include <gtest/gtest.h>

using namespace velbay;
using Json = nlohmann::json;

TEST(PinSignInResultParsing, TakesClaimsWithTheirDefaults)
{
    // The number 7 among the branch ids is dropped and the answer still accepted. The tenant in
    // the claims, "demo", wins over the "asked" passed in.
    const auto full = pin_sign_in::parseResult(Json::parse(R"({"token":"tok","uid":"u_cashier","name":"Demo Cashier",
        "claims":{"tenantId":"demo","roleId":"cashier","branchIds":["br_mall",7,"br_downtown"],"permissions":["pos.access"]}})"),
                                               QStringLiteral("asked"));
    EXPECT_EQ(full.customToken, QStringLiteral("tok"));
    EXPECT_EQ(
        full.result,
        (PinSignInResult{"u_cashier", "demo", "cashier", {"br_mall", "br_downtown"}, {"pos.access"}, "Demo Cashier"}));

    // Empty claims are enough: the tenant falls back to the second argument, and the role, the
    // name and both lists stay empty.
    const auto bare = pin_sign_in::parseResult(Json::parse(R"({"token":"t","uid":"u","claims":{}})"), "asked");
    EXPECT_EQ(bare.result, (PinSignInResult{"u", "asked", "", {}, {}, ""}));
}

TEST(PinSignInResultParsing, IncompleteOrWronglyTypedAnswersAreMalformed)
{
    // Claims that may be absent must still have the right type when present: no tenantId is
    // accepted above, but tenantId 5 is malformed here.
    const char* answers[] = {
        R"(null)",
        R"([])",
        R"({"uid":"u","claims":{}})",
        R"({"token":"t","claims":{}})",
        R"({"token":"t","uid":"u"})",
        R"({"token":null,"uid":"u","claims":{}})",
        R"({"token":42,"uid":"u","claims":{}})",
        R"({"token":"t","uid":["u"],"claims":{}})",
        R"({"token":"t","uid":"u","claims":"demo"})",
        R"({"token":"t","uid":"u","claims":{"tenantId":5}})",
        R"({"token":"t","uid":"u","claims":{"roleId":{"x":1}}})",
        R"({"token":"t","uid":"u","claims":{"branchIds":"br_mall"}})",
        R"({"token":"t","uid":"u","claims":{"permissions":{"*":true}}})",
        R"({"token":"t","uid":"u","claims":{},"name":12})",
    };
    for (const char* answer : answers) {
        try {
            pin_sign_in::parseResult(Json::parse(answer), "demo");
            // ADD_FAILURE does not throw, so the catch below is not entered and the remaining
            // answers are still tried.
            ADD_FAILURE() << "accepted " << answer;
        } catch (const PinSignInException& e) {
            EXPECT_EQ(e.status(), QStringLiteral("malformed-response")) << answer;
            EXPECT_EQ(e.message(), QStringLiteral("pinSignIn returned an incomplete response.")) << answer;
            EXPECT_STREQ(e.what(),
                         "PinSignInException(malformed-response): pinSignIn returned an incomplete response.");
        }
    }
}
