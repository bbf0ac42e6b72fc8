// The receipt screen offscreen on a real database and the emulator's tenant configuration: what the view
// shows of a stored order in either receipt language, the number following the order row, and what Print,
// Share and New order do.
#include "features/receipt/ui/receipt_screen.h"

#include "core/cloud/cloud_await.h"
#include "core/cloud/cloud_providers.h"
#include "core/db/app_database_provider.h"
#include "core/db/daos/orders_dao.h"
#include "core/db/daos/products_dao.h"
#include "core/session/tenant_config_notifier.h"
#include "features/receipt/receipt_text.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/navigator.h"
#include "shared/widgets/top_bar.h"
#include "support/branch_session.h"
#include "support/cart_setup.h"
#include "support/emulator_test.h"
#include "support/event_loop.h"
#include "support/fake_printer.h"
#include "support/screen_window.h"
#include "support/stand_in_screen.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <cstdlib>

namespace velbay {
namespace {

using cloud::Value;

// The product rows and the configuration path in startTill() and putReceiptConfig() spell out "t1"
// and "br1" again, so a change here has to be made there too.
const QString kReceiptTenant = QStringLiteral("t1");
const QString kReceiptBranch = QStringLiteral("br1");
// Built from a local date and time, so the "2026-03-05  12:04" expected on the receipt does not
// depend on the time zone of the machine running the tests.
const std::int64_t kReceiptCreated = QDateTime(QDate(2026, 3, 5), QTime(12, 4)).toMSecsSinceEpoch();

// One order line to store, with money in piastres (1'500 is 15.00 EGP). The discount is for the
// whole line, not for each unit: 2 at 1'500 less 300 leaves 2'700. Modifiers left null are stored
// as no value rather than as an empty text.
struct StoredItem {
    const char* productId;
    std::int64_t qty;
    Piastres unit;
    Piastres discount = 0;
    const char* modifiersEn = nullptr;
    const char* modifiersAr = nullptr;
};

// Each test runs startTill(), then storeOrder(), then openReceipt(), and waits until the rows it
// needs are shown, because pushing the screen does not mean that its order has been read. The
// helpers look widgets up by object name, so renaming one in the screen breaks the tests here.
// Expected texts are written out in full, which pins the wording, the spacing and the currency
// format as well as the amounts.
class ReceiptScreenTest : public test::EmulatorTest {
protected:
    // Runs once before the first test of the suite and dereferences qApp, so the application
    // object must exist by then.
    static void SetUpTestSuite() { AppTheme::applyLight(*qApp); }

    // The receipt configuration: receipts in `receiptLanguage`, prices holding their VAT, and `logo` as the
    // logo's address, shown when `showLogo` is on.
    void putReceiptConfig(const char* receiptLanguage, const QString& logo = {}, bool showLogo = true)
    {
        // Both languages' names and footers are always present, so `receiptLanguage` alone decides
        // which of them the receipt shows.
        cloud::Map config{{QStringLiteral("receiptLanguage"), Value(QString::fromLatin1(receiptLanguage))},
                          {QStringLiteral("businessName"), Value(QStringLiteral("Velbay Grill"))},
                          {QStringLiteral("businessName_ar"), Value(QStringLiteral("فيلباي جريل"))},
                          {QStringLiteral("footerText"), Value(QStringLiteral("Thank you"))},
                          {QStringLiteral("footerText_ar"), Value(QStringLiteral("شكرًا لزيارتكم"))},
                          {QStringLiteral("pricesIncludeVat"), Value(true)},
                          {QStringLiteral("taxRegistrationNumber"), Value(QStringLiteral("123-456-789"))},
                          {QStringLiteral("showLogo"), Value(showLogo)}};
        // Without a logo the key is absent from the document, not present with an empty text.
        if (!logo.isEmpty()) {
            config.emplace(QStringLiteral("logoUrl"), Value(logo));
        }
        m_cloud->put(QStringLiteral("tenants/t1/config/receipt"), config);
    }

