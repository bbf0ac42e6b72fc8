// The READY badges' source against the emulator: the branch's orders in status "ready", read at the relays'
// interval, and what a damaged or missing table id does to the set.
#include "features/tables/ready_orders_watch.h"

#include "core/cloud/cloud_providers.h"
#include "core/session/pos_session_notifier.h"
#include "support/branch_session.h"
#include "support/emulator_container.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

using cloud::Map;
using cloud::Value;

// Runs a ready orders watch against orders written straight into the emulator, then waits for its
// set of table ids to match. Each fixture test gets its own container, starts a watch on it and
// steps the test clock by the relay interval until the expected set appears. The last test needs
// no emulator, as it calls the function that picks table ids out of order snapshots directly.
class ReadyOrdersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_cloud = test::EmulatorContainer::create(
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Skipping in SetUp keeps the test body from running, so the helpers below never
        // dereference a null container.
        if (!m_cloud) {
            GTEST_SKIP() << "no local cloud in this run";
        }
    }

    Container& container() { return m_cloud->container(); }
    std::int64_t pollMs() { return container().read(cloudSettingsProvider).pollIntervals.relays.count(); }

    // Passing no table id leaves the field out of the document, which is a different case from an
    // empty text or a number. The path is fixed to tenant t1, so a test must sign in there to see
    // these orders.
    void putOrder(const char* id, const char* status, std::optional<Value> tableId, const char* branch = "br1")
    {
        Map data{{QStringLiteral("branchId"), Value(QString::fromLatin1(branch))},
                 {QStringLiteral("status"), Value(QString::fromLatin1(status))}};
        if (tableId) {
            data[QStringLiteral("tableId")] = *tableId;
        }
        m_cloud->put(QStringLiteral("tenants/t1/orders/") + QString::fromLatin1(id), data);
    }

    bool becomes(ReadyOrdersWatch& watch, const QSet<QString>& expected)
    {
        // The whole set must be equal, so an extra badge fails the wait just as a missing one
        // does.
        return test::pollUntil(m_cloud->clock(), pollMs(), [&] { return watch.tableIds() == expected; });
    }

    std::unique_ptr<test::EmulatorContainer> m_cloud;
};

TEST_F(ReadyOrdersTest, ReadyOrdersOfTheBranchBadgeTheirTablesOnce)
{
    test::signInAtBranch(container(), QStringLiteral("t1"), QStringLiteral("br1"));
    putOrder("o1", "ready", Value(QStringLiteral("T1")));
    putOrder("o2", "ready", Value(QStringLiteral("T1")));
    // o3 has the right branch but not the status, and o4 the status but another branch, so T2 or
    // T4 in the first set would show that one of the two conditions was not applied.
    putOrder("o3", "sent_to_kitchen", Value(QStringLiteral("T2")));
    putOrder("o4", "ready", Value(QStringLiteral("T4")), "br2");
    ReadyOrdersWatch watch(container());
    watch.start();
    EXPECT_TRUE(becomes(watch, {QStringLiteral("T1")})) << "two orders of one table give one badge";

    // The kitchen's hook moves another order on to ready: its table joins within a poll.
    m_cloud->merge(QStringLiteral("tenants/t1/orders/o3"),
                   {{QStringLiteral("status"), Value(QStringLiteral("ready"))}});
    EXPECT_TRUE(becomes(watch, {QStringLiteral("T1"), QStringLiteral("T2")}));

    // Table ids that name no table mark nothing and leave the other badges in place.
    putOrder("o5", "ready", std::nullopt);
    putOrder("o6", "ready", Value(QString()));
    putOrder("o7", "ready", Value(7));
    // This valid order is written after the three damaged ones because T1 and T2 alone would match
    // the old set at once. Waiting for T8 proves that the watch has read again since they were
    // added.
    putOrder("o8", "ready", Value(QStringLiteral("T8")));
    EXPECT_TRUE(becomes(watch, {QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T8")}));

    // Served or paid elsewhere: the badge goes.
    for (const char* id : {"o1", "o2"}) {
        // Both orders have to leave ready, since either one alone would still badge T1. The merge
        // names only the status, so branch and table id stay in place.
        m_cloud->merge(QStringLiteral("tenants/t1/orders/") + QString::fromLatin1(id),
                       {{QStringLiteral("status"), Value(QStringLiteral("paid"))}});
    }
    EXPECT_TRUE(becomes(watch, {QStringLiteral("T2"), QStringLiteral("T8")}));
}

TEST_F(ReadyOrdersTest, NoBranchNoQuery)
{
    // The order exists before anyone signs in, so the idle watch is down to the missing branch and
    // not to a lack of data.
    putOrder("o1", "ready", Value(QStringLiteral("T1")));
    ReadyOrdersWatch watch(container());
    watch.start();
    EXPECT_FALSE(watch.isQuerying());
    // The watch is not started a second time: it has to pick up the new session by itself.
    test::signInAtBranch(container(), QStringLiteral("t1"), QStringLiteral("br1"));
    EXPECT_TRUE(watch.isQuerying()) << "a new session starts the query over";
    EXPECT_TRUE(becomes(watch, {QStringLiteral("T1")}));
}

TEST(ReadyOrdersTableIds, OnlyNonEmptyTextsCount)
{
    const auto order = [](std::optional<Value> tableId) {
        cloud::DocumentSnapshot snapshot;
        snapshot.exists = true;
        if (tableId) {
            snapshot.data[QStringLiteral("tableId")] = *tableId;
        }
        return snapshot;
    };
    // Six orders go in: a missing field, an empty text, a number and an explicit null are passed
    // over, and the two T1 orders collapse into one entry.
    EXPECT_EQ(readyTableIdsOf({order(Value(QStringLiteral("T1"))), order(std::nullopt), order(Value(QString())),
                               order(Value(3)), order(Value(cloud::Null{})), order(Value(QStringLiteral("T1")))}),
              QSet<QString>{QStringLiteral("T1")});
}

}  // namespace
}  // namespace velbay
