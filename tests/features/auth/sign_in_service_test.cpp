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
#include "support/fault_proxy.h"
#include "support/local_backend_fixture.h"
#include "support/test_container.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace velbay {
namespace {

using Kind = SignInOutcome::Kind;
using cloud::Map;
using cloud::Value;

// Holds one till at a time over the back end that the base class provides. A test may replace the
// till as often as it likes to get a new session and new preferences. That does not set up the
// back end again, so what a test has written there stays for its later rounds.
class SignInServiceTest : public test::LocalBackendTest {
protected:
    void SetUp() override
    {
        test::LocalBackendTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be asked for
        // here. Otherwise a till would be built with no back end to talk to.
        if (IsSkipped()) {
            return;
        }
        startTill(true);
    }

    // A fresh till bound to the demo restaurant, its cloud up or out of reach.
    void startTill(bool backendUp)
    {
        // The old container is torn down before the new one is built. The assignment alone would
        // build the new one first and have both alive for a moment.
        m_till.reset();
        m_till = std::make_unique<test::TestContainer>();
        test::useCloudClients(container(), backendUp ? settings() : test::withBackendDown(settings()), network());
        session().setTenant(QStringLiteral("demo"));
    }

    Container& container() { return m_till->container(); }
    PosSessionNotifier& session() { return container().read(posSessionProvider); }
    // Asked of the auth client and not of the session, because the two can differ: a cashier let
    // in offline is signed in to the session without a cloud identity.
    bool authSignedIn() { return container().read(authClientProvider).currentUid().has_value(); }

    SignInOutcome signIn(const QString& pin)
    {
        // The guard ties the attempt to m_caller, which a test can end to play a caller that has
        // gone away. The await drives the attempt to its end, and an exception in it comes out
        // here.
        return test::await(container().read(signInServiceProvider).signIn(pin, Guard(&m_caller)));
    }

