// The printer service against loopback test printers and a fake print bridge: which printer a document goes
// to, how it is laid out (printer text or one image, read back from the bytes that arrived), and what a
// printer that cannot print answers.
#include "features/printer/printer_service.h"
#include "core/cloud/cloud_await.h"
#include "features/printer/printer_settings_notifier.h"
#include "support/branch_session.h"
#include "support/emulator_test.h"
#include "support/fake_printer.h"
#include "support/print_result_printer.h"

#include <gtest/gtest.h>

#include <functional>

namespace velbay {
namespace {

using namespace Qt::StringLiterals;

using testprinter::EscPosItem;

// Passing no printer gives a device with an empty host, the way the tests make a printer without
// an address; its port then is the usual 9100. The id doubles as the name, so the id can be looked
// for on a test page.
PrinterDevice networkPrinter(const QString& id, PrinterRole role, const test::FakePrinter* printer, bool enabled = true)
{
    PrinterDevice device;
    device.id = id;
    device.name = id;
    device.role = role;
    device.host = printer != nullptr ? printer->host() : QString();
    device.port = printer != nullptr ? printer->port() : 9100;
    device.paperWidthChars = 48;
    device.enabled = enabled;
    return device;
}

// The USB name is what identifies the printer to the bridge, so the tests look for it in the
// request and on the test page.
PrinterDevice usbPrinter(const QString& id, PrinterRole role, const QString& usbName)
{
    PrinterDevice device;
    device.id = id;
    device.name = id;
    device.role = role;
    device.connection = PrinterConnection::Usb;
    device.usbName = usbName;
    device.host = QStringLiteral("10.0.0.9");  // a USB printer prints through the bridge whatever its host
    device.paperWidthChars = 48;
    return device;
}

// One line, "Tea", whose text the tests look for on paper. Everything else stays at its default,
// so a test that adds a logo, a footer or an Arabic name changes one thing at a time.
ReceiptContent receipt(const QString& locale, bool openDrawer = false)
{
    return ReceiptContent{.openCashDrawer = openDrawer,
                          .header = {.businessName = QStringLiteral("Cafe"), .branchName = QStringLiteral("Downtown")},
                          .orderNumberLabel = QStringLiteral("#7"),
                          .dateLabel = QStringLiteral("2026-01-01 12:00"),
                          .locale = locale,
                          .lines = {{.name = QStringLiteral("Tea"), .quantity = 1, .lineTotalPiastres = 1500}},
                          .totals = {.subtotalPiastres = 1500, .totalPiastres = 1500}};
}

// The printer id decides where the ticket is sent and is also the key of its result, while the
// station name is just printed. The two need not agree.
RoutedKitchenTicket ticket(const QString& printerId, const QString& locale = QStringLiteral("en"))
{
    return {printerId, KitchenTicketContent{.stationName = QStringLiteral("Grill"),
                                            .orderLabel = QStringLiteral("#7"),
                                            .timeLabel = QStringLiteral("12:00"),
                                            .lines = {{.name = QStringLiteral("Burger"), .quantity = 2}},
                                            .locale = locale}};
}

// Tells the two layouts apart from the bytes that arrived: a document drawn as an image contains a
// raster item, and one sent as printer text has none.
bool hasRaster(const testprinter::EscPosDecoding& job)
{
    return std::any_of(job.items.begin(), job.items.end(),
                       [](const EscPosItem& item) { return item.kind == EscPosItem::Kind::Raster; });
}

class PrinterServiceTest : public test::EmulatorTest {
protected:
    void SetUp() override
    {
        EmulatorTest::SetUp();
        // A skip in the base class returns from its own SetUp() and not from this one. Without
        // this check the sign-in below would go on with a container that may not have been made.
        if (IsSkipped()) {
            return;
        }
        test::signInAtBranch(m_cloud->container(), QStringLiteral("t1"), QStringLiteral("br_downtown"));
    }

    PrinterService& service() { return m_cloud->container().read(printerServiceProvider); }
    PrinterSettingsNotifier& settings() { return m_cloud->container().read(printerSettingsProvider); }

    // Replaces the whole configuration, bridge address included. The load is waited for first, so
    // that it cannot answer after the save, and the save is awaited, so that the next print finds
    // the new printers. The assertion ends this helper alone; the calling test goes on after a
    // failure.
    void use(QList<PrinterDevice> devices, QString bridgeUrl = PrinterSettings::kDefaultBridgeBaseUrl)
    {
        ASSERT_TRUE(test::waitUntil([this] { return !settings().value().isLoading(); }));
        test::await(settings().save({std::move(bridgeUrl), std::move(devices)}));
    }

