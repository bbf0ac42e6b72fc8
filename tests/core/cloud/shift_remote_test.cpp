// ShiftRemote against the "openShift" function of the local back end, and against canned answers for the
// answer shapes a healthy server never sends.
#include "core/cloud/shift_remote.h"

#include "core/cloud/cloud_await.h"
#include "core/platform/device_platform.h"
#include "support/local_backend_fixture.h"

#include <QCoro/QCoroTask>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace velbay {
namespace {

using test::await;

// Used both to sign in and to build the document paths, so the back end and the direct store
// access below work on the same tenant.
const QString kTenant = QStringLiteral("demo");
// The demo manager, who may work at every branch, so that the test makes branches of its own.
const QString kCashier = QStringLiteral("u_manager");

// Answers every request with the same raw HTTP response and counts the requests.
class CannedServer : public QTcpServer {
public:
    // The response is a complete raw HTTP message, status line and headers included, as answer()
    // builds it. Nothing in it depends on the request.
    explicit CannedServer(QByteArray response) : m_response(std::move(response))
    {
        // Port 0 lets the system pick a free port, so servers of different tests don't collide.
        // cannedFunctions() reads the chosen port back with serverPort().
        listen(QHostAddress::LocalHost, 0);
        // The handlers run on the test's own thread through its event loop, so the server answers
        // while the test waits for a call. That is also why the counters need no lock.
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, hence the loop until none is
            // left.
            while (QTcpSocket* socket = nextPendingConnection()) {
                // With the socket as context object, the handler ends with the socket.
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // TCP may deliver a request in pieces, so each piece is appended and the whole
                    // buffer examined again. The buffer belongs to the server and not to a socket,
                    // which requires requests to arrive one after another.
                    m_received += socket->readAll();
                    const qsizetype headerEnd = m_received.indexOf("\r\n\r\n");
                    // The blank line that ends the headers is not here yet; the next readyRead
                    // tries again.
                    if (headerEnd < 0) {
                        return;
                    }
                    // The search runs on a lower-case copy, since header names may come in any
                    // case. Lowering keeps the length, so the position also fits the original
                    // bytes.
                    const qsizetype lengthAt = m_received.toLower().indexOf("content-length:");
                    // 15 is the length of "content-length:". If the header starts at 100 and reads
                    // "Content-Length: 42", its line ends at 118, so 118 - 100 - 15 = 3 bytes are
                    // cut out, " 42", and trimmed to 42. A request without the header counts as
                    // having no body.
                    const qsizetype length =
                        lengthAt < 0
                            ? 0
                            : m_received.mid(lengthAt + 15, m_received.indexOf("\r\n", lengthAt) - lengthAt - 15)
                                  .trimmed()
                                  .toLongLong();
                    // The 4 covers the blank line's two line breaks. With headerEnd at 200 and a
                    // body of 42 bytes, the request is complete at 246 bytes; answering earlier
                    // would leave a cut-off body in lastRequest.
                    if (m_received.size() < headerEnd + 4 + length) {
                        return;
                    }
                    // Counted only once complete, so a request that arrives in pieces counts as
                    // one.
                    ++requests;
                    lastRequest = m_received;
                    // Without this the next request would be appended to this one and measured by
                    // the old headers.
                    m_received.clear();
                    socket->write(m_response);
                    // Closes only after the pending response bytes are written, which matches the
                    // "Connection: close" header that answer() sends.
                    socket->disconnectFromHost();
                });
            }
        });
    }

    // The length is taken from the body in bytes, so a case can't announce a wrong one. The reason
    // phrase is "X" for every status.
    static QByteArray answer(int status, const QByteArray& body, const QByteArray& type = "application/json")
    {
        return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: " + type +
               "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

    int requests = 0;
    // Headers and body as received; the tests cut the body out after the first blank line.
    QByteArray lastRequest;

private:
    QByteArray m_response;
    QByteArray m_received;
};

// A till user signed in.
class ShiftRemoteTest : public test::LocalBackendTest {
protected:
    void SetUp() override
    {
        // The base must run first, because settings(), network() and signIn() are used right after
        // it.
        LocalBackendTest::SetUp();
        // A skip inside the base's SetUp only returns from that function, so it has to be checked
        // here before anything touches the back end.
        if (IsSkipped()) {
            return;
        }
        m_user = signIn(kTenant, QStringLiteral("111111"));
        // The client gets a bare pointer to the sign-in and the remote gets references to both, so
        // they are built in this order.
        m_functions = std::make_unique<cloud::FunctionsClient>(settings(), &network(), m_user.auth.get());
        m_remote = std::make_unique<ShiftRemote>(*m_user.auth, *m_functions);
    }

