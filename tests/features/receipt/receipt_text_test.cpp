// The shared receipt text and its link, as tables of orders, names and settings. The encoded forms are
// written out by hand from the UTF-8 bytes, not produced by any URL library.
#include "features/receipt/receipt_text.h"

#include "features/receipt/receipt_content.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace velbay {
namespace {

// Local time, as receiptDateTime is expected to print it. The tests compare against that
// function's own result and so do not fix the date format here.
const std::int64_t kTextCreated = QDateTime(QDate(2026, 3, 5), QTime(8, 30)).toMSecsSinceEpoch();
// The separator between the sections, 32 dashes. It is written out here so that a change of its
// width in the renderer fails the tests.
const QString kTextRule = QString(32, QLatin1Char('-'));

// The footer is optional because absent and empty mean different things in the text: absent adds
// nothing, while empty still adds a rule and a blank line.
TenantConfig textTenant(const char* language, std::optional<QString> footer = std::nullopt)
{
    TenantConfig config;
    config.businessName = QStringLiteral("Velbay Grill");
    config.branchName = QStringLiteral("Downtown");
    config.defaultLanguage = QString::fromLatin1(language);
    config.receiptFooter = std::move(footer);
    return config;
}

// The local number is set to 7 unless a test says otherwise, so if the text ever used it, a "#7"
// would show up where "Pending #" is expected. The total is fixed at 45.50 whatever the items add
// up to.
OrderRow textOrder(std::optional<std::int64_t> serverNumber, std::optional<std::int64_t> localNumber = 7)
{
    OrderRow row;
    row.id = QStringLiteral("o1");
    row.totalPiastres = 4'550;
    row.createdAtUtcMs = kTextCreated;
    row.serverOrderNumber = serverNumber;
    row.localOrderNumber = localNumber;
    return row;
}

OrderItemRow textItem(const char* productId, std::int64_t qty, Piastres unit, Piastres discount = 0)
{
    OrderItemRow row;
    row.id = QStringLiteral("i-") + QString::fromLatin1(productId);
    row.productId = QString::fromLatin1(productId);
    row.qty = qty;
    row.unitPricePiastres = unit;
    row.discountPiastres = discount;
    row.itemStatus = QStringLiteral("ready");
    return row;
}

// Splitting "a\nb\n" gives "a", "b" and an empty last piece, and that piece is dropped. Only one
// is removed, so an empty footer line before it survives. The check is an EXPECT because ASSERT
// cannot be used in a function that returns a value.
QStringList textLines(const QString& text)
{
    EXPECT_TRUE(text.endsWith(QLatin1Char('\n'))) << text.toStdString();
    QStringList lines = text.split(QLatin1Char('\n'));
    lines.removeLast();
    return lines;
}

// The only test that compares the complete text, so it also fixes the order of the sections and
// that nothing is printed between them. The amounts agree: 2 * 15.00 - 2.00 = 28.00, and with the
// fries' 17.50 that is 45.50. The fries have no entry in the name map and appear under their
// product id.
TEST(ReceiptTextTest, WholeEnglishReceiptLineByLine)
{
    OrderItemRow burger = textItem("p-burger", 2, 1'500, 200);
    burger.modifierSummaryEn = QStringLiteral("No onions");
    burger.modifierSummaryAr = QStringLiteral("بدون بصل");
    const QHash<QString, QString> names{{QStringLiteral("p-burger"), QStringLiteral("Burger")}};
    const QString text = renderReceiptText({burger, textItem("p-fries", 1, 1'750)}, textOrder(41), names,
                                           textTenant("en", QStringLiteral("Bye")));
    EXPECT_EQ(textLines(text), (QStringList{
                                   QStringLiteral("Velbay Grill"),
                                   QStringLiteral("Downtown"),
                                   kTextRule,
                                   QStringLiteral("#41"),
                                   receiptDateTime(kTextCreated),
                                   kTextRule,
                                   QStringLiteral("2 × Burger               28.00 EGP"),
                                   QStringLiteral("   No onions"),
                                   QStringLiteral("1 × p-fries              17.50 EGP"),
                                   kTextRule,
                                   QStringLiteral("Total: 45.50 EGP"),
                                   kTextRule,
                                   QStringLiteral("Bye"),
                               }));
}

// The fixed width keeps the amounts in one column. It is counted in characters and not in UTF-8
// bytes, so the Arabic name is cut after its 20th letter or blank, here exactly at the end of a
// word.
TEST(ReceiptTextTest, NamesAreCutOrPaddedToTwentyCharacters)
{
    struct Case {
        QString name;
        QString shown;
    };
    const Case cases[] = {
        {QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY"), QStringLiteral("ABCDEFGHIJKLMNOPQRST")},  // 25 → first 20
        {QStringLiteral("Salad"), QStringLiteral("Salad") + QString(15, QLatin1Char(' '))},     // 5 → 15 blanks
        {QStringLiteral("شاورما فراخ بالثومية والبطاطس"), QStringLiteral("شاورما فراخ بالثومية")},
        {QString(20, QLatin1Char('x')), QString(20, QLatin1Char('x'))},
    };
    for (const Case& c : cases) {
        const QHash<QString, QString> names{{QStringLiteral("p"), c.name}};
        const QStringList lines =
            textLines(renderReceiptText({textItem("p", 3, 1'000)}, textOrder(1), names, textTenant("en")));
        // Index 6 is the first item, after business, branch, rule, number, date and rule. One more
        // blank separates the padded name from the amount, so even a name of the full 20
        // characters does not touch it.
        EXPECT_EQ(lines.at(6), QStringLiteral("3 × ") + c.shown + QStringLiteral(" 30.00 EGP")) << c.name.toStdString();
    }
}

// Unlike the printed receipt, which falls back to the local number, the shared text shows a
// placeholder until the server has given one. The last two Arabic pairs differ only in whether a
// local number or a server number exists.
TEST(ReceiptTextTest, NumberIsTheServersOrPendingNeverTheLocalOne)
{
    struct Case {
        const char* language;
        std::optional<std::int64_t> server;
        std::optional<std::int64_t> local;
        QString shown;
    };
    const Case cases[] = {
        {"en", 12, 7, QStringLiteral("#12")},
        {"en", std::nullopt, 7, QStringLiteral("Pending #")},
        {"ar", std::nullopt, 7, QStringLiteral("رقم مؤقت")},
        {"ar", std::nullopt, std::nullopt, QStringLiteral("رقم مؤقت")},
        {"ar", 3, std::nullopt, QStringLiteral("#3")},
    };
    for (const Case& c : cases) {
        const QStringList lines =
            textLines(renderReceiptText({}, textOrder(c.server, c.local), {}, textTenant(c.language)));
        EXPECT_EQ(lines.at(3), c.shown) << c.language;
    }
}

TEST(ReceiptTextTest, ArabicReceiptUsesArabicTotalAndModifiers)
{
    OrderItemRow tea = textItem("p-tea", 1, 1'000);
    tea.modifierSummaryEn = QStringLiteral("Sugar");
    tea.modifierSummaryAr = QStringLiteral("سكر");
    const QStringList lines = textLines(renderReceiptText({tea}, textOrder(5), {}, textTenant("ar")));
    // The modifiers take the line after their item at index 6, indented by three blanks. Both
    // languages are set on the item, so the Arabic text shows that the tenant's language decides.
    EXPECT_EQ(lines.at(7), QStringLiteral("   سكر"));
    // Without a footer the total is the last line, and no closing rule follows it.
    EXPECT_EQ(lines.last(), QStringLiteral("الإجمالي: 45.50 ج.م"));
}

// Without an order the number, date, items and total all disappear, and only the heading and the
// footer remain. With an order but no items the two rules around the item list stay, which is why
// the last case expects two in a row.
TEST(ReceiptTextTest, FooterAndOrderSections)
{
    struct Case {
        const char* what;
        std::optional<OrderRow> order;
        std::optional<QString> footer;
        QStringList tail;  // the lines after business, branch and the first rule
    };
    const Case cases[] = {
        {"empty footer: a rule and an empty line", std::nullopt, QString(), {kTextRule, QString()}},
        {"absent footer: nothing", std::nullopt, std::nullopt, {}},
        {"footer text", std::nullopt, QStringLiteral("Thanks"), {kTextRule, QStringLiteral("Thanks")}},
        {"order, no items, absent footer",
         textOrder(9),
         std::nullopt,
         {QStringLiteral("#9"), receiptDateTime(kTextCreated), kTextRule, kTextRule,
          QStringLiteral("Total: 45.50 EGP")}},
    };
    for (const Case& c : cases) {
        const QStringList lines = textLines(renderReceiptText({}, c.order, {}, textTenant("en", c.footer)));
        // The first three lines are the same in each case and are skipped. For the absent footer
        // nothing is left after them, and mid() then returns an empty list, as expected.
        EXPECT_EQ(lines.mid(3), c.tail) << c.what;
    }
}

TEST(ReceiptTextTest, LinkEncodesOneUriComponentInUpperCaseHex)
{
    struct Case {
        QString text;
        QString encoded;
    };
    // Letters, digits and -_.!~*'() pass unchanged, and everything else becomes its UTF-8 bytes. A
    // blank is %20 and not "+", and "×" takes two bytes, C3 97. The percent sign is encoded as
    // well, or a "%" in a name would be read as the start of an escape.
    const Case cases[] = {
        {QStringLiteral("AZaz09-_.!~*'()"), QStringLiteral("AZaz09-_.!~*'()")},
        {QStringLiteral("a b"), QStringLiteral("a%20b")},
        {QStringLiteral("&=+#?/:"), QStringLiteral("%26%3D%2B%23%3F%2F%3A")},
        {QStringLiteral("شكرا"), QStringLiteral("%D8%B4%D9%83%D8%B1%D8%A7")},
        {QStringLiteral("2 × x\n"), QStringLiteral("2%20%C3%97%20x%0A")},
        {QStringLiteral("ج.م %"), QStringLiteral("%D8%AC.%D9%85%20%25")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(encodeUriComponent(c.text), c.encoded) << c.text.toStdString();
        EXPECT_EQ(receiptShareLink(QStringLiteral("https://share.example/"), c.text, false),
                  QStringLiteral("https://share.example/?text=") + c.encoded);
    }
}

// The text is appended as "?text=" right after the base, so the base has to end in "/", name a
// host and carry no query of its own. Plain http passes only when it is allowed, and that
// permission does not open any other scheme.
TEST(ReceiptTextTest, OnlyAUsableBaseGivesALink)
{
    struct Case {
        const char* base;
        bool allowHttp;
        bool usable;
    };
    const Case cases[] = {
        {"https://share.example/", false, true},
        {"https://share.example/send/", false, true},
        {"https://share.example", false, false},  // no closing "/"
        {"http://127.0.0.1:9000/share/", false, false},
        {"http://127.0.0.1:9000/share/", true, true},
        {"ftp://share.example/", true, false},
        {"", true, false},
        {"https:///", false, false},
        {"https://share.example/?x=1/", false, false},
        {"javascript:alert(1)/", true, false},
    };
    for (const Case& c : cases) {
        const QString base = QString::fromLatin1(c.base);
        EXPECT_EQ(isUsableShareLinkBase(base, c.allowHttp), c.usable) << c.base;
        // An unusable base must give no link at all, so both functions have to agree on each case.
        EXPECT_EQ(receiptShareLink(base, QStringLiteral("x"), c.allowHttp).has_value(), c.usable) << c.base;
    }
}

}  // namespace
}  // namespace velbay
