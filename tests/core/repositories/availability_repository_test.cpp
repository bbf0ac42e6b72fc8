// Products a branch marks unavailable: the override documents written and the live set of unavailable
// products, on the emulator.
#include "core/repositories/availability_repository.h"

#include "core/cloud/cloud_await.h"
#include "core/cloud/cloud_error.h"
#include "support/document_fields.h"
#include "support/emulator_test.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

using cloud::Null;
using cloud::Value;
using test::fields;

// Gives the tests the repository from the emulator's container and a record of what a watch
// delivers. Time is moved by hand through the container's clock, while the answers of the emulator
// arrive through the event loop, so a test advances the clock and then waits.
class AvailabilityRepositoryTest : public test::EmulatorTest {
protected:
    AvailabilityRepository& repository() { return m_cloud->container().read(availabilityRepositoryProvider); }
    // Taken from the same settings for both the watch and the clock steps, so that one step is
    // exactly one poll.
    std::chrono::milliseconds interval() const { return m_cloud->settings().pollIntervals.standard; }

    // Starts watching the branch; every delivery is appended to m_deliveries.
    cloud::ListenerHandle watch(const QString& branchId, const QString& tenantId = QStringLiteral("t1"))
    {
        // The callback writes into the fixture. Tests keep the handle in a local variable, which
        // is gone before m_deliveries is.
        return repository().watchUnavailable(branchId, tenantId, interval(),
                                             [this](const QSet<QString>& ids) { m_deliveries.append(ids); });
    }
    // Moves the clock by one poll and waits until the newest delivery equals the expected set.
    // Earlier deliveries are not looked at. The expected set has to differ from the last one
    // delivered, or the condition already holds and the poll proves nothing.
    bool nextPollDelivers(const QSet<QString>& expected)
    {
        m_cloud->clock().advance(interval().count());
        return test::waitUntil([&] { return !m_deliveries.isEmpty() && m_deliveries.last() == expected; });
    }

    // Kept as a list in order of arrival, so a test can also check how many deliveries there were.
    QList<QSet<QString>> m_deliveries;
};

// The document id is the branch and product ids joined by two underscores, so switching p_cola off
// and on again writes b1__p_cola twice. The listener is opened before the first write and must
// report each change after one poll.
TEST_F(AvailabilityRepositoryTest, OffThenOnLeavesOneDocumentAndTheSetFollowsAtTheNextSnapshot)
{
    const QString overrides = QStringLiteral("tenants/t1/availability_overrides/");
    // Other branches' overrides and documents of other shapes never count.
    m_cloud->put(overrides + QStringLiteral("b2__p_tea"),
                 fields({{"branchId", "b2"}, {"productId", "p_tea"}, {"available", false}}));
    // This one and the next two belong to the watched branch, so only their shape can keep them
    // out: a text instead of a boolean, no available field, and a number as product id.
    m_cloud->put(overrides + QStringLiteral("b1__p_text"),
                 fields({{"branchId", "b1"}, {"productId", "p_text"}, {"available", "false"}}));
    m_cloud->put(overrides + QStringLiteral("b1__p_none"), fields({{"branchId", "b1"}, {"productId", "p_none"}}));
    m_cloud->put(overrides + QStringLiteral("b1__p_numbered"),
                 fields({{"branchId", "b1"}, {"productId", 42}, {"available", false}}));

    const cloud::ListenerHandle listener = watch(QStringLiteral("b1"));
    ASSERT_TRUE(test::waitUntil([&] { return !m_deliveries.isEmpty(); }));
    EXPECT_EQ(m_deliveries.last(), QSet<QString>{});

    // Read before the write and before the next poll moves the clock, because updatedAt is
    // compared to the millisecond.
    const std::int64_t offAt = m_cloud->clock().nowMs();
    test::await(repository().setAvailable(false, QStringLiteral("b1"), QStringLiteral("u_manager"),
                                          QStringLiteral("p_cola"), QStringLiteral("t1")));
    const cloud::DocumentSnapshot off = m_cloud->get(overrides + QStringLiteral("b1__p_cola"));
    // The whole field map is compared, so an extra or a missing field fails as well.
    EXPECT_EQ(off.data, fields({{"branchId", "b1"},
                                {"productId", "p_cola"},
                                {"available", false},
                                {"updatedByUserId", "u_manager"},
                                {"updatedAt", offAt}}));
    EXPECT_TRUE(nextPollDelivers({QStringLiteral("p_cola")}));

    // Without a user id the field is still written, as an explicit null that replaces the earlier
    // u_manager.
    test::await(repository().setAvailable(true, QStringLiteral("b1"), std::nullopt, QStringLiteral("p_cola"),
                                          QStringLiteral("t1")));
    const cloud::DocumentSnapshot on = m_cloud->get(overrides + QStringLiteral("b1__p_cola"));
    EXPECT_EQ(on.data, fields({{"branchId", "b1"},
                               {"productId", "p_cola"},
                               {"available", true},
                               {"updatedByUserId", Null{}},
                               {"updatedAt", m_cloud->clock().nowMs()}}));
    EXPECT_TRUE(nextPollDelivers({}));

    // Searches by product instead of by id, so a second document stored under some other id would
    // be found.
    const auto all =
        test::await(m_cloud->store().query(cloud::Query{
            cloud::CollectionPath::parse(QStringLiteral("tenants/t1/availability_overrides")), {}, std::nullopt}
                                               .where(QStringLiteral("productId"), QStringLiteral("p_cola"))));
    EXPECT_EQ(all.size(), 1);
}