    // The cashier at Downtown with the screen in `uiLanguage` and the receipt configuration above.
    void startTill(const char* uiLanguage, const char* receiptLanguage, const QString& logo = {})
    {
        const QString receipt = QString::fromLatin1(receiptLanguage);
        putReceiptConfig(receiptLanguage, logo);
        container().read(localeProvider).setLocale(QString::fromLatin1(uiLanguage));
        test::signInAtBranch(container(), kReceiptTenant, kReceiptBranch, {}, QStringLiteral("Downtown"));
        auto& config = container().read(tenantConfigProvider);
        // Moves the clock on by the configuration's polling interval until the document shows. The
        // footer is checked along with the language because a matching language alone would not
        // prove that the stored document has arrived.
        ASSERT_TRUE(test::pollUntil(
            m_cloud->clock(), container().read(cloudSettingsProvider).pollIntervals.configDocument.count(),
            [&config, receipt] {
                return config.value().defaultLanguage == receipt && config.value().receiptFooter.has_value();
            }));
        // Both names are stored, so the same products serve receipts in either language. The
        // Arabic name has to go through fromUtf8(), since fromLatin1() would turn each of its
        // bytes into a separate character.
        const auto products = [](Sql& sql) {
            for (const auto& [id, ar, en] : {std::tuple{"tea", "شاي", "Tea"}, std::tuple{"burger", "برجر", "Burger"}}) {
                ProductRow product;
                product.id = QString::fromLatin1(id);
                product.tenantId = QStringLiteral("t1");
                product.branchId = QStringLiteral("br1");
                product.nameAr = QString::fromUtf8(ar);
                product.nameEn = QString::fromLatin1(en);
                ProductsDao(sql).upsertMirror(product);
            }
        };
        test::await(db().run(products));
        m_navigator = m_window.open(container(), {.size = {800, 1100},
                                                  .languageDirection = true,
                                                  .appFlow = true,
                                                  .below = QStringLiteral("SellingStandIn")});
    }

    // Deletes the navigator while the fixture's members and its base class are still alive. A test
    // that skipped before startTill() leaves the pointer null, which delete accepts.
    void TearDown() override
    {
        delete m_navigator;
        m_navigator = nullptr;
        test::settle();
    }

    Container& container() { return m_cloud->container(); }
    AppDatabase& db() { return container().read(appDatabaseProvider); }

