// When the auth client refreshes the ID token, seen against the local back end with a fake clock.
// (Sign-in, forced refresh and the refusals themselves are tested with the back end.)
#include "core/cloud/auth_client.h"
#include "cloud_await.h"
#include "support/fake_clock.h"
#include "support/local_backend_fixture.h"

#include <gtest/gtest.h>

namespace velbay::cloud {
namespace {

constexpr std::int64_t kMinuteMs = 60'000;

class AuthClientTest : public velbay::test::LocalBackendTest {
protected:
    // Signs the cashier in, then disables the account: from then on only a refresh reaches the server
    // and fails, so a refusal shows that a refresh was made.
    std::unique_ptr<AuthClient> signInThenDisable()
    {
        auto auth = std::make_unique<AuthClient>(settings(), &network(), &m_clock);
        QObject::connect(auth.get(), &AuthClient::userChanged, [this] { ++m_userChanges; });
        const auto result = pinSignIn(QStringLiteral("demo"), QStringLiteral("222222"));
        velbay::test::await(auth->signInWithCustomToken(QString::fromStdString(result.value("token", ""))));
        admin("PATCH", QStringLiteral("docs/tenants/demo/users/u_cashier"), {{"active", false}});
        return auth;
    }

    static QString refusalOf(AuthClient& auth)
    {
        try {
            velbay::test::await(auth.idToken());
            return {};
        } catch (const CloudError& error) {
            return error.code();
        }
    }

    velbay::test::FakeClock m_clock;
    int m_userChanges = 0;
};

TEST_F(AuthClientTest, TheTokenIsRefreshedOnceLessThanFiveMinutesOfItsHourRemain)
{
    auto auth = signInThenDisable();
    const QString token = velbay::test::await(auth->idToken());
    EXPECT_FALSE(token.isEmpty());

    m_clock.advance(55 * kMinuteMs - 1'000);
    EXPECT_EQ(velbay::test::await(auth->idToken()), token) << "still more than five minutes left";

    m_clock.advance(2'000);
    EXPECT_EQ(refusalOf(*auth), QStringLiteral("user-disabled"));
    EXPECT_FALSE(auth->currentUid().has_value()) << "a disabled user is signed out";
    EXPECT_EQ(velbay::test::await(auth->idToken()), QString());
    EXPECT_EQ(m_userChanges, 2);
}

TEST_F(AuthClientTest, ATokenAServiceRefusedIsNotUsedAgain)
{
    auto auth = signInThenDisable();
    auth->bearerRejected();
    EXPECT_EQ(refusalOf(*auth), QStringLiteral("user-disabled"));
}

TEST_F(AuthClientTest, SignOutIsLocalAndForgetsTheTokens)
{
    auto auth = signInThenDisable();
    auth->signOut();
    EXPECT_FALSE(auth->currentUid().has_value());
    EXPECT_EQ(velbay::test::await(auth->idToken(true)), QString()) << "no user, no refresh";
    auth->signOut();
    EXPECT_EQ(m_userChanges, 2);
}

}  // namespace
}  // namespace velbay::cloud
