// The sign-in service of the local back end and the tokens it mints, seen through the till's clients and
// the Firestore emulator's rules.
#include "support/local_backend_fixture.h"

#include "core/cloud/auth_client.h"
#include "core/cloud/cloud_await.h"
#include "core/cloud/cloud_error.h"
#include "core/cloud/firestore_store.h"
#include "core/cloud/functions_client.h"

#include <gtest/gtest.h>

namespace velbay::test {
namespace {

using cloud::CloudError;
using cloud::DocumentPath;

// Holds one signed-in user for the test. signIn() has to come first, because idToken() and
// readRefusal() work through pointers that are null until then.
class BackendAuthTest : public LocalBackendTest {
protected:
    // Hides the base fixture's signIn() and keeps its result in m_user, so the two pointers stay
    // valid until the next sign-in replaces that user.
    void signIn(const QString& tenantId, const QString& pin)
    {
        m_user = LocalBackendTest::signIn(tenantId, pin);
        m_auth = m_user.auth.get();
        m_userStore = m_user.store.get();
    }

    // With `force` the client fetches a new token even while the current one is still valid, which
    // is how the tests see claims that changed after the sign-in.
    QString idToken(bool force = false) { return await(m_auth->idToken(force)); }

    // The code of the error a read as the signed-in user fails with, or "" when it succeeds.
    QString readRefusal(const QString& path)
    {
        try {
            await(m_userStore->get(DocumentPath::parse(path)));
            return {};
        } catch (const CloudError& error) {
            return error.code();
        }
    }

    // The bearer check of a function other than "pinSignIn": the status it answers ("" for none).
    QString bearerRefusal(const QByteArray& token)
    {
        // The call carries empty data on purpose: the token is what is being tested, not the
        // opening of a shift.
        const auto answer = backend("POST", QStringLiteral("/%1/europe-west1/openShift").arg(m_projectId),
                                    R"({"data":{}})", false, token);
        // Any status but 401 counts as a token that passed, so a call turned down for its empty
        // data still returns "".
        if (answer.status != 401) {
            return {};
        }
        const auto body = answer.json();
        EXPECT_EQ(body["error"]["details"].value("reason", ""), "unauthenticated");
        return QString::fromStdString(body["error"].value("status", ""));
    }