    // Stores an order and its lines, and returns once the write is done. The total is taken as
    // given and not worked out from the items, so the caller must pass one that fits them. An
    // empty server or local number means that the order has not been given that number.
    void storeOrder(const char* id, const QString& status, std::optional<std::int64_t> server,
                    std::optional<std::int64_t> local, Piastres total, const std::vector<StoredItem>& items)
    {
        const QString orderId = QString::fromLatin1(id);
        const auto insert = newOrderInsert(orderId, kReceiptTenant, kReceiptBranch, status, QStringLiteral("u_cashier"),
                                           QStringLiteral("s1"), kReceiptCreated, kReceiptCreated)
                                .set(&OrderRow::totalPiastres, total)
                                .set(&OrderRow::serverOrderNumber, server)
                                .set(&OrderRow::localOrderNumber, local);
        std::vector<Partial<OrderItemRow>> lines;
        for (const StoredItem& item : items) {
            // The line's id is the order's id and the product's id, such as "o1-tea", so one call
            // can hold a product only once.
            lines.push_back(
                newOrderItemInsert(orderId + QLatin1Char('-') + QString::fromLatin1(item.productId), orderId,
                                   QString::fromLatin1(item.productId), item.qty, item.unit)
                    .set(&OrderItemRow::discountPiastres, item.discount)
                    .set(&OrderItemRow::modifierSummaryEn,
                         item.modifiersEn ? std::optional(QString::fromUtf8(item.modifiersEn)) : std::nullopt)
                    .set(&OrderItemRow::modifierSummaryAr,
                         item.modifiersAr ? std::optional(QString::fromUtf8(item.modifiersAr)) : std::nullopt));
        }
        test::await(db().run([insert, lines](Sql& sql) { OrdersDao(sql).insertOrderWithItems(insert, lines); }));
    }
    // Tea 2 x 15.00 less 3.00 and a burger at 50.00 (77.00), then 5.00 off the order: 72.00.
    void storeDiscountedOrder(const char* id, const QString& status, std::optional<std::int64_t> server,
                              std::optional<std::int64_t> local)
    {
        storeOrder(id, status, server, local, 7'200, {{"tea", 2, 1'500, 300, "Mint", "نعناع"}, {"burger", 1, 5'000}});
    }

    // Opens a new receipt screen on top of the navigator and makes it the one that the helpers
    // read. Settling here does not promise that the rows are filled, so callers wait for them with
    // waitUntil(). The order history's case is the default, with no tenders passed.
    ReceiptScreen* openReceipt(const char* id, QList<PaymentInput> payments = {})
    {
        m_screen = new ReceiptScreen(container(), QString::fromLatin1(id), std::move(payments));
        m_navigator->push(m_screen);
        test::settle();
        return m_screen;
    }
    QWidget* view() const { return m_screen->findChild<QWidget*>(QStringLiteral("receiptView")); }
    // Finds a row of the receipt, or gives null when it is missing or hidden, so a test can use
    // null to say "not shown" whichever way the view leaves a row out.
    QWidget* row(const char* name) const
    {
        QWidget* found = view()->findChild<QWidget*>(QString::fromLatin1(name));
        return found != nullptr && found->parent() != nullptr && !found->isHidden() ? found : nullptr;
    }
    // Gives the label and the value of a row, or an empty list when it is not shown. Callers that
    // may run too early use value(0), which yields an empty text on an empty list where indexing
    // would be out of range.
    QStringList rowTexts(const char* name) const
    {
        QWidget* shown = row(name);
        if (shown == nullptr) {
            return {};
        }
        return {shown->findChild<QLabel*>(QStringLiteral("rowLabel"))->text(),
                shown->findChild<QLabel*>(QStringLiteral("rowValue"))->text()};
    }
    // Joins the parts of each shown line in a fixed order. A part whose label does not exist is
    // left out, so a line without modifiers has three parts: "1 × Burger | 50.00 EGP | 50.00 EGP".
    QStringList itemTexts() const
    {
        QStringList texts;
        for (QWidget* item : view()->findChildren<QWidget*>(QStringLiteral("receiptItem"))) {
            if (item->isHidden()) {
                continue;
            }
            QStringList parts;
            for (const char* part : {"itemLabel", "itemUnitPrice", "itemTotal", "itemModifiers"}) {
                if (auto* label = item->findChild<QLabel*>(QString::fromLatin1(part))) {
                    parts << label->text();
                }
            }
            texts << parts.join(QStringLiteral(" | "));
        }
        return texts;
    }
    // Reads the label whether or not it is hidden, and gives an empty text when there is none.
    // Tests that care about visibility check isHidden() themselves.
    QString labelText(const char* name) const
    {
        auto* label = m_screen->findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->text() : QString();
    }
    // Searches from the window and not from the receipt screen, and gives an empty text while no
    // message is up, so it can be polled.
    QString snackBar() const
    {
        const auto* bar = m_window.findChild<QLabel*>(QStringLiteral("snackBar"));
        return bar ? bar->text() : QString();
    }
    void click(const char* button) { m_screen->findChild<QPushButton*>(QString::fromLatin1(button))->click(); }

    // Members of the fixture, so every test gets its own window.
    test::ScreenWindow m_window;
    Navigator* m_navigator = nullptr;
    // A handle for the helpers, replaced by each openReceipt() and never deleted here.
    ReceiptScreen* m_screen = nullptr;
};

TEST_F(ReceiptScreenTest, AVoidedOrderWithItsItemDiscountAndNoTenders)
{
    startTill("en", "en");
    // With no server number, the till's own 3 is what the receipt has to show.
    storeDiscountedOrder("o1", OrderStatus::voided, std::nullopt, 3);
    openReceipt("o1");
    // Waits for the total and for both lines, so that none of the checks below reads a half-filled
    // receipt.
    ASSERT_TRUE(test::waitUntil([this] { return row("receiptTotal") != nullptr && itemTexts().size() == 2; }));
    EXPECT_EQ(labelText("receiptHeading"), QStringLiteral("Voided")) << "only a paid order reads \"Paid\"";
    EXPECT_TRUE(m_screen->findChild<QLabel*>(QStringLiteral("receiptPaidIcon"))->isHidden());
    EXPECT_EQ(labelText("receiptBusinessName"), QStringLiteral("Velbay Grill"));
    EXPECT_EQ(labelText("receiptBranchName"), QStringLiteral("Downtown"));
    EXPECT_EQ(rowTexts("receiptNumberRow"), (QStringList{"#3", "2026-03-05  12:04"})) << "the till's own number";
    EXPECT_EQ(itemTexts(),
              (QStringList{"2 × Tea | 15.00 EGP | 27.00 EGP | Mint", "1 × Burger | 50.00 EGP | 50.00 EGP"}));
    // Only the items' discount is added back; the order's 5.00 stays out of both rows.
    EXPECT_EQ(rowTexts("receiptSubtotal"), (QStringList{"Subtotal", "75.00 EGP"}));
    // The subtotal above is 72.00 + 3.00 = 75.00, and taking the 3.00 off again gives the total.
    // Had the order's own 5.00 been added back too, it would read 80.00.
    EXPECT_EQ(rowTexts("receiptDiscount"), (QStringList{"Discount", "− 3.00 EGP"}));
    // Only the label is compared here, not the amount of VAT.
    EXPECT_EQ(rowTexts("receiptVat").value(0), QStringLiteral("VAT (14%)"));
    EXPECT_EQ(rowTexts("receiptTotal"), (QStringList{"Total", "72.00 EGP"}));
    EXPECT_EQ(row("receiptDeliveryFee"), nullptr);
    EXPECT_EQ(row("receiptChange"), nullptr) << "the history passes no tenders";
    EXPECT_EQ(labelText("receiptFooter"), QStringLiteral("Thank you"));
}

TEST_F(ReceiptScreenTest, ChangeIsTheSumOfTheTendersChange)
{
    startTill("en", "en");
    // Both numbers are set and differ, so the "#8" checked below can only come from the server's
    // number.
    storeOrder("o2", OrderStatus::paid, 8, 2, 5'000, {{"burger", 1, 5'000}});
    const auto tender = [](const char* method, Piastres amount, Piastres change) {
        return PaymentInput{.method = QString::fromLatin1(method),
                            .amountPiastres = amount,
                            .changePiastres = change,
                            .providerRef = std::nullopt};
    };
    // The tenders add up to 60.00 for an order of 50.00: 20.00 by card without change and 40.00 in
    // cash with 10.00 back. The expected change is the sum of the two change amounts, 0 + 10.00.
    openReceipt("o2", {tender("card", 2'000, 0), tender("cash", 4'000, 1'000)});
    ASSERT_TRUE(test::waitUntil([this] { return row("receiptTotal") != nullptr; }));
    EXPECT_EQ(rowTexts("receiptChange"), (QStringList{"Change", "10.00 EGP"}));
    EXPECT_EQ(labelText("receiptHeading"), QStringLiteral("Paid"));
    EXPECT_FALSE(m_screen->findChild<QLabel*>(QStringLiteral("receiptPaidIcon"))->isHidden());
    EXPECT_EQ(row("receiptDiscount"), nullptr) << "no item discount";
    EXPECT_EQ(rowTexts("receiptNumberRow").value(0), QStringLiteral("#8")) << "the server's number first";
}

TEST_F(ReceiptScreenTest, EnglishScreenWithAnArabicReceiptAndTheNumberFollowingTheRow)
{
    startTill("en", "ar");
    // With neither number set, the receipt shows the pending text until one arrives.
    storeDiscountedOrder("o3", OrderStatus::paid, std::nullopt, std::nullopt);
    openReceipt("o3");
    ASSERT_TRUE(test::waitUntil([this] { return row("receiptTotal") != nullptr && itemTexts().size() == 2; }));
    EXPECT_EQ(m_screen->findChild<TopBar*>()->findChild<QLabel*>(QStringLiteral("topBarTitle"))->text(),
              QStringLiteral("Receipt"));
    EXPECT_EQ(m_screen->findChild<QPushButton*>(QStringLiteral("printReceiptButton"))->text(),
              QStringLiteral("Print receipt"));
    EXPECT_EQ(m_screen->findChild<QPushButton*>(QStringLiteral("shareReceiptButton"))->text(),
              QStringLiteral("Send via WhatsApp"));
    EXPECT_EQ(m_screen->findChild<QPushButton*>(QStringLiteral("newOrderButton"))->text(), QStringLiteral("New order"));
    // From here on the two languages part: the receipt's body is Arabic and runs right to left,
    // while the top bar, the buttons and the pending number stay English.
    EXPECT_EQ(view()->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(rowTexts("receiptNumberRow").value(0), QStringLiteral("Pending #")) << "in the screen's language";
    EXPECT_EQ(labelText("receiptBusinessName"), QStringLiteral("فيلباي جريل"));
    EXPECT_EQ(itemTexts().value(0), QStringLiteral("2 × شاي | 15.00 ج.م | 27.00 ج.م | نعناع"));
    EXPECT_EQ(rowTexts("receiptTotal"), (QStringList{"الإجمالي", "72.00 ج.م"}));
    EXPECT_EQ(rowTexts("receiptVat").value(0), QStringLiteral("ضريبة القيمة المضافة (14%)"));
    {
        // The tax number reads left to right inside the Arabic line, as on paper: "12" drawn left of "78"
        // (cursors inside the number, where the side of the run is not in doubt).
        auto* tax = m_screen->findChild<QLabel*>(QStringLiteral("receiptTaxNumber"));
        ASSERT_NE(tax, nullptr);
        // Lays the label's own text out again in its own font, because a label does not tell where
        // its characters are drawn, while a text line maps a position in the string to an x
        // coordinate.
        QTextLayout shown(tax->text(), tax->font());
        shown.beginLayout();
        const QTextLine line = shown.createLine();
        shown.endLayout();
        // The digits 2 and 8 each occur once in 123-456-789. If the groups were drawn in
        // right-to-left order, as 789-456-123, the 2 would lie to the right of the 8 and this
        // would fail.
        EXPECT_LT(line.cursorToX(tax->text().indexOf(u'2')), line.cursorToX(tax->text().indexOf(u'8')))
            << tax->text().toStdString();
    }

    // Writes the number straight to the database while the receipt is open. Nothing reopens the
    // screen, so it has to follow the order's row by itself.
    test::await(db().run([](Sql& sql) { OrdersDao(sql).setServerNumber(QStringLiteral("o3"), 41); }));
    EXPECT_TRUE(test::waitUntil([this] { return rowTexts("receiptNumberRow").value(0) == QStringLiteral("#41"); }));
}

// Prints twice from the same open screen, first with no printer and then with one, so the second
// click must use the printers configured by then and not those the screen was opened with.
TEST_F(ReceiptScreenTest, PrintSaysWhatThePrinterAnswered)
{
    startTill("en", "en");
    storeDiscountedOrder("o4", OrderStatus::paid, 57, 4);
    // An empty list of printers makes the first click fail with the message checked below.
    test::usePrinters(container(), {});
    openReceipt("o4");
    click("printReceiptButton");
    EXPECT_TRUE(test::waitUntil([this] { return snackBar() == QStringLiteral("no receipt printer configured"); }))
        << snackBar().toStdString();

    test::FakePrinter printer;
    test::usePrinters(container(), {test::loopbackPrinter(QStringLiteral("front"), QStringLiteral("Front"),
                                                          PrinterRole::Receipt, printer.port())});
    click("printReceiptButton");
    // Must hold before lastJob() is read, as there is no job to look at until the printer has
    // received one.
    ASSERT_TRUE(printer.waitForJobs(1));
    EXPECT_TRUE(printer.lastJob().plainText().contains(QStringLiteral("Order# 57")));
    // The message of a successful print has the same text as the button, and it differs from the
    // earlier failure, so seeing it proves that a new message replaced the old one.
    EXPECT_TRUE(test::waitUntil([this] { return snackBar() == QStringLiteral("Print receipt"); }));
}

TEST_F(ReceiptScreenTest, ShareCopiesTheLinkOfTheReceiptText)
{
    // An Arabic screen with an English receipt: the shared text must follow the receipt's language
    // and not the screen's.
    startTill("ar", "en");
    storeOrder("o5", OrderStatus::paid, 12, 5, 2'000, {{"tea", 1, 2'000}});
    openReceipt("o5");
    click("shareReceiptButton");
    ASSERT_TRUE(test::waitUntil([this] { return !m_cloud->clipboard().copied().isEmpty(); }));
    // The text written out here, not by the function that makes it.
    const QString text = QStringLiteral(
        "Velbay Grill\nDowntown\n--------------------------------\n#12\n2026-03-05  12:04\n"
        "--------------------------------\n1 × Tea                  20.00 EGP\n"
        "--------------------------------\nTotal: 20.00 EGP\n--------------------------------\nThank you\n");
    // Compares the whole list, so a second copy made by the same click would fail as well.
    EXPECT_EQ(m_cloud->clipboard().copied(),
              QStringList{m_cloud->settings().shareLinkBase + QStringLiteral("?text=") + encodeUriComponent(text)});
    // The start of the link is also written out already encoded, with a space as %20 and a line
    // break as %0A. The check above calls encodeUriComponent() on the expected side, so it could
    // not notice a mistake in that function.
    EXPECT_TRUE(m_cloud->clipboard().copied().value(0).startsWith(
        m_cloud->settings().shareLinkBase + QStringLiteral("?text=Velbay%20Grill%0ADowntown%0A---")));
    // A QPointer turns null when the label is deleted, which lets the loop below go on asking
    // about a bar that may be gone.
    QPointer<QLabel> bar = m_window.findChild<QLabel*>(QStringLiteral("snackBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), QStringLiteral("WhatsApp link copied — paste into WhatsApp")) << "English in both languages";
    QElapsedTimer shown;
    shown.start();
    ASSERT_TRUE(test::waitUntil([&bar] { return bar.isNull() || !bar->isVisible(); }));
    // The timer starts only once the test has noticed the bar, some time after it appeared, so the
    // limit is 3.5 s and not the full 4 s.
    EXPECT_GE(shown.elapsed(), 3'500) << "shown for 4 s";
}

TEST_F(ReceiptScreenTest, AnUnusableShareAddressCopiesNothing)
{
    cloud::CloudSettings settings = m_cloud->settings();
    settings.plainHttpAllowed = false;  // the local back end's share address is plain http
    // The override comes before startTill(), which reads these settings itself and opens the
    // window. The lambda holds its own copy, so it does not depend on the local variable.
    container().overrideProvider(cloudSettingsProvider,
                                 [settings](Container&) { return std::make_unique<cloud::CloudSettings>(settings); });
    startTill("en", "en");
    storeOrder("o6", OrderStatus::paid, 12, 5, 2'000, {{"tea", 1, 2'000}});
    openReceipt("o6");
    click("shareReceiptButton");
    ASSERT_TRUE(test::waitUntil([this] { return !snackBar().isEmpty(); }));
    EXPECT_EQ(snackBar(), QStringLiteral("Something went wrong. Please try again."));
    // Checked only after the message has appeared, when the attempt to share has been answered;
    // checked earlier, an empty clipboard would prove nothing.
    EXPECT_TRUE(m_cloud->clipboard().copied().isEmpty());
}

TEST_F(ReceiptScreenTest, AnOrderThatCannotBeReadIsNeitherPrintedNorShared)
{
    startTill("en", "en");
    storeOrder("o9", OrderStatus::paid, 12, 5, 2'000, {{"tea", 1, 2'000}});
    test::FakePrinter printer;
    test::usePrinters(container(), {test::loopbackPrinter(QStringLiteral("front"), QStringLiteral("Front"),
                                                          PrinterRole::Receipt, printer.port())});
    openReceipt("o9");
    // The receipt has to be fully shown before the table goes, so that the failure below comes
    // from reading the order again for the button and not from opening the screen.
    ASSERT_TRUE(test::waitUntil([this] { return row("receiptTotal") != nullptr; }));
    // Renaming the table makes any later read of the order's lines fail, while the order's own row
    // stays readable.
    test::await(db().run([](Sql& sql) { sql.execute("ALTER TABLE order_items RENAME TO order_items_elsewhere"); }));

    for (const char* button : {"printReceiptButton", "shareReceiptButton"}) {
        SCOPED_TRACE(button);
        // Both buttons end in the same text, so the text cannot tell the second message from the
        // first. The test waits for a different label object instead. If the earlier bar has been
        // deleted, this pointer is null, so even a new bar at the same address counts as new.
        const QPointer<QLabel> before = m_window.findChild<QLabel*>(QStringLiteral("snackBar"));
        click(button);
        ASSERT_TRUE(test::waitUntil([this, &before] {
            auto* bar = m_window.findChild<QLabel*>(QStringLiteral("snackBar"));
            return bar != nullptr && bar != before.data();
        }));
        EXPECT_EQ(snackBar(), QStringLiteral("Something went wrong. Please try again."));
    }
    EXPECT_TRUE(printer.jobs().isEmpty());
    EXPECT_TRUE(m_cloud->clipboard().copied().isEmpty());
}

TEST_F(ReceiptScreenTest, TheLogoShowsWhenItLoadsAndTakesNoRoomWhenItCannot)
{
    // A 240 × 120 picture is packed into a data address, so the logo loads without a network. Its
    // height differs from the 64 expected below, which shows that the view scales it.
    QImage image(240, 120, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QString logo = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
    // An empty optional means that no logo row is shown, which a height of 0 could not be told
    // apart from.
    const auto logoHeight = [this]() -> std::optional<int> {
        QWidget* shown = row("receiptLogo");
        return shown ? std::optional(static_cast<QLabel*>(shown)->pixmap().height()) : std::nullopt;
    };
    // Names the first widget in the layout that holds the business name. A logo that was merely
    // hidden but left in the layout would still be named here, so this shows whether it was taken
    // out.
    const auto firstLine = [this] {
        QLayout* lines = view()->findChild<QLabel*>(QStringLiteral("receiptBusinessName"))->parentWidget()->layout();
        return lines->itemAt(0)->widget()->objectName();
    };

    startTill("en", "en", QStringLiteral("data:image/png;base64,***"));
    storeOrder("o10", OrderStatus::paid, 12, 5, 2'000, {{"tea", 1, 2'000}});
    openReceipt("o10");
    ASSERT_TRUE(test::waitUntil([this] { return row("receiptTotal") != nullptr; }));
    EXPECT_EQ(logoHeight(), std::nullopt) << "an address that cannot be decoded";
    EXPECT_EQ(firstLine(), QStringLiteral("receiptBusinessName")) << "no room kept for it";

