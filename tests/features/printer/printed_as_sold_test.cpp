// Paper that says what was sold. Text jobs on narrow paper: every row fits the paper at the size it prints
// in, and rows too long for it wrap between words, with the demo's longest names and notes on 58 mm paper
// at the largest text scale; the ESC/POS check that holds every job to its paper is itself checked here. And
// a receipt printed again from the receipt screen, after the program restarted, is the receipt its sale
// printed, tip and all.
#include "core/cloud/cloud_providers.h"
#include "core/db/app_database_provider.h"
#include "core/db/daos/products_dao.h"
#include "core/repositories/payment_methods_repository.h"
#include "core/session/tenant_config_notifier.h"
#include "features/payment/payment_commit.h"
#include "features/printer/escpos_builder.h"
#include "features/printer/escpos_kitchen_builder.h"
#include "features/printer/escpos_text_writer.h"
#include "features/receipt/receipt_actions.h"
#include "shared/l10n/locale_notifier.h"
#include "support/branch_session.h"
#include "support/cart_setup.h"
#include "support/emulator_container.h"
#include "support/escpos_check.h"
#include "support/event_loop.h"
#include "support/fake_printer.h"
#include "support/local_shift.h"
#include "support/utf8_text.h"
#include "test-printer/escpos_decoder.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace velbay {
namespace {

using test::u;

// Each job is held to 32 cells, and the cases mix jobs that must pass with jobs that must fail, so
// a check that accepted everything or refused everything would be caught here. The later tests
// rely on that check for every receipt, ticket and test page they build.
TEST(PrintedAsSoldTest, TheCheckFailsARowWiderThanItsPaperAtItsSize)
{
    const QByteArray init("\x1b@", 2);
    // In GS ! the high half of the byte is the width multiplier less one and the low half the
    // height multiplier less one. 0x11 therefore doubles both, and 0x20 triples the width at
    // normal height: 11 such characters take 33 cells, one more than the paper has.
    const QByteArray largeSize("\x1d!\x11", 3);
    const QByteArray tripleWidth("\x1d!\x20", 3);
    // In ESC ! bit 0x20 doubles the width and bit 0x10 the height. 0x30 sets both, so 17
    // characters need 34 cells; 0x10 alone changes the height, so 32 characters still fill exactly
    // 32 cells.
    const QByteArray doubleMode("\x1b!\x30", 3);
    const QByteArray tallMode("\x1b!\x10", 3);
    // The two lengths stand on either side of the limit at double width: 16 characters take 32
    // cells and 17 take 34.
    const QByteArray sixteen(16, 'a');
    const QByteArray seventeen(17, 'a');
    // In the case with a command inside the row, 16 and 17 characters make 33 cells; a count that
    // restarted at the command would see two short rows and pass it. That command is written \x45
    // because E is a hex digit, and "\x1bE" would be read as one escape. In the ESC @ case the
    // second row fits only if the size was reset: at double width its 32 characters would need 64
    // cells.
    const struct {
        const char* what;
        QByteArray job;
        bool fits;
    } cases[] = {
        {"32 characters at normal size", init + QByteArray(32, 'a') + '\n', true},
        {"33 characters at normal size", init + QByteArray(33, 'a') + '\n', false},
        {"16 double-width characters", init + largeSize + sixteen + '\n', true},
        {"17 double-width characters (GS !)", init + largeSize + seventeen + '\n', false},
        {"11 triple-width characters", init + tripleWidth + QByteArray(11, 'a') + '\n', false},
        {"17 double-width characters (ESC !)", init + doubleMode + seventeen + '\n', false},
        {"double height alone keeps the width", init + tallMode + QByteArray(32, 'a') + '\n', true},
        {"ESC @ goes back to normal size", init + largeSize + sixteen + '\n' + init + QByteArray(32, 'a') + '\n', true},
        {"a row counted across a command in it", init + sixteen + QByteArray("\x1b\x45\x01", 3) + seventeen + '\n',
         false},
        {"the last row without its line feed", init + QByteArray(33, 'a'), false},
    };
    for (const auto& c : cases) {
        // The result is turned into a plain bool because a refused job is the expected outcome in
        // half the table's purpose; comparing it with the case lets both answers be right.
        EXPECT_EQ(static_cast<bool>(test::rowsFitThePaper(c.job, 32)), c.fits) << c.what;
    }
}

// Every case goes through the real writer and back through the decoder, so what is compared is the
// rows on paper, with the spaces that indent them.
TEST(PrintedAsSoldTest, ALongRowWrapsBetweenWordsKeepingItsIndent)
{
    // "  Large · No" is 12 cells and " onions," would make it 20, so at 16 the row ends there and
    // the next one repeats the indent of two. "   ! allergic to" is exactly 16 and stays whole. A
    // word longer than the row has to be cut: 20 letters at 8 give 8, 8 and 4, and the rest of
    // that row still takes " x". An indent of 8 on a row of 4 would leave no room for text, so it
    // is dropped.
    const struct {
        const char* text;
        int width;
        QStringList rows;
    } cases[] = {
        {"  Large · No onions, Extra cheese", 16, {"  Large · No", "  onions, Extra", "  cheese"}},
        {"   ! allergic to sesame", 16, {"   ! allergic to", "   sesame"}},
        {"Tax #: 123-456-789", 16, {"Tax #:", "123-456-789"}},
        {"Supercalifragilistic x", 8, {"Supercal", "ifragili", "stic x"}},
        {"fits exactly", 12, {"fits exactly"}},
        {"first line\nsecond line", 8, {"first", "line", "second", "line"}},
        {"        xyz", 4, {"xyz"}},
    };
    for (const auto& c : cases) {
        EscPosTextWriter out;
        // The middle dot is outside ASCII, so its byte stands for a character only under a chosen
        // code page. The builders are not used in this test, so the selection has to be sent by
        // hand before the first line.
        out.command(QByteArray("\x1bt\x10", 3));  // WPC1252, as the builders select it
        out.line(u(c.text), c.width);
        QStringList rows = testprinter::decodeEscPos(out.bytes()).plainText().split(u'\n');
        rows.removeLast();  // after the last line feed
        // Whole lists are compared, so a missing, extra or reordered row fails as well as a
        // wrongly cut one.
        EXPECT_EQ(rows, c.rows) << c.text;
    }
}

// The longest texts of the demo's data: names, notes, addresses and the receipt's own texts.
class DemoTexts {
public:
    // Parsing is told not to throw. A file that does not open leaves the seed null and malformed
    // text leaves a discarded value; neither is an object, so both show up as loaded() being false
    // rather than as an exception in the constructor.
    DemoTexts()
    {
        QFile file(QStringLiteral(VELBAY_DEMO_SEED));
        if (file.open(QIODevice::ReadOnly)) {
            m_seed = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
        }
    }