    // A functions client that sends the cashier's token to a canned server.
    std::unique_ptr<cloud::FunctionsClient> cannedFunctions(const CannedServer& server)
    {
        // The second address carries the canned server's port, which is where function calls go.
        // The first names port 1, which the canned server doesn't use. The sign-in is still the
        // real one from the fixture.
        return std::make_unique<cloud::FunctionsClient>(
            cloud::CloudSettings::local(QStringLiteral("127.0.0.1:1"),
                                        QStringLiteral("127.0.0.1:%1").arg(server.serverPort()), QStringLiteral("p")),
            &network(), m_user.auth.get());
    }

    // A request for an ordinary opening at branch b1. The fields for an offline replay (cashierId,
    // openedAtMs, openedOffline) keep their defaults, and tests that need them set them on the
    // returned copy.
    static ShiftRemote::OpenShiftRequest online(const QString& shiftId,
                                                const QString& deviceId = QStringLiteral("dev1"))
    {
        return {.branchId = QStringLiteral("b1"),
                .cashierName = QStringLiteral("Test Cashier"),
                .deviceId = deviceId,
                .openingFloatPiastres = 20000,
                .shiftId = shiftId};
    }

    // The exception's code and message, or ("", "") when the call succeeded.
    static std::pair<QString, QString> failureOf(ShiftRemote& remote, ShiftRemote::OpenShiftRequest request)
    {
        // Only ShiftOpenException is turned into a pair; any other exception leaves the function
        // and fails the test. Success gives two null strings, which compare equal to QString().
        try {
            await(remote.openShift(request));
        } catch (const ShiftOpenException& e) {
            return {e.code(), e.message()};
        }
        return {};
    }

    cloud::DocumentSnapshot shift(const QString& id)
    {
        // Reads through the admin store and not through the remote, so the tests see what was
        // stored and not what the call reported.
        return await(
            adminStore().get(cloud::DocumentPath::parse(QStringLiteral("tenants/%1/shifts/%2").arg(kTenant, id))));
    }

    void putDocument(const QString& path, cloud::Map data)
    {
        await(adminStore().set(cloud::DocumentPath::parse(path), std::move(data)));
    }

    // Members are destroyed in reverse order: the remote goes first, then the client, then the
    // sign-in they both point to. Keep this order.
    test::SignedInUser m_user;
    std::unique_ptr<cloud::FunctionsClient> m_functions;
    std::unique_ptr<ShiftRemote> m_remote;
};

TEST_F(ShiftRemoteTest, OpensTheShiftOfTheSignedInCashierOncePerShiftId)
{
    const std::int64_t openedAt = await(m_remote->openShift(online(QStringLiteral("s1"))));
    // The time is in milliseconds: the bound lies in November 2023, and a value in seconds, about
    // 1.7 thousand million, would fail.
    EXPECT_GT(openedAt, 1'700'000'000'000);
    const auto document = shift(QStringLiteral("s1"));
    ASSERT_TRUE(document.exists);
    EXPECT_EQ(document.field(QStringLiteral("cashierId"))->stringValue(), kCashier);  // from the token
    EXPECT_EQ(document.field(QStringLiteral("status"))->stringValue(), QStringLiteral("open"));
    EXPECT_EQ(document.field(QStringLiteral("kind"))->stringValue(), QStringLiteral("pos"));
    EXPECT_EQ(document.field(QStringLiteral("platform"))->stringValue(), devicePlatform()) << "the till's own";
    EXPECT_EQ(document.field(QStringLiteral("openingFloat_piastres"))->intValue(), 20000);
    EXPECT_EQ(document.field(QStringLiteral("openedAt"))->intValue(), openedAt);
    EXPECT_EQ(document.field(QStringLiteral("openedOffline"))->boolValue(), false);

    // The answer of a repeated call (its first answer was lost) is the first opening time.
    EXPECT_EQ(await(m_remote->openShift(online(QStringLiteral("s1")))), openedAt);
}

