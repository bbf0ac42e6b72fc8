// The road of an order's number against the local cloud: committed on the till, delivered by the sync
// engine as the demo cashier (the security rules apply), numbered by the local back end, and copied
// back into the local order by the listener.
#include "features/orders/orders_sync_listener.h"

#include "core/cloud/cloud_await.h"
#include "core/cloud/firestore_store.h"
#include "core/cloud/functions_client.h"
#include "core/cloud/shift_remote.h"
#include "core/db/daos/orders_dao.h"
#include "core/db/daos/sync_queue_dao.h"
#include "core/repositories/orders_repository.h"
#include "core/session/pos_session_notifier.h"
#include "core/sync/firestore_op_writer.h"
#include "core/sync/sync_engine.h"
#include "core/sync/sync_status.h"
#include "support/cashier_sync.h"
#include "support/emulator_container.h"
#include "support/fake_connectivity.h"
#include "support/local_backend_fixture.h"
#include "support/test_container.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace velbay {
namespace {

using test::await;

const QString kDowntown = QStringLiteral("br_downtown");
const QString kMall = QStringLiteral("br_mall");

// A line's id becomes its order item's id: every sale of a test has lines of its own, as real carts do.
CartState oneLineCart()
{
    static int sold = 0;
    CartLine line;
    line.lineId = QStringLiteral("L%1").arg(++sold);
    line.productId = QStringLiteral("p_shawarma");
    line.nameAr = QStringLiteral("شاورما");
    line.nameEn = QStringLiteral("Shawarma");
    line.quantity = 1;
    line.unitPricePiastres = 8'500;
    CartState cart;
    cart.lines = {line};
    cart.orderType = OrderType::takeaway;
    return cart;
}

const PaymentInput kCash{QStringLiteral("cash"), 10'000, 310, std::nullopt, true};

class OrdersSyncListenerTest : public test::CashierSyncTest {
protected:
    void SetUp() override
    {
        CashierSyncTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        session().setTenant(QStringLiteral("demo"));
        session().setCashier({{},
                              QStringLiteral("u_cashier"),
                              QStringLiteral("Cashier"),
                              {},
                              QStringLiteral("cashier"),
                              QStringLiteral("demo")});
        session().selectBranch(kDowntown, kDowntown);
    }

    PosSessionNotifier& session() { return container().read(posSessionProvider); }

    static PosSession seller(const QString& branchId)
    {
        PosSession cashier;
        cashier.tenantId = QStringLiteral("demo");
        cashier.branchId = branchId;
        cashier.cashierId = QStringLiteral("u_cashier");
        cashier.cashierName = QStringLiteral("Cashier");
        return cashier;
    }
    QString sell(const QString& branchId)
    {
        return await(orders().createFromCart(oneLineCart(), {kCash}, seller(branchId), QStringLiteral("s1")));
    }
    std::optional<OrderRow> local(const QString& id) { return await(db().run(&OrdersDao::findById, id)); }
    cloud::DocumentSnapshot remote(const QString& id)
    {
        return await(adminStore().get(cloud::DocumentPath::parse(QStringLiteral("tenants/demo/orders/") + id)));
    }
    std::optional<std::int64_t> remoteNumber(const QString& id)
    {
        const auto document = remote(id);
        const cloud::Value* number = document.field(QStringLiteral("orderNumber"));
        return number ? number->intValue() : std::nullopt;
    }
    // Goes online (the engine flushes then) or flushes, and answers whether every row went.
    bool deliver()
    {
        if (m_connectivity.current().isEmpty()) {
            m_connectivity.set({QStringLiteral("ethernet")});
        }
        await(m_engine->flush());
        const auto unfinished = [](Sql& sql) { return SyncQueueDao(sql).unfinishedPage({}, 1).rows; };
        return test::waitUntil([&] { return await(db().run(unfinished)).empty(); });
    }
    // Moves the listener on, pass after pass, until `condition` holds.
    bool passUntil(const std::function<bool()>& condition)
    {
        return test::pollUntil(clock(), OrdersSyncListener::kPassIntervalMs, condition);
    }
    bool numbered(const QString& id, std::int64_t expected)
    {
        return passUntil([&] {
            const auto row = local(id);
            return row && row->serverOrderNumber == expected;
        });
    }
};

TEST_F(OrdersSyncListenerTest, OfflineOrderComesBackNumberedAndSynced)
{
    OrdersSyncListener listener(container());
    const QString first = sell(kDowntown);
    const QString second = sell(kDowntown);
    const QString mall = sell(kMall);

    // Offline: nothing in the cloud, nothing to copy.
    clock().advance(OrdersSyncListener::kPassIntervalMs);
    EXPECT_FALSE(test::waitUntil([&] { return local(first)->serverOrderNumber.has_value(); }, 2'000));
    EXPECT_EQ(local(first)->syncStatus, OrderSyncStatus::pending);

    ASSERT_TRUE(deliver());
    // One counter per branch and day: the two downtown orders get 1 and 2, in either order.
    ASSERT_TRUE(passUntil([&] { return local(first)->serverOrderNumber && local(second)->serverOrderNumber; }));
    EXPECT_EQ(QSet<std::int64_t>({*local(first)->serverOrderNumber, *local(second)->serverOrderNumber}),
              QSet<std::int64_t>({1, 2}));
    EXPECT_EQ(local(first)->syncStatus, OrderSyncStatus::synced);
    const auto document = remote(first);
    EXPECT_EQ(document.field(QStringLiteral("serverOrderNumber"))->intValue(), local(first)->serverOrderNumber);
    EXPECT_EQ(local(mall)->serverOrderNumber, std::nullopt) << "another branch's order is not this session's";
    EXPECT_EQ(remoteNumber(mall), 1);

    session().selectBranch(kMall, kMall);
    EXPECT_TRUE(numbered(mall, 1));
    EXPECT_EQ(await(orders().orderNumberFor(mall)), 1);

    // A change after the number arrived is pending until its row is delivered, then synced again.
    await(
        orders().voidOrder(first, QStringLiteral("wrong order"), QStringLiteral("demo"), QStringLiteral("u_manager")));
    EXPECT_EQ(local(first)->syncStatus, OrderSyncStatus::pending);
    ASSERT_TRUE(deliver());
    EXPECT_EQ(local(first)->syncStatus, OrderSyncStatus::synced);
    EXPECT_EQ(remote(first).field(QStringLiteral("status"))->stringValue(), QStringLiteral("voided"));
    EXPECT_EQ(remoteNumber(first), local(first)->serverOrderNumber) << "the patch leaves the number";

    // Signed out: no reads, and a number given meanwhile stays in the cloud until a session follows it.
    session().signOut();
    const QString later = sell(kDowntown);
    ASSERT_TRUE(deliver());
    ASSERT_TRUE(test::waitUntil([&] { return remoteNumber(later).has_value(); }));
    clock().advance(OrdersSyncListener::kPassIntervalMs);
    EXPECT_FALSE(test::waitUntil([&] { return local(later)->serverOrderNumber.has_value(); }, 1'500));
}

// Numbers written into the cloud by someone else: only a numeric "orderNumber" is the server's.
TEST_F(OrdersSyncListenerTest, OnlyANumericNumberIsCopied)
{
    const struct {
        const char* id;
        std::optional<cloud::Value> number;  // nothing: no cloud document at all
        std::optional<std::int64_t> copied;
    } cases[] = {
        {"whole", cloud::Value(7), 7},
        {"real", cloud::Value(12.0), 12},
        {"text", cloud::Value("13"), std::nullopt},
        {"missing", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const QString id = QString::fromLatin1(c.id);
        const auto insert =
            newOrderInsert(id, QStringLiteral("demo"), kDowntown, OrderStatus::paid, QStringLiteral("u_cashier"),
                           QStringLiteral("s1"), clock().nowMs(), clock().nowMs());
        const auto store = [insert](Sql& sql) { OrdersDao(sql).insertOrderWithItems(insert, {}); };
        await(db().run(store));
        if (c.number) {
            // Without a branch, so that the back end's numbering leaves it alone.
            await(adminStore().set(cloud::DocumentPath::parse(QStringLiteral("tenants/demo/orders/") + id),
                                   {{QStringLiteral("orderNumber"), *c.number}}));
        }
    }
    OrdersSyncListener listener(container());
    ASSERT_TRUE(passUntil([&] { return local(QStringLiteral("whole"))->serverOrderNumber.has_value(); }));
    ASSERT_TRUE(passUntil([&] { return local(QStringLiteral("real"))->serverOrderNumber.has_value(); }));
    clock().advance(OrdersSyncListener::kPassIntervalMs);
    for (const auto& c : cases) {
        const auto row = local(QString::fromLatin1(c.id));
        EXPECT_EQ(row->serverOrderNumber, c.copied) << c.id;
        EXPECT_EQ(row->syncStatus, c.copied ? OrderSyncStatus::synced : OrderSyncStatus::pending) << c.id;
    }
}

TEST_F(OrdersSyncListenerTest, PartialPaymentWrittenAgainKeepsItsNumber)
{
    const QString child = await(orders().createPartialPayment(
        5'000, QStringLiteral("parent"), {kCash}, seller(kDowntown), QStringLiteral("s1"), QStringLiteral("t_dt_1")));
    ASSERT_TRUE(deliver());
    ASSERT_TRUE(test::waitUntil([&] { return remoteNumber(child).has_value(); }));
    const std::int64_t number = *remoteNumber(child);

    // The sync engine's retry after a time-out writes the same row again.
    const auto rows = [](Sql& sql) { return sql.select<SyncQueueRow>("ORDER BY rowid"); };
    const SyncQueueRow commit = await(db().run(rows)).front();
    ASSERT_EQ(commit.operation, QStringLiteral("order.commit"));
    const std::optional<DocumentWrite> again = m_writer->documentWrite(commit);
    ASSERT_TRUE(again.has_value());
    await(m_writer->commit({again->write}, {}));
    EXPECT_EQ(remoteNumber(child), number);
    EXPECT_FALSE(test::waitUntil([&] { return remoteNumber(child) != number; }, 1'500))
        << "a pass of the back end's numbering changes nothing";
    const auto document = remote(child);
    EXPECT_EQ(document.field(QStringLiteral("orderNumber"))->intValue(), number);
    EXPECT_EQ(document.field(QStringLiteral("serverOrderNumber"))->intValue(), number);

    OrdersSyncListener listener(container());
    EXPECT_TRUE(numbered(child, number));
}

TEST_F(OrdersSyncListenerTest, NumbersStartAgainAfterCairoMidnight)
{
    const QTimeZone cairo(QByteArrayLiteral("Africa/Cairo"));
    // A day already gone: the cloud takes no till's time ahead of its own clock.
    const QDate day = QDateTime::currentDateTimeUtc().toTimeZone(cairo).date().addDays(-3);
    // The till sells at that moment too: an order counts in the day it was sold on.
    const auto moveBackendTo = [&](const QDateTime& at) {
        setBackendClockOffsetMs(at.toMSecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch());
        clock().set(at.toMSecsSinceEpoch());
    };
    moveBackendTo(QDateTime(day, QTime(23, 57), cairo));
    const QString late = sell(kDowntown);
    const QString later = sell(kDowntown);
    ASSERT_TRUE(deliver());
    ASSERT_TRUE(test::waitUntil([&] { return remoteNumber(late) && remoteNumber(later); }));

    moveBackendTo(QDateTime(day.addDays(1), QTime(0, 1), cairo));
    const QString nextDay = sell(kDowntown);
    ASSERT_TRUE(deliver());
    ASSERT_TRUE(test::waitUntil([&] { return remoteNumber(nextDay).has_value(); }));
    EXPECT_EQ(remoteNumber(nextDay), 1);
    EXPECT_EQ(QSet<std::int64_t>({*remoteNumber(late), *remoteNumber(later)}), QSet<std::int64_t>({1, 2}));
}

}  // namespace
}  // namespace velbay
