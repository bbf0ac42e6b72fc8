// Taking a call-centre order against the emulator: exactly the acceptance patch for a pending order,
// nothing at all for one accepted elsewhere or gone, and one winner among tills accepting at once.
#include "features/callcenter/incoming_orders_service.h"

#include "core/cloud/cloud_await.h"
#include "support/branch_session.h"
#include "support/emulator_test.h"

#include <gtest/gtest.h>

#include <vector>

namespace velbay {
namespace {

using cloud::Map;
using cloud::Value;

// The tenant in this path must be the one SetUp signs in to, or the service would look for the
// order elsewhere.
const QString kServiceOrderPath = QStringLiteral("tenants/t1/incoming_orders/o1");

class IncomingOrdersServiceTest : public test::EmulatorTest {
protected:
    void SetUp() override
    {
        test::EmulatorTest::SetUp();
        // A skip in the base set-up returns only from that function, so this one has to stop by
        // itself before it uses the emulator.
        if (IsSkipped()) {
            return;
        }
        test::signInAtBranch(container(), QStringLiteral("t1"), QStringLiteral("br1"));
        // A fixed clock makes the acceptance time a known number that can be compared exactly.
        m_cloud->clock().set(1'765'000'000'000);
    }

    Container& container() { return m_cloud->container(); }
    IncomingOrdersService& service() { return container().read(incomingOrdersServiceProvider); }
};

TEST_F(IncomingOrdersServiceTest, APendingOrderIsTakenWithExactlyTheAcceptancePatch)
{
    const Map pending{{QStringLiteral("branchId"), Value("br1")},
                      {QStringLiteral("status"), Value("pending")},
                      {QStringLiteral("customerName"), Value("Mona")}};
    m_cloud->put(kServiceOrderPath, pending);

    EXPECT_TRUE(test::await(service().accept(QStringLiteral("o1"))));

    // The expected document is the stored one with two fields changed. Comparing whole maps
    // catches a lost customer name as well as a field too many.
    Map expected = pending;
    expected[QStringLiteral("status")] = Value("accepted");
    expected[QStringLiteral("acceptedAt")] = Value(std::int64_t{1'765'000'000'000});
    EXPECT_EQ(m_cloud->get(kServiceOrderPath).data, expected);
    EXPECT_EQ(incomingAcceptPatch(42), (Map{{QStringLiteral("status"), Value("accepted")},
                                            {QStringLiteral("acceptedAt"), Value(std::int64_t{42})}}));
}

// A missing status, or one that is no text, must be refused just like an accepted one: only the
// text "pending" lets an order be taken.
TEST_F(IncomingOrdersServiceTest, AnOrderNotPendingIsNotTakenAndNotWritten)
{
    const struct {
        const char* what;
        std::optional<Value> status;
    } cases[] = {
        {"accepted elsewhere", Value("accepted")},
        {"without a status", std::nullopt},
        {"a status that is no text", Value(1)},
    };
    for (const auto& c : cases) {
        Map data{{QStringLiteral("branchId"), Value("br1")}};
        if (c.status) {
            data.emplace(QStringLiteral("status"), *c.status);
        }
        // Each case overwrites the same document. The case without a status needs the old status
        // gone, which the comparison of the data below confirms.
        m_cloud->put(kServiceOrderPath, data);
        const cloud::DocumentSnapshot before = m_cloud->get(kServiceOrderPath);
        EXPECT_FALSE(test::await(service().accept(QStringLiteral("o1")))) << c.what;
        const cloud::DocumentSnapshot after = m_cloud->get(kServiceOrderPath);
        // Equal data alone would not reveal a write that put the same values back; the update time
        // would.
        EXPECT_EQ(after.updateTime, before.updateTime) << c.what;
        EXPECT_EQ(after.data, data) << c.what;
    }
    EXPECT_FALSE(test::await(service().accept(QStringLiteral("missing"))));
    EXPECT_FALSE(m_cloud->get(QStringLiteral("tenants/t1/incoming_orders/missing")).exists) << "nothing created";
}

TEST_F(IncomingOrdersServiceTest, OfFiveTillsAcceptingAtOnceExactlyOneTakesTheOrder)
{
    m_cloud->put(kServiceOrderPath,
                 Map{{QStringLiteral("branchId"), Value("br1")}, {QStringLiteral("status"), Value("pending")}});
    // QCoro tasks start running when they are called, so all five acceptances are under way before
    // the first is awaited. Awaiting each inside this loop would test them one after another.
    std::vector<QCoro::Task<bool>> accepting;
    for (int till = 0; till < 5; ++till) {
        accepting.push_back(service().accept(QStringLiteral("o1")));
    }
    int taken = 0;
    for (QCoro::Task<bool>& task : accepting) {
        // A task can be moved but not copied, so it is handed over to the wait.
        taken += test::await(std::move(task)) ? 1 : 0;
    }
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(m_cloud->get(kServiceOrderPath).data.at(QStringLiteral("status")), Value("accepted"));
}

TEST(IncomingOrdersShiftGuardTest, OnlyAnOpenShiftSettlesAnOrder)
{
    EXPECT_EQ(requireSettleShift(QStringLiteral("s1")), QStringLiteral("s1"));
    // No shift id and an empty shift id are both taken as no open shift.
    for (const std::optional<QString>& none : {std::optional<QString>(), std::optional<QString>(QString())}) {
        // The message is part of what is checked, so the error is caught by hand; any other type
        // of exception fails the test.
        try {
            requireSettleShift(none);
            ADD_FAILURE() << "settled without a shift";
        } catch (const StateError& error) {
            EXPECT_STREQ(error.what(), "Cannot settle a call-center order without an open shift");
        }
    }
}

TEST(IncomingOrdersPathTest, AnIdFromOutsideNamesOneDocumentOrNone)
{
    // A slash would lead to another path, an empty id names nothing, and Firestore reserves ".."
    // and names of the form __x__. Each must throw while the path is built, before a request is
    // made.
    for (const char* id : {"a/b", "..", "", "__x__"}) {
        EXPECT_THROW(incomingOrdersCollection(QStringLiteral("t1")).document(QString::fromLatin1(id)),
                     cloud::CloudError)
            << id;
    }
}

}  // namespace
}  // namespace velbay
