// The refund sheet's state without a window: the share of a line, what may be refunded against what is
// left, the merge of a product's lines, the methods of the order's tenders and the method field's choices.
#include "features/orders/refund_sheet_model.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

// Runs the refund sheet's model on orders, lines and payment methods built in memory. Loading
// takes the order, what was refunded before and the lines, and spreads the order's total less its
// delivery fee over the lines, so a line total read back can differ from the one put in. The tests
// then choose pieces by line index and read the amount, whether it may be refunded, and the lines
// to send. The method tests follow the order's tenders to a preselected method, and from there to
// the choices, labels and cash check. Amounts are whole piastres, 100 to the pound.
OrderRow refundOrder(Piastres total, QString paymentsJson = QStringLiteral("[]"),
                     std::optional<QString> paymentMethod = std::nullopt)
{
    OrderRow order;
    order.id = QStringLiteral("o1");
    order.status = QStringLiteral("paid");
    order.totalPiastres = total;
    order.paymentsJson = std::move(paymentsJson);
    order.paymentMethod = std::move(paymentMethod);
    return order;
}

// The total is for all pieces of the line, not for one: three espressos at 35.00 are passed as
// 10'500.
RefundSheetLine refundLine(const char* productId, std::int64_t qty, Piastres lineTotal)
{
    return RefundSheetLine{.productId = QString::fromLatin1(productId),
                           .name = QString::fromLatin1(productId),
                           .qty = qty,
                           .lineTotal = lineTotal};
}

// An empty nameAr stands for a method without an Arabic name; the label test relies on that.
PaymentMethod refundPaymentMethod(const char* id, const char* name, const char* nameAr, bool cashLike)
{
    return PaymentMethod{.id = QString::fromLatin1(id),
                         .name = QString::fromUtf8(name),
                         .nameAr = QString::fromUtf8(nameAr),
                         .cashLike = cashLike,
                         .channelIds = {}};
}

TEST(RefundSheetModelTest, ALineShareRoundsHalvesAwayFromZero)
{
    struct Case {
        Piastres lineTotal;
        std::int64_t refundQty;
        std::int64_t qty;
        Piastres share;
    };
    // 1000 × 2 / 3 is 666.67 and gives 667. Shares don't add up across separate calls: three times
    // one piece of three gives 999, all three at once 1000. Zero pieces must be caught before the
    // division. In the last row 1,000,000,000.5 becomes 1,000,000,001, a step that
    // single-precision floating point would lose.
    const Case cases[] = {
        {1000, 1, 3, 333},
        {1000, 2, 3, 667},
        {1000, 3, 3, 1000},
        {5, 1, 2, 3},
        {-5, 1, 2, -3},  // a line discounted below zero rounds the same way, away from zero
        {7, 1, 4, 2},    // 1.75
        {6, 1, 4, 2},    // 1.5, a tie
        {5, 1, 4, 1},    // 1.25
        {1000, 0, 3, 0},
        {1000, 1, 0, 0},  // a line of no pieces refunds nothing
        {2'000'000'001, 1, 2, 1'000'000'001},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refundShareOf(c.lineTotal, c.refundQty, c.qty), c.share)
            << c.lineTotal << " × " << c.refundQty << " / " << c.qty;
    }
}

TEST(RefundSheetModelTest, TheButtonAllowsOnlyAnAmountFromOnePiastreToWhatIsLeft)
{
    // 1,200 of lines on an order of which 300 were refunded before.
    RefundSheetModel model =
        RefundSheetModel::loaded(refundOrder(1200), 300, {refundLine("p_tea", 3, 1000), refundLine("p_cola", 1, 200)});
    // 1,200 less the 300 refunded before. The lines add up to the order's total, so loading leaves
    // their own totals unchanged.
    EXPECT_EQ(model.remaining(), 900);
    EXPECT_FALSE(model.canRefund()) << "nothing chosen";
    model.setRefundQty(0, 3);
    model.setRefundQty(1, 1);
    EXPECT_EQ(model.amount(), 1200);
    EXPECT_FALSE(model.canRefund()) << "everything is more than is left";
    // Two of three teas are 1000 × 2 / 3, rounded to 667; with the cola's 200 that makes 867,
    // within the 900 left.
    model.setRefundQty(0, 2);
    EXPECT_EQ(model.amount(), 867);
    EXPECT_TRUE(model.canRefund());
    // Amount and remainder are still in range, so only the busy flag can turn the button off. It
    // stays set below, where just the quantities are checked.
    model.setBusy(true);
    EXPECT_FALSE(model.canRefund()) << "a refund under way";

    // Quantities out of range are clamped and not ignored: 9 becomes 3 and -1 becomes 0, whatever
    // was chosen before.
    model.setRefundQty(0, 9);
    EXPECT_EQ(model.lines()[0].refundQty, 3) << "no more than the line's pieces";
    model.setRefundQty(0, -1);
    EXPECT_EQ(model.lines()[0].refundQty, 0);

    // The order still has 900 left, but there is no line to choose. Spreading the total must also
    // cope with lines that sum to zero.
    const RefundSheetModel empty = RefundSheetModel::loaded(refundOrder(900), 0, {});
    EXPECT_EQ(empty.amount(), 0);
    EXPECT_FALSE(empty.canRefund()) << "an order without items";
}

