// The test printer: its ESC/POS decoder (checked against the independent npos parser), the files it writes
// for every job, and the program itself listening on loopback only.
#include "support/cloud_clients.h"
#include "support/emulator_container.h"
#include "support/escpos_check.h"
#include "support/scoped_env.h"
#include "test-printer/escpos_decoder.h"
#include "test-printer/job_recorder.h"
#include "test-printer/loopback_address.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velbay {
namespace {

using testprinter::EscPosItem;

// A job that uses every command the till sends, a raster of 16 x 3 dots among them.
QByteArray everyCommandJob()
{
    // Commands that contain a zero byte need their explicit length, because a QByteArray built
    // from a bare literal ends at the first zero.
    QByteArray job;
    job += QByteArray("\x1b@", 2);
    job += QByteArray("\x1bt\x10", 3);
    job += QByteArray("\x1d!\x11", 3);
    job += QByteArray("\x1bp\x00\x32\xfa", 5);
    // The literal is split because a hex escape takes every hex digit that follows: written
    // together, the letter a would become part of the escape. The E of the bold command needs the
    // same split.
    job += QByteArray(
        "\x1b"
        "a\x01",
        3);
    job += QByteArray(
        "\x1b"
        "E\x01",
        3);
    // Eighteen single bytes, not UTF-8: in code table 16, selected above, 0xE9, 0xB7 and 0x80 read
    // as é, · and €.
    job += QByteArray("Velbay Caf\xe9 \xb7 \x80 5\n", 18);
    job += QByteArray(
        "\x1b"
        "E\x00",
        3);
    // Bits 0x10 and 0x20 ask for double height and double width; the zero sent after the line
    // takes both back.
    job += QByteArray("\x1b!\x30", 3);
    job += "Grill\n";
    job += QByteArray("\x1b!\x00", 3);
    // The header gives the width in bytes and the height in dots, low byte first: 2 bytes are 16
    // dots, by 3 rows, so exactly 2 x 3 = 6 data bytes must follow.
    job += QByteArray("\x1dv0\x00\x02\x00\x03\x00", 8);
    job += QByteArray("\xff\x00\x80\x01\x0f\xf0", 6);
    job += "\n\n\n";
    job += QByteArray("\x1dVB\x00", 4);
    return job;
}

TEST(EscPosDecoderTest, ReadsEveryCommandTheTillSends)
{
    const testprinter::EscPosDecoding decoding = testprinter::decodeEscPos(everyCommandJob());
    // The streamed message is evaluated just when the assertion fails, which is when the error
    // holds a value to dereference.
    ASSERT_FALSE(decoding.error) << decoding.error->toStdString();
    // Runs of text and line feeds are missing from this list because they carry no command name.
    // Both settings of ESC E and of ESC ! appear, as a repeated command is not folded into one.
    EXPECT_EQ(decoding.commandNames(), (QStringList{"ESC @", "ESC t", "GS !", "ESC p", "ESC a", "ESC E", "ESC E",
                                                    "ESC !", "ESC !", "GS v0", "GS V"}));
    EXPECT_EQ(decoding.plainText(), QString::fromUtf8("Velbay Café · € 5\nGrill\n\n\n\n"));
    const QImage raster = decoding.rasterImage();
    ASSERT_EQ(raster.size(), QSize(16, 3));
    // QImage pads its own scan lines to 32 bits, so a row of 16 dots takes 4 bytes there;
    // packedRows() has to give back the 2 bytes per row that were sent.
    EXPECT_EQ(testprinter::packedRows(raster), QByteArray("\xff\x00\x80\x01\x0f\xf0", 6));
    EXPECT_EQ(raster.pixelIndex(0, 0), 1) << "a set bit is a black dot";
    // Row 0 is FF 00, so column 8 is the first dot of the empty second byte.
    EXPECT_EQ(raster.pixelIndex(8, 0), 0);
    // Row 1 is 80 01: the last column is the lowest bit of the second byte, which pins down that
    // the highest bit is the leftmost dot.
    EXPECT_EQ(raster.pixelIndex(15, 1), 1);

    const QString text = decoding.toText();
    // The braces show the style in force when the text was printed, gathered from three separate
    // commands: ESC a 1, ESC E 1 and GS ! 0x11.
    EXPECT_TRUE(text.contains(QString::fromUtf8("{centre bold size 0x11} Velbay Café · € 5"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("[ESC t 16] code table 16"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("[ESC p 0 50 250] cash drawer kick"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("[GS v0] raster of 16 x 3 dots"))) << text.toStdString();
}

TEST(EscPosDecoderTest, StopsAtWhatItCannotRead)
{
    const struct {
        const char* name;
        QByteArray job;
        // Items decoded before the failure are kept. In the first two cases that is the leading
        // ESC @. The second stops because ESC p needs three parameters and gets one; the third
        // announces 6 data bytes and brings 1, so not even the raster counts as read.
        int itemsRead;
    } cases[] = {
        {"unknown ESC command", QByteArray("\x1b@\x1bZ\x01", 5), 1},
        {"cut-off parameter", QByteArray("\x1b@\x1bp\x00", 5), 1},
        {"raster shorter than its header says", QByteArray("\x1dv0\x00\x02\x00\x03\x00\xff", 9), 0},
    };
    for (const auto& c : cases) {
        const testprinter::EscPosDecoding decoding = testprinter::decodeEscPos(c.job);
        EXPECT_TRUE(decoding.error) << c.name;
        EXPECT_EQ(decoding.items.size(), c.itemsRead) << c.name;
    }
}

// Text in the code table the job selected, as a printer reads it; bytes that do not belong to the table
// read as U+FFFD, in our decoder and in the independent one alike.
TEST(EscPosDecoderTest, TextReadsInTheCodeTableTheJobSelected)
{
    // In several cases the literal is split after the table number, so that letters such as C and
    // a are not swallowed by the hex escape before them. The last case needs byte 0x82 because it
    // tells the tables apart: é in PC437, a low quotation mark in WPC1252.
    const struct {
        const char* name;
        QByteArray job;
        const char* text;
    } cases[] = {
        {"WPC1252",
         QByteArray("\x1bt\x10"
                    "Caf\xe9 \xb7 \x97 \x80",
                    13),
         "Café · — €"},
        {"no ESC t: table 0, PC437", QByteArray("Caf\x82 \xfa", 6), "Café ·"},
        {"UTF-8 sent in table 0 reads as the box glyphs it prints",
         QByteArray("\x1bt\x00"
                    "Caf\xc3\xa9",
                    8),
         "Caf├⌐"},
        {"a byte WPC1252 leaves undefined",
         QByteArray("\x1bt\x10"
                    "a\x81",
                    5),
         "a\xef\xbf\xbd"},
        {"a table not known here",
         QByteArray("\x1bt\x07"
                    "a\xe9",
                    5),
         "a\xef\xbf\xbd"},
        {"ESC @ goes back to table 0", QByteArray("\x1bt\x10\x1b@\x82", 6), "é"},
    };
    for (const auto& c : cases) {
        const testprinter::EscPosDecoding ours = testprinter::decodeEscPos(c.job);
        // An unknown table or an undefined byte is no decoding error; it shows up as U+FFFD in the
        // text alone.
        ASSERT_FALSE(ours.error) << c.name;
        EXPECT_EQ(ours.plainText(), QString::fromUtf8(c.text)) << c.name;
        // Without the npos checker the optional is empty and the case still tests our own decoder.
        if (const std::optional<nlohmann::json> independent = test::decodeWithNpos(c.job)) {
            EXPECT_EQ(independent->at("items"), nlohmann::json(ours.toJson())) << c.name;
        }
    }
}

TEST(TestPrinterTest, AMissingCheckerSkipsOnlyOutsideCi)
{
    // A folder without a checker in it, so that every case takes the path for a missing
    // installation, even on a machine that has npos.
    const QString nowhere = QDir::temp().filePath(QStringLiteral("velbay-no-escpos-check"));
    const struct {
        // nullopt stands for an unset variable, which is a different case from one set to empty
        // text. Empty, 0 and false in either letter case mean "not in CI"; the other values tried
        // here count as CI.
        std::optional<QString> ci;
        bool fails;
    } cases[] = {
        {std::nullopt, false},
        {QString(), false},
        {QStringLiteral("false"), false},
        {QStringLiteral("FALSE"), false},
        {QStringLiteral("0"), false},
        {QStringLiteral("true"), true},
        {QStringLiteral("1"), true},
        {QStringLiteral("yes"), true},
        {QStringLiteral("woodpecker"), true},
    };
    for (const auto& c : cases) {
        // Built anew for each case, so the variable holds that case's value while the checker is
        // looked up.
        const test::ScopedEnv ci("CI", c.ci);
        const QString shown = c.ci ? *c.ci : QStringLiteral("(unset)");
        if (c.fails) {
            // In CI a missing checker must be an error: a skip there would let the comparison drop
            // out unnoticed.
            EXPECT_THROW(test::decodeWithNposIn(nowhere, QByteArray("\x1b@", 2)), std::runtime_error)
                << shown.toStdString();
        } else {
            // The empty optional is what lets the other tests skip the comparison.
            EXPECT_FALSE(test::decodeWithNposIn(nowhere, QByteArray("\x1b@", 2))) << shown.toStdString();
        }
    }
}

TEST(TestPrinterTest, OurDecoderAndNposAgreeOnAJobWithEveryCommand)
{
    const QByteArray job = everyCommandJob();
    const std::optional<nlohmann::json> independent = test::decodeWithNpos(job);
    if (!independent) {
        GTEST_SKIP() << "the npos checker is not installed (scripts/install-deps installs it)";
    }
    // The job is valid, so npos must reach its end; otherwise the item lists could agree on a
    // shared beginning alone.
    EXPECT_TRUE(independent->at("error").is_null()) << independent->dump();
    // Whole lists are compared, so toJson() has to keep the names and layout of the items that the
    // checker prints.
    EXPECT_EQ(independent->at("items"), nlohmann::json(testprinter::decodeEscPos(job).toJson()));
}

TEST(TestPrinterTest, JobsAreSavedAsBytesTextAndPicture)
{
    QTemporaryDir out;
    testprinter::JobRecorder recorder(out.path());
    // record() returns the path of the .bin file. The text and the picture share its base name,
    // built from a four-digit number and the id.
    const QString first = recorder.record(everyCommandJob(), QStringLiteral("9110"));
    const QString second = recorder.record(QByteArray("\x1b@hi\n", 5), QStringLiteral("../../etc/passwd"));
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("0001-9110.bin"));
    // Each slash of the id becomes an underscore and another goes in front of the leading dot, so
    // ../../etc/passwd turns into one plain file name.
    EXPECT_EQ(QFileInfo(second).fileName(), QStringLiteral("0002-_.._.._etc_passwd.bin"));
    EXPECT_EQ(QFileInfo(second).absolutePath(), QDir(out.path()).absolutePath()) << "no id leaves the folder";

    QFile bytes(first);
    ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
    EXPECT_EQ(bytes.readAll(), everyCommandJob());
    EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("0001-9110.txt"))));
    EXPECT_EQ(QImage(out.filePath(QStringLiteral("0001-9110.png"))).size(), QSize(16, 3));
    EXPECT_FALSE(QFile::exists(out.filePath(QStringLiteral("0002-_.._.._etc_passwd.png")))) << "no raster, no picture";

