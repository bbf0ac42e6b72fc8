// Text jobs on narrow paper: every row fits the paper at the size it prints in, and rows too long for it wrap
// between words, with the demo's longest names and notes on 58 mm paper at the largest text scale. The
// ESC/POS check that holds every job to its paper is itself checked here.
#include "features/printer/escpos_builder.h"
#include "features/printer/escpos_kitchen_builder.h"
#include "features/printer/escpos_text_writer.h"
#include "support/escpos_check.h"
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

TEST(PrintedAsSoldTest, TheCheckFailsARowWiderThanItsPaperAtItsSize)
{
    const QByteArray init("\x1b@", 2);
    const QByteArray largeSize("\x1d!\x11", 3);
    const QByteArray tripleWidth("\x1d!\x20", 3);
    const QByteArray doubleMode("\x1b!\x30", 3);
    const QByteArray tallMode("\x1b!\x10", 3);
    const QByteArray sixteen(16, 'a');
    const QByteArray seventeen(17, 'a');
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
        EXPECT_EQ(static_cast<bool>(test::rowsFitThePaper(c.job, 32)), c.fits) << c.what;
    }
}

TEST(PrintedAsSoldTest, ALongRowWrapsBetweenWordsKeepingItsIndent)
{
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
        out.command(QByteArray("\x1bt\x10", 3));  // WPC1252, as the builders select it
        out.line(u(c.text), c.width);
        QStringList rows = testprinter::decodeEscPos(out.bytes()).plainText().split(u'\n');
        rows.removeLast();  // after the last line feed
        EXPECT_EQ(rows, c.rows) << c.text;
    }
}

// The longest texts of the demo's data: names, notes, addresses and the receipt's own texts.
class DemoTexts {
public:
    DemoTexts()
    {
        QFile file(QStringLiteral(VELBAY_DEMO_SEED));
        if (file.open(QIODevice::ReadOnly)) {
            m_seed = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
        }
    }

    bool loaded() const { return m_seed.is_object(); }

    // The longest text under `key` anywhere in the demo tenant's documents.
    QString longest(const char* key) const
    {
        QString found;
        for (const auto& [path, document] : m_seed.items()) {
            if (path.starts_with("tenants/demo")) {
                visit(document, [&](const nlohmann::json& object) {
                    const auto value = object.find(key);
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
        QString found;
        for (const auto& [path, product] : m_seed.items()) {
            if (!path.starts_with("tenants/demo/products/")) {
                continue;
            }
            QString variant;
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
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList printed = testprinter::decodeEscPos(job).plainText().split(blanks, Qt::SkipEmptyParts);
    const QSet<QString> words(printed.cbegin(), printed.cend());
    for (const QString& text : texts) {
        for (const QString& word : text.split(blanks, Qt::SkipEmptyParts)) {
            if (word.size() <= row) {
                EXPECT_TRUE(words.contains(word)) << what << ": \"" << word.toStdString() << "\" of \""
                                                  << text.toStdString() << "\" is broken or missing";
            }
        }
    }
}

TEST(PrintedAsSoldTest, EveryTextJobFitsNarrowPaperWithTheDemosLongestTexts)
{
    const DemoTexts demo;
    ASSERT_TRUE(demo.loaded()) << VELBAY_DEMO_SEED;
    const QString product = demo.longest("name_en");
    // The cart's own summary and a kitchen note seen cut on paper, beside the demo's longest.
    const QString summary = std::max(demo.longestModifierSummary(), u("Large · No onions, Extra cheese"),
                                     [](const QString& a, const QString& b) { return a.size() < b.size(); });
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
    KitchenTicketContent voided = fire;
    voided.stationName = u("*** VOID ***");
    voided.lines = {{.name = product, .quantity = 2, .modifiers = summary, .notes = note}};

    const QStringList receiptTexts{receipt.header.businessName,
                                   *receipt.header.address,
                                   *receipt.header.phone,
                                   QStringLiteral("Tax #: ") + *receipt.header.taxRegistrationNumber,
                                   product,
                                   summary,
                                   customerName,
                                   customerAddress,
                                   *receipt.footer};
    const QStringList ticketTexts{
        product, summary, note, customerName, customerAddress, cashier, QStringLiteral("#") + channel};
    for (const int paper : {32, 48}) {
        for (const double scale : {1.0, 1.3}) {
            const int row = paper / (scale >= 1.1 ? 2 : 1);
            const std::string what = std::to_string(paper) + " characters, scale " + std::to_string(scale);
            for (const ReceiptContent& content : {receipt, bill}) {
                const QByteArray job = EscPosBuilder(paper, scale).build(content);
                EXPECT_TRUE(test::rowsFitThePaper(job, paper)) << what;
                expectWordsWhole(job, receiptTexts, row, what);
            }
        }
        for (const KitchenTicketContent& ticket : {fire, voided}) {
            const QByteArray job = EscPosKitchenBuilder(paper).build(ticket);
            EXPECT_TRUE(test::rowsFitThePaper(job, paper)) << paper << " " << ticket.stationName.toStdString();
            expectWordsWhole(job, ticketTexts, paper, std::to_string(paper) + " kitchen");
        }
        const QByteArray testPage = EscPosBuilder(paper, 1.0).buildTest(QStringLiteral("USB ") + longName, longName);
        EXPECT_TRUE(test::rowsFitThePaper(testPage, paper)) << paper;
    }
}

}  // namespace
}  // namespace velbay