    // Owns the client and the store that the two pointers below borrow.
    SignedInUser m_user;
    cloud::AuthClient* m_auth = nullptr;
    cloud::FirestoreDocumentStore* m_userStore = nullptr;
};

TEST_F(BackendAuthTest, TheIdTokenCarriesTheClaimsTheRulesRead)
{
    signIn(QStringLiteral("demo"), QStringLiteral("222222"));
    const auto claims = jwtClaims(idToken());
    EXPECT_EQ(claims.value("iss", ""), "https://securetoken.google.com/" + m_projectId.toStdString());
    EXPECT_EQ(claims.value("aud", ""), m_projectId.toStdString());
    EXPECT_EQ(claims.value("sub", ""), "u_cashier");
    EXPECT_EQ(claims.value("user_id", ""), "u_cashier");
    // The token lives for one hour; the expiry test below moves the clock 3601 s, one second past
    // it.
    EXPECT_EQ(claims.value("exp", 0) - claims.value("iat", 0), 3600);
    EXPECT_EQ(claims.value("tenantId", ""), "demo");
    EXPECT_EQ(claims.value("roleId", ""), "cashier");
    // Arrays compare in order, so the branches must come in this sequence as well as be these two.
    EXPECT_EQ(claims["branchIds"], nlohmann::json::array({"br_downtown", "br_mall"}));
    EXPECT_TRUE(claims["permissions"].is_array());
    EXPECT_EQ(claims["firebase"].value("sign_in_provider", ""), "custom");
}

TEST_F(BackendAuthTest, RulesKeepEachTenantToItself)
{
    signIn(QStringLiteral("demo"), QStringLiteral("111111"));
    // An empty code means the read succeeded. These three reads show that the user can read at
    // all, so the refusals that follow come from the tenant and not from a broken sign-in.
    EXPECT_EQ(readRefusal(QStringLiteral("tenants/demo/users/u_manager")), QString());
    EXPECT_EQ(readRefusal(QStringLiteral("tenants/demo/products/p_shawarma")), QString());
    EXPECT_EQ(readRefusal(QStringLiteral("app_config/windows")), QString());
    // The demo manager holds "*", and still sees nothing of tenant "other".
    EXPECT_EQ(readRefusal(QStringLiteral("tenants/other/users/u_other_mgr")), QStringLiteral("permission-denied"));
    EXPECT_EQ(readRefusal(QStringLiteral("tenants/other/products/op_tea")), QStringLiteral("permission-denied"));
    EXPECT_EQ(readRefusal(QStringLiteral("tenants/other")), QStringLiteral("permission-denied"));

    // The same order is tried three times: under the other tenant's path, under the demo path
    // while it still names "other", and under the demo path with the right tenant.
    cloud::Map order{{QStringLiteral("tenantId"), QStringLiteral("other")},
                     {QStringLiteral("branchId"), QStringLiteral("ob_main")}};
    EXPECT_THROW(await(m_userStore->set(DocumentPath::parse(QStringLiteral("tenants/other/orders/o1")), order)),
                 CloudError);
    // Nor may a write into its own tenant claim to belong to another.
    EXPECT_THROW(await(m_userStore->set(DocumentPath::parse(QStringLiteral("tenants/demo/orders/o1")), order)),
                 CloudError);
    // Only tenantId changes, and the write then passes, so that field alone caused the refusal
    // before it.
    order[QStringLiteral("tenantId")] = QStringLiteral("demo");
    EXPECT_NO_THROW(await(m_userStore->set(DocumentPath::parse(QStringLiteral("tenants/demo/orders/o1")), order)));
}

TEST_F(BackendAuthTest, AnUnknownCustomTokenIsRefused)
{
    // A fresh client with nobody signed in, so the last check shows that a failed exchange leaves
    // no user behind.
    cloud::AuthClient auth(settings(), &network());
    try {
        await(auth.signInWithCustomToken(QStringLiteral("not-a-token")));
        // Reached only when the exchange succeeds; without it a token wrongly accepted would let
        // the test go on to the last check.
        FAIL() << "the exchange should have been refused";
    } catch (const CloudError& error) {
        EXPECT_EQ(error.code(), QStringLiteral("invalid-custom-token"));
        EXPECT_EQ(error.message(), QStringLiteral("INVALID_CUSTOM_TOKEN"));
    }
    EXPECT_FALSE(auth.currentUid().has_value());
}

TEST_F(BackendAuthTest, RefreshReadsTheClaimsAgainAndEndsADisabledUser)
{
    signIn(QStringLiteral("demo"), QStringLiteral("222222"));
    // The role is changed while the cashier stays signed in; the forced refresh must bring the new
    // permissions without another PIN.
    admin("PATCH", QStringLiteral("docs/tenants/demo/config/roles/items/cashier"), {{"permissions", {"pos.access"}}});
    EXPECT_EQ(jwtClaims(idToken(true))["permissions"], nlohmann::json::array({"pos.access"}));
    EXPECT_EQ(m_auth->currentUid(), QStringLiteral("u_cashier"));

    // Disabling the user does not touch the client, which learns of it at the next refresh.
    admin("PATCH", QStringLiteral("docs/tenants/demo/users/u_cashier"), {{"active", false}});
    try {
        idToken(true);
        FAIL() << "the refresh should have been refused";
    } catch (const CloudError& error) {
        EXPECT_EQ(error.code(), QStringLiteral("user-disabled"));
    }
    // The refused refresh also signs the client out, so it no longer reports u_cashier.
    EXPECT_FALSE(m_auth->currentUid().has_value());
}

TEST_F(BackendAuthTest, AnUnknownOrMalformedRefreshIsRefused)
{
    // The first body is form-encoded and the others are JSON. A refresh token of the wrong type is
    // answered like an unknown one, and the last case, with both fields null, shows that the grant
    // type is judged first.
    const struct {
        const char* body;
        const char* message;
    } cases[] = {
        {"grant_type=refresh_token&refresh_token=made-up", "INVALID_REFRESH_TOKEN"},
        {R"({"grant_type":"refresh_token","refresh_token":"made-up"})", "INVALID_REFRESH_TOKEN"},
        {R"({"grant_type":"refresh_token","refresh_token":7})", "INVALID_REFRESH_TOKEN"},
        {R"({"grant_type":"refresh_token","refresh_token":{"a":1}})", "INVALID_REFRESH_TOKEN"},
        {R"({"grant_type":["refresh_token"],"refresh_token":"made-up"})", "INVALID_GRANT_TYPE"},
        {R"({"grant_type":null,"refresh_token":null})", "INVALID_GRANT_TYPE"},
    };
    for (const auto& c : cases) {
        const auto answer = backend("POST", QStringLiteral("/securetoken.googleapis.com/v1/token?key=k"), c.body);
        EXPECT_EQ(answer.status, 400) << c.body;
        EXPECT_EQ(answer.json()["error"].value("message", ""), c.message) << c.body;
    }
}

TEST_F(BackendAuthTest, FunctionsRefuseExpiredForeignAndUnsignedTokens)
{
    signIn(QStringLiteral("demo"), QStringLiteral("111111"));
    const QByteArray token = idToken().toLatin1();
    // The untouched token passes first, so each refusal below is due to what was altered in it.
    EXPECT_EQ(bearerRefusal(token), QString());

    // A JWT is header, claims and signature joined by dots; the cases below swap single parts and
    // keep the rest.
    const auto parts = token.split('.');
    auto claims = jwtClaims(QString::fromLatin1(token));
    // The signature in parts[2] was made over the original claims, so it no longer matches once
    // the tenant is changed.
    claims["tenantId"] = "other";
    const QByteArray otherTenant = QByteArray::fromStdString(claims.dump())
                                       .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    // Encodes a header as base64url without padding, the form a JWT uses, so a refusal is not just
    // a matter of bad encoding.
    const auto headerWith = [](const char* json) {
        return QByteArray(json).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    const QByteArray unsignedHeader = headerWith(R"({"alg":"none","typ":"JWT"})");
    const struct {
        const char* name;
        QByteArray token;
    } refused[] = {
        {"no token", {}},
        {"not a token", "abc"},
        {"claims changed after signing", parts[0] + '.' + otherTenant + '.' + parts[2]},
        {"unsigned", unsignedHeader + '.' + parts[1] + '.'},
        {"signature of other claims", unsignedHeader + '.' + parts[1] + '.' + parts[2]},
        {"alg as a number", headerWith(R"({"alg":5,"typ":"JWT"})") + '.' + parts[1] + '.' + parts[2]},
        {"alg as a list", headerWith(R"({"alg":["HS256"],"typ":"JWT"})") + '.' + parts[1] + '.' + parts[2]},
        {"alg as null", headerWith(R"({"alg":null})") + '.' + parts[1] + '.' + parts[2]},
        {"a header that is a list", headerWith(R"(["HS256"])") + '.' + parts[1] + '.' + parts[2]},
    };
    // The odd header shapes must end in a plain 401 too, not in a server error, which
    // bearerRefusal() would return as "".
    for (const auto& c : refused) {
        EXPECT_EQ(bearerRefusal(c.token), QStringLiteral("unauthenticated")) << c.name;
    }

    // A token of another project is not valid here either.
    const auto elsewhere = backend("POST", QStringLiteral("/%1-x/europe-west1/openShift").arg(m_projectId),
                                   R"({"data":{}})", false, token);
    EXPECT_EQ(elsewhere.status, 401);

    // An hour later the same token has expired; a refreshed one passes again.
    setBackendClockOffsetMs(3601 * 1000);
    // The token was minted for 3600 s and the back end's clock is now 3601 s on.
    EXPECT_EQ(bearerRefusal(token), QStringLiteral("unauthenticated"));
    EXPECT_EQ(bearerRefusal(idToken(true).toLatin1()), QString());
}

}  // namespace
}  // namespace velbay::test
