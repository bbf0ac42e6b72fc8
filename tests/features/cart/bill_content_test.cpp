// The customer's bill of a cart, and its totals rows against its total, without a window.
#include "features/cart/bill_content.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace velbay {
namespace {

// Every amount row a bill or receipt prints, with its sign: what a customer adds up against the total.
Piastres sumOfRows(const ReceiptTotals& totals)
{
    // The discount is held as a positive amount, so it is the one row that is subtracted.
    return totals.subtotalPiastres - totals.discountPiastres + totals.serviceChargePiastres + totals.taxPiastres +
           totals.tipPiastres + totals.deliveryFeePiastres;
}

// The tax is 14% of 22500, which is 3150, and stays the same with a tip or a fee: neither is
// taxed. With both, the rows give 22500 + 3150 + 500 + 1000 = 27150.
TEST(BillContentTest, TheRowsAddUpToTheTotalWithATip)
{
    CartLine pizza;
    pizza.lineId = QStringLiteral("l1");
    pizza.productId = QStringLiteral("p1");
    pizza.nameEn = QStringLiteral("Pizza");
    pizza.quantity = 1;
    pizza.unitPricePiastres = 22'500;
    CartState cart;
    cart.lines = {pizza};
    cart.taxConfigured = true;
    cart.taxEnabled = true;
    cart.taxes = {TenantTax{.nameEn = QStringLiteral("VAT"), .nameAr = QStringLiteral("VAT"), .percent = 14}};
    const struct {
        Piastres tip;
        Piastres delivery;
    } cases[] = {{500, 0}, {0, 0}, {500, 1'000}};
    // The cart is shared by the cases, so both amounts are set each time and nothing carries over
    // from the case before.
    for (const auto& c : cases) {
        cart.tipPiastres = c.tip;
        cart.deliveryFeePiastres = c.delivery;
        const ReceiptContent bill =
            buildBillContent(cart, TenantConfig{}, false, QStringLiteral("Omar"), std::nullopt, 0);
        EXPECT_EQ(bill.totals.subtotalPiastres, 22'500);
        EXPECT_EQ(bill.totals.taxPiastres, 3'150);
        EXPECT_EQ(bill.totals.tipPiastres, c.tip);
        EXPECT_EQ(bill.totals.totalPiastres, 25'650 + c.tip + c.delivery);
        EXPECT_EQ(sumOfRows(bill.totals), bill.totals.totalPiastres) << "tip " << c.tip;
    }
}

// T1's bill: 187.00 of lines and a 10.00 discount. Its subtotal is what the lines printed above it add up to
// (and what the receipt prints), in every way of taxing, and the rows add up to the total.
TEST(BillContentTest, WholeDayTheSubtotalIsWhatTheLinesAddUpTo)
{
    // Two at 7000 and one at 4700 make the 18700 that the lines must add up to.
    CartLine grill;
    grill.lineId = QStringLiteral("grill");
    grill.nameEn = QStringLiteral("Grill");
    grill.quantity = 2;
    grill.unitPricePiastres = 7'000;
    CartLine salad = grill;
    salad.lineId = QStringLiteral("salad");
    salad.quantity = 1;
    salad.unitPricePiastres = 4'700;
    // With the tax within the prices, the discount comes off first: 18700 - 1000 = 17700. The tax
    // inside that is 17700 x 14 / 114 = 2173.68, rounded to 2174, and the subtotal is shown
    // without it: 16526. The rows then return to what the customer pays: 16526 - 1000 + 2174 =
    // 17700. With the tax added on top, the subtotal stays at 18700.
    const struct {
        const char* what;
        bool vatIncluded;
        bool taxConfigured;
        bool taxInclusive;
        Piastres subtotal;
    } cases[] = {
        {"VAT added", false, false, false, 18'700},
        {"configured tax added", false, true, false, 18'700},
        {"VAT within the prices", true, false, false, 18'700 - 2'174},
        {"configured tax within the prices", false, true, true, 18'700 - 2'174},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new cart for each case, so that the tax settings of one cannot leak into the next.
        CartState cart;
        cart.lines = {grill, salad};
        cart.orderDiscountPiastres = 1'000;
        cart.vatIncluded = c.vatIncluded;
        cart.taxConfigured = c.taxConfigured;
        cart.taxEnabled = c.taxConfigured;
        cart.taxInclusive = c.taxInclusive;
        // The cases without a configured tax leave the list empty, and the two cases with tax
        // within the prices must still reach the same subtotal.
        if (c.taxConfigured) {
            cart.taxes = {TenantTax{.nameEn = QStringLiteral("VAT"), .nameAr = QStringLiteral("VAT"), .percent = 14}};
        }
        const ReceiptContent bill =
            buildBillContent(cart, TenantConfig{}, false, QStringLiteral("Omar"), std::nullopt, 0);
        Piastres printedLines = 0;
        for (const ReceiptLine& line : bill.lines) {
            printedLines += line.lineTotalPiastres;
        }
        // The lines keep their menu prices in each case; neither the tax nor the order's discount
        // is spread over them.
        EXPECT_EQ(printedLines, 18'700);
        EXPECT_EQ(bill.totals.subtotalPiastres, c.subtotal);
        EXPECT_EQ(bill.totals.discountPiastres, 1'000);
        EXPECT_EQ(sumOfRows(bill.totals), bill.totals.totalPiastres);
    }
}

TEST(BillContent, TheCartAsTheTenantsBill)
{
    CartState cart;
    CartLine tea;
    tea.lineId = QStringLiteral("l1");
    tea.nameAr = QStringLiteral("شاي");
    tea.nameEn = QStringLiteral("Tea");
    tea.quantity = 2;
    tea.unitPricePiastres = 1500;
    // The discount comes off the line once and not per unit: 2 x 1500 - 100 = 2900.
    tea.itemDiscountPiastres = 100;
    tea.notes = QStringLiteral("no sugar");
    CartLine voided = tea;
    voided.lineId = QStringLiteral("l2");
    voided.nameEn = QStringLiteral("Cake");
    cart.lines = {tea};
    // The same voided line twice must give two labels, not one merged label for 4. Voided lines
    // stay out of the bill's own lines.
    cart.voidedLines = {voided, voided};
    cart.orderDiscountPiastres = 200;
    cart.deliveryFeePiastres = 1000;
    cart.orderType = OrderType::delivery;
    cart.customerName = QStringLiteral("Mona");
    cart.customerPhone = QStringLiteral("0100");
    TenantConfig config;
    config.businessName = QStringLiteral("Cafe");
    config.branchName = QStringLiteral("Downtown");
    config.taxRegistrationNumber = QStringLiteral("123");
    // The number is set but switched off, so the header must leave it out.
    config.showTaxNumber = false;
    config.receiptFooter = QStringLiteral("Thanks");
    // A date without a zone is local time, so the label reads 09:05 whatever zone the machine is
    // in.
    const std::int64_t at = QDateTime(QDate(2026, 3, 7), QTime(9, 5)).toMSecsSinceEpoch();

    // An English bill (the tenant's language), whatever the screen's.
    const ReceiptContent bill = buildBillContent(cart, config, false, QStringLiteral("Cashier"), std::nullopt, at);
    // Compared with the cart's own total and not with a number, so the bill cannot charge
    // something other than the cart shows.
    EXPECT_EQ(bill.totals.totalPiastres, cart.totalPiastres());
    EXPECT_EQ(bill.totals.discountPiastres, 200);
    EXPECT_EQ(bill.totals.deliveryFeePiastres, 1000);
    EXPECT_EQ(bill.orderNumberLabel, QString());
    EXPECT_EQ(bill.locale, QStringLiteral("en"));
    EXPECT_EQ(bill.dateLabel, QStringLiteral("09:05"));
    EXPECT_EQ(bill.printedAtLabel, QStringLiteral("Printed At: 7/3 09:05"));
    ASSERT_EQ(bill.lines.size(), 1);
    EXPECT_EQ(bill.lines.at(0).name, QStringLiteral("Tea"));
    EXPECT_EQ(bill.lines.at(0).lineTotalPiastres, 2900);
    EXPECT_EQ(bill.voidedItemLabels, (QStringList{QStringLiteral("2 x Cake"), QStringLiteral("2 x Cake")}));
    EXPECT_FALSE(bill.header.taxRegistrationNumber);
    EXPECT_TRUE(bill.payments.isEmpty());
    EXPECT_FALSE(bill.openCashDrawer);
    ASSERT_TRUE(bill.customer);
    EXPECT_EQ(bill.customer->name, QStringLiteral("Mona"));
    EXPECT_TRUE(bill.showCustomerBlock);
    EXPECT_EQ(bill.orderTypeLabel, QStringLiteral("Delivery"));

    // A channel's order carries no customer block, even with details typed before the channel was chosen.
    cart.channelId = QStringLiteral("web");
    cart.channelName = QStringLiteral("Web");
    cart.channelRef = QStringLiteral("4471");
    const ReceiptContent channel = buildBillContent(cart, config, false, QStringLiteral("Cashier"), std::nullopt, at);
    // The cart still holds Mona's name and phone at this point; it is the channel that suppresses
    // the block.
    EXPECT_FALSE(channel.customer);
    EXPECT_FALSE(channel.showCustomerBlock);
    EXPECT_EQ(channel.orderTypeLabel, QStringLiteral("Delivery · Web · #4471"));

    // A table appears only for dine-in: takeaway with table T4 set prints no table. The words
    // follow the language flag, while the table's own name is printed as it is.
    const struct {
        OrderType type;
        std::optional<QString> table;
        bool isAr;
        const char* label;
    } labels[] = {
        {OrderType::dineIn, std::nullopt, false, "Dine-in"},
        {OrderType::dineIn, QStringLiteral("T4"), false, "Dine-in · Table T4"},
        {OrderType::dineIn, QStringLiteral("T4"), true, "صالة · طاولة T4"},
        {OrderType::takeaway, QStringLiteral("T4"), true, "تيكاواي"},
    };
    for (const auto& l : labels) {
        EXPECT_EQ(billTypeLabel(l.type, l.table, l.isAr, std::nullopt, std::nullopt), QString::fromUtf8(l.label));
    }
}

}  // namespace
}  // namespace velbay
