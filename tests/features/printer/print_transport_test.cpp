// The transports against the test printer's listeners: raw TCP to a loopback printer and HTTP to a fake
// print bridge.
#include "core/cloud/cloud_await.h"
#include "features/printer/bridge_http_transport.h"
#include "features/printer/escpos_commands.h"
#include "features/printer/in_memory_transport.h"
#include "features/printer/tcp_printer_transport.h"
#include "support/cloud_clients.h"
#include "support/emulator_container.h"
#include "support/fake_printer.h"
#include "support/print_result_printer.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace velbay {
namespace {

using namespace std::chrono_literals;

// The seed is fixed, so each call with the same size yields the same bytes and a failing run can
// be repeated. The bytes cover control codes and zeros, so a transport that treated a job as text
// would be caught.
QByteArray randomJob(qsizetype size)
{
    // Leaving the buffer unset avoids filling it twice, which counts at 64 MiB; the loop below
    // must therefore write every byte.
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(42);
    for (char& byte : bytes) {
        // The upper bound is exclusive, so the values run from 0 to 255.
        byte = static_cast<char>(generator.bounded(256));
    }
    return bytes;
}

// Short limits for tests that expect a failure. The number of attempts is left at its default,
// which the refused-printer test relies on; tests that need another number set it themselves.
TcpPrinterTransport::Limits quickLimits()
{
    TcpPrinterTransport::Limits limits;
    limits.connect = 2s;
    limits.write = 2s;
    limits.pauseBetweenAttempts = 100ms;
    return limits;
}

TEST(PrintTransportTcpTest, TheExactBytesArriveAndEachSendIsOneJob)
{
    test::FakePrinter printer;
    const QByteArray big = randomJob(300'000);
    // The length is spelled out because the job ends in a zero byte: 12 bytes count it, while
    // measuring the literal as a C string would stop at 11 and lose the end of the cut command.
    const QByteArray small("\x1b@hello\n\x1dVB\x00", 12);
    TcpPrinterTransport transport(printer.host(), printer.port());
    EXPECT_EQ(test::await(transport.send(big)), PrintResult::success());
    EXPECT_EQ(test::await(transport.send(small)), PrintResult::success());
    // Asserted, not expected, because the indexing below needs both jobs to be there. Two separate
    // entries also show that the sends were not run together into one.
    ASSERT_TRUE(printer.waitForJobs(2));
    EXPECT_EQ(printer.jobs()[0], big);
    EXPECT_EQ(printer.jobs()[1], small);
}

// Bytes the system's buffers took are not on paper: only the printer's orderly close after the whole job
// counts, so each of these is a failure however small the job.
TEST(PrintTransportTcpTest, APrinterThatDoesNotTakeTheWholeJobIsAFailure)
{
    using Mode = test::FakePrinter::Mode;
    const struct {
        const char* name;
        Mode mode;
        qsizetype size;
    } cases[] = {
        {"never reads a job its buffers hold", Mode::NeverRead, 2'000},
        {"resets after 2,000 bytes of a ticket", Mode::ResetMidJob, 3'000},
        {"resets after 2,000 bytes of 5 MB", Mode::ResetMidJob, 5 * 1024 * 1024},
    };
    for (const auto& c : cases) {
        test::FakePrinter printer(c.mode);
        TcpPrinterTransport::Limits limits = quickLimits();
        limits.write = 500ms;
        // With a single attempt, each case shows the outcome of one connection and does not wait
        // through retries.
        limits.attempts = 1;
        TcpPrinterTransport transport(printer.host(), printer.port(), limits);
        // Which limit or socket error the transport meets first depends on how fast the printer's side runs
        // (a close that times out, a reset, a socket no longer connected); what must never happen is a job
        // counted as printed, or a failure that does not say which printer.
        const PrintResult result = test::await(transport.send(randomJob(c.size)));
        EXPECT_FALSE(result.ok) << c.name;
        // The message is tested for presence before it is read, so a failure without one is
        // reported by the expectation instead of reading an empty optional.
        EXPECT_TRUE(result.message &&
                    result.message->startsWith(QStringLiteral("tcp 127.0.0.1:%1 — ").arg(printer.port())))
            << c.name << ": " << result.message.value_or(QString()).toStdString();
    }
}

TEST(PrintTransportTcpTest, APrinterThatNeverDrainsFailsAtTheWriteLimit)
{
    test::FakePrinter silent(test::FakePrinter::Mode::NeverRead);
    TcpPrinterTransport::Limits limits = quickLimits();
    limits.write = 300ms;
    TcpPrinterTransport transport(silent.host(), silent.port(), limits);
    // 64 MiB is far more than socket buffers normally take, so the write stalls part way. That
    // makes the exact message predictable here, unlike in the small jobs above.
    const PrintResult result = test::await(transport.send(randomJob(64 * 1024 * 1024)));
    EXPECT_EQ(result, PrintResult::failure(QStringLiteral("tcp 127.0.0.1:%1 — write timed out").arg(silent.port())));
}

// Once the printer has been handed the last byte the job is out of the till's hands: that moment is told
// before the printer's answer, however long the printer takes to close. A job the printer did not take
// whole is never told, whatever the answer.
TEST(PrintTransportTcpTest, TheHandOverIsToldAtTheLastByteBeforeThePrinterAnswers)
{
    test::FakePrinter holding(test::FakePrinter::Mode::HoldAfterJob);
    TcpPrinterTransport::Limits limits = quickLimits();
    // The printer keeps the connection open until the test releases it. The limit has to outlast
    // the checks in between, or the send would end as a failure before they are done.
    limits.write = 60s;
    TcpPrinterTransport transport(holding.host(), holding.port(), limits);
    int told = 0;
    // The callback holds a reference to the counter, so the counter must outlive every send that
    // gets it. Both halves of this test share the pair.
    const PrinterTransport::HandedOver count = [&told] { ++told; };
    const QByteArray ticket = QByteArray("\x1b@Kofta x 2\n") + escpos::feedAndCut();
    auto sending = transport.send(ticket, count);
    // Waiting for the callback comes before the check that the result is still pending; together
    // they prove the order, hand-over first and answer second.
    ASSERT_TRUE(test::waitUntil([&told] { return told > 0; }));
    ASSERT_TRUE(holding.waitForJobs(1));
    EXPECT_EQ(holding.jobs().first(), ticket);
    EXPECT_FALSE(sending.isReady()) << "the printer holds the connection: it has not answered yet";
    // The release must come before the await below, which otherwise could end only at the write
    // limit.
    holding.releaseHeld();
    EXPECT_EQ(test::await(std::move(sending)), PrintResult::success());
    // Checked again once the send has finished, since the earlier wait only showed at least one
    // call; the printer's answer must not add a second.
    EXPECT_EQ(told, 1);

    using Mode = test::FakePrinter::Mode;
    const struct {
        const char* name;
        std::optional<Mode> mode;  // none: nothing listens
        qsizetype size;
    } untaken[] = {
        {"refused", std::nullopt, 100},
        {"reset after 2,000 bytes of 5 MB", Mode::ResetMidJob, 5 * 1024 * 1024},
        {"never reads 64 MB", Mode::NeverRead, 64 * 1024 * 1024},
    };
    for (const auto& c : untaken) {
        // Declared inside the loop so each case gets its own printer, or none. When it stays
        // empty, the port below is one where nothing listens.
        std::optional<test::FakePrinter> printer;
        if (c.mode) {
            printer.emplace(*c.mode);
        }
        limits = quickLimits();
        limits.write = 500ms;
        // Two attempts, so the zero expected below also covers a retry: neither the first try nor
        // the second may report a hand-over.
        limits.attempts = 2;
        TcpPrinterTransport failing(QStringLiteral("127.0.0.1"), printer ? printer->port() : test::closedLoopbackPort(),
                                    limits);
        // The first half left the counter at 1, and the same callback is used again.
        told = 0;
        EXPECT_FALSE(test::await(failing.send(randomJob(c.size), count)).ok) << c.name;
        EXPECT_EQ(told, 0) << c.name;
    }
}

TEST(PrintTransportTcpTest, ARefusedPrinterIsTriedThreeTimes)
{
    const int port = test::closedLoopbackPort();
    TcpPrinterTransport transport(QStringLiteral("127.0.0.1"), port, quickLimits());
    QElapsedTimer elapsed;
    elapsed.start();
    const PrintResult result = test::await(transport.send("job"));
    EXPECT_EQ(result, PrintResult::failure(QStringLiteral("tcp 127.0.0.1:%1 — Connection refused").arg(port)));
    // Three attempts have two pauses between them, 200 ms in all. Timers firing 5 % early give 190
    // ms, and the bound of 180 leaves a little room below that; one pause of 100 ms would fall
    // short.
    EXPECT_GE(elapsed.elapsed(), 180) << "two pauses of 100 ms (coarse timers may fire 5 % early)";
}

TEST(PrintTransportTcpTest, APortOutOfRangeFailsAtOnceAndIsNeverNarrowed)
{
    // A real listener is needed so that a shortened port number would have somewhere to arrive.
    // With the printer on 50000, for example, the list holds 115536, whose low 16 bits are 50000
    // again.
    test::FakePrinter printer;
    // 65536 + the printer's port would reach the printer if it were cut to 16 bits.
    for (const int port : {0, -1, 65536, 65536 + printer.port(), 2'147'483'647}) {
        TcpPrinterTransport transport(QStringLiteral("127.0.0.1"), port);
        EXPECT_EQ(test::await(transport.send("job")),
                  PrintResult::failure(QStringLiteral("tcp 127.0.0.1:%1 — invalid port").arg(port)));
    }
    // The failure results alone would not show that nothing was sent, so the printer is also
    // watched for a while and must see no job.
    EXPECT_FALSE(printer.waitForJobs(1, 200));
}

// GoogleTest builds a new fixture for every test, so each one starts with a bridge that has
// recorded no requests. Tests that compare the request count with a plain number depend on this.
class PrintTransportBridgeTest : public ::testing::Test {
protected:
    // Builds a transport for one job and waits for its result before the transport goes out of
    // scope. The network manager belongs to the fixture and outlives each of them.
    PrintResult send(BridgeHttpTransport::Target target, const QByteArray& bytes = "job",
                     std::chrono::milliseconds timeout = 5s)
    {
        BridgeHttpTransport transport(&m_network, std::move(target), timeout);
        return test::await(transport.send(bytes));
    }
    // Has neither a host nor a USB name, so a job sent with it carries no printer headers apart
    // from the time-out; it suits tests that look only at the answer or the path.
    BridgeHttpTransport::Target target(const QString& id = QStringLiteral("p1")) const
    {
        return {m_bridge.baseUrl(), id, QString(), 9100, std::nullopt};
    }

    QNetworkAccessManager m_network;
    test::FakeBridge m_bridge;
};

// The rules in the table: a USB name wins over a host, both are trimmed, a blank USB name counts
// as none, and the port travels only together with a host.
TEST_F(PrintTransportBridgeTest, HeadersFollowTheKindOfPrinter)
{
    using Headers = QMap<QByteArray, QByteArray>;
    const struct {
        const char* name;
        QString host;
        int port;
        std::optional<QString> usbName;
        Headers expected;
    } cases[] = {
        {"USB with a host sends only the USB name", "10.0.0.5", 9100, " POS-80 ", {{"x-printer-usb", "POS-80"}}},
        {"network through the bridge sends host and port",
         " 10.0.0.5 ",
         9105,
         std::nullopt,
         {{"x-printer-host", "10.0.0.5"}, {"x-printer-port", "9105"}}},
        {"a blank USB name falls back to the host",
         "10.0.0.5",
         9100,
         "  ",
         {{"x-printer-host", "10.0.0.5"}, {"x-printer-port", "9100"}}},
        {"neither sends only the time-out", "", 9100, std::nullopt, {}},
    };
    const QByteArray job = randomJob(5'000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The bridge keeps the requests of earlier cases, so each pass checks that the list grew
        // by exactly one.
        const qsizetype before = m_bridge.requests().size();
        EXPECT_EQ(send({m_bridge.baseUrl(), QStringLiteral("p1"), c.host, c.port, c.usbName}, job),
                  PrintResult::success());
        ASSERT_EQ(m_bridge.requests().size(), before + 1);
        const auto& request = m_bridge.requests().last();
        EXPECT_EQ(request.path, QStringLiteral("/print/p1"));
        EXPECT_EQ(request.body, job);
        // This value goes to the bridge and differs from the 5 s the fixture lets the transport
        // itself wait.
        EXPECT_EQ(request.headers.value("x-printer-timeout-ms"), "10000");
        EXPECT_EQ(request.headers.value("content-type"), "application/octet-stream");
        // Collecting every printer header and comparing whole maps also catches one too many, such
        // as a host sent beside a USB name. The time-out is left out because it comes with every
        // job and was checked above.
        Headers printerHeaders;
        for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it) {
            if (it.key().startsWith("x-printer-") && it.key() != "x-printer-timeout-ms") {
                printerHeaders.insert(it.key(), it.value());
            }
        }
        EXPECT_EQ(printerHeaders, c.expected);
    }
}

// A 2xx status is enough for success, even with an empty body. Otherwise the bridge's own error
// text is used, trimmed, but only if the body is a JSON object whose "error" is a string that is
// not blank; anything else falls back to the status code.
TEST_F(PrintTransportBridgeTest, AnswersBecomeResults)
{
    const struct {
        int status;
        QByteArray body;
        PrintResult expected;
    } cases[] = {
        {200, "{}", PrintResult::success()},
        {204, "", PrintResult::success()},
        {500, R"({"error": "  paper out  "})", PrintResult::failure("Print failed: paper out")},
        {500, "paper out", PrintResult::failure("Print failed: bridge http 500")},
        {500, R"({"error": ""})", PrintResult::failure("Print failed: bridge http 500")},
        {500, R"({"error": "   "})", PrintResult::failure("Print failed: bridge http 500")},
        {500, R"({"error": 5})", PrintResult::failure("Print failed: bridge http 500")},
        {500, R"(["error"])", PrintResult::failure("Print failed: bridge http 500")},
        {404, "{}", PrintResult::failure("Print failed: bridge http 404")},
    };
    for (const auto& c : cases) {
        m_bridge.answer(c.status, c.body);
        EXPECT_EQ(send(target()), c.expected) << c.status << " " << c.body.toStdString();
    }
}

TEST_F(PrintTransportBridgeTest, ABridgeThatNeverAnswersTimesOut)
{
    m_bridge.neverAnswer();
    // The 300 ms replace the fixture's 5 s and appear again in the message.
    EXPECT_EQ(send(target(), "job", 300ms),
              PrintResult::failure(QStringLiteral("Print failed: the bridge did not answer within 300 ms")));
}

// A bridge answering a body of 64 MiB (standing for a gigabyte) is cut off at 64 KiB: the job fails at once
// instead of the till buffering the whole answer, whatever the status.
TEST_F(PrintTransportBridgeTest, ABridgeAnsweringTooMuchFails)
{
    // Without the size limit these two would end differently, 200 as a success and 500 as "bridge
    // http 500"; the same message for both shows that the limit decides first.
    for (const int status : {200, 500}) {
        m_bridge.answer(status, QByteArray(64 * 1024 * 1024, ' '));
        EXPECT_EQ(send(target()),
                  PrintResult::failure(QStringLiteral("Print failed: the bridge's answer is too large")))
            << status;
    }
}

TEST_F(PrintTransportBridgeTest, ABridgeThatIsNotThereFails)
{
    const QString nowhere = QStringLiteral("http://127.0.0.1:%1").arg(test::closedLoopbackPort());
    const PrintResult result = send({nowhere, QStringLiteral("p1"), QString(), 9100, std::nullopt});
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, QStringLiteral("Print failed: Connection refused"));
}

// An unescaped slash would add a path segment and an unescaped question mark would start the
// query. With the slash encoded, "../admin" remains one segment and cannot climb out of /print/.
TEST_F(PrintTransportBridgeTest, ThePrinterIdIsOnePathSegment)
{
    EXPECT_TRUE(send(target(QStringLiteral("a/b?c"))).ok);
    EXPECT_TRUE(send(target(QStringLiteral("../admin"))).ok);
    ASSERT_EQ(m_bridge.requests().size(), 2);
    EXPECT_EQ(m_bridge.requests()[0].path, QStringLiteral("/print/a%2Fb%3Fc"));
    // Decoding the segment gives back the original id, so the escaping loses nothing.
    EXPECT_EQ(m_bridge.requests()[0].printerId, QStringLiteral("a/b?c"));
    EXPECT_EQ(m_bridge.requests()[1].path, QStringLiteral("/print/..%2Fadmin"));
}

// Line breaks and the DEL character are refused in the host and the USB name, since both become
// header values where a line break could begin another header. The bridge address must be
// http-like: other schemes, and an address with no scheme, are refused.
TEST_F(PrintTransportBridgeTest, UnsafeAddressesAreRefusedBeforeAnythingIsSent)
{
    const struct {
        BridgeHttpTransport::Target target;
        const char* expected;
    } cases[] = {
        {{m_bridge.baseUrl(), "p1", "", 9100, QStringLiteral("POS-80\r\nx-evil: 1")},
         "Print failed: invalid printer address"},
        {{m_bridge.baseUrl(), "p1", "10.0.0.5\nx-evil: 1", 9100, std::nullopt},
         "Print failed: invalid printer address"},
        {{m_bridge.baseUrl(), "p1", "10.0.0.5", 9100, QStringLiteral("POS\x7f")},
         "Print failed: invalid printer address"},
        {{"file:///etc/passwd", "p1", "", 9100, std::nullopt}, "Print failed: invalid bridge address"},
        {{"qrc:/bridge", "p1", "", 9100, std::nullopt}, "Print failed: invalid bridge address"},
        {{"data:text/plain,x", "p1", "", 9100, std::nullopt}, "Print failed: invalid bridge address"},
        {{"ftp://127.0.0.1:21", "p1", "", 9100, std::nullopt}, "Print failed: invalid bridge address"},
        {{"127.0.0.1:9101", "p1", "", 9100, std::nullopt}, "Print failed: invalid bridge address"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(send(c.target), PrintResult::failure(QString::fromUtf8(c.expected)))
            << c.target.baseUrl.toStdString();
    }
    // The first three cases point at the running bridge, so a job that slipped through would be
    // recorded here.
    EXPECT_TRUE(m_bridge.requests().isEmpty());
}

TEST(PrintTransportMemoryTest, KeepsEveryJobAndReportsSuccess)
{
    InMemoryTransport transport;
    EXPECT_TRUE(test::await(transport.send("one")).ok);
    EXPECT_TRUE(test::await(transport.send("two")).ok);
    // The list is compared as a whole, so the order of the jobs counts as well as their content.
    EXPECT_EQ(transport.jobs(), (QList<QByteArray>{"one", "two"}));
}

}  // namespace
}  // namespace velbay
