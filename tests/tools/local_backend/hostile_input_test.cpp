// The local back end against what an attacker or a broken peer sends, byte by byte over loopback: bodies
// nested deeper than any value can be, bodies too large, requests that never finish, and a thousand
// PIN guesses at once. Whatever arrives, the back end stays up for every tenant.
#include "support/local_backend_fixture.h"

#include "core/cloud/cloud_await.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace velbay::test {
namespace {

constexpr auto kAnswerLimit = std::chrono::seconds(20);
constexpr qsizetype kFunctionBodyLimit = 1024 * 1024;
constexpr qsizetype kDefaultAdminBodyLimit = 16 * 1024 * 1024;
// The back end's default time for a request to arrive once begun, and a margin for a loaded machine.
constexpr auto kRequestTimeLimit = std::chrono::seconds(10);
constexpr auto kDropMargin = std::chrono::seconds(15);
// The back end's default for the connections one address may hold.
constexpr int kConnectionsPerPeer = 128;

// A flood comes from a loopback address of its own: it fills that address's share of connections, which
// the test programs sharing this back end from 127.0.0.1, and the other floods, must never meet.
const QHostAddress kGuesser(QStringLiteral("127.0.0.2"));
const QHostAddress kIdleFlooder(QStringLiteral("127.0.0.3"));
const QHostAddress kMegabyteFlooder(QStringLiteral("127.0.0.4"));
const QHostAddress kKeepAliveClient(QStringLiteral("127.0.0.5"));

// One connection of raw bytes and what comes back on it.
struct RawConnection {
    std::unique_ptr<QTcpSocket> socket = std::make_unique<QTcpSocket>();
    QByteArray received;
    bool closed = false;

    void open(const LocalCloud& cloud, QByteArray request, const QHostAddress& from = QHostAddress())
    {
        if (!from.isNull()) {
            socket->bind(from);
        }
        QObject::connect(socket.get(), &QTcpSocket::readyRead, socket.get(), [this] { received += socket->readAll(); });
        QObject::connect(socket.get(), &QTcpSocket::disconnected, socket.get(), [this] { closed = true; });
        QObject::connect(socket.get(), &QTcpSocket::errorOccurred, socket.get(), [this] { closed = true; });
        QObject::connect(socket.get(), &QTcpSocket::connected, socket.get(),
                         [this, request = std::move(request)] { socket->write(request); });
        socket->connectToHost(cloud.backendHost, static_cast<quint16>(cloud.backendPort));
    }

    // A whole answer has arrived: its head and as many body bytes as it announced.
    bool answered() const
    {
        const qsizetype end = received.indexOf("\r\n\r\n");
        if (end < 0) {
            return false;
        }
        qsizetype length = 0;
        for (const QByteArray& line : received.left(end).split('\n')) {
            if (line.toLower().startsWith("content-length:")) {
                length = line.mid(15).trimmed().toLongLong();
            }
        }
        return received.size() >= end + 4 + length;
    }

    int status() const { return received.startsWith("HTTP/1.1 ") ? received.mid(9, 3).toInt() : 0; }
    QByteArray body() const { return received.mid(received.indexOf("\r\n\r\n") + 4); }
};

QByteArray post(const QString& path, const QByteArray& body, const QByteArray& extraHeaders = {})
{
    return "POST " + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
           "Content-Length: " + QByteArray::number(body.size()) + "\r\n" + extraHeaders + "Connection: close\r\n\r\n" +
           body;
}

// Objects nested `levels` deep in all, the outermost included; built as text.
QByteArray nested(int levels, const QByteArray& outerKey)
{
    QByteArray text = "{\"" + outerKey + "\":";
    for (int i = 1; i < levels; ++i) {
        text += "{\"a\":";
    }
    text += "1";
    text += QByteArray(levels, '}');
    return text;
}

class HostileInputTest : public LocalBackendTest {
protected:
    // Sends each request on a connection of its own, all at once, and waits (at most `limit`) until every
    // one is answered or closed.
    std::vector<std::unique_ptr<RawConnection>> sendAll(const QList<QByteArray>& requests,
                                                        std::chrono::milliseconds limit = kAnswerLimit,
                                                        const QHostAddress& from = QHostAddress())
    {
        std::vector<std::unique_ptr<RawConnection>> connections;
        for (const QByteArray& request : requests) {
            connections.push_back(std::make_unique<RawConnection>());
            connections.back()->open(cloud(), request, from);
        }
        const bool settled = QTest::qWaitFor(
            [&] {
                return std::all_of(connections.begin(), connections.end(),
                                   [](const auto& connection) { return connection->closed || connection->answered(); });
            },
            static_cast<int>(limit.count()));
        EXPECT_TRUE(settled) << "not every request was answered in time";
        return connections;
    }