    // Ask this before any text is taken: without a seed the tests would be laying out empty
    // strings and would prove nothing about long ones.
    bool loaded() const { return m_seed.is_object(); }

    // The longest text under `key` anywhere in the demo tenant's documents.
    QString longest(const char* key) const
    {
        // Length is counted in QString's UTF-16 units. Only a strictly longer text replaces the
        // one found, so the first of several equally long texts is kept, and a key that occurs
        // nowhere gives an empty string.
        QString found;
        for (const auto& [path, document] : m_seed.items()) {
            // The prefix has no slash at its end, so a document stored at the tenant's own path is
            // searched together with those below it.
            if (path.starts_with("tenants/demo")) {
                // The visitor is handed objects at every depth, so a text inside a list, such as a
                // note on one line of an order, is found like one at the top of the document.
                visit(document, [&](const nlohmann::json& object) {
                    const auto value = object.find(key);
                    // A key may be present with null or a number in it; taking that as a string
                    // would throw, so such values are passed over.
                    if (value != object.end() && value->is_string()) {
                        const QString text = QString::fromStdString(value->get<std::string>());
                        found = text.size() > found.size() ? text : found;
                    }
                });
            }
        }
        return found;
    }

    // The longest summary a product's configuration can print: its longest variant, " · ", and every option
    // of its modifier groups.
    QString longestModifierSummary() const
    {
        // All options of all groups are joined, whether or not they could be chosen together. With
        // a variant "Large" and options "A" and "B" the summary is "Large · A, B", which is at
        // least as long as a real choice of that product.
        QString found;
        for (const auto& [path, product] : m_seed.items()) {
            if (!path.starts_with("tenants/demo/products/")) {
                continue;
            }
            QString variant;
            // A product without this list counts as one with an empty list. The variant then stays
            // empty and is left out of the summary below.
            for (const nlohmann::json& each : product.value("variants", nlohmann::json::array())) {
                const QString name = QString::fromStdString(each.value("name_en", std::string()));
                variant = name.size() > variant.size() ? name : variant;
            }
            QStringList options;
            for (const nlohmann::json& group : product.value("modifierGroups", nlohmann::json::array())) {
                for (const nlohmann::json& option : group.value("options", nlohmann::json::array())) {
                    options.append(QString::fromStdString(option.value("name_en", std::string())));
                }
            }
            // Empty parts are dropped before joining, so a product with options but no variant
            // does not begin with a stray separator.
            QStringList parts;
            for (const QString& part : {variant, options.join(QStringLiteral(", "))}) {
                if (!part.isEmpty()) {
                    parts.append(part);
                }
            }
            const QString summary = parts.join(QStringLiteral(" · "));
            found = summary.size() > found.size() ? summary : found;
        }
        return found;
    }

private:
    template <typename Visit>
    static void visit(const nlohmann::json& node, const Visit& onObject)
    {
        // An object is reported before its children are visited. Arrays are not reported
        // themselves but are gone through for the objects in them, and a scalar ends the descent.
        // Iterating an object yields its values, so the keys play no part here.
        if (node.is_object()) {
            onObject(node);
        }
        if (node.is_structured()) {
            for (const nlohmann::json& child : node) {
                visit(child, onObject);
            }
        }
    }

