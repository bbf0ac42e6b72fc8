// The printer setup screen offscreen, with the branch's settings in the emulator and the test printer's
// listeners as printers and bridge: who may change what, how each printer reads, the test page, the
// bridge probes, busy cards, and where an edited or added printer lands.
#include "features/printer/ui/printer_setup_screen.h"
#include "core/cloud/cloud_await.h"
#include "core/session/pos_session_notifier.h"
#include "features/printer/printer_discovery.h"
#include "features/printer/printer_settings_notifier.h"
#include "features/printer/ui/printer_card_widget.h"
#include "features/printer/ui/printer_editor_dialog.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/navigator.h"
#include "support/emulator_test.h"
#include "support/event_loop.h"
#include "support/fake_printer.h"
#include "support/network_drain.h"
#include "support/screen_window.h"
#include "support/stand_in_screen.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTcpServer>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <tuple>

namespace velbay {
namespace {

// The document that store() writes and stored() reads. Its tenant and branch have to match the
// ones open() selects, t1 and br_downtown, or the screen would load other settings than the test
// prepared.
const QString kSettingsPath = QStringLiteral("tenants/t1/config/printers/branches/br_downtown");
// The one permission that turns editing on. The first test shows that the wildcard "settings.*"
// does the same.
const QString kWrite = QStringLiteral("settings.printer.write");

// Leaves connection and role at the defaults of PrinterDevice. A width of 48 characters is what
// the card shows as "80 mm". An empty host is allowed and gives a printer that has no address yet.
PrinterDevice setupNetworkPrinter(const QString& id, const QString& name, const QString& host, int port)
{
    PrinterDevice device;
    device.id = id;
    device.name = name;
    device.host = host;
    device.port = port;
    device.paperWidthChars = 48;
    return device;
}

// A printer without a host, so its pages go through the bridge. A width of 32 characters reads "58
// mm" on the card, and the role is set so that the card's role label can be checked.
PrinterDevice setupUsbPrinter(const QString& id, const QString& name, const QString& usbName)
{
    PrinterDevice device;
    device.id = id;
    device.name = name;
    device.connection = PrinterConnection::Usb;
    device.usbName = usbName;
    device.paperWidthChars = 32;
    device.role = PrinterRole::Kitchen;
    return device;
}

// Gives an address where nothing listens. Port 0 lets the system pick a free port, and the server
// closes when the function returns, so a later connection to that port is refused at once instead
// of running into a timeout.
QString closedUrl()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
}

// Each test first puts settings into the emulator with store(), then calls open() to sign a user
// in and push the screen, and then reaches widgets by object name. Page widgets are looked up on
// the navigator's top page; snack bars and dialogs are looked up from the whole window.
class PrinterSetupScreenTest : public test::EmulatorTest {
protected:
    static void SetUpTestSuite() { AppTheme::applyLight(*qApp); }

    void SetUp() override
    {
        test::EmulatorTest::SetUp();
        // A skip in the base class only leaves the base's own SetUp, so it has to be asked for
        // here before the container is used.
        if (IsSkipped()) {
            return;
        }
        // The tests compare English texts, so the language is fixed before any screen is built.
        container().read(localeProvider).setLocale(QStringLiteral("en"));
        m_navigator = m_window.open(container(), {.size = {1024, 768}});
    }

    void TearDown() override
    {
        // m_cloud is empty when the base class skipped the test; then there is neither a navigator
        // to delete nor a container to read. Otherwise the navigator goes first and the requests
        // still open are ended after it.
        if (m_cloud) {
            delete m_navigator;
            test::abortInFlight(container().read(printerNetworkProvider));
        }
    }

    Container& container() { return m_cloud->container(); }

    // The bridge candidates of detection: this test's, never the machine's own ports 9101 and 9100.
    void detectFrom(QStringList candidates)
    {
        // The list is captured by value because the factory runs later, after detectFrom has
        // returned. The tests call this before open(), so the screen finds the override in place.
        // The scan prefix keeps the search for printers on loopback addresses.
        container().overrideProvider(printerDiscoveryProvider, [candidates](Container& c) {
            return std::make_unique<PrinterDiscovery>(
                c.read(printerNetworkProvider),
                PrinterDiscovery::Targets{.scanPrefixes = QStringList{QStringLiteral("127.0.0.")},
                                          .bridgeCandidates = candidates});
        });
    }

