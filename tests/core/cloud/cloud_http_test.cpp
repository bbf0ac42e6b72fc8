// The clients' HTTP exchange: time-outs and transport failures with safe messages, and answers read in pieces.
#include "core/cloud/cloud_http.h"
#include "cloud_await.h"
#include "core/cloud/cloud_error.h"
#include "core/cloud/firestore_store.h"
#include "support/emulator_container.h"

#include <QCoro/QCoroTimer>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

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

// Answers every request with `head` and then `pieces` of its body, one every `gap`; after the last one
// the answer is complete, or the server goes silent, or it closes the connection.
class PiecemealServer {
public:
    enum class Then { Complete, GoSilent, Close };

    PiecemealServer(QByteArray status, QList<QByteArray> pieces, std::chrono::milliseconds gap, Then then)
        : m_status(std::move(status)), m_pieces(std::move(pieces)), m_then(then)
    {
        m_timer.setInterval(gap);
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
        m_timer.start();
    }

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

    QTcpServer m_server;
    QTcpSocket* m_socket = nullptr;
    QTimer m_timer;
    QByteArray m_status;
    QList<QByteArray> m_pieces;
    Then m_then;
    bool m_answering = false;
    bool m_closing = false;
};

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
// whole answer: one arriving slowly but steadily is read to its end (the pieces' gaps stay well inside
// the deadline even on a loaded machine, their sum well beyond it).
TEST(CloudHttpTest, AnAnswerInPiecesIsHandedOverAsItArrives)
{
    PiecemealServer server("200 OK", {"[{\"a\":1}", ",{\"b\":2}", ",{\"c\":3}", "]"}, std::chrono::milliseconds(500),
                           PiecemealServer::Then::Complete);
    QNetworkAccessManager network;
    QByteArray received;
    int sentWhenFirstHanded = -1;
    const BodySink take = [&](QByteArray piece) -> QCoro::Task<void> {
        if (sentWhenFirstHanded < 0) {
            sentWhenFirstHanded = server.piecesSent;
        }
        received += piece;
        co_return;
    };
    const HttpAnswer answer =
        velbay::test::await(sendHttp(&network, postTo(server.url(), take), std::chrono::milliseconds(1500)));
    EXPECT_EQ(answer.status, 200);
    EXPECT_TRUE(answer.body.isEmpty());
    EXPECT_EQ(received, QByteArray(R"([{"a":1},{"b":2},{"c":3}])"));
    EXPECT_EQ(sentWhenFirstHanded, 1) << "the first piece waited for the rest";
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
    velbay::test::await(sendHttp(&network, postTo(server.url(), take), std::chrono::milliseconds(5000)));
    EXPECT_EQ(received, body.size());
    EXPECT_LE(largest, qsizetype{256} << 10);
    // The connection's own buffers hold a few megabytes at most.
    EXPECT_GT(unsentAfterAPause, qint64{16} << 20) << "the answer piled up unread";
}

// Once pieces have gone out, an answer that stops short must fail, never pass for whole; so must one
// whose taker fails, which also lets go of the connection. Only the silent server meets the deadline (it
// sends nothing more, so nothing but the deadline can end the wait); the others end on their own event
// well inside a deadline that a loaded machine never reaches.
TEST(CloudHttpTest, AnAnswerInPiecesThatStopsShortFails)
{
    using std::chrono::milliseconds;
    struct Case {
        PiecemealServer::Then then;
        bool takerFails;
        milliseconds deadline;
        QString code;
    };
    for (const Case& c : {Case{PiecemealServer::Then::GoSilent, false, milliseconds(400), codes::DeadlineExceeded},
                          Case{PiecemealServer::Then::Close, false, milliseconds(60'000), codes::Unavailable},
                          Case{PiecemealServer::Then::Complete, true, milliseconds(60'000), codes::Internal}}) {
        PiecemealServer server("200 OK", {"[{\"a\":1}", ",{\"b\":2}", "]"}, std::chrono::milliseconds(50), c.then);
        QNetworkAccessManager network;
        int handed = 0;
        const BodySink take = [&](QByteArray) -> QCoro::Task<void> {
            ++handed;
            if (c.takerFails) {
                throw CloudError(codes::Internal, QStringLiteral("the taker failed"));
            }
            co_return;
        };
        try {
            velbay::test::await(sendHttp(&network, postTo(server.url(), take), c.deadline));
            ADD_FAILURE() << "an answer that stopped short passed";
        } catch (const CloudError& error) {
            EXPECT_EQ(error.code(), c.code) << error.what();
        }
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
    const HttpAnswer answer =
        velbay::test::await(sendHttp(&network, postTo(server.url(), take), std::chrono::milliseconds(60'000)));
    EXPECT_EQ(answer.status, 403);
    EXPECT_EQ(answer.body, refusal);
    EXPECT_FALSE(handed);
}

}  // namespace
}  // namespace velbay::cloud