// The calls a hostile or confused till could make: each is refused, and none locks out a colleague or the
// branch.
TEST_F(ShiftRemoteTest, TheServerRefusesWhatWouldLockOutAColleagueOrTheBranch)
{
    // Leaves the cashier with an open shift at b1, so the next call with another id meets the rule
    // of one open shift per cashier.
    await(m_remote->openShift(online(QStringLiteral("s1"))));
    EXPECT_EQ(failureOf(*m_remote, online(QStringLiteral("s2"))),
              std::make_pair(QStringLiteral("already_open"), QStringLiteral("Cashier already has an open shift.")));

    // The branch takes one till; another cashier's live till holds it.
    const QString tenant = QStringLiteral("tenants/") + kTenant;
    // A limit of one, so a single live shift fills the branch.
    putDocument(tenant + QStringLiteral("/config/branches/items/b2"), {{QStringLiteral("maxOpenPos"), 1}});
    // The device was seen just now, which makes the colleague's shift below count as live. The
    // later checks at b2 rely on this too.
    putDocument(tenant + QStringLiteral("/devices/devB"),
                {{QStringLiteral("lastSeenAt"), QDateTime::currentMSecsSinceEpoch()}});
    putDocument(tenant + QStringLiteral("/shifts/other"), {{QStringLiteral("cashierId"), QStringLiteral("u_else")},
                                                           {QStringLiteral("branchId"), QStringLiteral("b2")},
                                                           {QStringLiteral("status"), QStringLiteral("open")},
                                                           {QStringLiteral("kind"), QStringLiteral("pos")},
                                                           {QStringLiteral("deviceId"), QStringLiteral("devB")}});
    // Closes the cashier's own shift. Otherwise the next call would be refused as "already_open"
    // and never show the branch limit.
    putDocument(tenant + QStringLiteral("/shifts/s1"), {{QStringLiteral("status"), QStringLiteral("closed")}});
    auto request = online(QStringLiteral("s3"));
    request.branchId = QStringLiteral("b2");
    const auto fullBranch =
        std::make_pair(QStringLiteral("branch_full"), QStringLiteral("Branch is at its open-POS limit."));
    EXPECT_EQ(failureOf(*m_remote, request), fullBranch);

    // An open shift that names no device and was opened long ago holds no till.
    putDocument(tenant + QStringLiteral("/config/branches/items/b3"), {{QStringLiteral("maxOpenPos"), 1}});
    // Opened 1000 ms after the epoch and without a deviceId, unlike the shift at b2, so it doesn't
    // use up the limit of one.
    putDocument(tenant + QStringLiteral("/shifts/stale"), {{QStringLiteral("cashierId"), QStringLiteral("u_else")},
                                                           {QStringLiteral("branchId"), QStringLiteral("b3")},
                                                           {QStringLiteral("status"), QStringLiteral("open")},
                                                           {QStringLiteral("openedAt"), 1000}});
    auto atB3 = online(QStringLiteral("s4"));
    atB3.branchId = QStringLiteral("b3");
    EXPECT_EQ(failureOf(*m_remote, atB3), std::make_pair(QString(), QString()));
    // The opening at b3 succeeded, so the cashier has an open shift again. It is closed here so
    // that the calls below are refused for their own reasons.
    putDocument(tenant + QStringLiteral("/shifts/s4"),
                {{QStringLiteral("cashierId"), kCashier}, {QStringLiteral("status"), QStringLiteral("closed")}});

    const auto notOwn =
        std::make_pair(QStringLiteral("not_own_shift"), QStringLiteral("A shift is opened by its own cashier."));
    // A replay naming another cashier would open a shift in their name.
    request.openedOffline = true;
    // The request still names s3 at the full branch b2, so two refusals would fit. The expected
    // one is "not_own_shift": the owner counts before the limit.
    request.cashierId = QStringLiteral("u_offline");
    request.openedAtMs = 1'700'000'000'000;
    EXPECT_EQ(failureOf(*m_remote, request), notOwn);
    // The refusal must leave nothing behind, not even a partial document.
    EXPECT_FALSE(shift(QStringLiteral("s3")).exists);

    // The cashier's own shift opened offline into a full branch is refused like any other, and stored
    // "open" it would hold a till of the branch that no till gives back.
    request.cashierId = kCashier;
    // Only the cashier changed; the offline flag and the opening time are still set from above.
    // Being already opened offline doesn't lift the limit.
    EXPECT_EQ(failureOf(*m_remote, request), fullBranch);
    EXPECT_FALSE(shift(QStringLiteral("s3")).exists);

    // A colleague's document without a status is never made an open shift, nor taken over.
    putDocument(tenant + QStringLiteral("/shifts/s5"), {{QStringLiteral("cashierId"), QStringLiteral("u_else")},
                                                        {QStringLiteral("branchId"), QStringLiteral("b1")}});
    // A failed EXPECT doesn't stop the test. Had s3 been stored as open after all, this closes it,
    // so the checks below aren't answered with "already_open".
    putDocument(tenant + QStringLiteral("/shifts/s3"),
                {{QStringLiteral("cashierId"), kCashier}, {QStringLiteral("status"), QStringLiteral("closed")}});
    EXPECT_EQ(failureOf(*m_remote, online(QStringLiteral("s5"))), notOwn);
    const auto colleagues = shift(QStringLiteral("s5"));
    // A null field means that the document has no such field, so the refused call added no status.
    EXPECT_EQ(colleagues.field(QStringLiteral("status")), nullptr);
    EXPECT_EQ(colleagues.field(QStringLiteral("cashierId"))->stringValue(), QStringLiteral("u_else"));

    // The cashier's own document without a status is no opening that skips the checks.
    putDocument(tenant + QStringLiteral("/shifts/s6"), {{QStringLiteral("cashierId"), kCashier}});
    // b2 is still held by the colleague's live till. If the existing document passed for an
    // earlier opening, this call would succeed instead of meeting the limit.
    auto intoFullBranch = online(QStringLiteral("s6"));
    intoFullBranch.branchId = QStringLiteral("b2");
    EXPECT_EQ(failureOf(*m_remote, intoFullBranch), fullBranch);
    EXPECT_EQ(shift(QStringLiteral("s6")).field(QStringLiteral("status")), nullptr);

    // A close that landed before the offline opening was registered names no cashier yet: the cashier's
    // replay completes it and it stays closed.
    putDocument(tenant + QStringLiteral("/shifts/s7"),
                {{QStringLiteral("status"), QStringLiteral("closed")}, {QStringLiteral("closedAt"), 2000}});
    auto closedFirst = online(QStringLiteral("s7"));
    closedFirst.openedOffline = true;
    closedFirst.cashierId = kCashier;
    closedFirst.openedAtMs = 1'700'000'000'000;
    // The empty pair means success: the replay is accepted although the shift is already closed.
    EXPECT_EQ(failureOf(*m_remote, closedFirst), std::make_pair(QString(), QString()));
    const auto completed = shift(QStringLiteral("s7"));
    EXPECT_EQ(completed.field(QStringLiteral("cashierId"))->stringValue(), kCashier);
    EXPECT_EQ(completed.field(QStringLiteral("status"))->stringValue(), QStringLiteral("closed"));
}