    // Writes straight to the emulator and not through the settings notifier, so the screen has to
    // load the settings as it would from the cloud. Call it before open().
    void store(const PrinterSettings& settings)
    {
        m_cloud->put(kSettingsPath, cloud::mapFromJson(nlohmann::json(settings.toJson())));
    }
    // Reads the document anew on each call. Its updateTime moves with a write, which lets a test
    // prove that none took place.
    cloud::DocumentSnapshot stored() { return m_cloud->get(kSettingsPath); }

    PrinterSetupScreen* open(QStringList permissions)
    {
        PosSessionNotifier& session = container().read(posSessionProvider);
        session.setTenant(QStringLiteral("t1"));
        session.setCashier({.branchIds = {},
                            .cashierId = QStringLiteral("u1"),
                            .cashierName = QStringLiteral("Mona"),
                            .permissions = std::move(permissions),
                            .roleId = QStringLiteral("manager"),
                            .tenantId = QStringLiteral("t1")});
        session.selectBranch(QStringLiteral("br_downtown"), QStringLiteral("Downtown"));
        m_navigator->push(new test::StandInScreen(container(), QStringLiteral("Hub")));
        auto* screen = new PrinterSetupScreen(container());
        m_navigator->push(screen);
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
        // function returns the screen.
        EXPECT_TRUE(test::waitUntil([this] { return container().read(printerSettingsProvider).value().isReady(); }));
        test::settle();
        return screen;
    }

    // Searches the top page only, so a page further down with a widget of the same name is not
    // found. The result is null when there is none, which shown() accepts but a direct call on the
    // pointer does not.
    template <class W>
    W* find(const char* name) const
    {
        return m_navigator->top()->findChild<W*>(QString::fromLatin1(name));
    }
    // Null counts as not shown. isVisibleTo asks whether the widget would be visible if the top
    // page were, so the answer does not depend on the window itself being on a display.
    bool shown(QWidget* widget) const { return widget && widget->isVisibleTo(m_navigator->top()); }
    // Leaves out cards that exist but are hidden. The tests use the index in this list as the
    // printer's place in the stored list.
    QList<PrinterCardWidget*> cards() const
    {
        QList<PrinterCardWidget*> shownCards;
        for (auto* card : m_navigator->top()->findChildren<PrinterCardWidget*>()) {
            if (card->isVisibleTo(m_navigator->top())) {
                shownCards.append(card);
            }
        }
        return shownCards;
    }
    // Searches inside one card, since the object names repeat from card to card.
    template <class W>
    static W* part(PrinterCardWidget* card, const char* name)
    {
        return card->findChild<W*>(QString::fromLatin1(name));
    }
    QLabel* snackBar() const { return m_window.findChild<QLabel*>(QStringLiteral("snackBar")); }
    // Waits for the text to appear. A bar that already carries the same words satisfies it at
    // once, so repeated actions need a second sign, such as the printer's job count or the number
    // of cards.
    bool snackBarSays(const QString& text) const
    {
        return test::waitUntil([this, text] { return snackBar() && snackBar()->text() == text; });
    }
    // Needs a snack bar to exist; callers wait for one first.
    QString snackBarTone() const { return snackBar()->property("tone").toString(); }