    std::unique_ptr<RawConnection> sendOne(const QByteArray& request, std::chrono::milliseconds limit = kAnswerLimit)
    {
        auto connections = sendAll({request}, limit);
        return std::move(connections.front());
    }

    QString functionPath(const QString& name) const
    {
        return QUrl(settings().functionUrl(name)).path(QUrl::FullyEncoded);
    }
    QString adminPath(const QString& path) const
    {
        return QStringLiteral("/emulator/v1/%1?project=%2").arg(path, m_projectId);
    }
    QByteArray adminHeader() const { return "Authorization: Bearer " + cloud().adminKey.toUtf8() + "\r\n"; }

    void expectStillServing()
    {
        const auto health = sendOne("GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(health->status(), 200) << "the back end stopped serving";
    }
};

TEST_F(HostileInputTest, BodiesNestedDeeperThanAnyValueAreRefusedBeforeTheyAreRead)
{
    const auto cashier = signIn(QStringLiteral("demo"), QStringLiteral("222222"));
    const QByteArray bearer = "Authorization: Bearer " + await(cashier.auth->idToken()).toUtf8() + "\r\n";
    struct Endpoint {
        const char* name;
        QString path;
        QByteArray headers;
        QByteArray outerKey;  // the body's one member
    };
    const Endpoint endpoints[] = {
        {"pinSignIn, anyone may call it", functionPath(QStringLiteral("pinSignIn")), {}, "data"},
        {"openShift", functionPath(QStringLiteral("openShift")), bearer, "data"},
        {"admin document write", adminPath(QStringLiteral("docs/tenants/demo/orders/o_deep")), adminHeader(), "f"},
        {"custom-token exchange",
         QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signInWithCustomToken?key=k"),
         {},
         "token"},
    };
    struct Depth {
        int levels;
        bool refused;
    };
    for (const Endpoint& endpoint : endpoints) {
        for (const Depth depth : {Depth{30, false}, Depth{64, false}, Depth{65, true}, Depth{100'000, true}}) {
            SCOPED_TRACE(std::string(endpoint.name) + ", " + std::to_string(depth.levels) + " levels");
            const auto method =
                endpoint.path.startsWith(QLatin1String("/emulator")) ? QByteArray("PUT") : QByteArray("POST");
            QByteArray request = post(endpoint.path, nested(depth.levels, endpoint.outerKey), endpoint.headers);
            request.replace(0, 4, method);
            const auto answer = sendOne(request);
            EXPECT_NE(answer->status(), 0) << "no answer";
            const bool refusedForDepth = answer->status() == 400 && answer->body().contains("nests deeper") &&
                                         answer->body().contains(R"("status":"invalid-argument")");
            const bool refusedByAuth =
                answer->status() == 400 && answer->body().contains(R"("message":"INVALID_ARGUMENT")");
            EXPECT_EQ(endpoint.outerKey == "token" ? refusedByAuth : refusedForDepth, depth.refused)
                << answer->received.left(300).toStdString();
            expectStillServing();
        }
    }
}

TEST_F(HostileInputTest, BodiesOverTheLimitAreRefusedWithoutBeingRead)
{
    struct Case {
        const char* name;
        QString path;
        QByteArray headers;
        qsizetype announced;
        int status;
    };
    const Case cases[] = {
        {"a function at the limit", functionPath(QStringLiteral("pinSignIn")), {}, kFunctionBodyLimit, 0},
        {"a function one byte over", functionPath(QStringLiteral("pinSignIn")), {}, kFunctionBodyLimit + 1, 413},
        {"auth one byte over",
         QStringLiteral("/securetoken.googleapis.com/v1/token?key=k"),
         {},
         kFunctionBodyLimit + 1,
         413},
        {"the admin surface over its own limit", adminPath(QStringLiteral("docs/tenants/demo/orders/o_big")),
         adminHeader(), kDefaultAdminBodyLimit + 1, 413},
        {"a length beyond any number", functionPath(QStringLiteral("pinSignIn")), {}, -1, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the head is sent: a refusal must not wait for a body.
        const QByteArray length =
            c.announced < 0 ? QByteArray("99999999999999999999999") : QByteArray::number(c.announced);
        const QByteArray head = "POST " + c.path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + c.headers +
                                "Content-Length: " + length + "\r\n\r\n";
        if (c.status == 0) {
            // Within the limit the whole body is read and answered as usual.
            const QByteArray body = "{\"data\":\"" + QByteArray(c.announced - 11, 'x') + "\"}";
            ASSERT_EQ(body.size(), c.announced);
            const auto answer = sendOne(post(c.path, body));
            EXPECT_EQ(answer->status(), 404) << answer->received.left(300).toStdString();  // no restaurant code
        } else {
            const auto answer = sendOne(head);
            EXPECT_EQ(answer->status(), c.status) << answer->received.left(300).toStdString();
            EXPECT_TRUE(answer->received.contains("Connection: close"));
        }
    }
    // A big body sent whole, without waiting, is refused as well.
    const auto flood =
        sendOne(post(functionPath(QStringLiteral("pinSignIn")), QByteArray(4 * kFunctionBodyLimit, '[')));
    EXPECT_EQ(flood->status(), 413);
    expectStillServing();
}

TEST_F(HostileInputTest, RequestsThatDoNotArriveInTimeAreDropped)
{
    const QString path = functionPath(QStringLiteral("pinSignIn"));
    const QByteArray request = post(path, R"({"data":{"tenantId":"demo","pin":"000000"}})");
    const QByteArray cases[] = {
        request.left(request.indexOf("\r\n\r\n") + 4 + 10),  // the head and a tenth of the body
        request.left(20),                                    // part of the request line
    };
    for (const QByteArray& part : cases) {
        SCOPED_TRACE(part.left(20).toStdString());
        const auto slow = sendOne(part, kRequestTimeLimit + kDropMargin);
        EXPECT_TRUE(QTest::qWaitFor([&] { return slow->closed; }, 120'000)) << "the connection is still open";
        EXPECT_EQ(slow->status(), 408) << slow->received.toStdString();
    }
    expectStillServing();
}

TEST_F(HostileInputTest, MalformedHeadsAreRefused)
{
    const QString path = functionPath(QStringLiteral("pinSignIn"));
    struct Case {
        const char* name;
        QByteArray request;
        int status;
    };
    const Case cases[] = {
        {"chunked body",
         "POST " + path.toUtf8() + " HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n{}{}{\r\n0\r\n\r\n", 501},
        {"two different lengths",
         "POST " + path.toUtf8() + " HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n{}", 400},
        {"a bare line feed", "POST " + path.toUtf8() + " HTTP/1.1\nContent-Length: 2\r\n\r\n{}", 400},
        {"a head too large", "GET /health HTTP/1.1\r\nX-Fill: " + QByteArray(70 * 1024, 'x') + "\r\n\r\n", 431},
        {"an unknown version", "GET /health HTTP/2.0\r\n\r\n", 505},
        {"a target that is not a path", "GET http://127.0.0.1/health HTTP/1.1\r\n\r\n", 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sendOne(c.request)->status(), c.status);
    }
    expectStillServing();
}

// Guesses sent at once must not pass the throttle: no more than five wrong PINs are ever checked per tenant
// and address in the window, and a right PIN sent after them does not sign in.
TEST_F(HostileInputTest, ConcurrentGuessesAreThrottledLikeSequentialOnes)
{
    const QString path = functionPath(QStringLiteral("pinSignIn"));
    for (const int guesses : {100, 1000}) {
        SCOPED_TRACE(std::to_string(guesses) + " guesses at once");
        admin("POST", QStringLiteral("reset"));
        QList<QByteArray> requests;
        for (int i = 0; i < guesses; ++i) {
            const QByteArray pin = QByteArray::number(i).rightJustified(6, '0');  // never a demo PIN
            requests.append(post(path, R"({"data":{"tenantId":"demo","pin":")" + pin + R"("}})"));
        }
        requests.append(post(path, R"({"data":{"tenantId":"demo","pin":"222222"}})"));  // u_cashier's
        const auto answers = sendAll(requests, std::chrono::seconds(120), kGuesser);

        int judgedWrong = 0;
        int throttled = 0;
        int signedIn = 0;
        int turnedAway = 0;  // beyond the connections one address may hold
        for (const auto& answer : answers) {
            judgedWrong += answer->status() == 403 ? 1 : 0;
            throttled += answer->status() == 429 ? 1 : 0;
            signedIn += answer->status() == 200 ? 1 : 0;
            turnedAway += answer->status() == 503 ? 1 : 0;
        }
        EXPECT_EQ(signedIn, 0);
        EXPECT_LE(judgedWrong, 5);
        EXPECT_EQ(judgedWrong + throttled + signedIn + turnedAway, guesses + 1) << "every request has its answer";

        // The back end's own log of calls agrees.
        int deniedInLog = 0;
        const auto calls = admin("GET", QStringLiteral("calls"));
        for (const auto& call : calls["calls"]) {
            deniedInLog += call.value("status", "") == "permission-denied" ? 1 : 0;
        }
        EXPECT_LE(deniedInLog, 5);
    }
    expectStillServing();
}

// Connections that send nothing, or a megabyte each, from one address: those beyond the address's limit
// are answered 503 as they arrive, and callers from elsewhere are answered meanwhile.
TEST_F(HostileInputTest, ConnectionsBeyondTheLimitOfOneAddressAreTurnedAwayAtOnce)
{
    constexpr int kExcess = 24;
    const QByteArray megabyte = post(functionPath(QStringLiteral("pinSignIn")), QByteArray(1024 * 1024 - 1, ' '))
                                    .left(1024 * 1024);  // a head promising a body that never ends
    const struct {
        const char* name;
        QByteArray sent;
        QHostAddress from;  // one each, so that a round does not wait for the back end to see the last go
    } rounds[] = {{"idle connections", {}, kIdleFlooder}, {"a megabyte each", megabyte, kMegabyteFlooder}};
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.name);
        std::vector<std::unique_ptr<RawConnection>> flood;
        for (int i = 0; i < kConnectionsPerPeer + kExcess; ++i) {
            flood.push_back(std::make_unique<RawConnection>());
            flood.back()->open(cloud(), round.sent, round.from);
        }
        const auto turnedAway = [&flood] {
            return std::count_if(flood.begin(), flood.end(),
                                 [](const auto& connection) { return connection->status() == 503; });
        };
        EXPECT_TRUE(QTest::qWaitFor([&] { return turnedAway() >= kExcess; }, 10'000))
            << turnedAway() << " of " << kExcess << " turned away";
        expectStillServing();
        EXPECT_EQ(turnedAway(), kExcess) << "the connections within the limit are kept";
        flood.clear();
    }
    // Once the back end has seen them go, the addresses are served again.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QByteArray health = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
            return sendAll({health}, kAnswerLimit, kIdleFlooder).front()->status() == 200 &&
                   sendAll({health}, kAnswerLimit, kMegabyteFlooder).front()->status() == 200;
        },
        10'000));
}

// A client that keeps its connections alive between requests, as the tills' HTTP stack does, is never
// turned away for the connections it no longer uses: one waiting between requests makes way.
TEST_F(HostileInputTest, KeptAliveConnectionsMakeWayForANewOne)
{
    const QByteArray health = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    QList<QByteArray> requests;
    for (int i = 0; i < kConnectionsPerPeer; ++i) {
        requests.append(health);
    }
    const auto keptAlive = sendAll(requests, kAnswerLimit, kKeepAliveClient);
    for (const auto& connection : keptAlive) {
        ASSERT_EQ(connection->status(), 200);
        ASSERT_FALSE(connection->closed);
    }
    const auto another = sendAll({health}, kAnswerLimit, kKeepAliveClient);
    EXPECT_EQ(another.front()->status(), 200);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return std::count_if(keptAlive.begin(), keptAlive.end(),
                                 [](const auto& connection) { return connection->closed; }) == 1;
        },
        10'000))
        << "one kept-alive connection was closed to make way";
}

}  // namespace
}  // namespace velbay::test