TEST_F(ShiftRemoteTest, WithoutAValidSignInTheCallFailsAsUnauthenticated)
{
    // A token the server does not accept: the answer names "unauthenticated" as its reason.
    cloud::FixedBearer forged(QStringLiteral("eyJhbGciOiJub25lIn0.eyJzdWIiOiJ4In0."));
    // Uses the real settings, so the refusal comes from the local back end. The remote below still
    // holds the valid sign-in, which gets the call past the local check.
    cloud::FunctionsClient forgedFunctions(settings(), &network(), &forged);
    ShiftRemote forgedRemote(*m_user.auth, forgedFunctions);
    EXPECT_EQ(failureOf(forgedRemote, online(QStringLiteral("s4"))),
              std::make_pair(QStringLiteral("unauthenticated"), QStringLiteral("unauthenticated")));

    // Nobody signed in: nothing is sent.
    CannedServer server(CannedServer::answer(200, R"({"result":{"openedAt":1}})"));
    const auto functions = cannedFunctions(server);
    ShiftRemote remote(*m_user.auth, *functions);
    // Signing out after the remote was built shows that the sign-in is checked at each call and
    // not once at construction.
    m_user.auth->signOut();
    // The message differs from the server's refusal above, where code and message are the same
    // word, so the two sources can be told apart.
    EXPECT_EQ(failureOf(remote, online(QStringLiteral("s5"))),
              std::make_pair(QStringLiteral("unauthenticated"), QStringLiteral("Not signed in.")));
    // The canned answer would have been a success, so the refusal and the zero together show that
    // the call ended before the network.
    EXPECT_EQ(server.requests, 0);
}

