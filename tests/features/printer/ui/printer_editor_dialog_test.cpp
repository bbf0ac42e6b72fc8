// The printer editor offscreen: what it opens with, how the routing filters behave, what it answers, and
// the address helpers against loopback (a listening printer, a stand-in bridge).
#include "features/printer/ui/printer_editor_dialog.h"
#include "core/cloud/cloud_await.h"
#include "features/printer/printer_editor_form.h"
#include "features/printer/printer_network.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "support/emulator_container.h"
#include "support/event_loop.h"
#include "support/http_stub.h"
#include "support/network_drain.h"
#include "support/test_container.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace velbay {
namespace {

// Drives the printer editor as a user would, by finding its widgets through their object names,
// clicking and typing, and then reading the device the dialog answers with. The fixture holds the
// container and the one open dialog; opening another replaces it, and saving leaves it in place,
// so a test can change something and save again. A sample printer and a small catalogue feed the
// dialog, while a local server and an HTTP stub play the printer and the bridge. The last test
// instead opens the editor through its awaitable function over a parent window, where closing the
// dialog delivers the answer.
PrinterDevice editedPrinter(const QString& id, PrinterConnection connection = PrinterConnection::Network)
{
    PrinterDevice device;
    device.id = id;
    device.name = QStringLiteral("Bar");
    device.connection = connection;
    device.host = QStringLiteral("10.0.0.7");
    // Differs from the 9100 a new printer gets, so a port that was kept can be told from one that
    // was defaulted. The Kitchen role below differs from the default in the same way.
    device.port = 9101;
    device.paperWidthChars = 32;
    device.role = PrinterRole::Kitchen;
    return device;
}

// Five burgers, a drink, and products without a listed category (none, or a deleted one).
RoutingData catalogue()
{
    RoutingData routing;
    // Only ch_app has an Arabic name; the empty ones make an Arabic display fall back to the first
    // name.
    routing.channels = {{"ch_app", "App", "التطبيق"}, {"ch_phone", "Phone", ""}, {"ch_web", "Web", ""}};
    // cat_empty has no products on purpose, which gives its tile a text of its own instead of a
    // count.
    routing.categories = {{"cat_burgers", "Burgers", "برجر"}, {"cat_drinks", "Drinks", ""}, {"cat_empty", "Empty", ""}};
    for (const char* id : {"b1", "b2", "b3", "b4", "b5"}) {
        routing.products.append({id, QStringLiteral("Burger ") + QLatin1String(id), "", "cat_burgers"});
    }
    routing.products.append({"cola", "Cola", "", "cat_drinks"});
    // The two ways to end up uncategorized: no category id at all, and an id that no listed
    // category has.
    routing.products.append({"loose", "Loose", "", ""});
    routing.products.append({"orphan", "Orphan", "", "cat_deleted"});
    return routing;
}

class PrinterEditorTest : public ::testing::Test {
protected:
    // Runs once for the suite and needs a running QApplication, because it dereferences qApp.
    static void SetUpTestSuite() { AppTheme::applyLight(*qApp); }

    // The expected texts are English, so the locale is set before a dialog is built.
    PrinterEditorTest() { m_test.container().read(localeProvider).setLocale(QStringLiteral("en")); }

    void TearDown() override
    {
        // The dialog goes first, while the container it was given is still alive, so requests
        // aborted on the next line have no dialog left to report to.
        m_dialog.reset();
        test::abortInFlight(m_test.container().read(printerNetworkProvider));
    }