    nlohmann::json m_seed;
};

// Every word of `texts` no longer than `row` cells is printed whole somewhere in the job.
void expectWordsWhole(const QByteArray& job, const QStringList& texts, int row, const std::string& what)
{
    // Splitting on any run of blanks treats line feeds like spaces. A word cut over two rows
    // therefore comes back as two pieces, neither of which is in the set as the whole word.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList printed = testprinter::decodeEscPos(job).plainText().split(blanks, Qt::SkipEmptyParts);
    const QSet<QString> words(printed.cbegin(), printed.cend());
    for (const QString& text : texts) {
        for (const QString& word : text.split(blanks, Qt::SkipEmptyParts)) {
            // A longer word has to be cut on any layout, so it is not demanded. With a row of 16
            // cells a word of 16 letters must appear whole, and one of 17 is skipped.
            if (word.size() <= row) {
                EXPECT_TRUE(words.contains(word)) << what << ": \"" << word.toStdString() << "\" of \""
                                                  << text.toStdString() << "\" is broken or missing";
            }
        }
    }
}

// Two things are checked on each job: that no row is wider than the paper, and that words which
// could fit a row were not cut. The first alone would pass a job that chopped every text at the
// edge.
TEST(PrintedAsSoldTest, EveryTextJobFitsNarrowPaperWithTheDemosLongestTexts)
{
    const DemoTexts demo;
    ASSERT_TRUE(demo.loaded()) << VELBAY_DEMO_SEED;
    const QString product = demo.longest("name_en");
    // The cart's own summary and a kitchen note seen cut on paper, beside the demo's longest.
    const QString summary = std::max(demo.longestModifierSummary(), u("Large · No onions, Extra cheese"),
                                     [](const QString& a, const QString& b) { return a.size() < b.size(); });
    // The added words come after the demo's longest note, so even a seed without notes gives a
    // note to wrap.
    const QString note = demo.longest("note") + QStringLiteral(", allergic to sesame");
    const QString customerName = demo.longest("customerName");
    const QString customerAddress = demo.longest("customerAddress");
    const QString customerPhone = demo.longest("customerPhone");
    const QString cashier = demo.longest("cashierName");
    const QString channel = demo.longest("channelRef");
    const QString longName = demo.longest("name");
    const ReceiptContent receipt{
        .cashierName = cashier,
        .showTaxNumber = true,
        .showVatLine = true,
        .showCustomerBlock = true,
        .header = {.businessName = demo.longest("businessName"),
                   .branchName = longName,
                   .address = demo.longest("address"),
                   .phone = demo.longest("phone"),
                   .taxRegistrationNumber = demo.longest("taxRegistrationNumber"),
                   .extraHeaderText = demo.longest("headerText")},
        .orderNumberLabel = QStringLiteral("#") + channel,
        .dateLabel = u("2026-12-15 13:05"),
        .locale = u("en"),
        .lines = {{.name = product,
                   .quantity = 12,
                   .lineTotalPiastres = 1'234'500,
                   .modifierSummary = summary,
                   .notes = note},
                  {.name = u("Café"), .quantity = 1, .lineTotalPiastres = 4500}},
        .totals = {.subtotalPiastres = 1'239'000,
                   .discountPiastres = 12'300,
                   .serviceChargePiastres = 12'000,
                   .taxPiastres = 173'460,
                   .tipPiastres = 500,
                   .deliveryFeePiastres = 1500,
                   .totalPiastres = 1'414'160,
                   .taxLabel = u("VAT (14%)")},
        .payments = {{.methodLabel = longName, .amountPiastres = 1'500'000, .changePiastres = 85'840}},
        .customer = ReceiptCustomer{.name = customerName,
                                    .phone = customerPhone,
                                    .address = customerAddress,
                                    .pointsEarned = 141,
                                    .pointsBalance = 12'345},
        .footer = demo.longest("footerText"),
    };
    // The same content without payments covers the receipt as a bill that has not been paid yet,
    // so both forms are laid out from identical texts.
    ReceiptContent bill = receipt;
    bill.payments.clear();
    const KitchenTicketContent fire{
        .stationName = demo.longest("name"),
        .orderLabel = QStringLiteral("#") + channel,
        .timeLabel = u("13:05"),
        .lines = {{.name = product, .quantity = 12, .modifiers = summary, .notes = note},
                  {.name = u("Café"), .quantity = 1}},
        .cashierName = cashier,
        .orderType = u("delivery"),
        .channelRef = channel,
        .channelName = longName,
        .customerName = customerName,
        .customerPhone = customerPhone,
        .customerAddress = customerAddress,
        .locale = u("en"),
    };
    // The copy keeps the order and customer details of the ticket above and changes the heading
    // and the lines, so a void ticket is tested with texts just as long.
    KitchenTicketContent voided = fire;
    voided.stationName = u("*** VOID ***");
    voided.lines = {{.name = product, .quantity = 2, .modifiers = summary, .notes = note}};

    // Address, phone, tax number and footer are optional fields. They are dereferenced here
    // without a check because the receipt above sets each of them, even if only to an empty text.
    const QStringList receiptTexts{receipt.header.businessName,
                                   *receipt.header.address,
                                   *receipt.header.phone,
                                   QStringLiteral("Tax #: ") + *receipt.header.taxRegistrationNumber,
                                   product,
                                   summary,
                                   customerName,
                                   customerAddress,
                                   *receipt.footer};
    // The note is demanded whole on kitchen tickets, along with the cashier and the order label.
    const QStringList ticketTexts{
        product, summary, note, customerName, customerAddress, cashier, QStringLiteral("#") + channel};
    for (const int paper : {32, 48}) {
        for (const double scale : {1.0, 1.3}) {
            // This is the row in characters at the size of the text: scale 1.3 prints at double
            // width, so 32 cells hold 16 characters and 48 hold 24. The width check below is still
            // given the full paper, because it reads the size commands in the job and does this
            // sum itself.
            const int row = paper / (scale >= 1.1 ? 2 : 1);
            const std::string what = std::to_string(paper) + " characters, scale " + std::to_string(scale);
            for (const ReceiptContent& content : {receipt, bill}) {
                const QByteArray job = EscPosBuilder(paper, scale).build(content);
                EXPECT_TRUE(test::rowsFitThePaper(job, paper)) << what;
                expectWordsWhole(job, receiptTexts, row, what);
            }
        }
        // The kitchen builder takes no text scale, so its words are measured against the full
        // width of the paper and the tickets stay outside the scale loop.
        for (const KitchenTicketContent& ticket : {fire, voided}) {
            const QByteArray job = EscPosKitchenBuilder(paper).build(ticket);
            EXPECT_TRUE(test::rowsFitThePaper(job, paper)) << paper << " " << ticket.stationName.toStdString();
            expectWordsWhole(job, ticketTexts, paper, std::to_string(paper) + " kitchen");
        }
        // The test page prints what the user typed as a printer's name, so it gets the longest
        // name twice: once behind "USB " as the connection and once by itself.
        const QByteArray testPage = EscPosBuilder(paper, 1.0).buildTest(QStringLiteral("USB ") + longName, longName);
        EXPECT_TRUE(test::rowsFitThePaper(testPage, paper)) << paper;
    }
}

// A tipped sale on prices without VAT: 378.45 of goods, 52.98 VAT, a 5.00 tip, 436.43 in all, paid by card
// (a reprint never opens the drawer, so a cash sale's receipt would differ from it in that command alone).
class PrintedAsSoldReprintTest : public ::testing::Test {
protected:
    // The till of `language` receipts on paper of `paperChars` characters: signed in at Downtown with the
    // cashier's shift open, its products in the local catalogue, the receipt printer on the loopback.
    bool startTill(const QString& language, int paperChars, bool openShift)
    {
        Container& c = m_cloud->container();
        // The program's own language stays English in both runs. The receipt's language is set in
        // the tenant's configuration, which is waited for below.
        c.read(localeProvider).setLocale(QStringLiteral("en"));
        test::useLocalActiveShift(c);
        test::signInAtBranch(c, QStringLiteral("t1"), QStringLiteral("br1"), {QStringLiteral("pos.payment.*")},
                             QStringLiteral("Downtown"));
        auto& config = c.read(tenantConfigProvider);
        // All three conditions must hold before a sale: printing while the settings are still
        // unread could lay the receipt out in another language or with other VAT rules. The wait
        // is driven by the test clock at the interval of the configuration poll.
        const bool configRead = test::pollUntil(
            m_cloud->clock(), c.read(cloudSettingsProvider).pollIntervals.configDocument.count(), [&config, language] {
                return config.value().defaultLanguage == language && !config.value().pricesIncludeVat &&
                       config.value().branchSettingsRead;
            });
        // The sale is paid with the method "visa", so the methods have to be read too. If the
        // configuration did not arrive, this wait is skipped and the start reported as failed.
        auto& methods = c.read(paymentMethodsProvider);
        if (!configRead || !test::waitUntil([&methods] { return methods.value().isReady(); })) {
            return false;
        }
        // The start after the restart passes false, so the shift opened before the sale is not
        // opened a second time.
        if (openShift && !test::openLocalShift(c, m_cloud->clock().nowMs())) {
            return false;
        }
        // Both starts point at the same loopback port, so the sale and its reprint arrive at one
        // printer and can be compared job by job.
        PrinterDevice printer = test::loopbackPrinter(QStringLiteral("front"), QStringLiteral("Front"),
                                                      PrinterRole::Receipt, m_printer.port());
        printer.paperWidthChars = paperChars;
        test::usePrinters(c, {printer});
        return true;
    }

    void storeProducts()
    {
        // The cart's lines carry product ids and no names, so the names on the receipt depend on
        // these rows; the ids must match the ones tippedCart() makes. The rows are stored once,
        // before the sale, and not again after the restart.
        test::await(m_cloud->container().read(appDatabaseProvider).run([](Sql& sql) {
            const struct {
                const char* id;
                const char* en;
                const char* ar;
            } products[] = {{"p-grill", "Mixed Grill Platter", "مشويات مشكلة"},
                            {"p-mango", "Fresh Mango Juice", "عصير مانجو فريش"}};
            for (const auto& each : products) {
                ProductRow product;
                product.id = QString::fromLatin1(each.id);
                product.tenantId = QStringLiteral("t1");
                product.branchId = QStringLiteral("br1");
                product.nameEn = QString::fromLatin1(each.en);
                // The Arabic names are UTF-8 and would be garbled as Latin-1, which is enough for
                // the ids and the English names.
                product.nameAr = QString::fromUtf8(each.ar);
                ProductsDao(sql).upsertMirror(product);
            }
        }));
    }

    static CartState tippedCart(bool arabic)
    {
        // The product id is derived from the line id: "grill" gives "p-grill", the id under which
        // storeProducts() keeps that product.
        const auto line = [](const char* id, std::int64_t quantity, Piastres unit) {
            CartLine made;
            made.lineId = QString::fromLatin1(id);
            made.productId = QStringLiteral("p-") + made.lineId;
            made.quantity = quantity;
            made.unitPricePiastres = unit;
            return made;
        };
        // Two at 14,500 and one at 8,845 make 37,845 piastres. VAT of 14% on that is 5,298.3,
        // counted as 5,298, and the tip of 500 is added without VAT: 43,643 in all.
        CartState cart;
        cart.orderType = OrderType::takeaway;
        cart.lines = {line("grill", 2, 14'500), line("mango", 1, 8'845)};
        cart.tipPiastres = 500;
        // This must agree with the pricesIncludeVat setting the test writes, as the figures are
        // worked out with VAT added on top.
        cart.vatIncluded = false;
        cart.taxIsAr = arabic;
        return cart;
    }

    // The printer is declared before the container, so it is destroyed after it, and it stays the
    // same for all runs of a test while the containers come and go.
    test::FakePrinter m_printer;
    std::unique_ptr<test::EmulatorContainer> m_cloud;
};

TEST_F(PrintedAsSoldReprintTest, ATippedSaleReprintedAfterARestartIsTheReceiptTheSalePrinted)
{
    // The printer keeps its jobs over all four runs, so the number to wait for is counted through:
    // 1 and 2 in the first run, 7 and 8 in the last.
    int printed = 0;
    for (const char* language : {"en", "ar"}) {
        for (const int paperChars : {48, 32}) {
            const std::string what = std::string(language) + ", " + std::to_string(paperChars) + " characters";
            // Each combination gets a container of its own, so no order, shift or setting of an
            // earlier run can be what the reprint reads.
            m_cloud = test::EmulatorContainer::create(QStringLiteral("PrintedAsSoldReprint"));
            if (!m_cloud) {
                GTEST_SKIP() << "no local cloud for this run";
            }
            const QString lang = QString::fromLatin1(language);
            // The documents are written before the till starts, because startTill() waits for
            // their values and would otherwise report failure.
            m_cloud->put(
                QStringLiteral("tenants/t1/config/paymentMethods/items/visa"),
                {{QStringLiteral("name"), cloud::Value("Visa")}, {QStringLiteral("cashLike"), cloud::Value(false)}});
            m_cloud->put(QStringLiteral("tenants/t1/config/receipt"),
                         {{QStringLiteral("receiptLanguage"), cloud::Value(lang)},
                          {QStringLiteral("pricesIncludeVat"), cloud::Value(false)},
                          {QStringLiteral("businessName"), cloud::Value("Velbay Grill")},
                          {QStringLiteral("businessName_ar"), cloud::Value(QStringLiteral("فيلباي جريل"))},
                          {QStringLiteral("taxRegistrationNumber"), cloud::Value("123-456-789")},
                          {QStringLiteral("footerText"), cloud::Value("Thank you")},
                          {QStringLiteral("footerText_ar"), cloud::Value(QStringLiteral("شكرًا لزيارتكم"))}});
            ASSERT_TRUE(startTill(lang, paperChars, true)) << what;
            storeProducts();
            const CartState cart = tippedCart(lang == QLatin1String("ar"));
            // The total is checked before paying because the card is charged exactly this amount;
            // a wrong sum is reported here and not as a payment that does not match.
            ASSERT_EQ(cart.totalPiastres(), 43'643) << what;
            test::loadCart(m_cloud->container(), cart);
            const PaymentInput card{.method = QStringLiteral("visa"), .amountPiastres = 43'643, .providerRef = {}};
            const CommitOutcome sold =
                test::await(m_cloud->container()
                                .read(paymentCommitServiceProvider)
                                .commitOrder(cart, {}, std::nullopt, {card}, payment::PaymentKind::other));
            // The reprint needs the order's id, so the test cannot go on without one; the message
            // gives the outcome and error of the commit.
            ASSERT_TRUE(sold.orderId) << what << ": " << static_cast<int>(sold.kind) << " " << sold.error.toStdString();
            ASSERT_TRUE(m_printer.waitForJobs(++printed)) << what;
            const QByteArray sale = m_printer.jobs().back();
            // The printed-at time is the printing's own: the reprint is made in the sale's minute.
            const std::int64_t soldAt = m_cloud->clock().nowMs();

            test::settle();
            // The restart replaces the running program, so everything after it is read from the
            // container anew. The sale's cart is not loaded again: the reprint has just the
            // order's id to go by.
            m_cloud->restart();
            ASSERT_TRUE(startTill(lang, paperChars, false)) << what;
            // The clock is set back after startTill(), because waiting for the configuration there
            // moves it. Set earlier, it could have passed into another minute by the time the
            // receipt is printed.
            m_cloud->clock().set(soldAt);
            const ReceiptPrintOutcome reprint =
                test::await(m_cloud->container().read(receiptActionsProvider).print(*sold.orderId, {}));
            ASSERT_EQ(reprint.kind, ReceiptPrintOutcome::Kind::printed) << what;
            ASSERT_TRUE(m_printer.waitForJobs(++printed)) << what;
            const QByteArray reprinted = m_printer.jobs().back();
            // The jobs are compared byte for byte, commands included. The comparison is made
            // inside EXPECT_TRUE so that a failure shows the two decoded receipts and not two runs
            // of raw bytes.
            EXPECT_TRUE(reprinted == sale)
                << what << "\nsale:\n"
                << testprinter::decodeEscPos(sale).plainText().toStdString() << "\nreprint:\n"
                << testprinter::decodeEscPos(reprinted).plainText().toStdString();
            // Two equal receipts could both be wrong, so the sale's own figures are checked as
            // well. Arabic receipts are printed as an image and have no text to search.
            if (lang == QLatin1String("en")) {
                // The figures of the sale itself, on paper the text decoder reads.
                const QString text = testprinter::decodeEscPos(sale).plainText();
                for (const char* figure : {"378.45", "52.98", "Tip", "5.00", "436.43", "Visa"}) {
                    EXPECT_TRUE(text.contains(QString::fromLatin1(figure))) << what << ": " << figure << "\n"
                                                                            << text.toStdString();
                }
            }
            test::settle();
            // The container is taken down before the next round creates another.
            m_cloud.reset();
        }
    }
}

}  // namespace
}  // namespace velbay
