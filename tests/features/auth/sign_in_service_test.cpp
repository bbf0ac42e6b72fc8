// The sign-in rules without a window: what each PIN comes to, online against the local back end and
// offline against the staff cached on the device, and who is left signed in afterwards.
#include "features/auth/sign_in_service.h"

#include "core/cloud/cloud_await.h"
#include "core/cloud/cloud_providers.h"
#include "core/device/device_id.h"
#include "core/session/pos_session_notifier.h"
#include "core/state/lifetime.h"
#include "support/cloud_clients.h"
#include "support/event_loop.h"
#include "support/local_backend_fixture.h"
#include "support/test_container.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace velbay {
namespace {

using Kind = SignInOutcome::Kind;
using cloud::Map;
using cloud::Value;

class SignInServiceTest : public test::LocalBackendTest {
protected:
    void SetUp() override
    {
        test::LocalBackendTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        startTill(true);
    }

    // A fresh till bound to the demo restaurant, its cloud up or out of reach.
    void startTill(bool backendUp)
    {
        m_till.reset();
        m_till = std::make_unique<test::TestContainer>();
        test::useCloudClients(container(), backendUp ? settings() : test::withBackendDown(settings()), network());
        session().setTenant(QStringLiteral("demo"));
    }

    Container& container() { return m_till->container(); }
    PosSessionNotifier& session() { return container().read(posSessionProvider); }
    bool authSignedIn() { return container().read(authClientProvider).currentUid().has_value(); }

    SignInOutcome signIn(const QString& pin)
    {
        return test::await(container().read(signInServiceProvider).signIn(pin, Guard(&m_caller)));
    }

    // The staff of the demo restaurant, cached as a signed-in till caches them after choosing a branch.
    void cacheDemoStaff()
    {
        UsersRepository users(adminStore(), m_till->preferences(), m_till->clock());
        test::await(users.syncFromFirestore(QStringLiteral("br_downtown"), QStringLiteral("demo")));
    }