    // The staff of the demo restaurant, cached as a signed-in till caches them after choosing a branch.
    void cacheDemoStaff()
    {
        // Reads through the admin store, which is reachable even when the till's own cloud clients
        // are not. The repository is a local one; what lasts is the copy it leaves in the till's
        // preferences, so this must follow startTill, which makes new ones.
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
    // The waiter's PIN is a right one, so he gets wrongApp and no refusal. A wrong PIN and a
    // former member of staff get the same status, so the answer does not tell them apart.
    const Case cases[] = {
        {"cashier", "222222", Kind::signedIn, "", "u_cashier"},
        {"waiter", "333333", Kind::wrongApp, "", ""},
        {"wrong PIN", "123123", Kind::refused, "permission-denied", ""},
        {"former staff", "999999", Kind::refused, "permission-denied", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new till for each case, so that the cashier signed in by the case before is gone.
        startTill(true);
        const SignInOutcome outcome = signIn(c.pin);
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_FALSE(outcome.offline);
        // Outcomes without a refusal are compared as an empty status, which also proves that
        // signedIn and wrongApp carry none.
        EXPECT_EQ(outcome.refusal ? outcome.refusal->status() : QString(), c.refusal);
        if (c.cashierId.isEmpty()) {
            EXPECT_FALSE(session().value().isSignedIn());  // the signed-out record, whatever its stand-in id
        } else {
            EXPECT_EQ(session().value().cashierId, c.cashierId);
        }
        EXPECT_EQ(authSignedIn(), !c.cashierId.isEmpty());
        // The tenant outlives a refused sign-in, so the till stays bound to its restaurant and the
        // next PIN can be tried at once.
        EXPECT_EQ(session().value().tenantId, "demo");
    }
}

TEST_F(SignInServiceTest, AShiftOpenOnAnotherLiveTillBlocksAndSignsOutAgain)
{
    // The time is taken from the till's clock, not the computer's, so that the other till was last
    // seen one second ago by the clock of the till under test.
    const std::int64_t now = m_till->clock().nowMs();
    test::await(adminStore().set(cloud::DocumentPath::parse(QStringLiteral("tenants/demo/devices/other-till")),
                                 Map{{QStringLiteral("lastSeenAt"), Value(now - 1'000)}}));
    // The open shift belongs to u_cashier, whom PIN 222222 signs in, but it carries the id of
    // another device. Its platform comes back in the outcome, as alreadyOpen("android").
    test::await(adminStore().set(cloud::DocumentPath::parse(QStringLiteral("tenants/demo/shifts/s_elsewhere")),
                                 Map{{QStringLiteral("cashierId"), Value(QStringLiteral("u_cashier"))},
                                     {QStringLiteral("branchId"), Value(QStringLiteral("br_downtown"))},
                                     {QStringLiteral("status"), Value(QStringLiteral("open"))},
                                     {QStringLiteral("deviceId"), Value(QStringLiteral("other-till"))},
                                     {QStringLiteral("platform"), Value(QStringLiteral("android"))}}));

    const SignInOutcome outcome = signIn(QStringLiteral("222222"));
    EXPECT_EQ(outcome.kind, Kind::blocked);
    EXPECT_EQ(outcome.check, SessionCheck::alreadyOpen(QStringLiteral("android")));
    // The PIN itself was right, so the block has to leave neither a cashier in the session nor a
    // cloud identity behind.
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
    // The rule about the wrong app holds for the cached staff as well: the waiter is found by his
    // PIN and still not let in.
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
        // Only a successful sign-in is marked offline; the waiter and the unknown PIN leave the
        // mark unset.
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
    // Ended before the attempt starts. The cached staff do know PIN 222222, as the test above
    // shows, so the refusal comes from the missing caller alone.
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
    // The failure is neither swallowed nor turned into a refusal: it passes through the task and
    // the await to the caller. The identity gained a moment before has to be given back on the
    // way, which the checks below look at.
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
    // The name is trimmed first, so "   " counts as no name and the role is shown. With no role
    // either, the uid "u_1" is what remains.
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
    // Only the two statuses that mean no answer was had open the way to the cached staff. A PIN
    // the cloud has refused must not get a second chance on the device, and neither a used-up
    // quota nor a malformed answer counts as being out of reach.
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

// The cloud's answer to a PIN that comes after the cashier was let in from the device's copy of the staff
// (a back end that answers after 3 s) still decides: a cashier it refuses, or finds open on another live
// till, is signed out again and told why; one it knows gets the cloud identity and stays.
class OfflineAndBackSignIn : public SignInServiceTest {};

TEST_F(OfflineAndBackSignIn, TheCloudsLateAnswerStillDecides)
{
    // The proxy is given the address without its path, and the path is put back behind the proxy's
    // own origin. Only the functions go through the proxy; the other cloud settings still lead
    // straight to the back end.
    const QUrl functionsBase(settings().functionsBase);
    test::FaultProxy proxy(functionsBase.adjusted(QUrl::RemovePath).toString());
    cloud::CloudSettings throughProxy = settings();
    throughProxy.functionsBase = proxy.origin() + functionsBase.path();
    // Matches the PIN call alone, so that another request going through the proxy does not use up
    // the hold.
    const auto isPinSignIn = [](const test::FaultProxy::Request& request) {
        return request.path.endsWith("/pinSignIn");
    };
    // Merges, so the other fields of an existing document stay: the deactivation below changes
    // only "active" of the cashier.
    const auto put = [this](const QString& path, const Map& data) {
        test::await(adminStore().merge(cloud::DocumentPath::parse(path), data));
    };

    struct Case {
        const char* name;
        std::function<void()> inTheCloud;  // changed after the device copied the staff
        std::optional<Kind> told;          // the late outcome; nothing: the cashier stays signed in
        QString refusal;
    };
    // The order counts. Nothing written to the back end is taken back between the rounds, so the
    // case with nothing against the cashier has to come first. The open shift of the second is
    // still there in the third, where the refusal of the person is what is told.
    const Case cases[] = {
        {"nothing against the cashier", [] {}, std::nullopt, ""},
        {"open on another live till",
         [&] {
             // Runs after the round has made its till, so m_till and its clock are those of the
             // current round.
             put(QStringLiteral("tenants/demo/devices/other-till"),
                 {{QStringLiteral("lastSeenAt"), Value(m_till->clock().nowMs())}});
             put(QStringLiteral("tenants/demo/shifts/s_elsewhere"),
                 {{QStringLiteral("cashierId"), Value(QStringLiteral("u_cashier"))},
                  {QStringLiteral("branchId"), Value(QStringLiteral("br_downtown"))},
                  {QStringLiteral("status"), Value(QStringLiteral("open"))},
                  {QStringLiteral("deviceId"), Value(QStringLiteral("other-till"))}});
         },
         Kind::blocked, ""},
        {"deactivated",
         [&] {
             put(QStringLiteral("tenants/demo/users/u_cashier"), {{QStringLiteral("active"), Value(false)}});
         },
         Kind::refused, "permission-denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_till.reset();
        m_till = std::make_unique<test::TestContainer>();
        test::useCloudClients(container(), throughProxy, network());
        session().setTenant(QStringLiteral("demo"));
        // The staff are copied before the cloud is changed, so the device still holds the old
        // record and lets in even the cashier who is deactivated next.
        cacheDemoStaff();
        c.inTheCloud();
        QList<SignInOutcome> told;
        QObject::connect(&container().read(lateSignInRefusalsProvider), &LateSignInRefusals::signedOut,
                         [&told](const SignInOutcome& outcome) { told.append(outcome); });

        // Counted before the call is held, so only an answer delivered in this round raises it.
        const int delivered = proxy.delivered();
        proxy.holdNext(isPinSignIn, std::chrono::seconds(3));
        // The attempt is started but not awaited yet, because the clock has to be moved while the
        // cloud's answer is outstanding.
        auto signingIn = container().read(signInServiceProvider).signIn(QStringLiteral("222222"), Guard(&m_caller));
        // The service's waiting time runs on the test clock and passes at once, while the proxy
        // holds the answer for three real seconds. So the cached staff answer first.
        m_till->clock().advance(SignInService::kOfflineAfterMs);
        const SignInOutcome outcome = test::await(std::move(signingIn));
        ASSERT_EQ(outcome.kind, Kind::signedIn);
        ASSERT_TRUE(outcome.offline) << "let in before the cloud answered";
        EXPECT_EQ(session().value().cashierId, "u_cashier");

        ASSERT_TRUE(test::waitUntil([&] { return proxy.delivered() > delivered; })) << "the cloud has the PIN";
        if (c.told) {
            ASSERT_TRUE(test::waitUntil([&] { return !told.isEmpty(); }));
            EXPECT_EQ(told.front().kind, *c.told);
            // A blocked cashier is told without a refusal, so the status compared is empty there.
            EXPECT_EQ(told.front().refusal ? told.front().refusal->status() : QString(), c.refusal);
            EXPECT_FALSE(session().value().isSignedIn());
            EXPECT_FALSE(authSignedIn());
            EXPECT_EQ(session().value().tenantId, "demo");
        } else {
            // The cloud identity comes only with the late answer, after the cashier has already
            // been let in.
            ASSERT_TRUE(test::waitUntil([&] { return authSignedIn(); }));
            // Gives a mistaken sign-out the chance to arrive before the list is found empty.
            test::settle();
            EXPECT_TRUE(told.isEmpty());
            EXPECT_EQ(session().value().cashierId, "u_cashier");
        }
        // A refused cashier is no longer let in from the device's copy; the others still are.
        const std::optional<BranchUser> cached = test::await(
            container().read(usersRepositoryProvider).offlineSignIn(QStringLiteral("222222"), QStringLiteral("demo")));
        EXPECT_EQ(cached.has_value(), c.refusal.isEmpty());
    }
}

TEST(SignInRules, OnlyARefusalOfThePersonSignsOutACashierLetInOffline)
{
    struct Case {
        const char* status;
        bool signsOut;
    };
    // The statuses left at false say nothing about the person, so the cashier stays.
    // "resource-exhausted" and "malformed-response" are false in both tables: they neither open
    // the cached staff to a new PIN nor send away someone already let in.
    const Case cases[] = {
        {"permission-denied", true}, {"not-found", true},           {"failed-precondition", true},
        {"unavailable", false},      {"deadline-exceeded", false},  {"resource-exhausted", false},
        {"unknown", false},          {"malformed-response", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(SignInService::refusesTheCashier(PinSignInException(QString::fromLatin1(c.status), QString())),
                  c.signsOut);
    }
}

}  // namespace
}  // namespace velbay