    // Replaces the dialog of an earlier call. The old one is destroyed together with its widgets,
    // so a pointer or chip list taken from it must not be used afterwards.
    PrinterEditorDialog* open(std::optional<PrinterDevice> device, QString bridgeUrl = {}, RoutingData routing = {})
    {
        m_dialog = std::make_unique<PrinterEditorDialog>(m_test.container(), std::move(device), std::move(bridgeUrl),
                                                         std::move(routing));
        m_dialog->resize(640, 900);
        // Qt reports a child as visible only when its window is shown too, so the visibility
        // checks in the tests depend on this.
        m_dialog->show();
        test::settle();
        return m_dialog.get();
    }
    // Gives the first widget with that name and type, or null when there is none. Some tests rely
    // on the null to show that a part was never built, as opposed to hidden; the helpers that
    // dereference the result need the widget to exist.
    template <class W>
    W* find(const char* name) const
    {
        return m_dialog->findChild<W*>(QString::fromLatin1(name));
    }
    QLineEdit* field(const char* name) const { return find<QLineEdit>(name); }
    bool checked(const char* name) const { return find<QPushButton>(name)->isChecked(); }
    // Tests index into this list and expect the order of the catalogue, so that the first channel
    // chip is ch_app and the third ch_web.
    QList<QPushButton*> chips(const char* name) const
    {
        return m_dialog->findChildren<QPushButton*>(QString::fromLatin1(name));
    }
    QStringList chipTexts(const char* name) const
    {
        QStringList texts;
        for (QPushButton* chip : chips(name)) {
            texts.append(chip->text());
        }
        return texts;
    }
    // All tiles share one object name, and the categoryId property tells them apart. An empty id
    // finds the uncategorized tile.
    QFrame* tile(const QString& categoryId) const
    {
        for (QFrame* frame : m_dialog->findChildren<QFrame*>(QStringLiteral("categoryTile"))) {
            if (frame->property("categoryId").toString() == categoryId) {
                return frame;
            }
        }
        return nullptr;
    }
    // The category must have a tile, since the result of the lookup is dereferenced unchecked.
    QString subtitle(const QString& categoryId) const
    {
        return tile(categoryId)->findChild<QLabel*>(QStringLiteral("categoryTileSubtitle"))->text();
    }
    // Searches the whole dialog, so a switch is found whichever tile holds it and whether or not
    // that tile was opened.
    QCheckBox* productSwitch(const QString& productId) const
    {
        for (QCheckBox* box : m_dialog->findChildren<QCheckBox*>(QStringLiteral("productSwitch"))) {
            if (box->property("productId").toString() == productId) {
                return box;
            }
        }
        return nullptr;
    }
    void save() { find<QPushButton>("saveButton")->click(); }

