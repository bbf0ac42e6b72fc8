// The clients' HTTP exchange: time-outs and transport failures with safe messages, and answers read in pieces.
#include "core/cloud/cloud_http.h"
#include "cloud_await.h"
#include "core/cloud/cloud_error.h"
#include "core/cloud/firestore_store.h"
#include "support/emulator_container.h"
#include "support/fake_clock.h"

#include <QCoro/QCoroTimer>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace velbay::cloud {
namespace {

CloudError failureOf(QCoro::Task<DocumentSnapshot>&& task)
{
    try {
        velbay::test::await(std::move(task));
    } catch (const CloudError& error) {
        return error;
    }
    ADD_FAILURE() << "the call did not fail";
    return CloudError(QString(), QString());
}

CloudSettings settingsFor(quint16 port)
{
    const QString address = QStringLiteral("127.0.0.1:%1").arg(port);
    CloudSettings settings = CloudSettings::local(address, address, QStringLiteral("p"));
    settings.apiKey = QStringLiteral("SECRET-API-KEY");
    return settings;
}

TEST(CloudHttpTest, ServerThatNeverAnswersGivesDeadlineExceeded)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket*> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] { held.append(silent.nextPendingConnection()); });
    QNetworkAccessManager network;
    FirestoreDocumentStore store(settingsFor(silent.serverPort()), &network, nullptr);
    const CloudError error =
        failureOf(store.get(DocumentPath::parse(QStringLiteral("a/b")), std::chrono::milliseconds(50)));
    EXPECT_EQ(error.code(), codes::DeadlineExceeded);
}

// A write left running past its deadline could land after the caller has written something newer.
TEST(CloudHttpTest, AWriteWhoseDeadlinePassesIsAbortedNotLeftRunning)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QTcpSocket* held = nullptr;
    bool closedByClient = false;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        held = silent.nextPendingConnection();
        QObject::connect(held, &QTcpSocket::disconnected, [&] { closedByClient = true; });
    });
    QNetworkAccessManager network;
    FirestoreDocumentStore store(settingsFor(silent.serverPort()), &network, nullptr);
    const auto write = Write::merge(DocumentPath::parse(QStringLiteral("a/b")), {{QStringLiteral("v"), Value(1)}});
    try {
        velbay::test::await(store.commit({write}, std::chrono::milliseconds(500)));
        ADD_FAILURE() << "the commit did not fail";
    } catch (const CloudError& error) {
        EXPECT_EQ(error.code(), codes::DeadlineExceeded);
    }
    EXPECT_TRUE(velbay::test::waitUntil([&closedByClient] { return closedByClient; }));
    ASSERT_NE(held, nullptr) << "the request never reached the server";
    EXPECT_TRUE(closedByClient) << "the request still holds its connection after its deadline";
}

TEST(CloudHttpTest, NobodyListeningGivesUnavailableWithASafeMessage)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    QNetworkAccessManager network;
    FixedBearer bearer(QStringLiteral("SECRET-BEARER"));
    FirestoreDocumentStore store(settingsFor(port), &network, &bearer);
    const CloudError error = failureOf(store.get(DocumentPath::parse(QStringLiteral("a/b"))));
    EXPECT_EQ(error.code(), codes::Unavailable);
    EXPECT_FALSE(error.message().contains(QStringLiteral("SECRET"))) << error.what();
    EXPECT_FALSE(error.message().contains(QStringLiteral("127.0.0.1"))) << error.what();
}

// Answers every request with `head` and then `pieces` of its body, one every `gap` (kByHand: each next one
// when the test calls sendNext()); after the last one the answer is complete, or the server goes silent,
// or it closes the connection.
class PiecemealServer {
public:
    enum class Then { Complete, GoSilent, Close };
    static constexpr std::chrono::milliseconds kByHand{-1};

    PiecemealServer(QByteArray status, QList<QByteArray> pieces, std::chrono::milliseconds gap, Then then)
        : m_status(std::move(status)), m_pieces(std::move(pieces)), m_then(then)
    {
        m_byHand = gap == kByHand;
        m_timer.setInterval(m_byHand ? std::chrono::milliseconds(0) : gap);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            m_socket = m_server.nextPendingConnection();
            QObject::connect(m_socket, &QTcpSocket::disconnected, [this] { closedByClient = !m_closing; });
            QObject::connect(m_socket, &QTcpSocket::readyRead, [this] { answer(); });
        });
        QObject::connect(&m_timer, &QTimer::timeout, [this] { sendNext(); });
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1/q").arg(m_server.serverPort()); }

    // What the server has written that the connection has not taken yet.
    qint64 unsentBytes() const { return m_socket == nullptr ? 0 : m_socket->bytesToWrite(); }

    int piecesSent = 0;
    bool closedByClient = false;