    // The printers keep their jobs through a test, so a count checked later includes everything
    // sent to them before.
    test::FakePrinter a, b, c;
};

// The first enabled receipt printer in the list is taken. Without one, an enabled kitchen or label
// printer takes its place. A chosen printer that cannot be reached for lack of an address is
// reported as such and not passed over.
TEST_F(PrinterServiceTest, WhereAReceiptGoes)
{
    // Each kind of failure has a reason of its own, so the table compares the full result and not
    // just whether printing worked. Disabled printers are given a real address on purpose: a
    // receipt sent to one by mistake would arrive and be counted.
    const struct {
        const char* name;
        QList<PrinterDevice> devices;
        QString bridgeUrl;
        const test::FakePrinter* printedOn;  // nullptr: nothing arrives anywhere
        PrintResult result;
    } cases[] = {
        {"the first enabled receipt printer",
         {networkPrinter("k", PrinterRole::Kitchen, &a), networkPrinter("r", PrinterRole::Receipt, &b),
          networkPrinter("r2", PrinterRole::Receipt, &c)},
         PrinterSettings::kDefaultBridgeBaseUrl,
         &b,
         PrintResult::success()},
        {"a disabled receipt printer before an enabled one",
         {networkPrinter("r", PrinterRole::Receipt, &a, false), networkPrinter("r2", PrinterRole::Receipt, &b)},
         PrinterSettings::kDefaultBridgeBaseUrl,
         &b,
         PrintResult::success()},
        {"only a kitchen printer",
         {networkPrinter("k", PrinterRole::Kitchen, &c)},
         PrinterSettings::kDefaultBridgeBaseUrl,
         &c,
         PrintResult::success()},
        {"a label printer when nothing else is enabled",
         {networkPrinter("r", PrinterRole::Receipt, &a, false), networkPrinter("l", PrinterRole::Label, &b)},
         PrinterSettings::kDefaultBridgeBaseUrl,
         &b,
         PrintResult::success()},
        {"no enabled printer",
         {networkPrinter("r", PrinterRole::Receipt, &a, false)},
         PrinterSettings::kDefaultBridgeBaseUrl,
         nullptr,
         PrintResult::failure(PrinterService::kNoReceiptPrinter)},
        {"a printer without an address fails instead of printing nothing",
         {networkPrinter("r", PrinterRole::Receipt, nullptr)},
         PrinterSettings::kDefaultBridgeBaseUrl,
         nullptr,
         PrintResult::failure(PrinterService::kNoAddress)},
        {"the built-in default prints nowhere", PrinterSettings::builtInDefault().devices,
         PrinterSettings::kDefaultBridgeBaseUrl, nullptr, PrintResult::failure(PrinterService::kNoAddress)},
        {"a USB printer while the bridge has no address",
         {usbPrinter("u", PrinterRole::Receipt, "EPSON")},
         QStringLiteral("  "),
         nullptr,
         PrintResult::failure(PrinterService::kNoBridge)},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        use(row.devices, row.bridgeUrl);
        // The rows share the three printers, so the jobs of earlier rows are counted first and
        // each row is judged by what it adds.
        const QList<qsizetype> before{a.jobs().size(), b.jobs().size(), c.jobs().size()};
        EXPECT_EQ(test::await(service().printReceipt(receipt(QStringLiteral("en")))), row.result);
        if (row.printedOn != nullptr) {
            // One job more than this printer had is waited for, so a job of an earlier row cannot
            // be mistaken for the one just sent. Reading the last job is then certain to give this
            // row's receipt.
            const qsizetype earlier = row.printedOn == &a ? before[0] : row.printedOn == &b ? before[1] : before[2];
            ASSERT_TRUE(row.printedOn->waitForJobs(static_cast<int>(earlier) + 1));
            EXPECT_TRUE(row.printedOn->lastJob().plainText().contains(QStringLiteral("Tea")));
        }
        // All three printers are compared, including those that should get nothing. This catches a
        // receipt printed twice or on a second printer, and a failure reported although something
        // was sent.
        const QList<qsizetype> after{a.jobs().size(), b.jobs().size(), c.jobs().size()};
        const QList<qsizetype> expected{before[0] + (row.printedOn == &a ? 1 : 0),
                                        before[1] + (row.printedOn == &b ? 1 : 0),
                                        before[2] + (row.printedOn == &c ? 1 : 0)};
        EXPECT_EQ(after, expected);
    }
}

TEST_F(PrinterServiceTest, BeforeTheSettingsLoadOnlyTheTestPageGoesOut)
{
    // Each call reads the settings before it first waits, so all three are made before the load answers.
    ASSERT_TRUE(settings().value().isLoading()) << "the load has not answered yet";
    // The calls are started together and awaited later. Awaiting the first would let the load
    // finish and the other two would find settings.
    auto receiptPrint = service().printReceipt(receipt(QStringLiteral("en")));
    auto reportPrint = service().printShiftReport({.title = QStringLiteral("Shift")});
    auto ticketPrint = service().printKitchenTickets({ticket(QStringLiteral("k"))});
    // Without settings the service behaves as if no printer were set up, and does not hold
    // documents back until the load answers. A receipt and a report miss a receipt printer; a
    // ticket misses the one it names.
    EXPECT_EQ(test::await(std::move(receiptPrint)), PrintResult::failure(PrinterService::kNoReceiptPrinter));
    EXPECT_EQ(test::await(std::move(reportPrint)), PrintResult::failure(PrinterService::kNoReceiptPrinter));
    EXPECT_EQ(test::await(std::move(ticketPrint)).value(QStringLiteral("k")),
              PrintResult::failure(PrinterService::kPrinterNotConfigured));
    EXPECT_EQ(test::await(service().testDevice(networkPrinter("t", PrinterRole::Kitchen, &a, false))),
              PrintResult::success())
        << "the test page takes its printer from the caller, enabled or not";
    ASSERT_TRUE(a.waitForJobs(1));
    // The page names the printer and the host and port it was reached at, so someone with several
    // printers can tell which one answered.
    const QString page = a.lastJob().plainText();
    EXPECT_TRUE(page.contains(QStringLiteral("t"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("127.0.0.1:%1").arg(a.port()))) << page.toStdString();
}

TEST_F(PrinterServiceTest, KitchenTicketsGoOneAfterAnotherToTheirPrinters)
{
    // Printer c stands behind both the disabled kitchen printer and the receipt printer. One empty
    // job list therefore shows that a ticket went neither to a disabled printer nor to one for
    // receipts.
    use({networkPrinter("grill", PrinterRole::Kitchen, &a), networkPrinter("bar", PrinterRole::Kitchen, &b),
         networkPrinter("off", PrinterRole::Kitchen, &c, false), networkPrinter("front", PrinterRole::Receipt, &c)});
    // The results are keyed by the printer id of the ticket, not by the printer that did the work.
    // The ticket for "deleted" prints on "grill", so printer a gets two jobs and b one.
    const QMap<QString, PrintResult> results =
        test::await(service().printKitchenTickets({ticket(QStringLiteral("bar")), ticket(QStringLiteral("deleted")),
                                                   ticket(QStringLiteral("off")), ticket(QStringLiteral("grill"))}));
    EXPECT_EQ(results.value(QStringLiteral("bar")), PrintResult::success());
    EXPECT_EQ(results.value(QStringLiteral("deleted")), PrintResult::success())
        << "a deleted printer's ticket prints on the first enabled kitchen printer, filed under its own id";
    EXPECT_EQ(results.value(QStringLiteral("off")), PrintResult::failure(PrinterService::kPrinterNotConfigured))
        << "a disabled printer is not redirected";
    EXPECT_EQ(results.value(QStringLiteral("grill")), PrintResult::success());
    ASSERT_TRUE(a.waitForJobs(2));
    ASSERT_TRUE(b.waitForJobs(1));
    EXPECT_TRUE(c.jobs().isEmpty());
    EXPECT_TRUE(test::await(service().printKitchenTickets({})).isEmpty());

    // The fallback looks among kitchen printers alone: with just a receipt printer set up, the
    // ticket fails and is not printed at the front.
    use({networkPrinter("front", PrinterRole::Receipt, &c)});
    EXPECT_EQ(
        test::await(service().printKitchenTickets({ticket(QStringLiteral("gone"))})).value(QStringLiteral("gone")),
        PrintResult::failure(PrinterService::kPrinterNotConfigured))
        << "no kitchen printer to fall back on";

    // Three tickets for two printers give two results, as tickets for the same id share an entry.
    // The failing ticket stands in the middle, so the one after it still has to be handled.
    use({networkPrinter("grill", PrinterRole::Kitchen, &a), networkPrinter("bare", PrinterRole::Kitchen, nullptr)});
    const QMap<QString, PrintResult> twice = test::await(service().printKitchenTickets(
        {ticket(QStringLiteral("grill")), ticket(QStringLiteral("bare")), ticket(QStringLiteral("grill"))}));
    EXPECT_EQ(twice.value(QStringLiteral("bare")), PrintResult::failure(PrinterService::kNoAddress));
    EXPECT_EQ(twice.size(), 2);
}

// A printer that resets a long ticket and then takes a short one: its result is the failure, whichever
// ticket came first.
TEST_F(PrinterServiceTest, AKitchenPrinterThatLostAnyTicketHasFailed)
{
    // This printer breaks the connection in the middle of a job instead of refusing it at the
    // start, so part of the ticket has been sent when it fails.
    test::FakePrinter resetting(test::FakePrinter::Mode::ResetMidJob);
    use({networkPrinter("grill", PrinterRole::Kitchen, &resetting)});
    RoutedKitchenTicket longTicket = ticket(QStringLiteral("grill"));
    // 200 lines make the job long enough to be cut off while it is still being sent.
    longTicket.content.lines =
        QList<KitchenTicketLine>(200, {.name = QStringLiteral("Mixed grill platter"), .quantity = 1});
    const RoutedKitchenTicket shortTicket = ticket(QStringLiteral("grill"));
    // Both orders are needed, as the two tickets share one entry in the results. If the later
    // result simply replaced the earlier one, long then short would report success; if the first
    // were simply kept, short then long would.
    const QList<QList<RoutedKitchenTicket>> orders{{longTicket, shortTicket}, {shortTicket, longTicket}};
    for (const auto& tickets : orders) {
        const QMap<QString, PrintResult> results = test::await(service().printKitchenTickets(tickets));
        // The single entry has to stand for both tickets, so this is checked before its value is
        // read.
        ASSERT_EQ(results.size(), 1);
        EXPECT_FALSE(results.value(QStringLiteral("grill")).ok);
    }
}

// Any tenant user may write an order the relays print: a document beyond what paper takes is refused as
// too long before it is laid out (a name of a million characters took minutes and gigabytes), and one
// whose image would pass 2 m is not made; neither is counted as printed, and nothing reaches the printer.
TEST_F(PrinterServiceTest, DocumentsTooLongForPaperAreRefusedAndNothingIsSent)
{
    // One printer for tickets and one for receipts and reports, so that a job slipping through can
    // be seen on either.
    use({networkPrinter("grill", PrinterRole::Kitchen, &a), networkPrinter("front", PrinterRole::Receipt, &b)});
    const QString millionChars(1'000'000, u'x');
    // Starts from a small valid ticket and applies one change, so the reason for a refusal is the
    // change of that case. The change works on the copy made here, and each case gets a ticket of
    // its own.
    const auto ticketWith = [](const QString& locale, const std::function<void(KitchenTicketContent&)>& change) {
        RoutedKitchenTicket made = ticket(QStringLiteral("grill"), locale);
        change(made.content);
        return made;
    };
    // Both limits are covered. Length is judged by single texts, by the number of lines and by the
    // sum: 20 notes of 1,500 characters are 30,000 together and too long. The 500 Arabic lines
    // pass that test and are stopped later by the height of their image, hence their different
    // reason.
    const struct {
        const char* name;
        RoutedKitchenTicket ticket;
        QString reason;
    } tickets[] = {
        {"a name of a million characters",
         ticketWith(QStringLiteral("en"), [&](KitchenTicketContent& c) { c.lines[0].name = millionChars; }),
         PrinterService::kTooLongToPrint},
        {"an Arabic note of a million characters",
         ticketWith(QStringLiteral("ar"), [&](KitchenTicketContent& c) { c.lines[0].notes = millionChars; }),
         PrinterService::kTooLongToPrint},
        {"10,000 lines",
         ticketWith(QStringLiteral("ar"),
                    [](KitchenTicketContent& c) { c.lines = QList<KitchenTicketLine>(10'000, c.lines[0]); }),
         PrinterService::kTooLongToPrint},
        {"20 notes of 1,500 characters: 30,000 in all",
         ticketWith(QStringLiteral("en"),
                    [](KitchenTicketContent& c) {
                        // The note has to be set before the line is copied, so that all 20 copies
                        // carry it.
                        c.lines[0].notes = QString(1'500, u'x');
                        // The new list is built in full from the first line before it replaces the
                        // old one, so reading that line from the list being replaced is sound.
                        c.lines = QList<KitchenTicketLine>(20, c.lines[0]);
                    }),
         PrinterService::kTooLongToPrint},
        {"a customer address of a million characters",
         ticketWith(QStringLiteral("en"), [&](KitchenTicketContent& c) { c.customerAddress = millionChars; }),
         PrinterService::kTooLongToPrint},
        {"500 Arabic lines: an image of more than 2 m",
         ticketWith(QStringLiteral("ar"),
                    [](KitchenTicketContent& c) { c.lines = QList<KitchenTicketLine>(500, c.lines[0]); }),
         PrinterService::kImageNotMade},
    };
    for (const auto& c : tickets) {
        const QMap<QString, PrintResult> results = test::await(service().printKitchenTickets({c.ticket}));
        // The reason is compared and not just the failure, because a printer that was unreachable
        // would also fail and prove nothing about the limits.
        EXPECT_EQ(results.value(QStringLiteral("grill")), PrintResult::failure(c.reason)) << c.name;
    }

    // Receipts and shift reports are held to limits as well: here one text of a million characters
    // and 10,000 rows.
    ReceiptContent longReceipt = receipt(QStringLiteral("ar"));
    longReceipt.footer = millionChars;
    EXPECT_EQ(test::await(service().printReceipt(longReceipt)), PrintResult::failure(PrinterService::kTooLongToPrint));
    ShiftReportContent longReport{.locale = QStringLiteral("ar")};
    longReport.rows = QList<ShiftReportRow>(10'000, {.label = QStringLiteral("Cash"), .value = QStringLiteral("1.00")});
    EXPECT_EQ(test::await(service().printShiftReport(longReport)),
              PrintResult::failure(PrinterService::kTooLongToPrint));
    // Waiting 300 ms for a job that must not come gives a late one time to arrive. Since jobs are
    // kept, this one wait per printer covers all the refused documents above.
    EXPECT_FALSE(a.waitForJobs(1, 300));
    EXPECT_FALSE(b.waitForJobs(1, 300));

    // Within the bounds the same documents print.
    EXPECT_EQ(test::await(service().printKitchenTickets({ticketWith(
                              QStringLiteral("ar"),
                              [](KitchenTicketContent& c) { c.lines = QList<KitchenTicketLine>(40, c.lines[0]); })}))
                  .value(QStringLiteral("grill")),
              PrintResult::success());
    // Nothing refused has arrived, so the first job on this printer is the ticket of 40 lines, and
    // a count of one is enough.
    EXPECT_TRUE(a.waitForJobs(1));
}

TEST_F(PrinterServiceTest, TheLayoutFollowsTheLanguageAndTheLogo)
{
    use({networkPrinter("front", PrinterRole::Receipt, &a), networkPrinter("grill", PrinterRole::Kitchen, &b)});
    // The logo is given as a data URL, which carries the picture in itself, so the test needs no
    // server to fetch it from.
    ReceiptContent withLogo = receipt(QStringLiteral("en"));
    // A one-pixel PNG.
    withLogo.logoUrl = QStringLiteral(
        "data:image/"
        "png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==");
    // Accents and the middle dot exist in the printer's Western code page and can be sent as text.
    // Arabic letters do not, which is why the next receipt is expected as an image although its
    // language is English.
    ReceiptContent accented = receipt(QStringLiteral("en"));
    accented.lines = {{.name = QStringLiteral("Café crème"), .quantity = 1, .modifierSummary = u"Large · Cheese"_s}};
    ReceiptContent arabicName = receipt(QStringLiteral("en"));
    arabicName.lines = {{.name = u"شاي"_s, .quantity = 1}};
    // The layout is decided for the whole document: one Arabic name or a logo turns the entire
    // receipt into an image.
    const struct {
        const char* name;
        ReceiptContent content;
        bool image;
    } receipts[] = {
        {"English without a logo: printer text", receipt(QStringLiteral("en")), false},
        {"English with accents and a middle dot: printer text", accented, false},
        {"English with an Arabic product name: one image", arabicName, true},
        {"Arabic: one image", receipt(QStringLiteral("ar")), true},
        {"English with a logo: one image", withLogo, true},
    };
    int jobs = 0;
    for (const auto& r : receipts) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(test::await(service().printReceipt(r.content)), PrintResult::success());
        ASSERT_TRUE(a.waitForJobs(++jobs));
        // Checked in both directions, so text drawn as an image without need fails just like an
        // image that is missing.
        EXPECT_EQ(hasRaster(a.lastJob()), r.image);
    }
    // The report is in English and has no logo, so nothing in its content calls for an image.
    EXPECT_EQ(
        test::await(service().printShiftReport({.title = QStringLiteral("Shift"), .locale = QStringLiteral("en")})),
        PrintResult::success());
    ASSERT_TRUE(a.waitForJobs(++jobs));
    EXPECT_TRUE(hasRaster(a.lastJob())) << "a shift report is always an image";

    // Tickets follow the same rule as receipts. Printer b gets nothing else in this test, so its
    // jobs are counted 1, 2 and 3.
    test::await(service().printKitchenTickets({ticket(QStringLiteral("grill"), QStringLiteral("ar"))}));
    ASSERT_TRUE(b.waitForJobs(1));
    EXPECT_TRUE(hasRaster(b.lastJob()));
    test::await(service().printKitchenTickets({ticket(QStringLiteral("grill"), QStringLiteral("en"))}));
    ASSERT_TRUE(b.waitForJobs(2));
    EXPECT_FALSE(hasRaster(b.lastJob()));
    EXPECT_TRUE(b.lastJob().plainText().contains(QStringLiteral("Burger")));

    // The language of the ticket stays English and a single note is Arabic, so the texts have to
    // be looked at as well as the locale.
    RoutedKitchenTicket arabicNote = ticket(QStringLiteral("grill"), QStringLiteral("en"));
    arabicNote.content.lines[0].notes = u"بدون بصل"_s;
    test::await(service().printKitchenTickets({arabicNote}));
    ASSERT_TRUE(b.waitForJobs(3));
    EXPECT_TRUE(hasRaster(b.lastJob())) << "an Arabic note on an English ticket prints as an image";
}

// An English receipt goes out as text and an Arabic one as an image, so running both languages
// covers the drawer command in each layout.
TEST_F(PrinterServiceTest, TheDrawerOpensOnlyWhenTheReceiptAsks)
{
    use({networkPrinter("front", PrinterRole::Receipt, &a)});
    int jobs = 0;
    for (const QString& locale : {QStringLiteral("en"), QStringLiteral("ar")}) {
        for (const bool open : {false, true}) {
            SCOPED_TRACE(locale.toStdString() + (open ? " with the drawer" : " without the drawer"));
            EXPECT_EQ(test::await(service().printReceipt(receipt(locale, open))), PrintResult::success());
            ASSERT_TRUE(a.waitForJobs(++jobs));
            // ESC p is the command that sends the pulse to the drawer. Comparing with the flag
            // demands it when asked for and forbids it otherwise.
            EXPECT_EQ(a.lastJob().commandNames().contains(QStringLiteral("ESC p")), open);
        }
    }
}

TEST_F(PrinterServiceTest, AUsbPrinterPrintsThroughTheBridge)
{
    test::FakeBridge bridge;
    // The bridge's own address replaces the default one, so the request reaches the fake started
    // for this test.
    use({usbPrinter("u", PrinterRole::Receipt, QStringLiteral("EPSON TM-T20"))}, bridge.baseUrl());
    EXPECT_EQ(test::await(service().printReceipt(receipt(QStringLiteral("en")))), PrintResult::success());
    ASSERT_EQ(bridge.requests().size(), 1);
    EXPECT_EQ(bridge.requests()[0].printerId, QStringLiteral("u"));
    // The bridge learns the printer from headers. usbPrinter() fills in a host on purpose, and the
    // missing host header shows that it was not passed on: the bridge is told one way to reach the
    // printer, not two.
    EXPECT_EQ(bridge.requests()[0].headers.value("x-printer-usb"), QByteArray("EPSON TM-T20"));
    EXPECT_FALSE(bridge.requests()[0].headers.contains("x-printer-host"));

    // The test page of an edited, unsaved USB printer goes the same way and names it.
    EXPECT_EQ(test::await(service().testDevice(usbPrinter("new", PrinterRole::Kitchen, QStringLiteral("XP-80")))),
              PrintResult::success());
    // The count includes the receipt printed first, so the test page is the second request.
    ASSERT_EQ(bridge.requests().size(), 2);
    // The body of the request is the printer's own bytes, so it is decoded like a job that arrived
    // at a network printer.
    EXPECT_TRUE(testprinter::decodeEscPos(bridge.requests()[1].body).plainText().contains(QStringLiteral("USB XP-80")));
}

}  // namespace
}  // namespace velbay
