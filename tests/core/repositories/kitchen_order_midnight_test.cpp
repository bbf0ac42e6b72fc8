// A kitchen order sent before midnight and paid after it, its documents delivered once the till is back
// online: the back end numbers it in the day it was created, as the till's local number does.
#include "core/repositories/orders_repository.h"

#include "core/cloud/value.h"
#include "core/db/daos/orders_dao.h"
#include "core/sync/sync_operation.h"
#include "order_test_data.h"
#include "support/emulator_container.h"
#include "support/fake_clock.h"
#include "support/local_backend_fixture.h"
#include "support/temp_database.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace velbay {
namespace {

const QTimeZone kMidnightCairo(QByteArrayLiteral("Africa/Cairo"));
// Cairo's midnight of 10 January 2027 (UTC+2, no summer time).
const std::int64_t kMidnightOfTheTenth = QDateTime(QDate(2027, 1, 9), QTime(22, 0), Qt::UTC).toMSecsSinceEpoch();
constexpr std::int64_t kMidnightMinute = 60'000;

// Two clocks are at work: m_clock stamps what the till writes, while the back end reads real time
// plus a set offset. They can therefore stand on different sides of midnight, which is the
// situation under test.
class HealedTillMidnight : public test::LocalBackendTest {
protected:
    // Gives nullopt both for an absent field and for a value that is not an integer, so a caller
    // can poll a field that the back end has yet to write and compare the result directly with a
    // number.
    std::optional<std::int64_t> field(const QString& document, const char* key)
    {
        const auto snapshot = test::await(adminStore().get(cloud::DocumentPath::parse(document)));
        const cloud::Value* value = snapshot.field(QString::fromLatin1(key));
        return value ? value->intValue() : std::nullopt;
    }
    // Writes each queued order document to the cloud, in queue order, as the sync engine delivers them.
    void deliverOrders()
    {
        const auto rows = m_db.run([](Sql& sql) { return sql.select<SyncQueueRow>("ORDER BY rowid"); });
        for (const SyncQueueRow& row : rows) {
            // Payment captures share the queue, but the order number depends on the order
            // documents alone.
            if (row.operation != syncop::orderCommit) {
                continue;
            }
            const auto envelope = nlohmann::json::parse(row.payload.toStdString());
            const auto& order = envelope["order"];
            const QString path =
                QStringLiteral("tenants/t1/orders/") + QString::fromStdString(order["id"].get<std::string>());
            // The kitchen document and the paid one go to the same path, so the second merge lands
            // on fields the first has written, createdAt among them.
            test::await(adminStore().merge(cloud::DocumentPath::parse(path), *cloud::valueFromJson(order).mapValue()));
        }
    }

    test::TempDatabase m_db;
    test::FakeClock m_clock{kMidnightOfTheTenth - 50'000};  // 23:59:10
    OrdersRepository m_orders{m_db.db, m_clock, kMidnightCairo};
};

TEST_F(HealedTillMidnight, AKitchenOrderPaidAfterMidnightKeepsItsDaysNumber)
{
    // The offset is the wanted time less the real one, which makes the back end read 00:10 on the
    // tenth when the documents arrive.
    setBackendClockOffsetMs(kMidnightOfTheTenth + 10 * kMidnightMinute - QDateTime::currentMSecsSinceEpoch());
    // Another till's first order of the tenth is number 1 of that day.
    const QString tenthPath = QStringLiteral("tenants/t1/orders/sold_on_the_tenth");
    // This order has to be numbered first. If table7 were then counted in the tenth, it would get
    // 2; without this order it would get 1 in either day and the test would prove nothing.
    test::await(adminStore().merge(cloud::DocumentPath::parse(tenthPath),
                                   {{QStringLiteral("branchId"), QStringLiteral("b1")},
                                    {QStringLiteral("createdAt"), kMidnightOfTheTenth + 2 * kMidnightMinute}}));
    ASSERT_TRUE(test::waitUntil([&] { return field(tenthPath, "orderNumber") == 1; }));

    CartState cart;
    cart.lines = {test::line("A", 1, 2'500, {QStringLiteral("grill")})};
    cart.orderType = OrderType::dineIn;
    cart.fireOrderId = QStringLiteral("table7");
    const std::int64_t sentAt = m_clock.nowMs();
    test::await(m_orders.createKitchenOrder(cart, false, QStringLiteral("table7"), {QStringLiteral("A")},
                                            test::session(), QStringLiteral("evening"), QStringLiteral("T7")));
    m_clock.set(kMidnightOfTheTenth + 5 * kMidnightMinute);
    // The till's clock now reads 00:05 on the tenth, so a creation time taken from the payment
    // would differ from sentAt.
    test::await(m_orders.markExistingOrderPaid(cart, QStringLiteral("table7"), std::nullopt,
                                               {PaymentInput{QStringLiteral("cash"), 2'500, 0, std::nullopt, true}},
                                               test::session(), QStringLiteral("evening")));
    EXPECT_EQ(m_db.run(&OrdersDao::findById, QStringLiteral("table7"))->localOrderNumber, 1);

    deliverOrders();
    const QString path = QStringLiteral("tenants/t1/orders/table7");
    EXPECT_EQ(field(path, "createdAt"), sentAt) << "the payment's write keeps the order's creation time";
    EXPECT_EQ(field(path, "localCreatedAt"), sentAt);
    // The number is written after the merge has returned, hence the polling.
    EXPECT_TRUE(test::waitUntil([&] { return field(path, "orderNumber").has_value(); }));
    EXPECT_EQ(field(path, "orderNumber"), 1) << "number 1 of the ninth, not 2 of the tenth";
    const QString days = QStringLiteral("tenants/t1/server_order_counters/b1/days/");
    // Each day has its own counter document. The ninth counts table7, and the tenth still counts
    // just the other till's order.
    EXPECT_EQ(field(days + QStringLiteral("2027-01-09"), "lastNumber"), 1);
    EXPECT_EQ(field(days + QStringLiteral("2027-01-10"), "lastNumber"), 1);
}

}  // namespace
}  // namespace velbay