private:
    void answer()
    {
        m_socket->readAll();
        if (m_answering) {
            return;
        }
        m_answering = true;
        qsizetype length = 0;
        for (const QByteArray& piece : m_pieces) {
            length += piece.size();
        }
        // A silent or closing server promises more than it sends.
        length += m_then == Then::Complete ? 0 : 1;
        m_socket->write("HTTP/1.1 " + m_status + "\r\nContent-Type: application/json\r\nContent-Length: " +
                        QByteArray::number(length) + "\r\n\r\n");
        sendNext();
        if (!m_byHand) {
            m_timer.start();
        }
    }

public:
    void sendNext()
    {
        if (piecesSent < m_pieces.size()) {
            m_socket->write(m_pieces[piecesSent++]);
            return;
        }
        m_timer.stop();
        if (m_then == Then::Close) {
            m_closing = true;
            m_socket->disconnectFromHost();
        }
    }

private:
    QTcpServer m_server;
    QTcpSocket* m_socket = nullptr;
    QTimer m_timer;
    QByteArray m_status;
    QList<QByteArray> m_pieces;
    Then m_then;
    bool m_byHand = false;
    bool m_answering = false;
    bool m_closing = false;
};

// An exchange running on the event loop while the test goes on: its answer or its failure's code once
// it ended.
struct Exchange {
    bool done = false;
    std::optional<HttpAnswer> answer;
    QString failure;
};

QCoro::Task<void> exchangeInto(QCoro::Task<HttpAnswer> sending, Exchange* exchange)
{
    try {
        exchange->answer = co_await sending;
    } catch (const CloudError& error) {
        exchange->failure = error.code();
    }
    exchange->done = true;
}

HttpRequest postTo(const QString& url, BodySink onBodyPiece)
{
    HttpRequest request;
    request.verb = "POST";
    request.url = url;
    request.contentType = "application/json";
    request.body = "{}";
    request.onBodyPiece = std::move(onBodyPiece);
    return request;
}

// A long answer is handed over as it arrives, and its deadline bounds each wait for the server, not the
// whole answer: one arriving slowly but steadily is read to its end.
TEST(CloudHttpTest, AnAnswerInPiecesIsHandedOverAsItArrives)
{
    const QList<QByteArray> pieces{"[{\"a\":1}", ",{\"b\":2}", ",{\"c\":3}", "]"};
    PiecemealServer server("200 OK", pieces, PiecemealServer::kByHand, PiecemealServer::Then::Complete);
    velbay::test::FakeClock clock;
    QNetworkAccessManager network;
    QByteArray received;
    const BodySink take = [&](QByteArray piece) -> QCoro::Task<void> {
        received += piece;
        co_return;
    };
    Exchange exchange;
    const QCoro::Task<void> running = exchangeInto(
        sendHttp(&network, postTo(server.url(), take), std::chrono::milliseconds(1000), &clock), &exchange);
    QByteArray sent = pieces[0];
    ASSERT_TRUE(velbay::test::waitUntil([&] { return received == sent; })) << "the first piece waited for the rest";
    for (qsizetype next = 1; next < pieces.size(); ++next) {
        // Each wait stays inside the deadline; together they pass it.
        clock.advance(900);
        server.sendNext();
        sent += pieces[next];
        ASSERT_TRUE(velbay::test::waitUntil([&] { return received == sent; })) << next;
    }
    ASSERT_TRUE(velbay::test::waitUntil([&] { return exchange.done; }));
    EXPECT_EQ(exchange.failure, QString());
    ASSERT_TRUE(exchange.answer.has_value());
    EXPECT_EQ(exchange.answer->status, 200);
    EXPECT_TRUE(exchange.answer->body.isEmpty());
    EXPECT_EQ(received, QByteArray(R"([{"a":1},{"b":2},{"c":3}])"));
}

