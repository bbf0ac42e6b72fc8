// The text rendering of receipts, kitchen tickets and the test page: exact byte sequences for the rules of
// the layout, control characters kept off the wire, and every kind of job read back by our decoder and by
// the independent npos parser.
#include "features/printer/escpos_builder.h"
#include "features/printer/escpos_kitchen_builder.h"
#include "features/printer/escpos_text_writer.h"
#include "features/printer/printed_text.h"
#include "support/escpos_check.h"
#include "support/utf8_text.h"
#include "test-printer/escpos_decoder.h"

#include <gtest/gtest.h>

#include <limits>

namespace velbay {
namespace {

using testprinter::decodeEscPos;

// Initialise, then code table 16 (WPC1252).
const QByteArray kInit("\x1b@\x1bt\x10", 5);
// The literal is split after \x1b because a hex escape takes in as many hex digits as follow:
// "\x1ba" would read as one oversized character, since "a" is a hex digit. The "E" of the bold
// commands needs the same split; "!", "p" and "t" are not hex digits and can follow directly.
const QByteArray kCentre(
    "\x1b"
    "a\x01",
    3);
// The explicit length keeps the trailing zero argument. Without it QByteArray would stop at the
// first NUL and hold two bytes, and the expected jobs would lack the argument.
const QByteArray kLeft(
    "\x1b"
    "a\x00",
    3);
const QByteArray kBoldOn(
    "\x1b"
    "E\x01",
    3);
const QByteArray kBoldOff(
    "\x1b"
    "E\x00",
    3);
const QByteArray kNormalSize("\x1d!\x00", 3);
// GS ! holds the width factor in the high four bits and the height factor in the low four, so 0x11
// doubles both. Doubled width halves the characters that fit on a line, which is why 48 columns
// become 24 in the scale test.
const QByteArray kLargeSize("\x1d!\x11", 3);
const QByteArray kDrawer("\x1bp\x00\x32\xfa", 5);
// ESC ! is a bit mask: 0x10 is double height and 0x20 double width, so 0x30 sets both. The tall
// mode below sets the height alone, so its text still has the full number of columns.
const QByteArray kTitleMode("\x1b!\x30", 3);
const QByteArray kTallMode("\x1b!\x10", 3);
const QByteArray kNormalMode("\x1b!\x00", 3);
// Three line feeds move the last text on before the cut, then GS V B 0 cuts. The count is 3 + 4 =
// 7 bytes, with the closing NUL included.
const QByteArray kEnd("\n\n\n\x1dVB\x00", 7);

// Each text as one printed line: its bytes and LF. The texts here keep to Latin-1, whose bytes WPC1252
// shares.
QByteArray lines(std::initializer_list<QString> texts)
{
    QByteArray bytes;
    for (const QString& text : texts) {
        // toLatin1 turns a character beyond Latin-1 into "?", so expectations with "€" or a long
        // dash cannot be written with this helper; those tests compare decoded text instead.
        bytes += text.toLatin1() + '\n';
    }
    return bytes;
}

QString dashes(int count)
{
    return QString(count, u'-');
}

using test::u;

// The width counts characters, and a break replaces the space it falls on. "1 x
// Supercalifragilistic" at 8 shows that a long word is not joined to the text before it: "1 x" is
// closed first, then the 20 letters are cut as 8 + 8 + 4. A width of 0 means no wrapping, and an
// empty text gives an empty list, not one empty piece.
TEST(EscPosBuilderTest, WordWrapCutsAtSpacesAndCutsLongWordsToTheWidth)
{
    const struct {
        const char* text;
        int width;
        QStringList pieces;
    } cases[] = {
        {"Chicken shawarma wrap", 10, {"Chicken", "shawarma", "wrap"}},
        {"a b c d", 3, {"a b", "c d"}},
        {"Supercalifragilistic", 8, {"Supercal", "ifragili", "stic"}},
        {"1 x Supercalifragilistic", 8, {"1 x", "Supercal", "ifragili", "stic"}},
        {"abcdefgh", 8, {"abcdefgh"}},
        {"any text at all", 0, {"any text at all"}},
        {"", 5, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wrapWords(u(c.text), c.width), c.pieces) << c.text << " / " << c.width;
    }
}

// In the reasons below, a is the room left of the value with one space kept free: width - right
// length - 1, so 20 - 8 - 1 = 11 for "EGP 1.00". A left text of 11 characters still shares the
// line; "Chicken shawarma" has 16, so only "Chicken" stands beside the value.
TEST(EscPosBuilderTest, TwoColumnRowsPadWrapOrRunOn)
{
    const struct {
        const char* left;
        const char* right;
        int width;
        QByteArray expected;
        const char* why;
    } cases[] = {
        {"Subtotal", "EGP 1.00", 20, lines({"Subtotal    EGP 1.00"}), "fits: padded to the right column"},
        {"Subtotal12", "EGP 1.00", 20, lines({"Subtotal12  EGP 1.00"}), "fits with two spaces"},
        {"Subtotal123", "EGP 1.00", 20, lines({"Subtotal123 EGP 1.00"}), "a = 11 = length: one line, one space"},
        {"Chicken shawarma wrap", "EGP 1.00", 20, lines({"Chicken     EGP 1.00", "shawarma", "wrap"}),
         "longer than a = 11: wrapped at words, the rest on lines of their own"},
        {"Supercalifragilistic", "EGP 1.00", 20, lines({"Supercalifragilistic", "            EGP 1.00"}),
         "a word longer than a is never cut beside its value: it takes the line, the value the next one"},
        {"Total", "12345678901234567890", 20, lines({"Total", "12345678901234567890"}),
         "a right text as long as the line goes on a line of its own"},
        {"Order# 1042", "2026-12-15 13:05", 16, lines({"Order# 1042", "2026-12-15 13:05"}),
         "an order number never runs into its date"},
        {"Order# 1042", "2026-12-15 13:05", 12, lines({"Order# 1042", "  2026-12-15", "       13:05"}),
         "a right text wider than the line wraps at its spaces, each piece at the end"},
        {"", "", 6, lines({"      "}), "empty texts: a line of spaces"},
        {"\x1bp\x07",
         "\x1d"
         "V",
         6, lines({"p    V"}), "control characters are dropped before counting"},
    };
    for (const auto& c : cases) {
        // A new writer for each case keeps earlier rows out of the comparison. It starts out with
        // no bytes: the initialise command is not part of what twoColumns is expected to give.
        EscPosTextWriter out;
        out.twoColumns(u(c.left), u(c.right), c.width);
        EXPECT_EQ(out.bytes(), c.expected) << c.why;
    }
}

// The switch to large characters lies at 1.1: that scale is already large, while 1.09 still prints
// at normal size. There are two sizes here, not a gradual scale.
TEST(EscPosBuilderTest, TextScaleChoosesTheCharacterSizeAndTheLineWidth)
{
    const struct {
        double scale;
        QByteArray size;
        int ruleLength;
    } cases[] = {
        {1.2, kLargeSize, 24},
        {1.0, kNormalSize, 48},
        {1.1, kLargeSize, 24},
        {1.09, kNormalSize, 48},
    };
    for (const auto& c : cases) {
        // A receipt with nothing but a locale still prints its rules, and their length shows the
        // line width the builder works with.
        const QByteArray job = EscPosBuilder(48, c.scale).build(ReceiptContent{.locale = QStringLiteral("en")});
        EXPECT_TRUE(job.startsWith(kInit + c.size)) << c.scale;
        EXPECT_TRUE(job.contains('\n' + dashes(c.ruleLength).toLatin1() + '\n')) << c.scale;
        // The line before proves that one rule has the right length; this one proves that no other
        // rule is longer, such as a 48-dash rule left in a job of large characters.
        EXPECT_FALSE(job.contains(dashes(c.ruleLength + 1).toLatin1())) << c.scale;
    }
}

// Returned by value, so each test changes its own copy. Some amounts deliberately disagree: 2 x
// 999 is not 12340, and the parts of the totals do not add up to 12845. The expected bytes
// therefore show that the builder prints the line total and the total as given and calculates
// neither. The line's notes must not appear on the receipt.
ReceiptContent englishReceipt()
{
    return ReceiptContent{
        .productsCount = 3,
        .showInvoiceTitle = true,
        .showTaxNumber = true,
        .showVatLine = false,
        .showCustomerBlock = true,
        .openCashDrawer = true,
        .header = {.businessName = u("Velbay Cafe"),
                   .branchName = u("Downtown"),
                   .address = u("12 Nile St"),
                   .taxRegistrationNumber = u("123-456"),
                   .extraHeaderText = u("Open daily\nThank you")},
        .orderNumberLabel = u("#42"),
        .dateLabel = u("2026-12-15 13:05"),
        .locale = u("en"),
        .lines = {{.name = u("Burger"), .quantity = 2, .unitPricePiastres = 999, .lineTotalPiastres = 12340},
                  {.name = u("Chicken shawarma wrap with garlic"),
                   .quantity = 1,
                   .lineTotalPiastres = 5,
                   .modifierSummary = u("No onions"),
                   .notes = u("never printed")},
                  {.name = u("Refund"), .quantity = 1, .lineTotalPiastres = -5}},
        .totals = {.subtotalPiastres = 12340,
                   .discountPiastres = 0,
                   .taxPiastres = 1,
                   .deliveryFeePiastres = 500,
                   .totalPiastres = 12845},
        .payments = {{.methodLabel = u("Cash"), .amountPiastres = 20000, .changePiastres = 7155},
                     {.methodLabel = u("Card"), .amountPiastres = 100, .changePiastres = 0}},
        .customer = ReceiptCustomer{.name = u("Mona"), .phone = u("0100"), .address = u(""), .pointsBalance = 0},
        .footer = u("Thanks!"),
    };
}

// At width 32 the value "EGP 0.05" leaves 32 - 8 - 1 = 23 characters for the item. "1 x Chicken
// shawarma" has 20 and fits, " wrap" would make 25, so the rest moves to a line of its own. The
// drawer command comes before any text, and bold is switched off again right after the name and
// after the total, so that it does not run into the following rows.
TEST(EscPosBuilderTest, AnEnglishReceiptByteForByte)
{
    // Width 32. Left out: the discount (0), the tax (1 piastre, but showVatLine is false), the change of the
    // card (0), the customer's empty address; printed: the balance 0, the negative line total.
    const QByteArray expected =
        kInit + kNormalSize + kDrawer + kCentre + kBoldOn + lines({"Velbay Cafe"}) + kBoldOff +
        lines({"Downtown", "12 Nile St", "Tax #: 123-456", "Open daily", "Thank you", dashes(32)}) + kLeft +
        lines({
            "#42             2026-12-15 13:05",
            dashes(32),
            "2 x Burger            EGP 123.40",
            "1 x Chicken shawarma    EGP 0.05",
            "wrap with garlic",
            "  No onions",
            "1 x Refund             EGP -0.05",
            dashes(32),
            "Subtotal              EGP 123.40",
            "Delivery fee            EGP 5.00",
            dashes(32),
        }) +
        kBoldOn + lines({"TOTAL                 EGP 128.45"}) + kBoldOff +
        lines({
            "Cash                  EGP 200.00",
            "Change                 EGP 71.55",
            "Card                    EGP 1.00",
            dashes(32),
            "Customer                    Mona",
            "Phone                       0100",
            "Points balance                 0",
            dashes(32),
        }) +
        kCentre + lines({"Thanks!"}) + kEnd;
    EXPECT_EQ(EscPosBuilder(32, 1.0).build(englishReceipt()), expected);
}

TEST(EscPosBuilderTest, TheOptionalTotalsRows)
{
    ReceiptContent receipt = englishReceipt();
    receipt.openCashDrawer = false;
    receipt.showVatLine = true;
    // Assigning a whole new header also clears the address, the tax number and the extra text, so
    // those lines must vanish although showTaxNumber is still set.
    receipt.header = {.businessName = u("Velbay"), .branchName = u("Downtown")};
    receipt.lines = {{.name = u("Burger"), .quantity = 1, .lineTotalPiastres = 12340}};
    // Here the amounts do add up: 12340 - 100 + 200 + 300 + 400 + 500 = 13640. The discount is
    // stored as a positive number and the row puts "- " before the currency, unlike a negative
    // line total, whose sign stands next to the digits.
    receipt.totals = {.subtotalPiastres = 12340,
                      .discountPiastres = 100,
                      .serviceChargePiastres = 200,
                      .taxPiastres = 300,
                      .tipPiastres = 400,
                      .deliveryFeePiastres = 500,
                      .totalPiastres = 13640};
    receipt.payments = {{.methodLabel = u("Cash"), .amountPiastres = 14000, .changePiastres = 360}};
    // The new customer has no phone and no points balance, so both rows are left out. An absent
    // balance differs from the balance of 0 in englishReceipt, which is printed.
    receipt.customer = ReceiptCustomer{.name = u("Mona"), .address = u("Nile St"), .pointsEarned = 12};
    // Without a footer the rule after the customer block and the switch back to centred text go as
    // well: the expected bytes pass straight from the points row to the closing feed and cut.
    receipt.footer.reset();

    const QByteArray expected = kInit + kNormalSize + kCentre + kBoldOn + lines({u("Velbay")}) + kBoldOff +
                                lines({u("Downtown"), dashes(32)}) + kLeft +
                                lines({
                                    u("#42             2026-12-15 13:05"),
                                    dashes(32),
                                    u("1 x Burger            EGP 123.40"),
                                    dashes(32),
                                    u("Subtotal              EGP 123.40"),
                                    u("Discount              - EGP 1.00"),
                                    u("Service                 EGP 2.00"),
                                    u("Tax                     EGP 3.00"),
                                    u("Tip                     EGP 4.00"),
                                    u("Delivery fee            EGP 5.00"),
                                    dashes(32),
                                }) +
                                kBoldOn + lines({u("TOTAL                 EGP 136.40")}) + kBoldOff +
                                lines({
                                    u("Cash                  EGP 140.00"),
                                    u("Change                  EGP 3.60"),
                                    dashes(32),
                                    u("Customer                    Mona"),
                                    u("Address                  Nile St"),
                                    u("Points earned                +12"),
                                }) +
                                kEnd;
    // Both sides become std::string with their full length, so the NUL arguments inside the job
    // are compared too and do not end the comparison early.
    EXPECT_EQ(EscPosBuilder(32, 1.0).build(receipt).toStdString(), expected.toStdString());

    // A label of the receipt's own takes the place of "Tax", and the padding is counted from that
    // label: 7 + 17 + 8 = 32.
    receipt.totals.taxLabel = u("VAT 14%");
    EXPECT_TRUE(EscPosBuilder(32, 1.0).build(receipt).contains("VAT 14%                 EGP 3.00\n"));
}

// Declared ahead because the next test uses the ticket before its definition further down.
KitchenTicketContent kitchenTicket();

// Menus and cashiers write accents, "·" (the cart's own modifier separator), dashes and "€": they print in
// the code page the job selects, one cell each, so that rows still end at the paper's edge. A text beyond
// the code page has no text form: the service prints that document as an image.
TEST(EscPosBuilderTest, TextBeyondAsciiPrintsInTheSelectedCodePage)
{
    ReceiptContent receipt = englishReceipt();
    receipt.openCashDrawer = false;
    receipt.header.businessName = u("Café Zoë");
    receipt.lines = {{.name = u("Crème brûlée"),
                      .quantity = 2,
                      .lineTotalPiastres = 9000,
                      .modifierSummary = u("Large · Cheese — €2")},
                     // "e" and a combining acute accent: composed into "é" before it is counted.
                     {.name = QStringLiteral("Cafe\u0301"), .quantity = 1, .lineTotalPiastres = 100}};
    const QByteArray job = EscPosBuilder(32, 1.0).build(receipt);
    // The comparison uses decoded text, not bytes, because "€" and "—" have codes in WPC1252 that
    // differ from their Unicode values and do not exist in Latin-1.
    const testprinter::EscPosDecoding decoding = decodeEscPos(job);
    ASSERT_FALSE(decoding.error);
    const QStringList printed = decoding.plainText().split(u'\n');
    EXPECT_TRUE(printed.contains(u("Café Zoë")));
    EXPECT_TRUE(printed.contains(u("2 x Crème brûlée       EGP 90.00")));
    EXPECT_TRUE(printed.contains(u("  Large · Cheese — €2")));
    EXPECT_TRUE(printed.contains(u("1 x Café                EGP 1.00")));
    for (const QString& line : printed) {
        // size() counts UTF-16 units. The characters of this code page take one unit each, so the
        // size is also the number of printed cells. A name measured in UTF-8 bytes, or before its
        // accent was composed, would be padded wrongly.
        EXPECT_LE(line.size(), 32) << line.toStdString();
        // A replacement character in the decoded text would mean that a byte had no meaning in the
        // selected code page.
        EXPECT_FALSE(line.contains(QChar::ReplacementCharacter)) << line.toStdString();
    }
    // buildInCodePage gives a job when the texts fit the code page and nothing otherwise, while
    // build gives bytes in both cases. A caller that needs to know whether to print an image has
    // to use the former.
    EXPECT_TRUE(EscPosBuilder(32, 1.0).buildInCodePage(receipt));
    // Without the npos checker there is no value, and this extra comparison is left out while the
    // rest of the test still counts.
    if (const std::optional<nlohmann::json> independent = test::decodeWithNpos(job)) {
        EXPECT_EQ(independent->at("items"), nlohmann::json(decoding.toJson()));
    }

    // One Arabic item name is enough to refuse the whole receipt, even though its other texts fit.
    ReceiptContent arabicName = englishReceipt();
    arabicName.lines[0].name = u("شاي");
    EXPECT_FALSE(EscPosBuilder(32, 1.0).buildInCodePage(arabicName));
    EXPECT_TRUE(decodeEscPos(EscPosBuilder(32, 1.0).build(arabicName)).plainText().contains(u("2 x ???")))
        << "without the check, a character beyond the code page is one cell of \"?\"";
    // The note of a single item counts as well. The unchanged ticket in the last line shows that
    // it is the emoji that causes the refusal.
    KitchenTicketContent emojiNote = kitchenTicket();
    emojiNote.lines[0].notes = u("no onions 🙂");
    EXPECT_FALSE(EscPosKitchenBuilder(32).buildInCodePage(emojiNote));
    EXPECT_TRUE(EscPosKitchenBuilder(32).buildInCodePage(kitchenTicket()));
}

// Amounts are whole piastres, 100 to the pound, with two decimals at all times. -5 is the case to
// watch: -5 / 100 is 0 in integer arithmetic, so a sign taken from the pounds would be lost. The
// smallest value has no positive counterpart in its type, so simply negating it before formatting
// would overflow.
TEST(EscPosBuilderTest, MoneyOnPaper)
{
    const struct {
        Piastres piastres;
        const char* english;
        const char* arabic;
    } cases[] = {
        {12340, "EGP 123.40", "123.40 ج.م"},
        {5, "EGP 0.05", "0.05 ج.م"},
        {-5, "EGP -0.05", "-0.05 ج.م"},
        {-12345, "EGP -123.45", "-123.45 ج.م"},
        {0, "EGP 0.00", "0.00 ج.م"},
        {std::numeric_limits<Piastres>::min(), "EGP -92233720368547758.08", "-92233720368547758.08 ج.م"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(printedMoney(c.piastres, false), u(c.english)) << c.piastres;
        // The flag selects Arabic: the currency then follows the number, while the digits, the
        // decimal point and the leading minus stay the same.
        EXPECT_EQ(printedMoney(c.piastres, true), u(c.arabic)) << c.piastres;
    }
}

TEST(EscPosBuilderTest, ControlCharactersInContentTextsNeverReachThePrinter)
{
    ReceiptContent receipt = englishReceipt();
    // A drawer kick, a cut and a code page change hidden in texts that come from the menu and the cashier.
    receipt.lines[0].name = QString::fromLatin1("Burger\x1bp\x00\x19\xfa", 11);
    receipt.lines[1].modifierSummary = QString::fromLatin1("extra\x1dVB\x00 cheese\x7f", 16);
    // Only the control bytes are dropped; printable bytes of a hidden command stay as ordinary
    // letters. ESC and 0x10 go and the "t" remains, which gives "Downttown". The length is passed
    // explicitly in these texts so that an embedded NUL does not shorten them.
    receipt.header.branchName = QString::fromLatin1("Down\x1bt\x10town\r", 12);
    // With the receipt's own drawer command switched off, any ESC p in the job could only come
    // from the item name, so the expected count is 0.
    receipt.openCashDrawer = false;
    const QByteArray job = EscPosBuilder(32, 1.0).build(receipt);
    const testprinter::EscPosDecoding decoding = decodeEscPos(job);
    ASSERT_FALSE(decoding.error) << decoding.error->toStdString();
    EXPECT_EQ(decoding.commandNames().count(QStringLiteral("ESC p")), 0);
    // The one cut is the job's own at the end, and the one ESC t below is from the start of the
    // job. A second of either would have come out of a content text.
    EXPECT_EQ(decoding.commandNames().count(QStringLiteral("GS V")), 1);
    EXPECT_EQ(decoding.commandNames().count(QStringLiteral("ESC t")), 1);
    EXPECT_TRUE(job.contains("2 x Burgerp")) << job.toStdString();
    EXPECT_TRUE(job.contains("  extraVB cheese\n"));
    EXPECT_TRUE(job.contains("Downttown\n"));
    EXPECT_TRUE(job.contains("\nOpen daily\nThank you\n")) << "a line break in a text starts a printed line";
}

TEST(EscPosBuilderTest, TheTestPage)
{
    // The second argument is the bold heading and the first goes under it. The page has no GS !
    // command and stays centred up to the cut.
    EXPECT_EQ(EscPosBuilder(48, 1.0).buildTest(u("192.168.1.50:9100"), u("Bar")),
              kInit + kCentre + kBoldOn + lines({"Bar"}) + kBoldOff + lines({"192.168.1.50:9100"}) + kEnd);
}

// The phone is present but empty, and the expected ticket has no phone line. The channel reference
// is printed large above the order row, while the order label stays in that row beside the time.
KitchenTicketContent kitchenTicket()
{
    return KitchenTicketContent{
        .stationName = u("Grill"),
        .orderLabel = u("#42"),
        .timeLabel = u("13:05"),
        .lines = {{.name = u("Burger"), .quantity = 2, .modifiers = u("No onions"), .notes = u("well done")},
                  {.name = u("A very long item name that wraps at its spaces on the ticket"), .quantity = 1}},
        .cashierName = u("Omar"),
        .orderType = u("delivery"),
        .channelRef = u("TB-981"),
        .channelName = u("Talabat"),
        .customerName = u("Mona"),
        .customerPhone = u(""),
        .customerAddress = u("12 Nile St"),
        .locale = u("en"),
    };
}

// Item names are tall but not wide, so they wrap at the full 32 characters: "1 x A very long item
// name that" has 30 and "wraps" no longer fits; in the next line " ticket" would make 33.
// Continuation lines are not indented. Each item returns to normal mode, so modifiers and notes
// print small, with "! " marking a note.
TEST(EscPosKitchenBuilderTest, AKitchenTicketByteForByte)
{
    const QByteArray expected =
        kInit + kCentre + kTitleMode + lines({"Grill"}) + kTallMode + lines({"#TB-981"}) + kNormalMode +
        lines({dashes(32), "#42                        13:05", "Omar          Delivery - Talabat", "Customer: Mona",
               "Address: 12 Nile St", dashes(32)}) +
        kLeft + kTallMode + lines({"2 x Burger"}) + kNormalMode + lines({"   No onions", "   ! well done"}) +
        kTallMode + lines({"1 x A very long item name that", "wraps at its spaces on the", "ticket"}) + kNormalMode +
        kEnd;
    EXPECT_EQ(EscPosKitchenBuilder(32).build(kitchenTicket()), expected);
}

// The order type decides which detail is added: the table for dine_in, the channel for delivery,
// neither for takeaway. An unknown type such as "catering" is not printed itself; the table label
// stands in for it, as it does when there is no type. With a cashier the line becomes a two-column
// row, padded with spaces if the right side is empty.
TEST(EscPosKitchenBuilderTest, TheTypeLine)
{
    using Text = std::optional<QString>;
    const struct {
        Text cashier;
        Text type;
        Text table;
        Text channel;
        const char* locale;
        std::optional<QString> typeLine;  // the line under the order row; nothing: the rule follows it
    } cases[] = {
        {{}, {}, {}, {}, "en", {}},
        {{}, u("takeaway"), u("T5"), u("Talabat"), "en", u("Takeaway")},
        {{}, u("dine_in"), u("T5"), {}, "en", u("Dine-in - T5")},
        {{}, u("dine_in"), {}, {}, "en", u("Dine-in")},
        {{}, u("dine_in"), u(""), {}, "en", u("Dine-in - ")},
        {{}, u("delivery"), u("T5"), u(""), "en", u("Delivery")},
        {{}, u("catering"), u("T5"), {}, "en", u("T5")},
        {{}, {}, u("T5"), {}, "en", u("T5")},
        {u("Omar"), u("takeaway"), {}, {}, "en", u("Omar                    Takeaway")},
        {u("Omar"), {}, {}, {}, "en", u("Omar                            ")},
    };
    for (const auto& c : cases) {
        const KitchenTicketContent ticket{.stationName = u("Grill"),
                                          .orderLabel = u("#1"),
                                          .timeLabel = u("09:00"),
                                          .cashierName = c.cashier,
                                          .orderType = c.type,
                                          .tableLabel = c.table,
                                          .channelName = c.channel,
                                          .locale = u(c.locale)};
        const QStringList printed = decodeEscPos(EscPosKitchenBuilder(32).build(ticket)).plainText().split(u'\n');
        // The tickets have no channel reference, so the lines have fixed places: station, rule,
        // order row, then the type line or the closing rule. The assertion stops the test before a
        // short list is indexed out of range.
        ASSERT_GE(printed.size(), 4);
        EXPECT_EQ(printed[2], u("#1                         09:00"));
        EXPECT_EQ(printed[3], c.typeLine.value_or(dashes(32)))
            << c.type.value_or(u("-")).toStdString() << " " << c.table.value_or(u("-")).toStdString();
    }
}

TEST(EscPosKitchenBuilderTest, EveryKindOfJobReadsTheSameInNposAndInOurDecoder)
{
    // A "·" and an "ë" make the two decoders agree on bytes above ASCII in a kitchen ticket too,
    // not just on commands.
    KitchenTicketContent accentedTicket = kitchenTicket();
    accentedTicket.lines[0].modifiers = u("Large · Cheese");
    accentedTicket.customerName = u("Zoë");
    ReceiptContent withoutDrawer = englishReceipt();
    withoutDrawer.openCashDrawer = false;
    // The command lists leave out text and line feeds. In the kitchen ticket the first three ESC !
    // are title, tall and normal, and the last four are tall and normal for each of its two items;
    // another item would add two more.
    const struct {
        const char* name;
        QByteArray job;
        QStringList commands;
    } jobs[] = {
        {"receipt with drawer",
         EscPosBuilder(48, 1.2).build(englishReceipt()),
         {"ESC @", "ESC t", "GS !", "ESC p", "ESC a", "ESC E", "ESC E", "ESC a", "ESC E", "ESC E", "ESC a", "GS V"}},
        {"receipt",
         EscPosBuilder(32, 1.0).build(withoutDrawer),
         {"ESC @", "ESC t", "GS !", "ESC a", "ESC E", "ESC E", "ESC a", "ESC E", "ESC E", "ESC a", "GS V"}},
        {"kitchen ticket",
         EscPosKitchenBuilder(48).build(accentedTicket),
         {"ESC @", "ESC t", "ESC a", "ESC !", "ESC !", "ESC !", "ESC a", "ESC !", "ESC !", "ESC !", "ESC !", "GS V"}},
        {"test page",
         EscPosBuilder(48, 1.0).buildTest(u("USB Xprinter"), u("Receipt")),
         {"ESC @", "ESC t", "ESC a", "ESC E", "ESC E", "GS V"}},
    };
    for (const auto& j : jobs) {
        const testprinter::EscPosDecoding ours = decodeEscPos(j.job);
        ASSERT_FALSE(ours.error) << j.name;
        EXPECT_EQ(ours.commandNames(), j.commands) << j.name;
        const std::optional<nlohmann::json> independent = test::decodeWithNpos(j.job);
        if (!independent) {
            // GTEST_SKIP returns from the test, so without the checker it ends at the first job,
            // after our own decoder's checks of that job.
            GTEST_SKIP() << "the npos checker is not installed (scripts/install-deps installs it)";
        }
        EXPECT_TRUE(independent->at("error").is_null()) << j.name << ": " << independent->dump();
        // The items are compared as a whole, so text, commands and their order must all agree. The
        // parentheses matter: nlohmann::json with braces can wrap the value in an array of one
        // element.
        EXPECT_EQ(independent->at("items"), nlohmann::json(ours.toJson())) << j.name;
        EXPECT_FALSE(QString::fromStdString(independent->dump()).contains(QChar::ReplacementCharacter)) << j.name;
    }
}

}  // namespace
}  // namespace velbay

namespace velbay {
namespace {

// A width no printer has (a stored 100,000,000 made an 800 MB job) prints as the default width does.
TEST(EscPosBuilderTest, AWidthNoPrinterHasPrintsAtTheDefaultWidth)
{
    const QByteArray testPage = EscPosBuilder(32, 1.0).buildTest(u("10.0.0.5:9100"), u("Bar"));
    // The ticket is the sharper of the two references: its rules and padded rows change with the
    // width, while a short test page may look the same at several widths.
    const QByteArray ticket = EscPosKitchenBuilder(32).build(kitchenTicket());
    // 65 and 23 are just outside the accepted range, next to 0, a negative width and the largest
    // int. The builders fall back to 32 columns; they do not clamp to the nearest allowed width,
    // or 65 would print like 64.
    for (const int width : {100'000'000, std::numeric_limits<int>::max(), 65, 23, 0, -1}) {
        EXPECT_EQ(EscPosBuilder(width, 1.0).buildTest(u("10.0.0.5:9100"), u("Bar")), testPage) << width;
        EXPECT_EQ(EscPosKitchenBuilder(width).build(kitchenTicket()), ticket) << width;
    }
    // A width of 64 is still honoured. Without this check, builders that ignored their width
    // altogether would pass the loop above.
    EXPECT_NE(EscPosKitchenBuilder(64).build(kitchenTicket()), ticket);
}

}  // namespace
}  // namespace velbay