    Lifetime m_caller;
    std::unique_ptr<test::TestContainer> m_till;
};

TEST_F(SignInServiceTest, OnlineEachPinComesToItsOutcome)
{
    struct Case {
        const char* name;
        QString pin;
        Kind kind;
        QString refusal;    // refused: the status
        QString cashierId;  // signed in: who, online with a cloud identity
    };
    const Case cases[] = {
        {"cashier", "222222", Kind::signedIn, "", "u_cashier"},
        {"waiter", "333333", Kind::wrongApp, "", ""},
        {"wrong PIN", "123123", Kind::refused, "permission-denied", ""},
        {"former staff", "999999", Kind::refused, "permission-denied", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startTill(true);
        const SignInOutcome outcome = signIn(c.pin);
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_FALSE(outcome.offline);
        EXPECT_EQ(outcome.refusal ? outcome.refusal->status() : QString(), c.refusal);
        if (c.cashierId.isEmpty()) {
            EXPECT_FALSE(session().value().isSignedIn());  // the signed-out record, whatever its stand-in id
        } else {
            EXPECT_EQ(session().value().cashierId, c.cashierId);
        }
        EXPECT_EQ(authSignedIn(), !c.cashierId.isEmpty());
        EXPECT_EQ(session().value().tenantId, "demo");
    }
}

TEST_F(SignInServiceTest, AShiftOpenOnAnotherLiveTillBlocksAndSignsOutAgain)
{
    const std::int64_t now = m_till->clock().nowMs();
    test::await(adminStore().set(cloud::DocumentPath::parse(QStringLiteral("tenants/demo/devices/other-till")),
                                 Map{{QStringLiteral("lastSeenAt"), Value(now - 1'000)}}));
    test::await(adminStore().set(cloud::DocumentPath::parse(QStringLiteral("tenants/demo/shifts/s_elsewhere")),
                                 Map{{QStringLiteral("cashierId"), Value(QStringLiteral("u_cashier"))},
                                     {QStringLiteral("branchId"), Value(QStringLiteral("br_downtown"))},
                                     {QStringLiteral("status"), Value(QStringLiteral("open"))},
                                     {QStringLiteral("deviceId"), Value(QStringLiteral("other-till"))},
                                     {QStringLiteral("platform"), Value(QStringLiteral("android"))}}));

    const SignInOutcome outcome = signIn(QStringLiteral("222222"));
    EXPECT_EQ(outcome.kind, Kind::blocked);
    EXPECT_EQ(outcome.check, SessionCheck::alreadyOpen(QStringLiteral("android")));
    EXPECT_FALSE(session().value().isSignedIn());
    EXPECT_FALSE(authSignedIn());
    EXPECT_EQ(session().value().tenantId, "demo");
}

TEST_F(SignInServiceTest, OfflineTheCachedStaffAnswerWithoutACloudIdentity)
{
    struct Case {
        const char* name;
        QString pin;
        Kind kind;
        QString cashierId;
    };
    const Case cases[] = {
        {"cached cashier", "222222", Kind::signedIn, "u_cashier"},
        {"cached waiter", "333333", Kind::wrongApp, ""},
        {"no cached match", "123123", Kind::refused, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startTill(false);
        cacheDemoStaff();
        const SignInOutcome outcome = signIn(c.pin);
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.offline, c.kind == Kind::signedIn);
        if (c.cashierId.isEmpty()) {
            EXPECT_FALSE(session().value().isSignedIn());
        } else {
            EXPECT_EQ(session().value().cashierId, c.cashierId);
        }
        EXPECT_FALSE(authSignedIn());
        if (c.kind == Kind::refused) {
            // The refusal is the transport's, not a wrong PIN.
            ASSERT_TRUE(outcome.refusal);
            EXPECT_TRUE(SignInService::mayAskCachedStaff(*outcome.refusal));
        }
    }
}

TEST_F(SignInServiceTest, ACallerThatHasGoneGetsNoOfflineAttempt)
{
    startTill(false);
    cacheDemoStaff();
    m_caller.end();
    const SignInOutcome outcome = signIn(QStringLiteral("222222"));
    EXPECT_EQ(outcome.kind, Kind::refused);
    EXPECT_FALSE(session().value().isSignedIn());
}

TEST_F(SignInServiceTest, AnUnexpectedFailureIsPassedOnWithNobodySignedIn)
{
    // The online sign-in has succeeded when the device id cannot be had.
    container().overrideProvider(deviceIdProvider, [](Container&) -> std::unique_ptr<DeviceIdentity> {
        throw std::runtime_error("the device id cannot be read");
    });
    EXPECT_ANY_THROW(signIn(QStringLiteral("222222")));
    EXPECT_FALSE(session().value().isSignedIn());
    EXPECT_FALSE(authSignedIn());
    EXPECT_EQ(session().value().tenantId, "demo");
}

TEST(PinScreenNames, TheCashierNameFallsBackToTheRoleThenTheUid)
{
    struct Case {
        QString name;
        QString roleId;
        QString shown;
    };
    const Case cases[] = {
        {"  Mona  ", "manager", "Mona"},
        {"   ", "manager", "manager"},
        {"", "", "u_1"},
    };
    for (const auto& c : cases) {
        PinSignInResult result;
        result.uid = QStringLiteral("u_1");
        result.name = c.name;
        result.roleId = c.roleId;
        EXPECT_EQ(SignInService::displayNameFor(result), c.shown) << c.name.toStdString();
    }
}

TEST(SignInRules, OnlyAnUnreachableFunctionLetsTheCachedStaffAnswer)
{
    struct Case {
        const char* status;
        bool cachedStaff;
    };
    const Case cases[] = {
        {"unavailable", true},          {"deadline-exceeded", true},   {"permission-denied", false},
        {"not-found", false},           {"resource-exhausted", false}, {"malformed-response", false},
        {"failed-precondition", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(SignInService::mayAskCachedStaff(PinSignInException(QString::fromLatin1(c.status), QString())),
                  c.cachedStaff);
    }
}

}  // namespace
}  // namespace velbay
