// The bill's totals rows against its total, without a window.
#include "features/cart/bill_content.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

// Every amount row a bill or receipt prints, with its sign: what a customer adds up against the total.
Piastres sumOfRows(const ReceiptTotals& totals)
{
    return totals.subtotalPiastres - totals.discountPiastres + totals.serviceChargePiastres + totals.taxPiastres +
           totals.tipPiastres + totals.deliveryFeePiastres;
}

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

}  // namespace
}  // namespace velbay
