// The discovery probes on loopback only: the prefixes and the bridge candidates come from the test, and no
// test reads this machine's network interfaces.
#include "features/printer/printer_discovery.h"
#include "core/cloud/cloud_await.h"
#include "support/http_stub.h"
#include "support/test_container.h"

#include <QTcpServer>

#include <gtest/gtest.h>

namespace velbay {
namespace {

TEST(PrinterDiscoveryTest, PrefixesOfTheIpv4Addresses)
{
    EXPECT_EQ(prefixesFrom({"192.168.1.20", "192.168.1.30", "fe80::1", "127.0.0.1"}), QStringList({"192.168.1."}));
    EXPECT_EQ(prefixesFrom({"10.0.0.5", "192.168.1.20", "10.0.0.9", "::1"}), QStringList({"10.0.0.", "192.168.1."}));
    EXPECT_TRUE(prefixesFrom({}).isEmpty());
}

TEST(PrinterDiscoveryTest, TheScanFindsWhatListensInOrderOfTheLastNumber)
{
    // Two listeners on one port: 127.0.0.50 first, so that the order of the answer is the scan's own.
    QTcpServer late;
    QTcpServer early;
    // Port 0 lets the system pick a free port, and the second listener then takes the same port on
    // another loopback address.
    ASSERT_TRUE(late.listen(QHostAddress(QStringLiteral("127.0.0.50")), 0));
    ASSERT_TRUE(early.listen(QHostAddress(QStringLiteral("127.0.0.7")), late.serverPort()));
    EXPECT_EQ(test::await(scanPrefixes({"127.0.0."}, late.serverPort())), QStringList({"127.0.0.7", "127.0.0.50"}));
    // The same scan with its timeout and the number of simultaneous probes given: with 16 at a
    // time the two addresses fall into different groups, and the answer must still be in address
    // order.
    EXPECT_EQ(test::await(scanPrefixes({"127.0.0."}, late.serverPort(), std::chrono::milliseconds{400}, 16)),
              QStringList({"127.0.0.7", "127.0.0.50"}))
        << "a few probes at a time find the same";
    // The port is kept before closing, since a QTcpServer that no longer listens reports port 0.
    const quint16 port = late.serverPort();
    late.close();
    early.close();
    EXPECT_TRUE(test::await(scanPrefixes({"127.0.0."}, port)).isEmpty());
    EXPECT_TRUE(test::await(scanPrefixes({}, port)).isEmpty());
}

TEST(PrinterDiscoveryTest, BridgeDetection)
{
    QNetworkAccessManager network;
    // Listening and closing again yields a port on which nothing answers, so a connection to it is
    // refused at once. The address is put together before the close, while the port is still
    // known.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString nobody = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();

    test::HttpStub withLanUrl;
    withLanUrl.answer(200, R"({"lanUrl": "http://127.0.0.1:9999"})");
    // The first candidate refuses, so the second is asked, and the address it reports about itself
    // is the result in place of the one it was reached at.
    BridgeDetection found = test::await(detectBridge(&network, {nobody, withLanUrl.origin()}));
    EXPECT_EQ(found.url, QStringLiteral("http://127.0.0.1:9999"));

    test::HttpStub empty;
    empty.answer(200, "{}");
    // The first candidate that answers wins, so the second one's lanUrl plays no part.
    found = test::await(detectBridge(&network, {empty.origin(), withLanUrl.origin()}));
    EXPECT_EQ(found.url, empty.origin()) << "a 2xx answer without lanUrl is the candidate itself";

    test::HttpStub missing;
    missing.answer(404, "not json");
    // Neither candidate is a bridge: one answers 404 and the other refuses. An error text is left
    // over from the refusal.
    found = test::await(detectBridge(&network, {missing.origin(), nobody}));
    EXPECT_FALSE(found.url);
    ASSERT_TRUE(found.lastError);
    EXPECT_FALSE(found.lastError->isEmpty()) << "the refused connection's error";

    found = test::await(detectBridge(&network, {missing.origin()}));
    EXPECT_FALSE(found.url);
    EXPECT_FALSE(found.lastError) << "a status alone is no error text";

    test::HttpStub hostile;
    hostile.answer(200, R"({"lanUrl": "file:///etc/passwd"})");
    found = test::await(detectBridge(&network, {hostile.origin()}));
    EXPECT_FALSE(found.url) << "a lanUrl that is no http address is refused";
}

// testBridge() answers with the error text, and an empty optional means that the bridge is well.
// listSystemPrinters() has no such error: a failure is an empty list.
TEST(PrinterDiscoveryTest, BridgeTestAndSystemPrinters)
{
    QNetworkAccessManager network;
    test::HttpStub bridge;
    bridge.answerPath("/health", 503, "");
    EXPECT_EQ(test::await(testBridge(&network, bridge.origin())), QStringLiteral("HTTP 503"));
    bridge.answerPath("/health", 204, "");
    EXPECT_EQ(test::await(testBridge(&network, bridge.origin())), std::nullopt);
    // The count is kept so that the refused ftp address can be shown to cause no further request
    // to the bridge.
    const qsizetype asked = bridge.requests().size();
    EXPECT_EQ(test::await(testBridge(&network, QStringLiteral("ftp://127.0.0.1:1"))),
              QStringLiteral("invalid address"));
    EXPECT_EQ(bridge.requests().size(), asked);

    // A bridge may list a printer as a plain name or as an object. The entry whose name is a
    // number is dropped without spoiling the others, and isDefault names the default.
    bridge.answerPath("/system-printers", 200, R"({"printers": ["A", {"name": "B", "isDefault": true}, {"name": 5}]})");
    SystemPrinters printers = test::await(listSystemPrinters(&network, bridge.origin()));
    EXPECT_EQ(printers.names, QStringList({"A", "B"}));
    EXPECT_EQ(printers.defaultName, QStringLiteral("B"));

    bridge.answerPath("/system-printers", 500, "<html>");
    printers = test::await(listSystemPrinters(&network, bridge.origin()));
    EXPECT_TRUE(printers.names.isEmpty());
    EXPECT_FALSE(printers.defaultName);
}

// The setting is split at commas, trimmed and rid of duplicates, keeping the order. Parts that are
// no loopback prefix are dropped and the rest kept. A blank setting means 127.0.0., but one whose
// parts are all refused gives no prefix at all and does not fall back to it.
TEST(PrinterDiscoveryTest, TheLocalScanSettingStaysOnLoopback)
{
    const struct {
        const char* setting;
        QStringList prefixes;
    } cases[] = {
        {"", {"127.0.0."}},
        {"  ", {"127.0.0."}},
        {"127.0.0.", {"127.0.0."}},
        {" 127.1.2. ,127.0.0.,127.1.2.", {"127.1.2.", "127.0.0."}},
        {"192.168.1.", {}},  // a real network is refused, never scanned
        {"10.0.0., 127.0.5.", {"127.0.5."}},
        {"127.0.0", {}},     // no prefix
        {"127.0.0.1", {}},   // an address
        {"127.0.0.0.", {}},  // four parts
        {"127.256.0.", {}},  // no address has it
        {"127.00.0.", {}},   // not the way an address is written
        {"127.-1.0.", {}},
        {"127.a.0.", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(loopbackScanPrefixes(QString::fromUtf8(c.setting)), c.prefixes) << c.setting;
    }
}

TEST(PrinterDiscoveryTest, WithoutAChoiceOfTheProgramTheScanProbesLoopbackOnly)
{
    // The container is used as it comes, with no scan targets set by the test, so what is read
    // here are the defaults.
    test::TestContainer till;
    PrinterDiscovery& discovery = till.container().read(printerDiscoveryProvider);
    EXPECT_EQ(discovery.targets().scanPrefixes, QStringList({"127.0.0."}));
    EXPECT_EQ(discovery.targets().bridgeCandidates, defaultBridgeCandidates());

    QTcpServer printer;
    // The last number, 9, can be found only by going through the prefix, as the port alone is
    // handed to the scan.
    ASSERT_TRUE(printer.listen(QHostAddress(QStringLiteral("127.0.0.9")), 0));
    EXPECT_EQ(test::await(discovery.discoverPrinters(printer.serverPort())), QStringList({"127.0.0.9"}));
    EXPECT_TRUE(test::await(discovery.discoverPrinters(0)).isEmpty()) << "no port: nothing is probed";
}

}  // namespace
}  // namespace velbay