// A taker slower than the connection leaves the rest of the answer waiting in the connection, not piled up
// in memory, and each piece it takes is small, however much has arrived.
TEST(CloudHttpTest, AnAnswerInPiecesWaitsForASlowTaker)
{
    const QByteArray body(32 << 20, 'x');
    PiecemealServer server("200 OK", {body}, std::chrono::milliseconds(50), PiecemealServer::Then::Complete);
    QNetworkAccessManager network;
    qsizetype received = 0;
    qsizetype largest = 0;
    qint64 unsentAfterAPause = -1;
    const BodySink take = [&](QByteArray piece) -> QCoro::Task<void> {
        received += piece.size();
        largest = std::max(largest, piece.size());
        if (unsentAfterAPause < 0) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(300));
            unsentAfterAPause = server.unsentBytes();
        }
    };
    // The deadline is on a clock that stands still: only the taker's pace is tried here.
    velbay::test::FakeClock clock;
    velbay::test::await(sendHttp(&network, postTo(server.url(), take), std::chrono::milliseconds(5000), &clock));
    EXPECT_EQ(received, body.size());
    EXPECT_LE(largest, qsizetype{256} << 10);
    // The connection's own buffers hold a few megabytes at most.
    EXPECT_GT(unsentAfterAPause, qint64{16} << 20) << "the answer piled up unread";
}

// Once pieces have gone out, an answer that stops short must fail, never pass for whole; so must one
// whose taker fails, which also lets go of the connection. The deadline is measured on a clock the test
// moves: only the silent server meets it, once everything it sent was taken.
TEST(CloudHttpTest, AnAnswerInPiecesThatStopsShortFails)
{
    struct Case {
        PiecemealServer::Then then;
        bool takerFails;
        QString code;
    };
    const QList<QByteArray> pieces{"[{\"a\":1}", ",{\"b\":2}", "]"};
    const QByteArray whole = pieces.join();
    for (const Case& c : {Case{PiecemealServer::Then::GoSilent, false, codes::DeadlineExceeded},
                          Case{PiecemealServer::Then::Close, false, codes::Unavailable},
                          Case{PiecemealServer::Then::Complete, true, codes::Internal}}) {
        PiecemealServer server("200 OK", pieces, std::chrono::milliseconds(50), c.then);
        velbay::test::FakeClock clock;
        QNetworkAccessManager network;
        int handed = 0;
        QByteArray received;
        const BodySink take = [&](QByteArray piece) -> QCoro::Task<void> {
            ++handed;
            if (c.takerFails) {
                throw CloudError(codes::Internal, QStringLiteral("the taker failed"));
            }
            received += piece;
            co_return;
        };
        Exchange exchange;
        const QCoro::Task<void> running = exchangeInto(
            sendHttp(&network, postTo(server.url(), take), std::chrono::milliseconds(1000), &clock), &exchange);
        if (c.then == PiecemealServer::Then::GoSilent) {
            ASSERT_TRUE(velbay::test::waitUntil([&] { return received == whole; }));
            EXPECT_FALSE(exchange.done) << "a silent server's answer ended before its deadline";
            clock.advance(1000);
        }
        ASSERT_TRUE(velbay::test::waitUntil([&] { return exchange.done; }));
        EXPECT_FALSE(exchange.answer.has_value()) << "an answer that stopped short passed";
        EXPECT_EQ(exchange.failure, c.code);
        EXPECT_GE(handed, 1);
        if (c.takerFails) {
            EXPECT_EQ(handed, 1);
            EXPECT_TRUE(velbay::test::waitUntil([&server] { return server.closedByClient; }))
                << "the request still holds its connection";
        }
    }
}

TEST(CloudHttpTest, AFailedAnswerIsReadWholeEvenWhenPiecesWereAskedFor)
{
    const QByteArray refusal = R"({"error":{"code":403,"status":"PERMISSION_DENIED","message":"no"}})";
    PiecemealServer server("403 Forbidden", {refusal.first(20), refusal.sliced(20)}, std::chrono::milliseconds(50),
                           PiecemealServer::Then::Complete);
    QNetworkAccessManager network;
    bool handed = false;
    const BodySink take = [&](QByteArray) -> QCoro::Task<void> {
        handed = true;
        co_return;
    };
    velbay::test::FakeClock clock;
    const HttpAnswer answer =
        velbay::test::await(sendHttp(&network, postTo(server.url(), take), std::chrono::milliseconds(1000), &clock));
    EXPECT_EQ(answer.status, 403);
    EXPECT_EQ(answer.body, refusal);
    EXPECT_FALSE(handed);
}

}  // namespace
}  // namespace velbay::cloud