TEST_F(ShiftRemoteTest, AnswersAreReadAsTheCallableProtocolSays)
{
    // A null code marks a case that must succeed. Then openedAt is compared; otherwise code and
    // message are, and openedAt is ignored.
    struct Case {
        const char* name;
        QByteArray response;
        std::int64_t openedAt;  // when it succeeds
        const char* code;       // when it fails
        const char* message;
    };
    // A real number is cut and not rounded: 1700000000123.9 gives 1700000000123. For errors,
    // details.reason becomes the code; without it the message serves as both, and with neither
    // both are "unknown". An answer that isn't JSON reports its HTTP status instead.
    const Case cases[] = {
        {"integer", CannedServer::answer(200, R"({"result":{"openedAt":1700000000123}})"), 1'700'000'000'123, nullptr,
         nullptr},
        {"real number", CannedServer::answer(200, R"({"result":{"openedAt":1700000000123.9}})"), 1'700'000'000'123,
         nullptr, nullptr},
        {"error beside a result is ignored",
         CannedServer::answer(200, R"({"result":{"openedAt":5},"error":{"message":"x"}})"), 5, nullptr, nullptr},
        {"empty result", CannedServer::answer(200, R"({"result":{}})"), 0, "unknown",
         "openShift returned no openedAt."},
        {"no result", CannedServer::answer(200, R"({})"), 0, "unknown", "openShift returned no openedAt."},
        {"text opening time", CannedServer::answer(200, R"({"result":{"openedAt":"1"}})"), 0, "unknown",
         "openShift returned no openedAt."},
        {"HTML error page", CannedServer::answer(500, "<html>oops</html>", "text/html"), 0, "unknown",
         "openShift returned non-JSON (HTTP 500)."},
        {"reason, message and status",
         CannedServer::answer(
             400,
             R"({"error":{"status":"failed-precondition","message":"Cashier already has an open shift.","details":{"reason":"already_open"}}})"),
         0, "already_open", "Cashier already has an open shift."},
        {"message only", CannedServer::answer(400, R"({"error":{"message":"Closed today"}})"), 0, "Closed today",
         "Closed today"},
        {"empty object", CannedServer::answer(403, R"({})"), 0, "unknown", "unknown"},
    };
    for (const Case& c : cases) {
        // A new server for each case starts the count at 0, so the check for exactly one request
        // below also shows that a failure such as the 500 isn't retried.
        CannedServer server(c.response);
        const auto functions = cannedFunctions(server);
        ShiftRemote remote(*m_user.auth, *functions);
        // The device id is empty and the name is cleared next, to show which empty members still
        // reach the body.
        auto request = online(QStringLiteral("s6"), QString());
        request.cashierName.clear();
        if (c.code == nullptr) {
            EXPECT_EQ(await(remote.openShift(request)), c.openedAt) << c.name;
        } else {
            EXPECT_EQ(failureOf(remote, request),
                      std::make_pair(QString::fromUtf8(c.code), QString::fromUtf8(c.message)))
                << c.name;
        }
        EXPECT_EQ(server.requests, 1) << c.name;
        // The request body: members in order, empty and false ones left out, the bearer sent.
        const QByteArray body = server.lastRequest.mid(server.lastRequest.indexOf("\r\n\r\n") + 4);
        // Compared as text, so the order of members counts as well. An empty deviceId is still
        // sent, while the empty cashier id and name, the unset opening time and the false offline
        // flag are missing.
        EXPECT_EQ(
            body,
            QStringLiteral(
                R"({"data":{"shiftId":"s6","branchId":"b1","openingFloatPiastres":20000,"deviceId":"","platform":"%1","kind":"pos"}})")
                .arg(devicePlatform())
                .toUtf8())
            << c.name;
        // A JSON Web Token starts with "ey", the Base64 form of an opening brace and quote, so
        // this shows that a token was sent and not an empty bearer.
        EXPECT_TRUE(server.lastRequest.contains("Authorization: Bearer ey")) << c.name;
    }
}

