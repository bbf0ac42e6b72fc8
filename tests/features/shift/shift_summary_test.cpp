// A shift's takings and drawer from its rows: the tender decoder's tolerance, the cash and non-cash maps,
// refunds, cash movements and the verdict at the edges.
#include "features/shift/shift_summary.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace velbay {
namespace {

// The ids that make a tender cash when it carries no usable cashLike flag of its own; a flag that
// is a real boolean wins over this set.
const QSet<QString> kCashIds{QStringLiteral("cash"), QStringLiteral("wallet_cash")};

// The payments argument is the raw JSON text of the order row, so a test can pass an empty or
// broken one. parentOrderId stays unset, which makes the row count as a sale.
OrderRow order(const QString& status, Piastres total, const QString& payments,
               std::optional<QString> method = std::nullopt)
{
    OrderRow row;
    row.status = status;
    row.totalPiastres = total;
    row.paymentsJson = payments;
    row.paymentMethod = std::move(method);
    return row;
}

RefundRow refund(Piastres amount, const QString& method, bool cashLike)
{
    RefundRow row;
    row.amountPiastres = amount;
    row.method = method;
    row.cashLike = cashLike;
    return row;
}

CashMovementRow summaryMovement(const QString& type, Piastres amount)
{
    CashMovementRow row;
    row.type = type;
    row.amountPiastres = amount;
    return row;
}

TEST(ShiftSummary, DecodingKeepsOnlyTendersWithATextMethodAndANumericAmount)
{
    using T = DecodedTender;
    // 17'500 is 20'000 tendered less 2'500 change, and 99.9 is cut to 99, not rounded to 100. A
    // cashLike or change_piastres of the wrong type is ignored and the tender kept, while a
    // missing or wrongly typed method or amount drops that tender alone.
    const std::pair<const char*, QList<DecodedTender>> cases[] = {
        {"", {}},
        {"[]", {}},
        {R"({"method":"cash"})", {}},
        {R"([{"method":"cash","amount_piastres":20000,"change_piastres":2500}])", {T{17'500, std::nullopt, "cash"}}},
        {R"([{"method":"card","amount_piastres":99.9,"cashLike":false}])", {T{99, false, "card"}}},
        {R"([{"method":"x","amount_piastres":100,"cashLike":"yes","change_piastres":"5"}])",
         {T{100, std::nullopt, "x"}}},
        {R"([1,"a",{"amount_piastres":5},{"method":7,"amount_piastres":5},{"method":"m","amount_piastres":"5"},
            {"method":"cash","amount_piastres":300,"cashLike":true}])",
         {T{300, true, "cash"}}},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(decodePayments(QString::fromUtf8(text)), expected) << text;
    }
    // Broken JSON throws, unlike the empty text and the lone object above, which decode to no
    // tenders.
    EXPECT_THROW(decodePayments(QStringLiteral("[{")), std::invalid_argument);
}

TEST(ShiftSummary, TendersGoToTheCashOrNonCashMapAndRevenueFollowsOrderTotals)
{
    const std::vector<OrderRow> orders{
        order(OrderStatus::paid, 17'000, R"([{"method":"cash","amount_piastres":20000,"change_piastres":2500}])"),
        order(OrderStatus::paid, 5'000, "", QStringLiteral("card")),  // no tenders: its method
        order(OrderStatus::paid, 1'000, "[]"),                        // no tenders, no method: cash
        order(OrderStatus::partiallyRefunded, 4'000, R"([{"method":"cash","amount_piastres":4000,"cashLike":false}])"),
        order(OrderStatus::refunded, 2'000, R"([{"method":"voucher","amount_piastres":2000,"cashLike":true}])"),
        order(OrderStatus::paid, 700, R"([{"method":"wallet_cash","amount_piastres":700,"cashLike":"no"}])"),
        order(OrderStatus::open, 9'999, ""),
        order(OrderStatus::sentToKitchen, 9'999, ""),
        order(OrderStatus::ready, 9'999, ""),
        order(OrderStatus::voided, 9'999, ""),
        order(OrderStatus::onAccount, 9'999, ""),
    };
    // The first six orders count, the refunded ones included, since refunds are taken off through
    // their own rows. The other five are left out together with their 9'999.
    const ShiftSummary summary = computeShiftSummary(kCashIds, {}, orders, {});
    EXPECT_EQ(summary.orderCount, 6);
    // Revenue adds order totals, so the first order gives 17'000 here although its tender puts
    // 17'500 in the cash map.
    EXPECT_EQ(summary.revenuePiastres, 17'000 + 5'000 + 1'000 + 4'000 + 2'000 + 700);
    // voucher is outside kCashIds, but its true flag makes it cash. wallet_cash has a text flag,
    // which is ignored, so the id set decides.
    const QMap<QString, Piastres> cash{{"cash", 17'500 + 1'000}, {"voucher", 2'000}, {"wallet_cash", 700}};
    // cash appears here too because a false flag overrides kCashIds: one method can have an entry
    // in both maps.
    const QMap<QString, Piastres> nonCash{{"card", 5'000}, {"cash", 4'000}};
    EXPECT_EQ(summary.cashByMethod, cash);
    EXPECT_EQ(summary.nonCashByMethod, nonCash);
    EXPECT_EQ(summary.cashTotalPiastres(), 21'200);
}

TEST(ShiftSummary, PartialPaymentsAddTheirMoneyButNoSale)
{
    // One dine-in sale of 100.00: 20.00 and 30.00 paid as partial payments, the 50.00 left paid at the end.
    OrderRow first = order(OrderStatus::paid, 2'000, R"([{"method":"cash","amount_piastres":2000}])");
    // The parent id marks the row as a partial payment; without it on these two rows the count
    // below would be 3.
    first.parentOrderId = QStringLiteral("sale");
    OrderRow second = order(OrderStatus::paid, 3'000, R"([{"method":"card","amount_piastres":3000}])");
    second.parentOrderId = QStringLiteral("sale");
    const OrderRow rest = order(OrderStatus::paid, 5'000, R"([{"method":"cash","amount_piastres":5000}])");
    const ShiftSummary summary = computeShiftSummary(kCashIds, {}, {first, second, rest}, {});
    EXPECT_EQ(summary.orderCount, 1);
    // The row without a parent is the one sale, yet revenue takes in all three: 2'000 + 3'000 +
    // 5'000.
    EXPECT_EQ(summary.revenuePiastres, 10'000);
    EXPECT_EQ(summary.cashByMethod, (QMap<QString, Piastres>{{"cash", 7'000}}));
    EXPECT_EQ(summary.nonCashByMethod, (QMap<QString, Piastres>{{"card", 3'000}}));
}

TEST(ShiftSummary, RefundsAndMovementsAndAnEmptyShift)
{
    EXPECT_EQ(computeShiftSummary(kCashIds, {}, {}, {}), ShiftSummary{});
    EXPECT_EQ(ShiftSummary{}.cashTotalPiastres(), 0);

    const std::vector<OrderRow> orders{
        order(OrderStatus::paid, 10'000, R"([{"method":"cash","amount_piastres":10000}])")};
    // wallet_cash is refunded without any takings in this shift, so its entry goes down to -8'000
    // instead of stopping at zero.
    const std::vector<RefundRow> refunds{refund(3'000, QStringLiteral("cash"), true),
                                         refund(3'000, QStringLiteral("instapay"), false),
                                         refund(8'000, QStringLiteral("wallet_cash"), true)};
    // A movement type that is neither paid-in nor expense enters neither sum, so the 999 shows up
    // nowhere below.
    const std::vector<CashMovementRow> movements{summaryMovement(CashMovementType::paidIn, 500),
                                                 summaryMovement(CashMovementType::expense, 200),
                                                 summaryMovement(QStringLiteral("other"), 999)};
    const ShiftSummary summary = computeShiftSummary(kCashIds, movements, orders, refunds);
    EXPECT_EQ(summary.cashByMethod, (QMap<QString, Piastres>{{"cash", 7'000}, {"wallet_cash", -8'000}}));
    EXPECT_EQ(summary.nonCashByMethod, (QMap<QString, Piastres>{{"instapay", -3'000}}));
    EXPECT_EQ(summary.refundsPiastres, 14'000);
    EXPECT_EQ(summary.revenuePiastres, -4'000);  // refunds above the shift's takings
    // 7'000 - 8'000. Cash movements are not part of this total; checkDrawer brings them in.
    EXPECT_EQ(summary.cashTotalPiastres(), -1'000);
    EXPECT_EQ(summary.paidInPiastres, 500);
    EXPECT_EQ(summary.expensesPiastres, 200);

    // One unreadable payments text fails the whole summary rather than being counted as no
    // tenders.
    EXPECT_THROW(computeShiftSummary(kCashIds, {}, {order(OrderStatus::paid, 1, "not json")}, {}),
                 std::invalid_argument);
}

TEST(ShiftSummary, TheVerdictAtMinusOneZeroAndPlusOnePiastre)
{
    ShiftSummary summary;
    summary.cashByMethod = {{"cash", 10'000}};
    summary.nonCashByMethod = {{"card", 50'000}};  // never in the drawer
    summary.paidInPiastres = 2'000;
    summary.expensesPiastres = 500;
    // Opening cash plus cash takings plus paid-in less expenses makes 31'500. Adding the card's
    // 50'000 would turn a balanced drawer into a shortage.
    const Piastres expected = 20'000 + 10'000 + 2'000 - 500;
    const std::pair<Piastres, DrawerVerdict> counts[] = {
        {expected - 1, DrawerVerdict::shortage},
        {expected, DrawerVerdict::balanced},
        {expected + 1, DrawerVerdict::surplus},
    };
    for (const auto& [counted, verdict] : counts) {
        const DrawerCheck check = checkDrawer(20'000, summary, counted);
        EXPECT_EQ(check.expectedPiastres, expected);
        // The difference is counted less expected, so 31'499 gives -1 and a shortage: balanced has
        // no tolerance around it.
        EXPECT_EQ(check.differencePiastres, counted - expected);
        EXPECT_EQ(check.verdict, verdict) << counted;
    }
    EXPECT_EQ(checkDrawer(5'000, ShiftSummary{}, 5'000).expectedPiastres, 5'000);  // an empty shift: the opening cash
}

}  // namespace
}  // namespace velbay