    // A second recorder on the same folder must continue from the files already there: after 0001
    // and 0002 comes 0003. Starting at 0001 again would mix two runs.
    testprinter::JobRecorder again(out.path());
    EXPECT_EQ(QFileInfo(again.record("x", QStringLiteral("9111"))).fileName(), QStringLiteral("0003-9111.bin"))
        << "a new run numbers on";
}

TEST(TestPrinterTest, OnlyLoopbackAddressesAreAccepted)
{
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {
        {"127.0.0.1:9110", true}, {"127.4.5.6:9110", true},    {"[::1]:9101", true}, {"0.0.0.0:9110", false},
        {"10.0.0.5:9100", false}, {"192.168.1.2:9100", false}, {"[::]:9101", false}, {"localhost:9100", false},
        {"127.0.0.1:0", false},   {"127.0.0.1:65536", false},  {"127.0.0.1", false}, {"128.0.0.1:9100", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(testprinter::parseLoopbackEndpoint(QString::fromLatin1(c.text)).has_value(), c.accepted) << c.text;
    }
}

// Runs the real executable as a child process, so that argument handling, listening and exit codes
// are tested together. A test calls start(), then checks the process state before it relies on the
// program.
class TestPrinterProgramTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // A failed ASSERT leaves the test early with the program still running and holding its
        // ports, so it is ended here and waited for.
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished(5'000);
        }
    }
    // Returns true once the program has announced its folder or has ended, so true does not mean
    // that it runs: callers must look at the state next. False means that neither happened in
    // time.
    bool start(const QStringList& arguments)
    {
        m_program.setProgram(QStringLiteral(VELBAY_TEST_PRINTER_EXE));
        m_program.setArguments(arguments);
        m_program.start();
        return test::waitUntil([this] {
            return m_program.state() == QProcess::NotRunning ||
                   m_output.append(m_program.readAllStandardOutput()).contains("writing jobs to");
        });
    }
    QProcess m_program;
    // Collects the output across reads, because each read removes what it returns and the awaited
    // words may arrive in two pieces.
    QByteArray m_output;
};