    test::ScreenWindow m_window;
    // Stays null when SetUp skips. TearDown deletes it while m_window is still alive.
    Navigator* m_navigator = nullptr;
};

// Runs four users over the same stored settings and a single printer. Each of them prints a test
// page, and at the end the document's update time shows that none of the four pages wrote the
// settings.
TEST_F(PrinterSetupScreenTest, OnlyAUserWhoMayChangeThePrintersSeesTheBridgeAndTheEditingButAnyoneMayTestPrint)
{
    test::FakePrinter printer;
    // The bridge address is dead on purpose: a network printer is reached directly, so its test
    // page has to arrive without any bridge.
    const PrinterSettings settings{
        closedUrl(),
        {setupNetworkPrinter(QStringLiteral("p1"), QStringLiteral("Front"), printer.host(), printer.port())}};
    store(settings);
    const cloud::Timestamp written = stored().updateTime;

    // No permission and an unrelated one hide the editing; the exact permission and the wildcard
    // above it show it.
    const struct {
        QStringList permissions;
        bool editing;
    } users[] = {
        {{}, false}, {{QStringLiteral("pos.sell")}, false}, {{kWrite}, true}, {{QStringLiteral("settings.*")}, true}};
    for (const auto& user : users) {
        SCOPED_TRACE(user.permissions.join(u',').toStdString());
        open(user.permissions);
        EXPECT_EQ(shown(find<QWidget>("bridgeSection")), user.editing);
        EXPECT_EQ(shown(find<QPushButton>("addPrinterButton")), user.editing);
        // Stops the test here when no card is shown, because first() on an empty list is not
        // allowed.
        ASSERT_EQ(cards().size(), 1);
        PrinterCardWidget* card = cards().first();
        EXPECT_EQ(shown(part<QCheckBox>(card, "enabledSwitch")), user.editing);
        EXPECT_EQ(shown(part<QPushButton>(card, "editPrinterButton")), user.editing);
        EXPECT_EQ(shown(part<QToolButton>(card, "deletePrinterButton")), user.editing);
        ASSERT_TRUE(shown(part<QPushButton>(card, "testPrintButton")));
        // The printer keeps its jobs from user to user, so the count is taken before the click.
        // For the second user it is 1, and the wait below is for 2.
        const int jobs = static_cast<int>(printer.jobs().size());
        part<QPushButton>(card, "testPrintButton")->click();
        ASSERT_TRUE(snackBarSays(QStringLiteral("Test print sent.")));
        ASSERT_TRUE(printer.waitForJobs(jobs + 1));
        // Takes this user's screen away, so that the next open() builds a new one under the next
        // permissions.
        m_navigator->clearTo(new test::StandInScreen(container(), QStringLiteral("Elsewhere")));
        test::settle();
    }
    // The field held the stored address: nobody's test page wrote the settings.
    EXPECT_EQ(stored().updateTime, written);
    EXPECT_EQ(container().read(printerSettingsProvider).current(), settings);
}

// The stored address is dead and the printer is a USB one, so the page can only arrive if the
// address typed in the field is used.
TEST_F(PrinterSetupScreenTest, TestPrintStoresAChangedBridgeAddressOnlyForAUserWhoMayChangeIt)
{
    test::FakeBridge bridge;
    const PrinterSettings settings{
        closedUrl(), {setupUsbPrinter(QStringLiteral("k"), QStringLiteral("Kitchen"), QStringLiteral("Kitchen-USB"))}};
    store(settings);
    open({kWrite});
    // The two leading spaces have to be trimmed: the checks below expect the bare address, both in
    // the notifier and in the document.
    find<QLineEdit>("bridgeUrlField")->setText(QStringLiteral("  ") + bridge.baseUrl());
    part<QPushButton>(cards().first(), "testPrintButton")->click();
    ASSERT_TRUE(snackBarSays(QStringLiteral("Test print sent.")));
    ASSERT_EQ(bridge.requests().size(), 1) << "the page went through the address in the field";
    EXPECT_EQ(container().read(printerSettingsProvider).current()->bridgeBaseUrl, bridge.baseUrl());
    // The notifier already holds the new address at this point, while the write to the emulator is
    // waited for.
    ASSERT_TRUE(test::waitUntil([this, &bridge] {
        const cloud::DocumentSnapshot document = stored();
        const cloud::Value* field = document.field(QStringLiteral("bridgeBaseUrl"));
        return field && field->stringValue() == bridge.baseUrl();
    }));
}

TEST_F(PrinterSetupScreenTest, EachCardSaysHowItsPrinterIsReached)
{
    PrinterDevice unaddressed = setupNetworkPrinter(QStringLiteral("n0"), QStringLiteral("Bar"), QString(), 9100);
    store({PrinterSettings::kDefaultBridgeBaseUrl,
           {unaddressed, setupUsbPrinter(QStringLiteral("u"), QStringLiteral("Kitchen"), QStringLiteral("POS-80")),
            setupNetworkPrinter(QStringLiteral("n1"), QStringLiteral("Front"), QStringLiteral("10.0.0.7"), 9101)}});
    open({kWrite});
    EXPECT_FALSE(shown(find<QLabel>("printersEmpty")));
    ASSERT_EQ(cards().size(), 3);
    // The rows follow the order of the stored printers. Without a host the card warns and cannot
    // test; a USB printer can test but is not direct, as it goes through the bridge; a host with a
    // port is both direct and testable.
    const struct {
        const char* address;
        bool warning;
        bool direct;
        bool testable;
        const char* paper;
    } expected[] = {
        {"No IP set", true, false, false, "80 mm"},
        {"USB · POS-80", false, false, true, "58 mm"},
        {"10.0.0.7:9101", false, true, true, "80 mm"},
    };
    for (int i = 0; i < 3; ++i) {
        PrinterCardWidget* card = cards()[i];
        SCOPED_TRACE(expected[i].address);
        EXPECT_EQ(part<QLabel>(card, "printerAddress")->text(), QString::fromUtf8(expected[i].address));
        EXPECT_EQ(part<QLabel>(card, "printerAddress")->property("warning").toBool(), expected[i].warning);
        EXPECT_EQ(shown(part<QLabel>(card, "printerDirect")), expected[i].direct);
        EXPECT_EQ(part<QPushButton>(card, "testPrintButton")->isEnabled(), expected[i].testable);
        EXPECT_EQ(part<QLabel>(card, "printerPaper")->text(), QString::fromUtf8(expected[i].paper));
    }
    EXPECT_EQ(part<QLabel>(cards()[1], "printerRole")->text(), QStringLiteral("Kitchen"));

    // Giving the first printer a host makes it testable and direct.
    unaddressed.host = QStringLiteral("10.0.0.8");
    test::await(container().read(printerSettingsProvider).upsertDevice(unaddressed));
    test::settle();
    EXPECT_EQ(part<QLabel>(cards()[0], "printerAddress")->text(), QStringLiteral("10.0.0.8:9100"));
    EXPECT_TRUE(shown(part<QLabel>(cards()[0], "printerDirect")));
    EXPECT_TRUE(part<QPushButton>(cards()[0], "testPrintButton")->isEnabled());
    // Switched off, it cannot test print.
    part<QCheckBox>(cards()[0], "enabledSwitch")->click();
    ASSERT_TRUE(test::waitUntil(
        [this] { return !container().read(printerSettingsProvider).current()->devices.first().enabled; }));
    EXPECT_FALSE(part<QPushButton>(cards()[0], "testPrintButton")->isEnabled());
    EXPECT_FALSE(part<QCheckBox>(cards()[0], "enabledSwitch")->isChecked());
}

TEST_F(PrinterSetupScreenTest, AnEmptyListSaysSo)
{
    store({PrinterSettings::kDefaultBridgeBaseUrl, {}});
    // Opened without permissions: the message is also there for a user who cannot add a printer.
    open({});
    EXPECT_TRUE(cards().isEmpty());
    EXPECT_EQ(find<QLabel>("printersEmpty")->text(), QStringLiteral("No printers yet. Add one to start printing."));
    EXPECT_TRUE(shown(find<QLabel>("printersEmpty")));
}

TEST_F(PrinterSetupScreenTest, ATestPageNamesItsPrinterAndAFailureShowsTheTransportsWordsInRed)
{
    test::FakePrinter printer;
    // Only the port of this address is used, for the second printer. A connection to it is
    // refused, which makes the failure quick.
    const QString dead = closedUrl();
    store({PrinterSettings::kDefaultBridgeBaseUrl,
           {setupNetworkPrinter(QStringLiteral("p1"), QStringLiteral("Front counter"), printer.host(), printer.port()),
            setupNetworkPrinter(QStringLiteral("p2"), QStringLiteral("Gone"), QStringLiteral("127.0.0.1"),
                                QUrl(dead).port())}});
    open({kWrite});
    part<QPushButton>(cards()[0], "testPrintButton")->click();
    ASSERT_TRUE(snackBarSays(QStringLiteral("Test print sent.")));
    ASSERT_TRUE(printer.waitForJobs(1));
    const QString page = printer.lastJob().plainText();
    EXPECT_TRUE(page.contains(QStringLiteral("Front counter"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("127.0.0.1:%1").arg(printer.port()))) << page.toStdString();

    part<QPushButton>(cards()[1], "testPrintButton")->click();
    // Waits for the tone and not for a text, because the bar of the first print may still be there
    // and the error's wording comes from the transport.
    ASSERT_TRUE(test::waitUntil([this] { return snackBar() && snackBarTone() == QStringLiteral("error"); }));
    EXPECT_FALSE(snackBar()->text().isEmpty());
    EXPECT_NE(snackBar()->text(), QStringLiteral("Something went wrong. Please try again."))
        << "the transport's own words";
}

TEST_F(PrinterSetupScreenTest, WhileATestPageRunsOnlyItsCardIsBusy)
{
    test::FakeBridge bridge;
    // Set before the click, so the request stays open and the busy state can be looked at for as
    // long as needed.
    bridge.neverAnswer();
    store({bridge.baseUrl(),
           {setupUsbPrinter(QStringLiteral("u"), QStringLiteral("Kitchen"), QStringLiteral("Kitchen-USB")),
            setupNetworkPrinter(QStringLiteral("n"), QStringLiteral("Front"), QStringLiteral("10.0.0.7"), 9100)}});
    auto* screen = open({kWrite});
    PrinterCardWidget* busy = cards()[0];
    PrinterCardWidget* other = cards()[1];
    part<QPushButton>(busy, "testPrintButton")->click();
    // Once the bridge holds the request, the page is certainly under way, and the checks below see
    // the card in the middle of printing.
    ASSERT_TRUE(test::waitUntil([&] { return bridge.requests().size() == 1; }));
    EXPECT_EQ(screen->busyPrinterId(), QStringLiteral("u"));
    EXPECT_FALSE(part<QPushButton>(busy, "editPrinterButton")->isEnabled());
    EXPECT_FALSE(part<QToolButton>(busy, "deletePrinterButton")->isEnabled());
    // The button gives way to the progress indicator on the busy card only.
    EXPECT_FALSE(shown(part<QPushButton>(busy, "testPrintButton")));
    EXPECT_TRUE(shown(part<QWidget>(busy, "testPrintProgress")));
    EXPECT_TRUE(part<QPushButton>(other, "editPrinterButton")->isEnabled());
    EXPECT_TRUE(part<QToolButton>(other, "deletePrinterButton")->isEnabled());
    EXPECT_TRUE(shown(part<QPushButton>(other, "testPrintButton")));

    // The bridge never answers: the request ends, and the failure is said.
    test::abortInFlight(container().read(printerNetworkProvider));
    ASSERT_TRUE(test::waitUntil([&] { return !screen->busyPrinterId(); }));
    EXPECT_TRUE(part<QPushButton>(busy, "editPrinterButton")->isEnabled());
    EXPECT_EQ(snackBarTone(), QStringLiteral("error"));
}

TEST_F(PrinterSetupScreenTest, TheBridgeProbes)
{
    test::FakeBridge bridge;
    const QString nobody = closedUrl();
    // The only candidate is a dead address, so the detection at the end of this test has to fail
    // whatever runs on the machine.
    detectFrom({nobody});
    store({PrinterSettings::kDefaultBridgeBaseUrl, {}});
    auto* screen = open({kWrite});
    auto* field = find<QLineEdit>("bridgeUrlField");
    EXPECT_EQ(field->text(), PrinterSettings::kDefaultBridgeBaseUrl) << "the field starts from the stored address";

    // An empty field tests nothing.
    field->setText(QStringLiteral("   "));
    find<QPushButton>("testBridgeButton")->click();
    test::settle();
    EXPECT_FALSE(screen->isBridgeBusy());
    EXPECT_FALSE(snackBar());

    field->setText(bridge.baseUrl());
    find<QPushButton>("testBridgeButton")->click();
    // Checked right after the click with no event loop in between: the screen has to become busy
    // within the click itself, and detection is locked for as long as the test runs.
    EXPECT_TRUE(screen->isBridgeBusy());
    EXPECT_FALSE(find<QPushButton>("detectBridgeButton")->isEnabled());
    ASSERT_TRUE(snackBarSays(QStringLiteral("Bridge reachable.")));
    EXPECT_TRUE(find<QPushButton>("detectBridgeButton")->isEnabled());

    // A scheme the bridge cannot be reached by is reported as an invalid address, in other words
    // than a failed connection.
    field->setText(QStringLiteral("ftp://127.0.0.1:1"));
    find<QPushButton>("testBridgeButton")->click();
    ASSERT_TRUE(snackBarSays(QStringLiteral("Bridge unreachable (invalid address)")));
    EXPECT_EQ(snackBarTone(), QStringLiteral("error"));

    // Nothing answers detection: the field stays as typed and nothing is stored.
    field->setText(QStringLiteral("http://typed:9101"));
    find<QPushButton>("detectBridgeButton")->click();
    // The bar of the previous step also begins with "Bridge unreachable (", so its exact text is
    // excluded; otherwise the wait would end before detection had said anything.
    ASSERT_TRUE(test::waitUntil([this] {
        return snackBar() && snackBar()->text().startsWith(QStringLiteral("Bridge unreachable (")) &&
               snackBar()->text() != QStringLiteral("Bridge unreachable (invalid address)");
    }));
    // With a candidate that was tried and failed, the message gives that failure and not the
    // general "no local bridge".
    EXPECT_NE(snackBar()->text(), QStringLiteral("Bridge unreachable (no local bridge)")) << "the connection's error";
    EXPECT_EQ(field->text(), QStringLiteral("http://typed:9101"));
    EXPECT_EQ(container().read(printerSettingsProvider).current()->bridgeBaseUrl,
              PrinterSettings::kDefaultBridgeBaseUrl);
}

TEST_F(PrinterSetupScreenTest, DetectingTheBridgeStoresItsLanAddress)
{
    test::FakeBridge bridge;
    // The first candidate is dead and the second answers, so detection has to pass over a failure
    // and go on to the next address.
    detectFrom({closedUrl(), bridge.baseUrl()});
    store({PrinterSettings::kDefaultBridgeBaseUrl, {}});
    open({kWrite});
    // Detection stores what it finds by itself: the field and the settings both change without a
    // further click.
    find<QPushButton>("detectBridgeButton")->click();
    ASSERT_TRUE(snackBarSays(QStringLiteral("Saved.")));
    EXPECT_EQ(find<QLineEdit>("bridgeUrlField")->text(), bridge.baseUrl());
    EXPECT_EQ(container().read(printerSettingsProvider).current()->bridgeBaseUrl, bridge.baseUrl());
}

TEST_F(PrinterSetupScreenTest, AnEditedPrinterKeepsItsPlaceAnAddedOneComesLastADeletedOneGoes)
{
    store({PrinterSettings::kDefaultBridgeBaseUrl,
           {setupNetworkPrinter(QStringLiteral("a"), QStringLiteral("First"), QStringLiteral("10.0.0.1"), 9100),
            setupNetworkPrinter(QStringLiteral("b"), QStringLiteral("Second"), QStringLiteral("10.0.0.2"), 9100)}});
    open({kWrite});
    // Reads the names from the visible cards, so the order compared is the one the user sees.
    const auto names = [this] {
        QStringList shownNames;
        for (PrinterCardWidget* card : cards()) {
            shownNames.append(part<QLabel>(card, "printerName")->text());
        }
        return shownNames;
    };
    // Searched from the window, as the dialog is not looked up among the page's widgets. The
    // result is null while no editor exists.
    const auto editor = [this] { return m_window.findChild<PrinterEditorDialog*>(); };

    part<QPushButton>(cards()[0], "editPrinterButton")->click();
    ASSERT_TRUE(test::waitUntil([&] { return editor() != nullptr; }));
    editor()->findChild<QLineEdit*>(QStringLiteral("printerNameField"))->setText(QStringLiteral("First, renamed"));
    editor()->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
    ASSERT_TRUE(snackBarSays(QStringLiteral("Saved.")));
    EXPECT_EQ(names(), QStringList({"First, renamed", "Second"}));

    find<QPushButton>("addPrinterButton")->click();
    ASSERT_TRUE(test::waitUntil([&] { return editor() != nullptr; }));
    editor()->findChild<QLineEdit*>(QStringLiteral("printerNameField"))->setText(QStringLiteral("Third"));
    editor()->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
    // Waits for the third card and not for "Saved.", which the first save may have left on the
    // bar.
    ASSERT_TRUE(test::waitUntil([&] { return names().size() == 3; }));
    EXPECT_EQ(names(), QStringList({"First, renamed", "Second", "Third"}));

    // Delete asks first; only "Delete" removes.
    part<QToolButton>(cards()[1], "deletePrinterButton")->click();
    test::settle();
    auto* message = m_window.findChild<QLabel*>(QStringLiteral("dialogMessage"));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), QStringLiteral("Remove \"Second\"?"));
    // Refusing keeps all three printers, so index 1 is still "Second" when delete is clicked
    // again.
    m_window.findChild<QPushButton*>(QStringLiteral("refuseButton"))->click();
    test::settle();
    EXPECT_EQ(names().size(), 3);
    part<QToolButton>(cards()[1], "deletePrinterButton")->click();
    test::settle();
    m_window.findChild<QPushButton*>(QStringLiteral("confirmButton"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return names().size() == 2; }));
    EXPECT_EQ(names(), QStringList({"First, renamed", "Third"}));
}

