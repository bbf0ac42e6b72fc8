// An order sent to the kitchen in one shift and paid in the next, on a real database file: the paying
// shift's close counts the sale and its cash, the shift that sent it counts neither, and both drawers
// balance against what their cashiers hold; the paying shift's report says so.
#include "core/repositories/order_test_data.h"
#include "core/repositories/orders_repository.h"
#include "features/shift/shift_close.h"
#include "features/shift/shift_report.h"
#include "shared/l10n/texts.h"
#include "support/fake_clock.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velbay {
namespace {

const QTimeZone kNextShiftCairo(QByteArrayLiteral("Africa/Cairo"));
// 2026-12-15 18:00 in Cairo: the evening shift's last hour.
constexpr std::int64_t kNextShiftEvening = 1'797'350'400'000;
constexpr Piastres kNextShiftOpeningCash = 50'000;

TEST(PaidInNextShift, ThePayingShiftCountsTheSaleAndItsCash)
{
    test::TempDatabase database;
    test::FakeClock clock{kNextShiftEvening};
    OrdersRepository orders{database.db, clock, kNextShiftCairo};
    const QSet<QString> cashIds{QStringLiteral("cash")};
    const auto summaryOf = [&](const char* shiftId) {
        return test::await(summarizeShift(database.db, QStringLiteral("t1"), QString::fromLatin1(shiftId), cashIds));
    };

    CartState cart;
    cart.lines = {test::line("A", 2, 2'500, {QStringLiteral("grill")}), test::line("B", 1, 1'000)};
    cart.orderType = OrderType::dineIn;
    cart.fireOrderId = QStringLiteral("table4");
    test::await(orders.createKitchenOrder(cart, true, QStringLiteral("table4"), {QStringLiteral("A")}, test::session(),
                                          QStringLiteral("evening"), QStringLiteral("T4")));

    // The evening closes with the table still eating: nothing taken, the drawer holds its float.
    const ShiftSummary eveningAtClose = summaryOf("evening");
    EXPECT_EQ(eveningAtClose.orderCount, 0);
    EXPECT_EQ(checkDrawer(kNextShiftOpeningCash, eveningAtClose, kNextShiftOpeningCash).verdict,
              DrawerVerdict::balanced);

    // The night shift takes the table's cash.
    clock.advance(3'600'000);
    const Piastres total = cart.totalPiastres();
    ASSERT_GT(total, 0);
    test::await(orders.markExistingOrderPaid(cart, QStringLiteral("table4"), std::nullopt,
                                             {PaymentInput{QStringLiteral("cash"), total, 0, std::nullopt, true}},
                                             test::session(), QStringLiteral("night")));

    const ShiftSummary night = summaryOf("night");
    EXPECT_EQ(night.orderCount, 1);
    EXPECT_EQ(night.revenuePiastres, total);
    EXPECT_EQ(night.cashByMethod, (QMap<QString, Piastres>{{QStringLiteral("cash"), total}}));
    const DrawerCheck nightDrawer = checkDrawer(kNextShiftOpeningCash, night, kNextShiftOpeningCash + total);
    EXPECT_EQ(nightDrawer.verdict, DrawerVerdict::balanced) << nightDrawer.differencePiastres;
    const AppLocalizations& english = AppLocalizations::of(AppLanguage::English);
    ShiftReportFacts facts;
    facts.summary = night;
    facts.openingCashPiastres = kNextShiftOpeningCash;
    facts.countedPiastres = kNextShiftOpeningCash + total;
    ReportContext context;
    context.nowMs = clock.nowMs();
    context.timeZone = kNextShiftCairo;
    const ShiftReportContent report = buildShiftReport(facts, {}, context);
    EXPECT_EQ(report.totalLabel, english(texts::verdictBalanced));
    const auto ordersRow = std::find_if(report.rows.begin(), report.rows.end(), [&](const ShiftReportRow& row) {
        return row.label == english(texts::closeOrders);
    });
    ASSERT_NE(ordersRow, report.rows.end());
    EXPECT_EQ(ordersRow->value, QStringLiteral("1"));

    // The evening's report, printed again, still has nothing of it.
    const ShiftSummary eveningAfter = summaryOf("evening");
    EXPECT_EQ(eveningAfter, eveningAtClose);
}

}  // namespace
}  // namespace velbay
