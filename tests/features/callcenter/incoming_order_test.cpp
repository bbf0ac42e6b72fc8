// A call-centre order read as the list card, the delivery cart and the printed ticket read it: one reader
// for all three, so a malformed document reads the same everywhere.
#include "core/models/incoming_order.h"
#include "features/callcenter/incoming_card_text.h"
#include "features/callcenter/incoming_ticket.h"
#include "features/cart/cart_from_incoming.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>

namespace velbay {
namespace {

using cloud::Array;
using cloud::Map;
using cloud::Value;

// Quantity, price and line total come in as raw values so that a case can put a real, a text or a
// null where a number belongs. The product id is p1 for each item, and a line total that is not
// given is stored as 0, not left out.
Map incomingItem(const char* nameAr, const char* nameEn, Value quantity, Value unitPrice, Value lineTotal = Value(0))
{
    return Map{{QStringLiteral("productId"), Value("p1")},
               {QStringLiteral("name_ar"), Value(nameAr)},
               {QStringLiteral("name_en"), Value(nameEn)},
               {QStringLiteral("quantity"), std::move(quantity)},
               {QStringLiteral("unitPrice_piastres"), std::move(unitPrice)},
               {QStringLiteral("lineTotal_piastres"), std::move(lineTotal)}};
}

// A product lookup that finds nothing, so a cart built with it has only the order's own fields to
// go by.
std::optional<ProductRow> noProduct(const QString&)
{
    return std::nullopt;
}

// One table of values is read in three places, the order's total and an item's quantity and unit
// price, so the three cannot drift apart in how they treat a wrong type. Truncation goes towards
// zero: 2.7 reads as 2 and -2.7 as -2, where rounding down would give -3. A text is not parsed, so
// "2" reads as 0. 1e300 lies far outside 64 bits, where a plain cast is undefined in C++, and has
// to stop at the end of the range.
TEST(IncomingOrderReaderTest, NumbersAreTruncatedAndAnythingElseIsZero)
{
    const struct {
        const char* what;
        Value value;
        std::int64_t read;
    } cases[] = {
        {"a real", Value(2.7), 2},
        {"a negative real", Value(-2.7), -2},
        {"a whole number", Value(1500), 1500},
        {"a number as a text", Value("2"), 0},
        {"null", Value(cloud::Null{}), 0},
        {"a boolean", Value(true), 0},
        {"1e300", Value(1e300), std::numeric_limits<std::int64_t>::max()},
        {"-1e300", Value(-1e300), std::numeric_limits<std::int64_t>::min()},
    };
    for (const auto& c : cases) {
        const IncomingOrder order(QStringLiteral("o1"), {{QStringLiteral("total_piastres"), c.value}});
        EXPECT_EQ(order.totalPiastres(), c.read) << c.what;
        // The same value serves as quantity and unit price of a single item, inside a list,
        // because items are read from a nested map and not from the order's top level.
        const IncomingOrder inItem(
            QStringLiteral("o1"),
            {{QStringLiteral("items"), Value(Array{Value(incomingItem("", "", c.value, c.value))})}});
        // A size that is wrong must end the test here, since the next lines index entry 0.
        ASSERT_EQ(inItem.items().size(), 1) << c.what;
        EXPECT_EQ(inItem.items()[0].quantity, c.read) << c.what;
        EXPECT_EQ(inItem.items()[0].unitPricePiastres, c.read) << c.what;
    }
    EXPECT_EQ(IncomingOrder(QStringLiteral("o1"), {}).totalPiastres(), 0) << "absent";
    // A number where a text belongs reads as an empty text and is not turned into "7".
    EXPECT_EQ(IncomingOrder(QStringLiteral("o1"), {{QStringLiteral("customerName"), Value(7)}}).customerName(),
              QString());
}

// The same data goes through the order reader, the cart and the ticket, and all three must find
// the same number of lines.
TEST(IncomingOrderReaderTest, ItemsThatAreNoListGiveNoLinesEverywhere)
{
    const Map good = incomingItem("شاي", "Tea", Value(2), Value(500));
    // Entries counts whatever stands in the list, lines only the entries that are maps: the list
    // of 1, "a" and a good item has 3 entries and 1 line. The case of a map holds a perfectly good
    // item, yet without a list around it there is neither an entry nor a line.
    const struct {
        const char* what;
        // No value here means the key is left out of the order, which is a different case from a
        // key that holds null.
        std::optional<Value> items;
        int entries;
        int lines;
    } cases[] = {
        {"absent", std::nullopt, 0, 0},
        {"null", Value(cloud::Null{}), 0, 0},
        {"a text", Value("x"), 0, 0},
        {"a map", Value(good), 0, 0},
        {"entries of every kind", Value(Array{Value(1), Value("a"), Value(good)}), 3, 1},
    };
    for (const auto& c : cases) {
        // The fee is present in each case, so the checks below also show that unusable items do
        // not take the rest of the order down with them.
        Map data{{QStringLiteral("deliveryFee_piastres"), Value(1500)},
                 {QStringLiteral("itemsTotal_piastres"), Value(1000)}};
        if (c.items) {
            data.emplace(QStringLiteral("items"), *c.items);
        }
        const IncomingOrder order(QStringLiteral("o1"), data);
        EXPECT_EQ(order.itemEntryCount(), c.entries) << c.what;
        EXPECT_EQ(order.items().size(), c.lines) << c.what;

        const CartState cart = cartFromIncoming(data, noProduct);
        EXPECT_EQ(cart.lines.size(), c.lines) << c.what;
        EXPECT_EQ(cart.deliveryFeePiastres, 1500) << c.what;

        // The current time will do here because no check looks at the ticket's date.
        const ReceiptContent ticket = buildIncomingTicket(data, TenantConfig{}, QDateTime::currentDateTime());
        EXPECT_EQ(ticket.lines.size(), c.lines) << c.what;
        EXPECT_EQ(ticket.totals.deliveryFeePiastres, 1500) << c.what;
    }
}

// Empty texts and a number must leave the cart's fields unset. The reference, a text with
// something in it, shows that usable details still come through.
TEST(IncomingOrderReaderTest, TheCartTakesTheCallersDetailsOnlyWhenTheyAreNonEmptyTexts)
{
    const Map data{{QStringLiteral("customerName"), Value("")},
                   {QStringLiteral("customerPhone"), Value("")},
                   {QStringLiteral("customerAddress"), Value(12)},
                   {QStringLiteral("channelRef"), Value("CC-7")}};
    const CartState cart = cartFromIncoming(data, noProduct);
    // These checks ask whether the optional holds anything at all: one holding an empty text would
    // count as true and fail.
    EXPECT_FALSE(cart.customerName);
    EXPECT_FALSE(cart.customerPhone);
    EXPECT_FALSE(cart.customerAddress);
    EXPECT_EQ(cart.channelRef, QStringLiteral("CC-7"));
}

TEST(IncomingOrderCardTest, TheFirstLineIsTheCustomerAndTheSecondTheAreaReferenceAndCount)
{
    const AppLocalizations& english = AppLocalizations::of(AppLanguage::English);
    const AppLocalizations& arabic = AppLocalizations::of(AppLanguage::Arabic);
    // One map, one text and one number. The card counts list entries and not sellable lines, so
    // this reads as 3 items although only the first could become a line.
    const Value threeEntries(Array{Value(incomingItem("", "Tea", Value(1), Value(1))), Value("a"), Value(2)});
    // A part that is missing, empty or of the wrong type disappears together with its separator,
    // so no stray dot is left: the channel reference 5 is no text and gives no "#5". Without a
    // usable name the title falls back to the language's words for a delivery customer. The count
    // remains even at 0.
    const struct {
        const char* what;
        Map data;
        const AppLocalizations& text;
        const char* title;
        const char* details;
    } cases[] = {
        {"nothing but the items", {{QStringLiteral("items"), threeEntries}}, english, "Delivery customer", "3 items"},
        {"everything",
         {{QStringLiteral("customerName"), Value("Mona")},
          {QStringLiteral("areaName"), Value("Nasr City")},
          {QStringLiteral("channelRef"), Value("CC-7")},
          {QStringLiteral("items"), threeEntries}},
         english,
         "Mona",
         "Nasr City · #CC-7 · 3 items"},
        {"empty texts and items that are no list",
         {{QStringLiteral("customerName"), Value("")},
          {QStringLiteral("areaName"), Value("")},
          {QStringLiteral("channelRef"), Value(5)},
          {QStringLiteral("items"), Value("x")}},
         english,
         "Delivery customer",
         "0 items"},
        {"in Arabic", {{QStringLiteral("areaName"), Value("المعادي")}}, arabic, "عميل توصيل", "المعادي · 0 صنف"},
    };
    for (const auto& c : cases) {
        const IncomingOrder order(QStringLiteral("o1"), c.data);
        // The expected texts hold Arabic and the middle dot, so they must be decoded as UTF-8;
        // Latin-1 would garble them.
        EXPECT_EQ(incomingCardTitle(order, c.text), QString::fromUtf8(c.title)) << c.what;
        EXPECT_EQ(incomingCardDetails(order, c.text), QString::fromUtf8(c.details)) << c.what;
    }
}

// The language decides both the ticket's locale and which of an item's two names is printed.
TenantConfig ticketConfig(const char* language)
{
    TenantConfig config;
    config.businessName = QStringLiteral("Koshary House");
    config.branchName = QStringLiteral("Downtown");
    config.defaultLanguage = QString::fromLatin1(language);
    return config;
}

// The 59 seconds are there to show that the printed time is cut and not rounded: the label must
// read 09:05, not 09:06.
QDateTime ticketTime()
{
    return QDateTime(QDate(2026, 3, 7), QTime(9, 5, 59), QTimeZone("Africa/Cairo"));
}

TEST(IncomingOrderTicketTest, AFullOrderPrintsItsLinesFeeHeaderAndCustomer)
{
    // The total of 0 counts as no total, so the ticket must work it out from the items' 5000 and
    // the fee of 1500. The quantity 3.9 is cut to 3, which makes the product count 2 + 3 = 5. The
    // escape characters in a name must not reach the printed text.
    const Map data{
        {QStringLiteral("items"),
         Value(Array{Value(incomingItem("شاي", "Tea", Value(2), Value(1000), Value(2000))),
                     Value(incomingItem("", "Cake\x1b\x70", Value(3.9), Value(1000), Value(3000)))})},
        {QStringLiteral("itemsTotal_piastres"), Value(5000)},
        {QStringLiteral("deliveryFee_piastres"), Value(1500)},
        {QStringLiteral("total_piastres"), Value(0)},
        {QStringLiteral("customerName"), Value("Mona\x1b")},
        {QStringLiteral("customerPhone"), Value("")},
        {QStringLiteral("customerAddress"), Value("12 Nile St")},
        {QStringLiteral("areaName"), Value("Zamalek")},
        {QStringLiteral("channelRef"), Value("CC-42")},
        {QStringLiteral("note"), Value("Ring twice")},
    };
    const ReceiptContent ticket = buildIncomingTicket(data, ticketConfig("ar"), ticketTime());

    EXPECT_EQ(ticket.locale, QStringLiteral("ar"));
    ASSERT_EQ(ticket.lines.size(), 2);
    // The whole line is compared, so a field not named here has to keep its default value.
    EXPECT_EQ(ticket.lines[0],
              (ReceiptLine{
                  .name = QStringLiteral("شاي"), .quantity = 2, .unitPricePiastres = 1000, .lineTotalPiastres = 2000}));
    // Only the control character 0x1b is dropped. The 0x70 after it is the ordinary letter p and
    // stays, hence "Cakep".
    EXPECT_EQ(ticket.lines[1].name, QStringLiteral("Cakep")) << "an empty Arabic name prints the English one, cleaned";
    EXPECT_EQ(ticket.productsCount, 5) << "the items only";
    EXPECT_EQ(ticket.totals.subtotalPiastres, 5000);
    EXPECT_EQ(ticket.totals.deliveryFeePiastres, 1500) << "the fee is a row of the totals";
    EXPECT_EQ(ticket.totals.totalPiastres, 6500) << "no total: the fee and the items";
    EXPECT_EQ(ticket.header.businessName, QStringLiteral("Koshary House"));
    EXPECT_EQ(ticket.header.branchName, QStringLiteral("Downtown"));
    // Area, address and reference each take a row of the header, in this order, with labels in the
    // ticket's language.
    EXPECT_EQ(ticket.header.extraHeaderText, QStringLiteral("منطقة: Zamalek\nالعنوان: 12 Nile St\n#CC-42"));
    EXPECT_EQ(ticket.orderNumberLabel, QStringLiteral("#CC-42"));
    EXPECT_EQ(ticket.orderTypeLabel, QStringLiteral("توصيل · Zamalek"));
    EXPECT_EQ(ticket.dateLabel, QStringLiteral("2026-03-07 09:05"));
    ASSERT_TRUE(ticket.customer);
    EXPECT_EQ(ticket.customer->name, QStringLiteral("Mona"));
    EXPECT_FALSE(ticket.customer->phone) << "an empty phone prints no row";
    // The address already stands in the header text above, so the customer block leaves it unset.
    EXPECT_FALSE(ticket.customer->address);
    EXPECT_EQ(ticket.footer, QStringLiteral("Ring twice"));
    EXPECT_TRUE(ticket.showTaxNumber);
    EXPECT_TRUE(ticket.showCustomerBlock);
    // Joined with "or", the check fails if even one of the four is switched on.
    EXPECT_FALSE(ticket.showInvoiceTitle || ticket.showVatLine || ticket.showBarcode || ticket.openCashDrawer);
    EXPECT_TRUE(ticket.payments.isEmpty());
}

// Quantities an outside order carries at the end of the range add up to that end: one of 1e300 twice made a
// product count of -9223372036854775808.
TEST(IncomingOrderTicketTest, HostileColleagueHugeQuantitiesCountAtTheEndOfTheRange)
{
    // Each quantity alone reads as 9223372036854775807, so adding the second must stay at that
    // end, as a plain signed sum would overflow.
    const Value huge(1e300);
    const Map data{{QStringLiteral("items"), Value(Array{Value(incomingItem("أ", "A", huge, Value(1), Value(1))),
                                                         Value(incomingItem("ب", "B", huge, Value(1), Value(1)))})}};
    const ReceiptContent ticket = buildIncomingTicket(data, ticketConfig("en"), ticketTime());
    ASSERT_EQ(ticket.lines.size(), 2);
    EXPECT_EQ(ticket.productsCount, std::numeric_limits<std::int64_t>::max());
}

TEST(IncomingOrderTicketTest, ABareOrderPrintsDeliveryForItsNumberAndType)
{
    // Unlike the full order, this one states a total other than 0, and the ticket takes the 700 as
    // it stands.
    const Map data{
        {QStringLiteral("items"), Value(Array{Value(incomingItem("شاي", "Tea", Value(1), Value(700), Value(700)))})},
        {QStringLiteral("deliveryFee_piastres"), Value(0)},
        {QStringLiteral("total_piastres"), Value(700)},
        {QStringLiteral("channelRef"), Value("")},
        {QStringLiteral("customerPhone"), Value("0100")}};
    const ReceiptContent ticket = buildIncomingTicket(data, ticketConfig("en"), ticketTime());
    EXPECT_EQ(ticket.locale, QStringLiteral("en"));
    ASSERT_EQ(ticket.lines.size(), 1);
    EXPECT_EQ(ticket.totals.deliveryFeePiastres, 0) << "no fee row for a fee of 0";
    EXPECT_EQ(ticket.lines[0].name, QStringLiteral("Tea"));
    EXPECT_EQ(ticket.productsCount, 1);
    // With an empty reference the number falls back to the word for delivery. The type reads the
    // same because there is no area to add to it.
    EXPECT_EQ(ticket.orderNumberLabel, QStringLiteral("Delivery"));
    EXPECT_EQ(ticket.orderTypeLabel, QStringLiteral("Delivery"));
    // Without area, address or reference the text is unset, not empty.
    EXPECT_FALSE(ticket.header.extraHeaderText);
    EXPECT_EQ(ticket.totals.totalPiastres, 700);
    // A phone alone is enough for a customer block; the missing name then reads as an empty text.
    ASSERT_TRUE(ticket.customer);
    EXPECT_EQ(ticket.customer->name, QString());
    EXPECT_EQ(ticket.customer->phone, QStringLiteral("0100"));
    EXPECT_FALSE(ticket.footer);
}

}  // namespace
}  // namespace velbay