// The shift names the platform its till sent (another till refused as "already open" says it), and a call
// that sends none stores none rather than a platform nobody reported.
TEST_F(ShiftRemoteTest, TheShiftNamesThePlatformItsTillSentOrNone)
{
    // Calls the function directly, because ShiftRemote puts a platform into the bodies it sends
    // and couldn't produce this request.
    nlohmann::ordered_json data{
        {"shiftId", "s_bare"}, {"branchId", "b1"}, {"openingFloatPiastres", 0}, {"deviceId", "dev2"}, {"kind", "pos"}};
    await(m_functions->call(QStringLiteral("openShift"), data));
    const auto bare = shift(QStringLiteral("s_bare"));
    ASSERT_TRUE(bare.exists);
    EXPECT_EQ(bare.field(QStringLiteral("platform")), nullptr);

    // One open shift per cashier: the first is closed before the second opens.
    await(adminStore().merge(cloud::DocumentPath::parse(QStringLiteral("tenants/%1/shifts/s_bare").arg(kTenant)),
                             {{QStringLiteral("status"), cloud::Value(QStringLiteral("closed"))}}));
    // Replaces the id in place and adds the platform; the other members stay as in the first call.
    data["shiftId"] = "s_named";
    data["platform"] = "linux";
    await(m_functions->call(QStringLiteral("openShift"), data));
    // The expected value is the one sent in the call, whatever system the test runs on.
    EXPECT_EQ(shift(QStringLiteral("s_named")).field(QStringLiteral("platform"))->stringValue(),
              QStringLiteral("linux"));
}

TEST_F(ShiftRemoteTest, AFailureNeverCarriesATokenOrAnAddressQuery)
{
    // The token stands in both the message and the reason, because the reason becomes the
    // exception's code and both texts must be cleared of it. The message also carries an address
    // with a key in its query.
    CannedServer server(CannedServer::answer(
        400,
        R"({"error":{"message":"refused Bearer eyJhbGciOiJub25lIn0.eyJzdWIiOiJ1In0. for http://10.0.0.1/p?key=AIzaSyA1234567890abcdefghijklmnopqrstu","details":{"reason":"bad token eyJhbGciOiJub25lIn0.eyJzdWIiOiJ1In0.x"}}})"));
    const auto functions = cannedFunctions(server);
    ShiftRemote remote(*m_user.auth, *functions);
    const auto [code, message] = failureOf(remote, online(QStringLiteral("s8")));
    for (const QString& text : {code, message}) {
        // Without this check, dropping the whole text would pass the three below.
        EXPECT_FALSE(text.isEmpty());
        // "eyJ" is how the encoded header and payload of the token begin, so a remaining piece of
        // either is found too.
        EXPECT_FALSE(text.contains(QStringLiteral("eyJ"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("AIza"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("?key"))) << text.toStdString();
    }
}

TEST_F(ShiftRemoteTest, AReplaySendsTheCashierTheTimeAndTheOfflineFlag)
{
    CannedServer server(CannedServer::answer(200, R"({"result":{"openedAt":7}})"));
    const auto functions = cannedFunctions(server);
    ShiftRemote remote(*m_user.auth, *functions);
    auto request = online(QStringLiteral("s7"));
    // Not the signed-in cashier. The remote sends the id as given; refusing a foreign one is left
    // to the server.
    request.cashierId = QStringLiteral("u9");
    request.openedAtMs = 42;
    request.openedOffline = true;
    await(remote.openShift(request));
    const QByteArray body = server.lastRequest.mid(server.lastRequest.indexOf("\r\n\r\n") + 4);
    // Against an ordinary opening, the replay adds its members after "kind": the flag, the
    // cashier's id and name, and the time. openedAtMs goes out under the name "openedAt",
    // unchanged as 42.
    EXPECT_EQ(
        body,
        QStringLiteral(
            R"({"data":{"shiftId":"s7","branchId":"b1","openingFloatPiastres":20000,"deviceId":"dev1","platform":"%1","kind":"pos","openedOffline":true,"cashierId":"u9","cashierName":"Test Cashier","openedAt":42}})")
            .arg(devicePlatform())
            .toUtf8());
    // what() joins both parts in one line, the code in parentheses before the message, so a log
    // shows the code as well.
    const ShiftOpenException text(QStringLiteral("offline"), QStringLiteral("Opening the shift timed out."));
    EXPECT_STREQ(text.what(), "ShiftOpenException(offline): Opening the shift timed out.");
}

}  // namespace
}  // namespace velbay
