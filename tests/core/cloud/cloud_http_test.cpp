// How the clients' HTTP exchange fails: time-outs and transport failures, with safe messages.
#include "cloud_await.h"
#include "core/cloud/cloud_error.h"
#include "core/cloud/firestore_store.h"

#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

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
    for (int i = 0; i < 200 && !closedByClient; ++i) {
        QTest::qWait(10);
    }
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

}  // namespace
}  // namespace velbay::cloud
