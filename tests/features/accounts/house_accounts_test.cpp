// House accounts without a window: grouping the on-account orders by customer and the tender that settles
// one of them.
#include "features/accounts/house_accounts.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

// Runs groupOnAccountOrders and settlementTender on order rows built in memory, with no database
// behind them. Grouping collects the orders by customer id and puts one without a customer under
// "—". Groups and the orders inside them keep the sequence of the input, so the rows must be
// passed newest first.
OrderRow accountOrder(const char* id, std::optional<QString> customerId, Piastres total)
{
    OrderRow order;
    order.id = QString::fromLatin1(id);
    order.status = QStringLiteral("on_account");
    order.customerId = std::move(customerId);
    order.totalPiastres = total;
    return order;
}

// Keeps the sequence in which the group holds its orders, so a comparison checks that too.
QStringList idsOf(const AccountGroup& group)
{
    QStringList ids;
    for (const OrderRow& order : group.orders) {
        ids << order.id;
    }
    return ids;
}

TEST(HouseAccountsTest, GroupsComeInTheOrderOfEachCustomersNewestOrder)
{
    const QString a = QStringLiteral("c_a");
    const QString b = QStringLiteral("c_b");
    // Newest first, as the watched query gives them.
    const std::vector<OrderRow> orders{accountOrder("o5", b, 500), accountOrder("o4", a, 1000),
                                       accountOrder("o3", std::nullopt, 250), accountOrder("o2", a, 2000),
                                       accountOrder("o1", a, 3000)};
    // o5 puts c_b first and o4 puts c_a second; o2 and o1 then join c_a without moving it, and its
    // balance becomes 1000 + 2000 + 3000 = 6000.
    const QList<AccountGroup> groups = groupOnAccountOrders(orders);
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].key, b);
    EXPECT_EQ(groups[1].key, a);
    EXPECT_EQ(groups[2].key, QStringLiteral("—"));
    EXPECT_EQ(idsOf(groups[1]), (QStringList{"o4", "o2", "o1"}));
    EXPECT_EQ(groups[0].balance(), 500);
    EXPECT_EQ(groups[1].balance(), 6000);
    EXPECT_EQ(groups[2].balance(), 250);
    EXPECT_TRUE(groupOnAccountOrders({}).isEmpty());
}

TEST(HouseAccountsTest, AnOrderIsSettledWithItsTotalInCashIntoTheDrawer)
{
    // The amount tendered equals the order's total, so the change is 0.
    const PaymentInput tender = settlementTender(accountOrder("o1", QStringLiteral("c_a"), 4250));
    EXPECT_EQ(tender, (PaymentInput{.method = QStringLiteral("cash"),
                                    .amountPiastres = 4250,
                                    .changePiastres = 0,
                                    .providerRef = std::nullopt,
                                    .cashLike = true}));
}

}  // namespace
}  // namespace velbay