// Not a check: with VELBAY_SCREENSHOT_DIR set, writes the screen with three printers (one printing), its
// delete dialog, and the editor (a network printer with printers found, a USB printer with the bridge's
// printers, the category tiles open) in both languages there, at the till's smallest screen.
TEST_F(PrinterSetupScreenTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("VELBAY_SCREENSHOT_DIR");
    // Leaves before anything is set up, so an ordinary run skips this test at little cost.
    if (folder.isEmpty()) {
        GTEST_SKIP() << "VELBAY_SCREENSHOT_DIR not set";
    }
    QDir().mkpath(folder);
    QTcpServer found1;
    QTcpServer found2;
    ASSERT_TRUE(found1.listen(QHostAddress(QStringLiteral("127.0.0.31")), 0));
    // The editor's scan is given a single port, so both listeners have to share it. That works
    // because they sit on different loopback addresses.
    ASSERT_TRUE(found2.listen(QHostAddress(QStringLiteral("127.0.0.47")), found1.serverPort()));
    test::FakeBridge bridge;
    bridge.neverAnswer();
    using cloud::Map;
    using cloud::Value;
    m_cloud->put(QStringLiteral("tenants/t1/config/channels/items/ch_app"),
                 Map{{"name", Value("Delivery app")}, {"name_ar", Value("تطبيق التوصيل")}});
    m_cloud->put(QStringLiteral("tenants/t1/config/channels/items/ch_phone"),
                 Map{{"name", Value("Phone")}, {"name_ar", Value("الهاتف")}});
    m_cloud->put(QStringLiteral("tenants/t1/categories/cat_burgers"),
                 Map{{"name_en", Value("Burgers")}, {"name_ar", Value("برجر")}});
    m_cloud->put(QStringLiteral("tenants/t1/categories/cat_drinks"),
                 Map{{"name_en", Value("Drinks")}, {"name_ar", Value("مشروبات")}});
    const std::tuple<const char*, const char*, const char*, const char*> products[] = {
        {"p_classic", "Classic burger", "برجر كلاسيك", "cat_burgers"},
        {"p_cheese", "Cheese burger", "تشيز برجر", "cat_burgers"},
        {"p_chicken", "Chicken burger", "برجر دجاج", "cat_burgers"},
        {"p_cola", "Cola", "كولا", "cat_drinks"},
        {"p_water", "Water", "مياه", "cat_drinks"},
        {"p_sauce", "Extra sauce", "صوص إضافي", ""},
    };
    for (const auto& [id, en, ar, category] : products) {
        m_cloud->put(QStringLiteral("tenants/t1/products/") + QLatin1String(id),
                     Map{{"name_en", Value(en)}, {"name_ar", Value(ar)}, {"categoryId", Value(category)}});
    }
    // Routes one whole category, burgers, one product from the other category, cola, and one
    // channel, so the editor has both a fully and a partly chosen category to draw.
    PrinterDevice kitchen =
        setupUsbPrinter(QStringLiteral("k"), QStringLiteral("Kitchen"), QStringLiteral("Kitchen-USB"));
    kitchen.categoryIds = {QStringLiteral("cat_burgers")};
    kitchen.productIds = {QStringLiteral("p_cola")};
    kitchen.modules = {QStringLiteral("ch_app")};
    store({bridge.baseUrl(),
           {setupNetworkPrinter(QStringLiteral("front"), QStringLiteral("Front receipt"), QStringLiteral("127.0.0.1"),
                                9110),
            kitchen, setupNetworkPrinter(QStringLiteral("bar"), QStringLiteral("Bar"), QString(), 9100)}});
    m_window.resize(1024, 600);

    // Hides every snack bar before the picture is taken and names the file by step and language,
    // for example printer_setup_printers_en.png.
    const auto capture = [&](const char* name, const QString& language) {
        test::settle();
        QTest::qWait(150);
        for (QLabel* bar : m_window.findChildren<QLabel*>(QStringLiteral("snackBar"))) {
            bar->hide();  // what an earlier step said
        }
        m_window.grab().save(QDir(folder).filePath(QStringLiteral("%1_%2.png").arg(QLatin1String(name), language)));
    };
    const auto editor = [this] { return m_window.findChild<PrinterEditorDialog*>(); };
    // Closes by cancelling, so the port typed for the scan is not stored and the next language
    // starts from the same printers.
    const auto closeEditor = [&] {
        editor()->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
        test::settle();
    };
    // Each round goes through the same steps and has to leave things as it found them: three
    // printers, a bridge that does not answer, and no setup screen open.
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("ar")}) {
        container().read(localeProvider).setLocale(language);
        // Changing the locale is not relied on to turn the window around, so its direction is set
        // here, right to left for Arabic.
        m_window.setLayoutDirection(container().read(localeProvider).localizations().direction());
        open({kWrite});
        // The editors show categories, products and channels by name, so the pictures need this
        // data loaded first.
        ASSERT_TRUE(test::waitUntil([this] { return container().read(printerRoutingDataProvider).value().isReady(); }));
        // The bridge keeps the requests of the first language, so the wait below compares with the
        // count before the click and not with a fixed number.
        const qsizetype printed = bridge.requests().size();
        part<QPushButton>(cards()[1], "testPrintButton")->click();  // the bridge never answers: it stays busy
        ASSERT_TRUE(test::waitUntil([&] { return bridge.requests().size() > printed; }));
        capture("printer_setup_printers", language);

        part<QToolButton>(cards()[0], "deletePrinterButton")->click();
        capture("printer_setup_delete", language);
        m_window.findChild<QPushButton*>(QStringLiteral("refuseButton"))->click();
        test::settle();

        part<QPushButton>(cards()[0], "editPrinterButton")->click();
        ASSERT_TRUE(test::waitUntil([&] { return editor() != nullptr; }));
        // Replaces the printer's own port by the one both listeners use; the scan then finds two
        // hosts, which the wait below counts as chips.
        editor()->findChild<QLineEdit*>(QStringLiteral("portField"))->setText(QString::number(found1.serverPort()));
        editor()->findChild<QPushButton*>(QStringLiteral("scanButton"))->click();
        ASSERT_TRUE(test::waitUntil(
            [&] { return editor()->findChildren<QPushButton*>(QStringLiteral("foundHostChip")).size() == 2; }));
        capture("printer_editor_network", language);
        closeEditor();

        // Ends the hanging test page. A busy card keeps its edit button disabled, so without this
        // the click on Kitchen's edit button would do nothing.
        test::abortInFlight(container().read(printerNetworkProvider));
        // The editor asks the bridge for its printers, so the bridge has to answer from here until
        // the editor is closed.
        bridge.answer(200, "{}");
        part<QPushButton>(cards()[1], "editPrinterButton")->click();
        ASSERT_TRUE(test::waitUntil([&] {
            return editor() && editor()->findChildren<QPushButton*>(QStringLiteral("systemPrinterChip")).size() == 2;
        }));
        capture("printer_editor_usb", language);
        auto* body = editor()->findChild<QScrollArea*>(QStringLiteral("editorBody"));
        for (auto* header : editor()->findChildren<QPushButton*>(QStringLiteral("categoryTileHeader"))) {
            header->click();
        }
        // The opened tiles need to be laid out before the scroll bar's maximum is read, or the
        // picture would stop short of the end.
        test::settle();
        body->verticalScrollBar()->setValue(body->verticalScrollBar()->maximum());
        capture("printer_editor_categories", language);
        closeEditor();
        // Silent again, so that the next language's test page also stays busy for its first
        // picture.
        bridge.neverAnswer();
        m_navigator->clearTo(new test::StandInScreen(container(), QStringLiteral("Elsewhere")));
        test::settle();
    }
}

}  // namespace
}  // namespace velbay
