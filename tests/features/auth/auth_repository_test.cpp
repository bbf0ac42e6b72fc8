/*
 * Checks how AuthRepository signs a till in by PIN and how it then waits until Firestore accepts
 * reads. The protocol tests put canned HTTP answers behind real cloud clients and compare the
 * request sent, the exception thrown and the diagnostics log. The warm-up test swaps the document
 * store for one that refuses reads and drives a fake clock, so waits are measured without real
 * time passing. The last group signs in against a local back end through the container's
 * providers. Each set-up points TEMP at its own temporary folder before a sign-in runs, which
 * keeps one case's log lines out of the next.
 */
#include "features/auth/auth_repository.h"

#include "core/cloud/cloud_await.h"
#include "core/cloud/cloud_error.h"
#include "core/cloud/firestore_store.h"
#include "core/diag/diag_log.h"
#include "support/cloud_clients.h"
#include "support/event_loop.h"
#include "support/fake_clock.h"
#include "support/http_stub.h"
#include "support/local_backend_fixture.h"
#include "support/scoped_env.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velbay;
using namespace std::chrono_literals;

namespace {

// Gives an empty string when the log can't be opened, so a case in which nothing was logged
// compares equal to an empty list instead of failing on a missing file.
QString diagLogText()
{
    QFile file(diagLogPath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Every line of the diagnostics log without its time stamp.
QStringList diagEvents()
{
    QStringList events;
    for (const QString& line : diagLogText().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // The time stamp ends at the first double space, and later double spaces stay in the text.
        // A line without one gives index -1, so mid(1) would cut just its first character.
        events.append(line.mid(line.indexOf(QStringLiteral("  ")) + 2));
    }
    return events;
}

// A document store whose reads are refused a given number of times before they succeed.
class RefusingStore final : public cloud::DocumentStore {
public:
    // The refusals are thrown from the front of the list, one per read. The clock is kept by
    // reference and must outlive the store.
    RefusingStore(test::FakeClock& clock, QList<cloud::CloudError> refusals)
        : m_clock(clock), m_refusals(std::move(refusals))
    {
    }

    QList<std::int64_t> readTimes;

    // The co_return makes this a coroutine, so a refusal is stored in the task and reaches the
    // caller when it awaits, as a failed network read would. The overrides below have no co_
    // keyword and throw straight from the call.
    QCoro::Task<cloud::DocumentSnapshot> get(cloud::DocumentPath path, cloud::Deadline) override
    {
        // Noted before the throw, so refused reads count as attempts too.
        readTimes.append(m_clock.nowMs());
        if (!m_refusals.isEmpty()) {
            throw m_refusals.takeFirst();
        }
        // Just the path is filled in: the warm-up takes a read that ends without an error as proof
        // of access, whatever the document holds.
        cloud::DocumentSnapshot snapshot;
        snapshot.path = path;
        co_return snapshot;
    }
    QCoro::Task<QList<cloud::DocumentSnapshot>> query(cloud::Query, cloud::Deadline) override { throw unused(); }
    QCoro::Task<void> queryInPages(cloud::Query, int, PageCallback, cloud::Deadline) override { throw unused(); }
    QCoro::Task<void> set(cloud::DocumentPath, cloud::Map, cloud::Deadline) override { throw unused(); }
    QCoro::Task<void> merge(cloud::DocumentPath, cloud::Map, cloud::Deadline) override { throw unused(); }
    QCoro::Task<QString> add(cloud::CollectionPath, cloud::Map, cloud::Deadline) override { throw unused(); }
    QCoro::Task<QList<cloud::Timestamp>> commit(QList<cloud::Write>, cloud::Deadline) override { throw unused(); }
    QCoro::Task<QList<cloud::DocumentSnapshot>> getAll(QList<cloud::DocumentPath>, cloud::Deadline) override
    {
        throw unused();
    }
    QCoro::Task<bool> runTransaction(cloud::DocumentPath, TransactionBody, cloud::Deadline) override { throw unused(); }
    cloud::ListenerHandle listenDocument(cloud::DocumentPath, std::chrono::milliseconds, DocumentCallback,
                                         ErrorCallback) override
    {
        throw unused();
    }
    cloud::ListenerHandle listenQuery(cloud::Query, std::chrono::milliseconds, QueryCallback, ErrorCallback) override
    {
        throw unused();
    }

private:
    // A logic_error instead of a CloudError, so a call the warm-up should not make is not mistaken
    // for a refusal by the cloud.
    static std::logic_error unused() { return std::logic_error("not used by the warm-up"); }

    test::FakeClock& m_clock;
    QList<cloud::CloudError> m_refusals;
};

// The sign-in service on a stubbed functions endpoint: what the till sends and how it reads answers.
struct StubbedSignIn {
    // Members are built in the order they are declared, not in the order of this list. The
    // settings need the running stub's origin, the clients need the settings and the network
    // manager, and the repository needs them all, so moving a declaration can hand over something
    // not yet built.
    explicit StubbedSignIn(std::chrono::milliseconds deadline = AuthRepository::kPinSignInDeadline)
        : settings(stubSettings(stub)),
          auth(settings, &network),
          store(settings, &network, &auth),
          functions(settings, &network, &auth),
          repository(functions, auth, store, clock, deadline)
    {
    }

    static cloud::CloudSettings stubSettings(const test::HttpStub& stub)
    {
        auto settings = cloud::CloudSettings::local(stub.origin().mid(7), stub.origin().mid(7), QStringLiteral("p"));
        // Sets the prefix for function calls, so the sign-in request arrives at the stub as
        // /p/r/pinSignIn.
        settings.functionsBase = stub.origin() + QStringLiteral("/p/r");
        return settings;
    }

    // Runs a sign-in that must fail and hands back its exception for checking. An unexpected
    // success is recorded as a test failure and yields an empty exception, so the caller's
    // comparisons still run. Exceptions of another type pass through to the test.
    PinSignInException failure(const QString& pin = QStringLiteral("123456"),
                               const QString& tenant = QStringLiteral("demo"))
    {
        try {
            test::await(repository.signInWithPin(pin, tenant));
        } catch (const PinSignInException& e) {
            return e;
        }
        ADD_FAILURE() << "the sign-in did not fail";
        return PinSignInException({}, {});
    }

    // Stays ahead of logFolder, which takes its path. Destruction runs in reverse, so the folder
    // outlives the clients and the repository that may log into it.
    QTemporaryDir temp;
    test::ScopedEnv logFolder{"TEMP", temp.path()};
    test::HttpStub stub;
    test::FakeClock clock;
    QNetworkAccessManager network;
    cloud::CloudSettings settings;
    cloud::AuthClient auth;
    cloud::FirestoreDocumentStore store;
    cloud::FunctionsClient functions;
    AuthRepository repository;
};

}  // namespace

TEST(PinSignInProtocol, SendsTenantThenPinWithoutAuthorization)
{
    StubbedSignIn signIn;
    // A refusal ends the sign-in at its first request. An accepted PIN would go on to the auth
    // service and break the count of one below.
    signIn.stub.answer(403, R"({"error":{"status":"permission-denied","message":"Wrong PIN."}})");
    // The leading blank in the tenant is deliberate: it must reach the body unchanged, which shows
    // that the repository does not trim it.
    signIn.failure(QStringLiteral("654321"), QStringLiteral(" demo"));

    // Stops the test here if nothing was sent, because first() on an empty list is invalid.
    ASSERT_EQ(signIn.stub.requests().size(), 1);
    const auto& request = signIn.stub.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/p/r/pinSignIn");
    // Compared as raw text, so the order of the keys and the absence of spaces count as well as
    // the values.
    EXPECT_EQ(request.body, R"({"data":{"tenantId":" demo","pin":"654321"}})");
    EXPECT_EQ(request.headers.value("content-type"), "application/json");
    EXPECT_FALSE(request.headers.contains("authorization"));
}

TEST(PinSignInProtocol, TurnsEveryFailedAnswerIntoItsCode)
{
    // The field logged holds the whole expected log in order, not a sample, so an additional line
    // fails the case.
    struct Case {
        const char* name;
        int httpStatus;
        QByteArray body;
        QString status;
        QString message;
        QStringList logged;
    };
    // The exception carries the status in lower case while the log keeps the server's spelling:
    // PERMISSION-DENIED is logged as sent but thrown as permission-denied. An empty JSON object
    // falls back to "unknown" and a text with the HTTP status. A body that is not JSON logs
    // nothing, whereas JSON lacking a usable token or claims still logs its HTTP line.
    const Case cases[] = {
        {"upper-case server status",
         403,
         R"({"error":{"status":"PERMISSION-DENIED","message":"Wrong PIN."}})",
         "permission-denied",
         "Wrong PIN.",
         {"pinSignIn HTTP 403 tenant=demo", "pinSignIn error code=PERMISSION-DENIED msg=Wrong PIN."}},
        {"error without status or message",
         500,
         "{}",
         "unknown",
         "pinSignIn failed (HTTP 500).",
         {"pinSignIn HTTP 500 tenant=demo", "pinSignIn error code=unknown msg=pinSignIn failed (HTTP 500)."}},
        {"throttled",
         429,
         R"({"error":{"status":"resource-exhausted","message":"Too many attempts. Try again in 5 minutes."}})",
         "resource-exhausted",
         "Too many attempts. Try again in 5 minutes.",
         {"pinSignIn HTTP 429 tenant=demo",
          "pinSignIn error code=resource-exhausted msg=Too many attempts. Try again in 5 minutes."}},
        {"200 that is not JSON",
         200,
         "<html>oops</html>",
         "malformed-response",
         "pinSignIn returned non-JSON (HTTP 200).",
         {}},
        {"error page that is not JSON",
         502,
         "Bad Gateway",
         "malformed-response",
         "pinSignIn returned non-JSON (HTTP 502).",
         {}},
        {"200 without claims",
         200,
         R"({"result":{"token":"secret-token","uid":"u"}})",
         "malformed-response",
         "pinSignIn returned an incomplete response.",
         {"pinSignIn HTTP 200 tenant=demo"}},
        {"200 with a numeric token",
         200,
         R"({"result":{"token":12,"uid":"u","claims":{}}})",
         "malformed-response",
         "pinSignIn returned an incomplete response.",
         {"pinSignIn HTTP 200 tenant=demo"}},
        {"200 without result",
         200,
         R"({"data":{}})",
         "malformed-response",
         "pinSignIn returned an incomplete response.",
         {"pinSignIn HTTP 200 tenant=demo"}},
    };
    // A new StubbedSignIn per case brings an empty log folder, which the exact comparison of the
    // log depends on.
    for (const auto& c : cases) {
        StubbedSignIn signIn;
        signIn.stub.answer(c.httpStatus, c.body);
        const auto e = signIn.failure();
        EXPECT_EQ(e.status(), c.status) << c.name;
        EXPECT_EQ(e.message(), c.message) << c.name;
        EXPECT_EQ(diagEvents(), c.logged) << c.name;
        // 123456 is the PIN that failure() sends by default. Neither it nor a token from the
        // answer may reach the log, even when the answer is rejected.
        EXPECT_FALSE(diagLogText().contains(QStringLiteral("123456"))) << c.name;
        EXPECT_FALSE(diagLogText().contains(QStringLiteral("secret-token"))) << c.name;
    }
}

// Covers the second step of a sign-in: the function has accepted the PIN, but exchanging its token
// fails. The code is taken from the error's message, not its status field: INVALID_CUSTOM_TOKEN
// becomes invalid-custom-token, and INVALID_ARGUMENT does not appear.
TEST(PinSignInProtocol, ATokenTheAuthServiceRefusesFailsWithTheServiceCode)
{
    StubbedSignIn signIn;
    signIn.stub.answerPath("/p/r/pinSignIn", 200, R"({"result":{"token":"forged-token","uid":"u","claims":{}}})");
    signIn.stub.answerPath("/identitytoolkit.googleapis.com/", 400,
                           R"({"error":{"code":400,"message":"INVALID_CUSTOM_TOKEN","status":"INVALID_ARGUMENT"}})");
    const auto e = signIn.failure();
    EXPECT_EQ(e.status(), QStringLiteral("invalid-custom-token"));
    EXPECT_EQ(e.message(), QStringLiteral("INVALID_CUSTOM_TOKEN"));
    EXPECT_EQ(diagEvents(),
              (QStringList{"pinSignIn HTTP 200 tenant=demo",
                           "signInWithCustomToken FAILED code=invalid-custom-token msg=INVALID_CUSTOM_TOKEN"}));
    EXPECT_FALSE(diagLogText().contains(QStringLiteral("forged-token")));
    EXPECT_FALSE(signIn.auth.currentUid());
}

TEST(PinSignInProtocol, AnUnansweredRequestEndsAtTheDeadline)
{
    // The deadline runs in real time, since nobody advances the fake clock here; 50 ms keeps the
    // test short.
    StubbedSignIn signIn(50ms);
    signIn.stub.neverAnswer();
    const auto e = signIn.failure();
    EXPECT_EQ(e.status(), QStringLiteral("deadline-exceeded"));
    EXPECT_EQ(e.message(), QStringLiteral("pinSignIn timed out."));
    EXPECT_EQ(diagEvents(), QStringList{"pinSignIn POST timed out (deadline-exceeded)"});
}

TEST(PinSignInProtocol, ANetworkFailureIsUnavailableWithItsText)
{
    StubbedSignIn signIn;
    // A second client and repository aim at a back end that is down, but share the fixture's auth
    // client, store, clock and log folder.
    cloud::FunctionsClient closed(test::withBackendDown(signIn.settings), &signIn.network, &signIn.auth);
    AuthRepository repository(closed, signIn.auth, signIn.store, signIn.clock);
    try {
        test::await(repository.signInWithPin(QStringLiteral("123456"), QStringLiteral("demo")));
        FAIL() << "signed in without a server";
    } catch (const PinSignInException& e) {
        EXPECT_EQ(e.status(), QStringLiteral("unavailable"));
        // The wording comes from the network layer and can differ between systems, so the test
        // asks just that it is present and that the log repeats it.
        EXPECT_FALSE(e.message().isEmpty());
        EXPECT_EQ(diagEvents(), QStringList{"pinSignIn POST failed (unavailable): " + e.message()});
    }
}

// The wait grows by 250 ms after each refusal: 250, 500, 750 and so on, which puts the reads at 0,
// 250, 750 and 1500. Both permission-denied and unauthenticated count as refusals; unavailable
// ends the warm-up at once.
TEST(FirestoreWarmup, RetriesRefusalsWithGrowingWaitsThenStops)
{
    struct Case {
        const char* name;
        QList<cloud::CloudError> refusals;
        QList<std::int64_t> readOffsets;
        // The number of lines in the whole log. Each attempt writes two, its token length and its
        // result, so four attempts make 8, and eight attempts plus the giving-up line make 17.
        int lastLines;
        QString lastLine;
    };
    const cloud::CloudError denied(QStringLiteral("permission-denied"),
                                   QStringLiteral("Missing or insufficient permissions."));
    const cloud::CloudError unauthenticated(QStringLiteral("unauthenticated"), QStringLiteral("no token"));
    const cloud::CloudError unavailable(QStringLiteral("unavailable"), QStringLiteral("connection refused"));
    const Case cases[] = {
        {"three refusals, then accepted",
         {denied, unauthenticated, denied},
         {0, 250, 750, 1500},
         8,
         "warmup attempt 3 PROBE OK — firestore authed"},
        {"accepted at once", {}, {0}, 2, "warmup attempt 0 PROBE OK — firestore authed"},
        {"another error ends the wait", {unavailable}, {0}, 2, "warmup attempt 0 unavailable — connection refused"},
        {"refused eight times",
         QList<cloud::CloudError>(8, denied),
         {0, 250, 750, 1500, 2500, 3750, 5250, 7000},
         17,
         "warmup GAVE UP after 8 attempts — firestore still not authed"},
    };
    for (const auto& c : cases) {
        QTemporaryDir temp;
        test::ScopedEnv logFolder("TEMP", temp.path());
        test::FakeClock clock;
        RefusingStore store(clock, c.refusals);
        QNetworkAccessManager network;
        // These clients exist to satisfy the constructor. The reads go to RefusingStore, and since
        // nobody is signed in the log shows tokenLen=0.
        const auto settings = cloud::CloudSettings::local("127.0.0.1:1", "127.0.0.1:1", "p");
        cloud::AuthClient auth(settings, &network);
        cloud::FunctionsClient functions(settings, &network, &auth);
        AuthRepository repository(functions, auth, store, clock);

        const std::int64_t start = clock.nowMs();
        auto task = repository.waitForFirestoreAuth(QStringLiteral("demo"), QStringLiteral("u_cashier"));
        // Pending work is settled before time moves, so a read is stamped with the moment its wait
        // ended. Steps of 50 ms hit the expected times exactly, 250 being five steps. The limit of
        // 1000 steps allows 50,000 ms, far beyond the 7000 needed, and makes a stuck warm-up fail
        // instead of hang.
        for (int step = 0; step < 1000 && !task.isReady(); ++step) {
            test::settle();
            clock.advance(50);
        }
        ASSERT_TRUE(task.isReady()) << c.name;
        QList<std::int64_t> offsets;
        for (const auto time : store.readTimes) {
            offsets.append(time - start);
        }
        EXPECT_EQ(offsets, c.readOffsets) << c.name;
        const QStringList events = diagEvents();
        EXPECT_EQ(events.size(), c.lastLines) << c.name << "\n" << events.join('\n').toStdString();
        // value() returns an empty string for an index outside the list, so an empty log fails the
        // comparison without a crash.
        EXPECT_EQ(events.value(events.size() - 1), c.lastLine) << c.name;
        EXPECT_EQ(events.value(0), QStringLiteral("warmup attempt 0 tokenLen=0")) << c.name;
    }
}

namespace {

// The sign-in service on this run's local cloud, with the demo restaurant loaded.
class PinSignInOnLocalCloud : public test::LocalBackendTest {
protected:
    void SetUp() override
    {
        test::LocalBackendTest::SetUp();
        // A skip in the base set-up returns from that function alone, so it has to be checked here
        // before the settings and network are used.
        if (IsSkipped()) {
            return;
        }
        // The back end answers in real time and nothing here would advance a fake clock, so waits
        // between warm-up attempts need the system clock.
        container.overrideProvider(
            clockProvider, [](Container&) -> std::unique_ptr<Clock> { return std::make_unique<SystemClock>(); });
        test::useCloudClients(container, settings(), network());
    }

    PinSignInResult signIn(const QString& pin, const QString& tenant = QStringLiteral("demo"))
    {
        return test::await(container.read(authRepositoryProvider).signInWithPin(pin, tenant));
    }

    PinSignInException failure(const QString& pin, const QString& tenant = QStringLiteral("demo"))
    {
        try {
            signIn(pin, tenant);
        } catch (const PinSignInException& e) {
            return e;
        }
        ADD_FAILURE() << "signed in with " << pin.toStdString();
        return PinSignInException({}, {});
    }

    // The container is declared last and so destroyed first, while the log folder and its TEMP
    // setting are still in place.
    QTemporaryDir temp;
    test::ScopedEnv logFolder{"TEMP", temp.path()};
    Container container;
};

}  // namespace

TEST_F(PinSignInOnLocalCloud, AGoodPinSignsInWithTheClaimsOfTheUser)
{
    const auto result = signIn(QStringLiteral("222222"));
    EXPECT_EQ(result.uid, QStringLiteral("u_cashier"));
    EXPECT_EQ(result.tenantId, QStringLiteral("demo"));
    EXPECT_EQ(result.roleId, QStringLiteral("cashier"));
    EXPECT_EQ(result.branchIds, (QStringList{"br_downtown", "br_mall"}));
    EXPECT_TRUE(result.permissions.contains(QStringLiteral("pos.order.void")));
    EXPECT_EQ(result.name, QStringLiteral("Demo Cashier"));
    auto& auth = container.read(authClientProvider);
    EXPECT_EQ(auth.currentUid(), QStringLiteral("u_cashier"));

    // The order of the lines is the order of the sign-in: the function's answer, the token
    // exchange, then the warm-up read. The token's length varies, so that line is matched by its
    // beginning.
    const QStringList events = diagEvents();
    EXPECT_EQ(events.value(0), QStringLiteral("pinSignIn HTTP 200 tenant=demo"));
    EXPECT_EQ(events.value(1), QStringLiteral("signInWithCustomToken OK currentUser=u_cashier"));
    EXPECT_TRUE(events.value(2).startsWith(QStringLiteral("warmup attempt 0 tokenLen=")));
    EXPECT_EQ(events.value(3), QStringLiteral("warmup attempt 0 PROBE OK — firestore authed"));
    const QString idToken = test::await(auth.idToken());
    EXPECT_FALSE(diagLogText().contains(QStringLiteral("222222")));
    // The log is read afresh here, so lines written while fetching the ID token are covered as
    // well.
    EXPECT_FALSE(diagLogText().contains(idToken));
}

TEST_F(PinSignInOnLocalCloud, RefusalsCarryTheServerCodes)
{
    struct Case {
        const char* name;
        QString pin;
        QString tenant;
        QString status;
    };
    // An inactive user and a PIN of the wrong length get the same code as a wrong PIN, so the code
    // alone does not tell them apart. Take care when adding rows: the throttling test below is
    // turned away after five wrong PINs.
    const Case cases[] = {
        {"wrong PIN", "123123", "demo", "permission-denied"},
        {"unknown restaurant", "222222", "nope", "not-found"},
        {"inactive user", "999999", "demo", "permission-denied"},
        {"not six digits", "22222", "demo", "permission-denied"},
    };
    for (const auto& c : cases) {
        const auto e = failure(c.pin, c.tenant);
        EXPECT_EQ(e.status(), c.status) << c.name;
        EXPECT_FALSE(e.message().isEmpty()) << c.name;
        EXPECT_FALSE(container.read(authClientProvider).currentUid()) << c.name;
    }
}

// The user ID and the role differ in name: u_waiter holds the role captain, so a role can't be
// derived from the ID.
TEST_F(PinSignInOnLocalCloud, AWaiterSignsInLikeAnyoneElse)
{
    const auto result = signIn(QStringLiteral("333333"));
    EXPECT_EQ(result.uid, QStringLiteral("u_waiter"));
    EXPECT_EQ(result.roleId, QStringLiteral("captain"));
}

TEST_F(PinSignInOnLocalCloud, RepeatedWrongPinsAreThrottledWithAMessageForTheUser)
{
    // Tries 101010 to 101014, five different wrong PINs, each still answered as an ordinary
    // refusal.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(failure(QStringLiteral("10101%1").arg(i)).status(), QStringLiteral("permission-denied"));
    }
    // This PIN signs the cashier in elsewhere in these tests, so the sixth try shows that
    // throttling also holds back a correct PIN.
    const auto throttled = failure(QStringLiteral("222222"));
    EXPECT_EQ(throttled.status(), QStringLiteral("resource-exhausted"));
    EXPECT_EQ(throttled.message(), QStringLiteral("Too many attempts. Try again in 5 minutes."));
}