TEST_F(TestPrinterProgramTest, RecordsWhatASocketAndTheBridgeAreSent)
{
    QTemporaryDir out;
    // The raw port is also the id of the jobs that arrive there, hence the file names 0001-<port>
    // below.
    const int rawPort = test::closedLoopbackPort();
    const int bridgePort = test::closedLoopbackPort();
    ASSERT_TRUE(start({QStringLiteral("--raw"), QStringLiteral("127.0.0.1:%1").arg(rawPort), QStringLiteral("--bridge"),
                       QStringLiteral("127.0.0.1:%1").arg(bridgePort), QStringLiteral("--out"), out.path()}));
    ASSERT_EQ(m_program.state(), QProcess::Running) << m_program.readAllStandardError().toStdString();

    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(rawPort));
    ASSERT_TRUE(socket.waitForConnected(5'000));
    socket.write(everyCommandJob());
    // Bytes still waiting to be sent go out before the connection closes.
    socket.disconnectFromHost();
    // Waiting here also settles the numbering: the job posted to the bridge afterwards must become
    // 0002.
    ASSERT_TRUE(
        test::waitUntil([&] { return QFile::exists(out.filePath(QStringLiteral("0001-%1.png").arg(rawPort))); }));

    QNetworkAccessManager network;
    // The last path segment, kitchen-usb, becomes the id in the file names.
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/print/kitchen-usb").arg(bridgePort)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
    QNetworkReply* reply = network.post(request, everyCommandJob());
    ASSERT_TRUE(test::waitUntil([reply] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    reply->deleteLater();
    // No waiting this time: the files must be there by the time the 200 has arrived.
    for (const char* suffix : {".bin", ".txt", ".png"}) {
        EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("0002-kitchen-usb") + QLatin1String(suffix)))) << suffix;
    }
    QFile saved(out.filePath(QStringLiteral("0001-%1.bin").arg(rawPort)));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), everyCommandJob());

    QNetworkReply* health =
        network.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/health").arg(bridgePort))));
    ASSERT_TRUE(test::waitUntil([health] { return health->isFinished(); }));
    // The whole object is compared, so an additional member in the health answer would fail the
    // test.
    EXPECT_EQ(nlohmann::json::parse(health->readAll().toStdString()),
              (nlohmann::json{{"lanUrl", QStringLiteral("http://127.0.0.1:%1").arg(bridgePort).toStdString()}}));
    health->deleteLater();
}

TEST_F(TestPrinterProgramTest, RefusesToListenOutsideLoopback)
{
    for (const char* address : {"0.0.0.0:9100", "10.1.2.3:9100"}) {
        ASSERT_TRUE(start({QStringLiteral("--raw"), QString::fromLatin1(address)}));
        // Checked before the exit code, which has a meaning just for a process that has ended. It
        // also lets the next round start m_program again.
        ASSERT_EQ(m_program.state(), QProcess::NotRunning) << address;
        EXPECT_EQ(m_program.exitCode(), 2) << address;
    }
}

}  // namespace
}  // namespace velbay