    // Declared before the dialog so that it is destroyed after it.
    test::TestContainer m_test;
    std::unique_ptr<PrinterEditorDialog> m_dialog;
};

TEST_F(PrinterEditorTest, ANewPrinterOpensEmptyOnTheNetworkForReceiptsOn80mm)
{
    open(std::nullopt, QString(), catalogue());
    EXPECT_EQ(find<QLabel>("dialogTitle")->text(), QStringLiteral("Add printer"));
    EXPECT_EQ(field("printerNameField")->text(), QString());
    EXPECT_TRUE(checked("connectionNetwork"));
    EXPECT_FALSE(checked("connectionUsb"));
    EXPECT_TRUE(find<QWidget>("networkSection")->isVisible());
    EXPECT_FALSE(find<QWidget>("usbSection")->isVisible());
    EXPECT_EQ(field("hostField")->text(), QString());
    EXPECT_EQ(field("portField")->text(), QStringLiteral("9100"));
    EXPECT_TRUE(checked("roleReceipt"));
    EXPECT_TRUE(checked("paper80"));
    EXPECT_FALSE(checked("paper58"));
    // No chip checked means no restriction, which is what the heading's "leave empty for all"
    // tells the user.
    for (QPushButton* chip : chips("channelChip")) {
        EXPECT_FALSE(chip->isChecked()) << chip->text().toStdString();
    }
    EXPECT_EQ(find<QLabel>("modulesHeading")->text(), QStringLiteral("Modules (leave empty for all)"));
    // The subtitle shows chosen products over all products of the category, here none of five.
    EXPECT_EQ(subtitle(QStringLiteral("cat_burgers")), QStringLiteral("0 / 5"));
    EXPECT_EQ(subtitle(QStringLiteral("cat_empty")), QStringLiteral("No products"));

    // A blank name is refused without a word; a name is enough for a new printer.
    field("printerNameField")->setText(QStringLiteral("   "));
    save();
    EXPECT_FALSE(m_dialog->answer());
    field("printerNameField")->setText(QStringLiteral("  Front  "));
    // Taken just before saving as a lower bound for the number in the new id. It is in
    // microseconds, so an id made from milliseconds would be about a thousand times too small and
    // fail the comparison.
    const auto before =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    save();
    ASSERT_TRUE(m_dialog->answer());
    const PrinterDevice& answer = *m_dialog->answer();
    const QRegularExpressionMatch id = QRegularExpression(QStringLiteral("^printer_(\\d+)$")).match(answer.id);
    ASSERT_TRUE(id.hasMatch()) << answer.id.toStdString();
    EXPECT_GE(id.captured(1).toLongLong(), before);
    EXPECT_EQ(answer.name, QStringLiteral("Front"));
    EXPECT_TRUE(answer.enabled);
    EXPECT_EQ(answer.port, 9100);
    // 48 characters is what the 80 mm choice stands for; the 58 mm choice gives 32, as the next
    // test shows.
    EXPECT_EQ(answer.paperWidthChars, 48);
    EXPECT_EQ(answer.role, PrinterRole::Receipt);
    EXPECT_TRUE(answer.modules.isEmpty() && answer.categoryIds.isEmpty() && answer.productIds.isEmpty());
}

TEST_F(PrinterEditorTest, AnEditedPrinterKeepsItsIdItsSwitchAndWhatItWasNotAskedToChange)
{
    PrinterDevice disabled = editedPrinter(QStringLiteral("bar-1"));
    disabled.enabled = false;
    // With 42 neither paper button is checked, and saving must keep the 42 instead of moving it to
    // 32 or 48.
    disabled.paperWidthChars = 42;  // neither paper choice
    disabled.usbName = QStringLiteral("Old USB");
    // ch_gone is not in the catalogue. The heading leaves it out of its count, yet the answer must
    // still contain it, or an edit would silently drop the channel from the printer.
    disabled.modules = {QStringLiteral("ch_gone"), QStringLiteral("ch_app")};
    open(disabled, QString(), catalogue());
    EXPECT_EQ(find<QLabel>("dialogTitle")->text(), QStringLiteral("Edit"));
    EXPECT_TRUE(checked("roleKitchen"));
    EXPECT_FALSE(checked("paper58"));
    EXPECT_FALSE(checked("paper80"));
    EXPECT_EQ(find<QLabel>("modulesHeading")->text(), QStringLiteral("Modules (leave empty for all)  •  1"))
        << "a channel no longer listed is not counted";
    save();
    ASSERT_TRUE(m_dialog->answer());
    PrinterDevice expected = disabled;
    // Comparing the whole device also covers the enabled switch, the width of 42 and the unlisted
    // channel.
    EXPECT_EQ(*m_dialog->answer(), expected) << "the host and the USB name are both kept";

    // Spaces around the number are ignored, 1 and 65535 are the outermost ports accepted, and
    // empty text, 0 or 70000 gives 9100.
    const struct {
        const char* port;
        int stored;
    } ports[] = {{"", 9100}, {"0", 9100}, {"70000", 9100}, {"65535", 65535}, {" 9105 ", 9105}, {"1", 1}};
    for (const auto& p : ports) {
        EXPECT_EQ(printerPortFrom(QString::fromLatin1(p.port)), p.stored) << p.port;
    }
    // An emptied field means the default 9100, not the 9101 the printer came with.
    field("portField")->setText(QString());
    find<QPushButton>("paper58")->click();
    save();
    EXPECT_EQ(m_dialog->answer()->port, 9100);
    EXPECT_EQ(m_dialog->answer()->paperWidthChars, 32);
}

TEST_F(PrinterEditorTest, ChannelChipsCountInTheHeading)
{
    open(std::nullopt, QString(), catalogue());
    const QList<QPushButton*> channels = chips("channelChip");
    // Stops the test here if a chip is missing, because the indexes below would run past the list.
    ASSERT_EQ(channels.size(), 3);
    // Clicked in the order web, app; a second click on web takes it back, which leaves one channel
    // in the heading and ch_app alone in the answer.
    channels[2]->click();
    channels[0]->click();
    EXPECT_EQ(find<QLabel>("modulesHeading")->text(), QStringLiteral("Modules (leave empty for all)  •  2"));
    channels[2]->click();
    EXPECT_EQ(find<QLabel>("modulesHeading")->text(), QStringLiteral("Modules (leave empty for all)  •  1"));
    field("printerNameField")->setText(QStringLiteral("Bar"));
    save();
    EXPECT_EQ(m_dialog->answer()->modules, QStringList({"ch_app"}));

    // Without channels, nothing of the filter shows.
    open(std::nullopt);
    // The headings are not merely hidden: with empty routing data they are not created.
    EXPECT_FALSE(find<QLabel>("modulesHeading"));
    EXPECT_FALSE(find<QLabel>("categoriesHeading"));
}

TEST_F(PrinterEditorTest, AWholeCategoryCoversItsProductsAndGivesBackTheEarlierChoice)
{
    PrinterDevice device = editedPrinter(QStringLiteral("k"));
    // Not in catalogue order, so the final check can show that the answer keeps the order of
    // choosing.
    device.productIds = {QStringLiteral("b4"), QStringLiteral("b2")};
    open(device, QString(), catalogue());
    EXPECT_EQ(subtitle(QStringLiteral("cat_burgers")), QStringLiteral("2 / 5"));

    // The tile has to be opened first, since the check below wants its switch visible.
    tile(QStringLiteral("cat_burgers"))->findChild<QPushButton*>(QStringLiteral("categoryTileHeader"))->click();
    auto* whole = tile(QStringLiteral("cat_burgers"))->findChild<QCheckBox*>(QStringLiteral("wholeCategorySwitch"));
    ASSERT_TRUE(whole && whole->isVisible());
    whole->click();
    EXPECT_EQ(subtitle(QStringLiteral("cat_burgers")), QStringLiteral("Whole category"));
    for (const char* id : {"b1", "b2", "b3", "b4", "b5"}) {
        EXPECT_TRUE(productSwitch(QString::fromLatin1(id))->isChecked()) << id;
        // Under a whole category the product switches show as checked but cannot be changed one by
        // one.
        EXPECT_FALSE(productSwitch(QString::fromLatin1(id))->isEnabled()) << id;
    }
    // Switching back restores b2 and b4 only: the checks shown for the other three were never
    // stored as choices.
    whole->click();
    EXPECT_EQ(subtitle(QStringLiteral("cat_burgers")), QStringLiteral("2 / 5"));
    EXPECT_TRUE(productSwitch(QStringLiteral("b2"))->isChecked());
    EXPECT_FALSE(productSwitch(QStringLiteral("b1"))->isChecked());
    EXPECT_TRUE(productSwitch(QStringLiteral("b1"))->isEnabled());
    // This has to happen while the whole category is off, because a disabled switch ignores
    // clicks. It puts b1 after b4 and b2 in the answer.
    productSwitch(QStringLiteral("b1"))->click();
    whole->click();
    save();
    EXPECT_EQ(m_dialog->answer()->categoryIds, QStringList({"cat_burgers"}));
    EXPECT_EQ(m_dialog->answer()->productIds, QStringList({"b4", "b2", "b1"}))
        << "the products chosen stay chosen under a whole category, in the order they were chosen";
}

TEST_F(PrinterEditorTest, ProductsWithoutAListedCategoryShareTheUncategorizedTile)
{
    open(std::nullopt, QString(), catalogue());
    const QList<QFrame*> tiles = m_dialog->findChildren<QFrame*>(QStringLiteral("categoryTile"));
    // Three listed categories, the empty one included, and the uncategorized tile at the end.
    ASSERT_EQ(tiles.size(), 4);
    QFrame* last = tiles.last();
    EXPECT_EQ(last->property("categoryId").toString(), QString());
    EXPECT_EQ(last->findChild<QLabel*>(QStringLiteral("categoryTileTitle"))->text(), QStringLiteral("Uncategorized"));
    EXPECT_EQ(subtitle(QString()), QStringLiteral("0 / 2"));
    // This tile stands for no category id, so there is nothing a whole-category choice could put
    // in the answer.
    EXPECT_FALSE(last->findChild<QCheckBox*>(QStringLiteral("wholeCategorySwitch")));
    EXPECT_TRUE(productSwitch(QStringLiteral("loose")));
    EXPECT_TRUE(productSwitch(QStringLiteral("orphan")));
    // Two steps up, because the switch sits in a row and the row in the tile; another layer of
    // widgets between them would break this check.
    EXPECT_EQ(productSwitch(QStringLiteral("orphan"))->parentWidget()->parentWidget(), last);

    // In an Arabic display the Arabic names show where there are some.
    m_test.container().read(localeProvider).setLocale(QStringLiteral("ar"));
    open(std::nullopt, QString(), catalogue());
    EXPECT_EQ(tile(QStringLiteral("cat_burgers"))->findChild<QLabel*>(QStringLiteral("categoryTileTitle"))->text(),
              QStringLiteral("برجر"));
    EXPECT_EQ(tile(QString())->findChild<QLabel*>(QStringLiteral("categoryTileTitle"))->text(),
              QStringLiteral("بدون فئة"));
    EXPECT_TRUE(chipTexts("channelChip").contains(QStringLiteral("التطبيق")));
    EXPECT_TRUE(chipTexts("channelChip").contains(QStringLiteral("Phone")));
}

TEST_F(PrinterEditorTest, UsbPrintersAreListedFromTheBridgeAndItsDefaultFillsAnEmptyName)
{
    test::HttpStub bridge;
    // The bridge may list a printer as a bare name or as an object. The default is second here, so
    // filling in POS-80 shows that the flag was read and not just the first entry taken.
    bridge.answerPath("/system-printers", 200,
                      R"({"printers": ["Kitchen-USB", {"name": "POS-80", "isDefault": true}]})");
    open(editedPrinter(QStringLiteral("u"), PrinterConnection::Usb), bridge.origin());
    ASSERT_TRUE(test::waitUntil([this] { return chips("systemPrinterChip").size() == 2; }));
    EXPECT_TRUE(find<QWidget>("usbSection")->isVisible());
    EXPECT_EQ(field("usbNameField")->text(), QStringLiteral("POS-80"));
    chips("systemPrinterChip").first()->click();
    EXPECT_EQ(field("usbNameField")->text(), QStringLiteral("Kitchen-USB"));

    // A name already there is left alone.
    PrinterDevice named = editedPrinter(QStringLiteral("u2"), PrinterConnection::Usb);
    named.usbName = QStringLiteral("EPSON");
    open(named, bridge.origin());
    // Waiting for the chips makes sure the list has arrived, so the name had its chance to be
    // overwritten.
    ASSERT_TRUE(test::waitUntil([this] { return chips("systemPrinterChip").size() == 2; }));
    EXPECT_EQ(field("usbNameField")->text(), QStringLiteral("EPSON"));

    // Switching a network printer to USB lists once; the refresh button lists again.
    const qsizetype asked = bridge.requests().size();
    open(editedPrinter(QStringLiteral("n")), bridge.origin());
    EXPECT_EQ(bridge.requests().size(), asked) << "a network printer lists nothing when it opens";
    find<QPushButton>("connectionUsb")->click();
    ASSERT_TRUE(test::waitUntil([this] { return chips("systemPrinterChip").size() == 2; }));
    // Going to the network section and back must not ask the bridge again, so the count stays at
    // one more than before.
    find<QPushButton>("connectionNetwork")->click();
    find<QPushButton>("connectionUsb")->click();
    test::settle();
    EXPECT_EQ(bridge.requests().size(), asked + 1);
    find<QToolButton>("loadSystemPrintersButton")->click();
    ASSERT_TRUE(test::waitUntil([&] { return bridge.requests().size() == asked + 2; }));

    // Without a bridge address nothing is asked and nothing is shown.
    open(editedPrinter(QStringLiteral("u3"), PrinterConnection::Usb), QString());
    find<QToolButton>("loadSystemPrintersButton")->click();
    test::settle();
    EXPECT_TRUE(chips("systemPrinterChip").isEmpty());
    EXPECT_FALSE(find<QWidget>("systemPrinters")->isVisible());
    // The button must not stay disabled as if a listing were still under way.
    EXPECT_TRUE(find<QToolButton>("loadSystemPrintersButton")->isEnabled());
}

TEST_F(PrinterEditorTest, TheScanOffersThePrintersThatAnswerOnThePortTyped)
{
    QTcpServer listening;
    // Port 0 lets the system pick a free port, so the printer is found only if the scan uses the
    // port typed into the field.
    ASSERT_TRUE(listening.listen(QHostAddress(QStringLiteral("127.0.0.23")), 0));
    open(std::nullopt);
    field("portField")->setText(QString::number(listening.serverPort()));
    find<QPushButton>("scanButton")->click();
    // Checked right after the click, without waiting: the button changes before the scan has any
    // result.
    EXPECT_EQ(find<QPushButton>("scanButton")->text(), QStringLiteral("Scanning…"));
    EXPECT_FALSE(find<QPushButton>("scanButton")->isEnabled());
    ASSERT_TRUE(test::waitUntil([this] { return !chips("foundHostChip").isEmpty(); }));
    EXPECT_EQ(chipTexts("foundHostChip"), QStringList({"127.0.0.23"}));
    // Read as soon as the first chip appears, so the results and the reset of the button have to
    // arrive together.
    EXPECT_EQ(find<QPushButton>("scanButton")->text(), QStringLiteral("Scan for printers"));
    chips("foundHostChip").first()->click();
    EXPECT_EQ(field("hostField")->text(), QStringLiteral("127.0.0.23"));
}

TEST_F(PrinterEditorTest, ThroughItsModalItAnswersOnSaveAndNothingOnCancelAndDropsLateResults)
{
    QWidget window;
    window.resize(1024, 600);
    window.show();
    test::HttpStub bridge;
    // Keeps the listing request open, so it is still pending when the dialog is cancelled.
    bridge.neverAnswer();

    // The outer optional says whether the editor has finished, the inner one whether it gave a
    // device. Cancelling gives an outer value with nothing inside.
    std::optional<std::optional<PrinterDevice>> answer;
    // The coroutine reaches the window and the answer through this lambda's captures, so the
    // lambda and the returned task must both stay alive until it ends. The arguments are taken by
    // value and live in the coroutine itself.
    const auto run = [&](std::optional<PrinterDevice> device, QString url) -> QCoro::Task<> {
        auto editing = editPrinter(&window, m_test.container(), std::move(device), std::move(url), catalogue());
        answer = co_await std::move(editing);
    };
    auto cancelled = run(editedPrinter(QStringLiteral("u"), PrinterConnection::Usb), bridge.origin());
    test::settle();
    auto* dialog = window.findChild<PrinterEditorDialog*>();
    ASSERT_TRUE(dialog);
    dialog->findChild<QPushButton*>(QStringLiteral("scanButton"))->click();
    dialog->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);
    // The scan ends after the dialog is gone: its result goes nowhere.
    QTest::qWait(600);
    EXPECT_FALSE(window.findChild<PrinterEditorDialog*>());

    // Without the reset the wait below would end at once on the answer left from cancelling.
    answer.reset();
    auto saved = run(editedPrinter(QStringLiteral("n")), QString());
    test::settle();
    window.findChild<PrinterEditorDialog*>()->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
    ASSERT_TRUE(*answer);
    EXPECT_EQ((*answer)->id, QStringLiteral("n"));
}

}  // namespace
}  // namespace velbay