    // The till polls its configuration: the clock is moved on until the change shows.
    const auto configShows = [this](const std::function<bool()>& condition) {
        return test::pollUntil(m_cloud->clock(),
                               container().read(cloudSettingsProvider).pollIntervals.configDocument.count(), condition);
    };
    // Replaces the document while the receipt stays open, so the logo has to appear on the screen
    // already shown.
    putReceiptConfig("en", logo);
    ASSERT_TRUE(configShows([&logoHeight] { return logoHeight().has_value(); }));
    EXPECT_EQ(logoHeight(), 64);
    EXPECT_EQ(firstLine(), QStringLiteral("receiptLogo"));
    EXPECT_EQ(itemTexts(), QStringList{QStringLiteral("1 × Tea | 20.00 EGP | 20.00 EGP")}) << "every line once";
    // Taking in a new configuration must not leave a second copy of the lines behind. The helpers
    // would miss that for the name, since findChild() gives only one match, so all matches are
    // counted.
    EXPECT_EQ(view()->findChildren<QLabel*>(QStringLiteral("receiptBusinessName")).size(), 1);

    // The address stays in the document and only the switch changes, so it must be `showLogo` that
    // removes the logo.
    putReceiptConfig("en", logo, false);
    ASSERT_TRUE(configShows([&logoHeight] { return !logoHeight().has_value(); })) << "showLogo off";
    EXPECT_EQ(firstLine(), QStringLiteral("receiptBusinessName"));
}

TEST_F(ReceiptScreenTest, NewOrderLeavesOnlyTheFirstScreen)
{
    startTill("en", "en");
    storeOrder("o7", OrderStatus::paid, 12, 5, 2'000, {{"tea", 1, 2'000}});
    // Puts a screen between the first one and the receipt, three in all. Going back by one step
    // would leave two with this one on top, so only a return to the first screen passes.
    m_navigator->push(new test::StandInScreen(container(), QStringLiteral("HistoryStandIn")));
    openReceipt("o7");
    click("newOrderButton");
    test::settle();
    ASSERT_EQ(m_navigator->screens().size(), 1);
    EXPECT_EQ(m_navigator->top()->objectName(), QStringLiteral("SellingStandIn"));
}