// What the customer paid for the lines is what refunding them gives back: an order's taxes, added on top or
// contained, and its discounts fall on its lines by their own totals, to the piastre.
TEST(RefundSheetModelTest, EveryLineRefundsItsPartOfWhatWasPaid)
{
    // ownTotals goes in and refundable is expected back after loading; everythingAllowed tells
    // whether choosing every piece may be refunded.
    struct Case {
        const char* what;
        Piastres total;
        Piastres deliveryFee;
        Piastres refunded;
        QList<Piastres> ownTotals;  // each line of one piece
        QList<Piastres> refundable;
        bool everythingAllowed;
    };
    // A line gets its part of the total less the delivery fee. With 1,231 over 1000 and 200, 1231
    // × 1000 / 1200 is 1,025.8, so 1,026, and 205 remain for the other. For 100 over three equal
    // lines, rounding each alone would give 99; rounding the running sums to 33, 67 and 100 gives
    // 33, 34 and 33.
    const Case cases[] = {
        {"an espresso, 14 % VAT on top", 3990, 0, 0, {3500}, {3990}, true},
        {"two lines, 14 % VAT on top", 6840, 0, 0, {3500, 2500}, {3990, 2850}, true},
        {"VAT contained in the prices", 6000, 0, 0, {3500, 2500}, {3500, 2500}, true},
        {"no tax", 6000, 0, 0, {3500, 2500}, {3500, 2500}, true},
        // 1,200 less 120 is 1,080; with 14 % on top 1,231.
        {"an order discount, VAT on top", 1231, 0, 0, {1000, 200}, {1026, 205}, true},
        {"a large order discount", 900, 0, 0, {1000, 200}, {750, 150}, true},
        {"equal lines that do not share evenly", 100, 0, 0, {100, 100, 100}, {33, 34, 33}, true},
        {"a delivery fee stays out", 8340, 1500, 0, {3500, 2500}, {3990, 2850}, true},
        {"a refund before", 6840, 0, 3990, {3500, 2500}, {3990, 2850}, false},
        {"lines that cost nothing", 0, 0, 0, {0, 0}, {0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QList<RefundSheetLine> lines;
        for (const Piastres own : c.ownTotals) {
            lines.append(refundLine("p_any", 1, own));
        }
        OrderRow order = refundOrder(c.total);
        order.deliveryFeePiastres = c.deliveryFee;
        // The earlier refund changes only what is left, not the parts: with 3,990 of 6,840
        // refunded the lines still show 3,990 and 2,850, but 2,850 is left, so refunding
        // everything is refused.
        RefundSheetModel model = RefundSheetModel::loaded(order, c.refunded, lines);
        QList<Piastres> refundable;
        for (qsizetype i = 0; i < model.lines().size(); ++i) {
            // Read after loading, so this is the line's part of what was paid and no longer its
            // own total.
            refundable.append(model.lines()[i].lineTotal);
            model.setRefundQty(i, 1);
        }
        EXPECT_EQ(refundable, c.refundable);
        // The rounded parts must add up exactly, without a piastre lost or gained; for the order
        // with delivery that is 8,340 less 1,500, or 6,840.
        EXPECT_EQ(model.amount(), c.total - c.deliveryFee);
        EXPECT_EQ(model.canRefund(), c.everythingAllowed);
    }
}

TEST(RefundSheetModelTest, APieceOfALineRefundsItsPartWithTheLinesTax)
{
    // Three espressos of 35.00 and a water of 10.00 with 14 % VAT on top: 131.10 paid.
    RefundSheetModel model = RefundSheetModel::loaded(
        refundOrder(13'110), 0, {refundLine("p_espresso", 3, 10'500), refundLine("p_water", 1, 1000)});
    // The espresso line gets 13,110 × 10,500 / 11,500 = 11,970, and one piece of three is 3,990,
    // which is 35.00 plus 14 %.
    model.setRefundQty(0, 1);
    EXPECT_EQ(model.amount(), 3990);
    // All three espressos bring 11,970 and the water 1,140, together the 13,110 paid. The quantity
    // is set anew, not added to the one piece from before.
    model.setRefundQty(0, 3);
    model.setRefundQty(1, 1);
    EXPECT_EQ(model.amount(), 13'110);
    EXPECT_TRUE(model.canRefund());
}

TEST(RefundSheetModelTest, WhatIsLeftIsTheTotalLessEarlierRefundsWithinItsRange)
{
    struct Case {
        Piastres total;
        Piastres refunded;
        Piastres remaining;
    };
    // The result is held between 0 and 2^31 piastres: 1,000 less 1,500 gives 0 and not -500, and
    // 2^40 is cut to 2^31. The shifts start from a Piastres value because shifting a plain int by
    // 40 bits would be undefined.
    const Case cases[] = {
        {1000, 0, 1000},
        {1000, 400, 600},  // a second refund
        {1000, 1500, 0},
        {Piastres{1} << 40, 0, Piastres{1} << 31},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RefundSheetModel::loaded(refundOrder(c.total), c.refunded, {}).remaining(), c.remaining)
            << c.total << " less " << c.refunded;
    }
}

TEST(RefundSheetModelTest, RefundLinesAreOnePerProductInTheOrderOfItsFirstLine)
{
    // Tea is on the first and the third line with other products between, so merging only
    // neighbouring lines would not be enough.
    RefundSheetModel model = RefundSheetModel::loaded(refundOrder(10'000), 0,
                                                      {refundLine("p_tea", 1, 100), refundLine("p_cola", 2, 200),
                                                       refundLine("p_tea", 2, 200), refundLine("p_cake", 1, 100)});
    model.setRefundQty(0, 1);
    model.setRefundQty(2, 2);
    // One piece from the first tea line and two from the other become a single entry of 3. Cola
    // and cake have nothing chosen and must not appear with a quantity of 0.
    EXPECT_EQ(model.refundLines(), (QList<RefundLine>{{QStringLiteral("p_tea"), 3}}));
    model.setRefundQty(1, 1);
    model.setRefundQty(3, 1);
    // Tea stays first although its second line comes after the cola.
    EXPECT_EQ(model.refundLines(),
              (QList<RefundLine>{
                  {QStringLiteral("p_tea"), 3}, {QStringLiteral("p_cola"), 1}, {QStringLiteral("p_cake"), 1}}));
}

TEST(RefundSheetModelTest, TheOrdersTendersGiveTheMethodsAndThePreselectedOne)
{
    struct Case {
        const char* paymentsJson;
        std::optional<QString> paymentMethod;
        QStringList methods;
        QString preselected;
    };
    const QString card = QStringLiteral("card");
    // Empty text and an empty list differ: with "card" on the order, "" gives card but "[]" gives
    // cash. Text that isn't a list of tenders gives no methods at all, and only the preselection
    // falls back. In a readable list the first usable tender is preselected, so "split" is never
    // offered; entries that aren't objects or have no text as method are skipped.
    const Case cases[] = {
        {"", card, {card}, card},
        {"", std::nullopt, {"cash"}, "cash"},
        {"[]", card, {"cash"}, "cash"},
        {R"([{"method":"cash","amount_piastres":500},{"method":"card","amount_piastres":700}])",
         QStringLiteral("split"),
         {"cash", "card"},
         "cash"},
        {R"([{"method":"card"},{"method":"card"}])", card, {"card", "card"}, "card"},  // repeats kept
        {R"([1,{"method":2},{"amount_piastres":5},{"method":"wallet"}])", std::nullopt, {"wallet"}, "wallet"},
        // Tenders that cannot be read leave the order's own method, else cash.
        {"{}", card, {}, card},
        {"not json", card, {}, card},
        {"not json", std::nullopt, {}, "cash"},
        {R"("cash")", std::nullopt, {}, "cash"},
    };
    for (const Case& c : cases) {
        const OrderRow order = refundOrder(1000, QString::fromUtf8(c.paymentsJson), c.paymentMethod);
        EXPECT_EQ(RefundSheetModel::originalMethods(order), c.methods) << c.paymentsJson;
        const RefundSheetModel model = RefundSheetModel::loaded(order, 0, {});
        // Loading must keep the same list that the static function reads from the order.
        EXPECT_EQ(model.originalMethodsOfOrder(), c.methods) << c.paymentsJson;
        // Nothing has been chosen yet, so the field's method and the one the refund would use are
        // both the preselected one.
        EXPECT_EQ(model.method(), std::optional<QString>(c.preselected)) << c.paymentsJson;
        EXPECT_EQ(model.refundMethod(), c.preselected) << c.paymentsJson;
    }
}

TEST(RefundSheetModelTest, TheMethodFieldOffersTheTenantsMethodsCashAndTheSalesOwn)
{
    const PaymentMethod card = refundPaymentMethod("card", "Card", "بطاقة", false);
    const PaymentMethod cod = refundPaymentMethod("app_cod", "App cash", "", true);
    const PaymentMethod cash = refundPaymentMethod("cash", "Cash drawer", "الدرج", true);
    struct Case {
        QList<PaymentMethod> methods;
        std::optional<QString> preselected;
        QStringList choices;
    };
    // The tenant's order is kept and a repeated id is listed once: card, app_cod, card gives card
    // and app_cod. Cash is appended only where it's missing, so in the third row it stays first.
    // The sale's own method comes last if nothing before it matches.
    const Case cases[] = {
        {{}, std::nullopt, {"cash"}},  // while the methods load, or when they failed
        {{card, cod, card}, QStringLiteral("card"), {"card", "app_cod", "cash"}},
        {{cash, card}, QStringLiteral("cash"), {"cash", "card"}},
        {{card}, QStringLiteral("voucher"), {"card", "cash", "voucher"}},  // the sale's method is kept
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RefundSheetModel::methodChoices(c.methods, c.preselected), c.choices);
    }

    struct Label {
        const char* id;
        bool isAr;
        const char* label;
    };
    const QList<PaymentMethod> methods{card, cod, cash};
    // app_cod has no Arabic name and falls back to its other one even in Arabic. Cash takes the
    // tenant's name for it when there is one, and voucher, which isn't among the methods, shows
    // its bare id.
    const Label labels[] = {
        {"card", false, "Card"},        {"card", true, "بطاقة"},      {"app_cod", true, "App cash"},
        {"cash", false, "Cash drawer"}, {"voucher", true, "voucher"},
    };
    for (const Label& l : labels) {
        EXPECT_EQ(RefundSheetModel::labelFor(QString::fromLatin1(l.id), methods, l.isAr), QString::fromUtf8(l.label));
    }
    // Here the tenant's list has no cash entry, so the label comes from the model itself, in the
    // language asked for.
    EXPECT_EQ(RefundSheetModel::labelFor(QStringLiteral("cash"), {card}, false), QStringLiteral("Cash"));
    EXPECT_EQ(RefundSheetModel::labelFor(QStringLiteral("cash"), {card}, true), QStringLiteral("نقدي"));
}

TEST(RefundSheetModelTest, ARefundIsCashLikeForCashAndForACashLikeMethod)
{
    // Cash is left out of this list on purpose of the first case: it must count by its id alone,
    // while the others depend on their flag.
    const QList<PaymentMethod> methods{refundPaymentMethod("card", "Card", "", false),
                                       refundPaymentMethod("app_cod", "App cash", "", true)};
    struct Case {
        const char* method;
        bool cashLike;
    };
    // An id that isn't in the list, such as voucher, is not cash-like.
    const Case cases[] = {{"cash", true}, {"card", false}, {"app_cod", true}, {"voucher", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(RefundSheetModel::isCashLike(QString::fromLatin1(c.method), methods), c.cashLike) << c.method;
    }
    EXPECT_TRUE(RefundSheetModel::isCashLike(QStringLiteral("cash"), {})) << "cash without any method read";
}

}  // namespace
}  // namespace velbay