// With nothing to watch, the caller still gets one answer, the empty set, and gets it from the
// event loop and not from inside the call.
TEST_F(AvailabilityRepositoryTest, WithoutATenantOrABranchOneEmptySetIsDelivered)
{
    for (const auto& [branch, tenant] :
         {std::pair{QString(), QStringLiteral("t1")}, std::pair{QStringLiteral("b1"), QString()}}) {
        m_deliveries.clear();
        const cloud::ListenerHandle listener = watch(branch, tenant);
        EXPECT_TRUE(m_deliveries.isEmpty()) << "delivered before the caller could connect";
        test::settle();
        // Three poll intervals pass without a second delivery.
        m_cloud->clock().advance(interval().count() * 3);
        test::settle();
        EXPECT_EQ(m_deliveries, QList<QSet<QString>>{QSet<QString>{}});
    }
    // Stopped before the event loop runs: nothing at all.
    m_deliveries.clear();
    // The pending delivery is cancelled by stop, so a caller that has already let go is not called
    // back.
    cloud::ListenerHandle stopped = watch(QString());
    stopped.stop();
    test::settle();
    EXPECT_TRUE(m_deliveries.isEmpty());
}

TEST_F(AvailabilityRepositoryTest, AnOverrideIdThatCannotNameADocumentFailsBeforeAnyRequest)
{
    struct Case {
        QString branch;
        QString product;
    };
    // The joined ids are what fails. A slash would split the document path, "__b1" and "p1__" join
    // to "__b1__p1__", and the long product gives 4 + 1500 = 1504 bytes, above Firestore's limit
    // of 1500 for an id.
    const Case cases[] = {
        {QStringLiteral("b1"), QStringLiteral("p/1")},
        {QStringLiteral("__b1"), QStringLiteral("p1__")},  // the reserved "__…__" form
        {QStringLiteral("b1"), QString(1500, QLatin1Char('p'))},
    };
    for (const Case& c : cases) {
        // Caught by hand because the error code is checked too, which EXPECT_THROW cannot do.
        try {
            test::await(repository().setAvailable(false, c.branch, std::nullopt, c.product, QStringLiteral("t1")));
            ADD_FAILURE() << "written for " << c.branch.left(20).toStdString() << " / "
                          << c.product.left(20).toStdString();
        } catch (const cloud::CloudError& error) {
            EXPECT_EQ(error.code(), cloud::codes::InvalidArgument) << c.product.left(20).toStdString();
        }
    }
}

TEST_F(AvailabilityRepositoryTest, TheProviderFollowsTheSessionsBranch)
{
    const QString overrides = QStringLiteral("tenants/t1/availability_overrides/");
    m_cloud->put(overrides + QStringLiteral("b1__p_cola"),
                 fields({{"branchId", "b1"}, {"productId", "p_cola"}, {"available", false}}));
    m_cloud->put(overrides + QStringLiteral("b2__p_tea"),
                 fields({{"branchId", "b2"}, {"productId", "p_tea"}, {"available", false}}));
    auto& session = m_cloud->container().read(posSessionProvider);
    auto& unavailable = m_cloud->container().read(branchUnavailableProvider);
    // Compares with a ready value, so a provider that is still loading or has failed keeps the
    // wait going until it times out.
    const auto holds = [&](const QSet<QString>& ids) {
        return test::waitUntil([&] { return unavailable.value() == AsyncValue<QSet<QString>>::ready(ids); });
    };

    EXPECT_TRUE(holds({})) << "signed out";
    session.setCashier(
        {{}, QStringLiteral("c1"), QStringLiteral("Cashier"), {}, QStringLiteral("cashier"), QStringLiteral("t1")});
    session.selectBranch(QStringLiteral("b1"), QStringLiteral("Downtown"));
    EXPECT_TRUE(holds({QStringLiteral("p_cola")}));
    session.selectBranch(QStringLiteral("b2"), QStringLiteral("Mall"));
    // Equality also shows that p_cola, which belongs to the branch just left, is gone. The clock
    // has not moved, so switching branches must not wait for a poll.
    EXPECT_TRUE(holds({QStringLiteral("p_tea")}));

    // The branch stays the same here, so the new override is seen only once the clock passes the
    // next poll.
    test::await(repository().setAvailable(false, QStringLiteral("b2"), std::nullopt, QStringLiteral("p_cake"),
                                          QStringLiteral("t1")));
    m_cloud->clock().advance(interval().count());
    EXPECT_TRUE(holds({QStringLiteral("p_tea"), QStringLiteral("p_cake")}));
}

}  // namespace
}  // namespace velbay