// Another till (or this one) adds a line to an order whose receipt was already looked at: the receipt shows
// the order's lines as they are now, while it is open and when it opens again, never lines kept from before.
TEST_F(ReceiptScreenTest, TwoTillsLinesAddedAfterALookShowOnTheReceipt)
{
    startTill("en", "en");
    storeOrder("o8", OrderStatus::sentToKitchen, std::nullopt, 3, 2'000, {{"tea", 1, 2'000}});
    openReceipt("o8");
    ASSERT_TRUE(test::waitUntil([this] { return itemTexts().size() == 1; }));
    // Leaves the receipt after it has shown one line, so anything kept from that first look would
    // be out of date when it opens again.
    m_navigator->pop();
    test::settle();

    // Builds a write that adds one burger and updates the order's total in the same run. The
    // returned closure holds the line and the total by value, so it can be passed to the database
    // after this function has returned. Each call needs a line id of its own.
    const auto addLine = [](const char* lineId, Piastres total) {
        return [item = newOrderItemInsert(QString::fromLatin1(lineId), QStringLiteral("o8"), QStringLiteral("burger"),
                                          1, 5'000),
                total](Sql& sql) {
            OrdersDao(sql).insertItem(item);
            OrdersDao(sql).markSentToKitchen(QStringLiteral("o8"), total, kReceiptCreated);
        };
    };
    // The totals grow with the lines: 2'000 for the tea, 7'000 with one burger and 12'000 with
    // two.
    const auto second = addLine("o8-b1", 7'000);
    test::await(db().run(second));
    openReceipt("o8");
    EXPECT_TRUE(test::waitUntil([this] { return itemTexts().size() == 2; })) << "reopened";

    const auto third = addLine("o8-b2", 12'000);
    test::await(db().run(third));
    EXPECT_TRUE(test::waitUntil([this] { return itemTexts().size() == 3; })) << "while it is open";
}

// The three actions are 56 px high on the small screen, and each icon stands out from its button: the
// primary button is indigo, so an indigo icon on it would not be seen.
TEST_F(ReceiptScreenTest, TheActionsAreFullHeightWithTheirIconsInSight)
{
    startTill("en", "en");
    storeDiscountedOrder("o9", OrderStatus::paid, 14, 5);
    // The navigator is resized along with the window, before the receipt is pushed, so that the
    // screen is laid out at the small size.
    m_window.resize(1024, 600);
    m_navigator->resize(m_window.size());
    openReceipt("o9");
    ASSERT_TRUE(test::waitUntil([this] { return row("receiptTotal") != nullptr; }));
    test::settle();
    for (const char* name : {"printReceiptButton", "shareReceiptButton", "newOrderButton"}) {
        auto* button = m_screen->findChild<QPushButton*>(QString::fromLatin1(name));
        EXPECT_EQ(button->height(), 56) << name;
        const QImage face = button->grab().toImage();
        // Samples the button's face 12 px from its right edge at half height, a point meant to
        // miss both the icon and the text.
        const QColor background = face.pixelColor(face.width() - 12, face.height() / 2);
        const QImage icon = button->icon().pixmap(20).toImage();
        // Starts out invalid, which is what keeps the outer loop going. The scan stops at the
        // first fully opaque pixel, because the half-transparent ones at the edges of a shape
        // would not give the icon's real colour.
        QColor ink;
        for (int y = 0; y < icon.height() && !ink.isValid(); ++y) {
            for (int x = 0; x < icon.width(); ++x) {
                if (icon.pixelColor(x, y).alpha() == 255) {
                    ink = icon.pixelColor(x, y);
                    break;
                }
            }
        }
        ASSERT_TRUE(ink.isValid()) << name;
        // Adds up the differences of the three channels, from 0 for equal colours to 765 for black
        // on white. An icon in the colour of its button gives 0 and fails the limit of 200.
        const int apart = std::abs(ink.red() - background.red()) + std::abs(ink.green() - background.green()) +
                          std::abs(ink.blue() - background.blue());
        EXPECT_GT(apart, 200) << name << ": icon " << ink.name().toStdString() << " on "
                              << background.name().toStdString();
    }
}

// Not a check: with VELBAY_SCREENSHOT_DIR set, writes the receipt of a discounted order in both interface
// languages there, the English one with an Arabic receipt, at the small and the large screen.
TEST_F(ReceiptScreenTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("VELBAY_SCREENSHOT_DIR");
    // Skips before startTill(), so an ordinary run does not set up a till for this.
    if (folder.isEmpty()) {
        GTEST_SKIP() << "VELBAY_SCREENSHOT_DIR not set";
    }
    QDir().mkpath(folder);
    startTill("en", "ar");
    storeDiscountedOrder("o8", OrderStatus::paid, 12, 3);
    openReceipt("o8");
    ASSERT_TRUE(test::waitUntil([this] { return row("receiptTotal") != nullptr && itemTexts().size() == 2; }));
    for (const char* language : {"en", "ar"}) {
        // Switches the language with the receipt still open. The window's direction is set by hand
        // to match, as the test's window is what gets grabbed.
        container().read(localeProvider).setLocale(QString::fromLatin1(language));
        m_window.setLayoutDirection(container().read(localeProvider).localizations().direction());
        for (const QSize size : {QSize(1024, 600), QSize(1920, 1080)}) {
            m_window.resize(size);
            m_navigator->resize(size);
            test::settle();
            // Writes four files, such as receipt_en_1024x600.png and receipt_ar_1920x1080.png. A
            // later run with the same folder writes to the same names.
            m_window.grab().save(QDir(folder).filePath(QStringLiteral("receipt_%1_%2x%3.png")
                                                           .arg(QString::fromLatin1(language))
                                                           .arg(size.width())
                                                           .arg(size.height())));
        }
    }
}

}  // namespace
}  // namespace velbay
