// The totals rows of the cart panel, in both languages, without a window.
#include "features/cart/ui/cart_totals.h"

#include "shared/l10n/texts.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

TEST(CartTotalsRows, InTheirOrderWithTheMinusSign)
{
    CartState cart;
    CartLine line;
    line.lineId = QStringLiteral("l1");
    line.nameEn = QStringLiteral("Tea");
    line.quantity = 2;
    line.unitPricePiastres = 5000;
    cart.lines = {line};
    cart.orderDiscountPiastres = 500;
    cart.appliedPromos = {{.promoId = QStringLiteral("p"),
                           .nameAr = QStringLiteral("ساعة سعيدة"),
                           .nameEn = QStringLiteral("Happy hour"),
                           .discountPiastres = 300}};
    cart.taxConfigured = true;
    cart.taxEnabled = true;
    cart.taxes = {{QStringLiteral("VAT"), QStringLiteral("ضريبة"), 14}};
    cart.taxIsAr = false;
    cart.deliveryFeePiastres = 1500;
    cart.tipPiastres = 200;
    using Kind = CartTotals::Kind;
    const QList<CartTotals::Row> expected{
        {QStringLiteral("Subtotal"), QStringLiteral("100.00 EGP"), Kind::subtotal},
        {QStringLiteral("Discount"), QStringLiteral("− 5.00 EGP"), Kind::discount},
        {QStringLiteral("★ Happy hour"), QStringLiteral("− 3.00 EGP"), Kind::promotion},
        {QStringLiteral("VAT (14%)"), QStringLiteral("12.88 EGP"), Kind::tax},
        // 92.00 taxed, then the fee and the tip, which have no rows of their own.
        {QStringLiteral("Total"), QStringLiteral("121.88 EGP"), Kind::total},
    };
    EXPECT_EQ(CartTotals::rowsFor(cart, AppLocalizations::of(AppLanguage::English)), expected);

    // Without a discount or promotion those rows go; the Arabic names and money follow the language.
    cart.orderDiscountPiastres = 0;
    const QList<CartTotals::Row> arabic = CartTotals::rowsFor(cart, AppLocalizations::of(AppLanguage::Arabic));
    ASSERT_EQ(arabic.size(), 4);
    EXPECT_EQ(arabic.at(1).label, QStringLiteral("★ ساعة سعيدة"));
    EXPECT_EQ(arabic.at(1).value, QStringLiteral("− 3.00 ج.م"));
}

}  // namespace
}  // namespace velbay
