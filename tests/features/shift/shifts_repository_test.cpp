// The cashier's open shifts from the cloud or the till's own record, and the session's active shift, on a
// real database file.
#include "features/shift/shifts_repository.h"

#include "core/cloud/cloud_await.h"
#include "core/cloud/firestore_store.h"
#include "core/db/daos/shifts_dao.h"
#include "support/emulator_test.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velbay {
namespace {

using cloud::Map;
using cloud::Value;

ShiftRow localShift(const QString& id, const QString& branch, const QString& cashier = QStringLiteral("c1"),
                    const QString& tenant = QStringLiteral("t1"), const QString& status = ShiftStatus::open)
{
    ShiftRow row;
    row.id = id;
    row.tenantId = tenant;
    row.branchId = branch;
    row.cashierId = cashier;
    row.openedAtUtcMs = 1'000;
    row.openingCashPiastres = 50'000;
    row.status = status;
    row.updatedAtUtcMs = 1'000;
    return row;
}

void store(AppDatabase& db, const ShiftRow& row)
{
    test::await(db.run(&ShiftsDao::upsert, row));
}

QStringList idsOf(std::vector<ShiftRow> rows)
{
    std::sort(rows.begin(), rows.end(), [](const ShiftRow& a, const ShiftRow& b) { return a.id < b.id; });
    QStringList ids;
    for (const ShiftRow& row : rows) {
        ids.append(row.id);
    }
    return ids;
}

// The till's own shifts: rows of other tenants, cashiers and closed shifts that must never be listed.
void storeLocalShifts(AppDatabase& db)
{
    store(db, localShift(QStringLiteral("l1"), QStringLiteral("b1")));
    store(db, localShift(QStringLiteral("l2"), QStringLiteral("b2")));
    store(db, localShift(QStringLiteral("l3"), QStringLiteral("b1"), QStringLiteral("c1"), QStringLiteral("t1"),
                         ShiftStatus::closed));
    store(db, localShift(QStringLiteral("l4"), QStringLiteral("b1"), QStringLiteral("c2")));
    store(db, localShift(QStringLiteral("l5"), QStringLiteral("b1"), QStringLiteral("c1"), QStringLiteral("t2")));
}

// A container whose cloud cannot be reached: nothing listens on this port.
class OfflineShiftsTest : public ::testing::Test {
protected:
    OfflineShiftsTest()
    {
        m_test.container().overrideProvider(firestoreProvider, [this](Container&) -> std::unique_ptr<cloud::DocumentStore> {
            return std::make_unique<cloud::FirestoreDocumentStore>(
                cloud::CloudSettings::local(QStringLiteral("127.0.0.1:1"), QStringLiteral("127.0.0.1:1"), QStringLiteral("p")),
                &m_network, nullptr);
        });
    }

    Container& container() { return m_test.container(); }
    AppDatabase& db() { return container().read(appDatabaseProvider); }
    ShiftsRepository& repository() { return container().read(shiftsRepositoryProvider); }
    PosSessionNotifier& session() { return container().read(posSessionProvider); }

    void signIn(const QString& cashier, const QString& branch)
    {
        session().setCashier({{}, cashier, QStringLiteral("Cashier"), {}, QStringLiteral("cashier"), QStringLiteral("t1")});
        session().selectBranch(branch, branch);
    }

private:
    QNetworkAccessManager m_network;  // outlives the container's store
    test::TestContainer m_test;
};

TEST_F(OfflineShiftsTest, UnreachableCloudListsTheLocalOpenShiftsOfEveryBranch)
{
    storeLocalShifts(db());
    const auto rows = test::await(repository().openShiftsForCashier(QStringLiteral("c1"), QStringLiteral("t1")));
    EXPECT_EQ(idsOf(rows), (QStringList{QStringLiteral("l1"), QStringLiteral("l2")}));
    EXPECT_TRUE(test::await(repository().openShiftsForCashier(QStringLiteral("c9"), QStringLiteral("t1"))).empty());
}

TEST_F(OfflineShiftsTest, ActiveShiftFollowsTheSessionAndTheTable)
{
    using Active = AsyncValue<std::optional<ShiftRow>>;
    auto& active = container().read(activeShiftProvider);
    EXPECT_EQ(active.value(), Active::ready(std::nullopt));  // signed out

    store(db(), localShift(QStringLiteral("other-branch"), QStringLiteral("b2")));
    signIn(QStringLiteral("c1"), QStringLiteral("b1"));
    ASSERT_TRUE(test::waitUntil([&] { return active.value().isReady(); })) << active.value().error.toStdString();
    EXPECT_EQ(active.value(), Active::ready(std::nullopt));

    const ShiftRow opened = localShift(QStringLiteral("s1"), QStringLiteral("b1"));
    store(db(), opened);
    ASSERT_TRUE(test::waitUntil([&] { return active.value() == Active::ready(opened); }));

    ShiftRow closed = opened;
    closed.status = ShiftStatus::closed;
    closed.closedAtUtcMs = 2'000;
    store(db(), closed);
    ASSERT_TRUE(test::waitUntil([&] { return active.value() == Active::ready(std::nullopt); }));

    // Another branch of the same cashier is another session's shift.
    session().selectBranch(QStringLiteral("b2"), QStringLiteral("b2"));
    ASSERT_TRUE(test::waitUntil([&] { return active.value().isReady(); }));
    ASSERT_TRUE(active.value().data->has_value());
    EXPECT_EQ((*active.value().data)->id, QStringLiteral("other-branch"));

    session().signOut();
    EXPECT_EQ(active.value(), Active::ready(std::nullopt));
    // A write after the sign-out reaches no ended watch.
    store(db(), localShift(QStringLiteral("s2"), QStringLiteral("b2")));
    EXPECT_EQ(active.value(), Active::ready(std::nullopt));
}

class CloudShiftsTest : public test::EmulatorTest {
protected:
    void SetUp() override
    {
        EmulatorTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        storeLocalShifts(m_cloud->container().read(appDatabaseProvider));
    }

    std::vector<ShiftRow> openShifts()
    {
        auto& repository = m_cloud->container().read(shiftsRepositoryProvider);
        return test::await(repository.openShiftsForCashier(QStringLiteral("c1"), QStringLiteral("t1")));
    }

};

TEST_F(CloudShiftsTest, CloudAnswerListsTheOpenDocumentsAsRows)
{
    m_cloud->put(QStringLiteral("tenants/t1/shifts/s1"), {{QStringLiteral("cashierId"), Value(QStringLiteral("c1"))},
                                                          {QStringLiteral("status"), Value(QStringLiteral("open"))},
                                                          {QStringLiteral("branchId"), Value(QStringLiteral("b1"))},
                                                          {QStringLiteral("openedAt"), Value(1'700.9)},
                                                          {QStringLiteral("openingFloat_piastres"), Value(25'000)},
                                                          {QStringLiteral("closedAt"), Value(cloud::Null{})},
                                                          {QStringLiteral("updatedAt"), Value(1'800)}});
    m_cloud->put(QStringLiteral("tenants/t1/shifts/s2"), {{QStringLiteral("cashierId"), Value(QStringLiteral("c1"))},
                                                          {QStringLiteral("status"), Value(QStringLiteral("open"))},
                                                          {QStringLiteral("openedAt"), Value(500)}});
    m_cloud->put(QStringLiteral("tenants/t1/shifts/s3"), {{QStringLiteral("cashierId"), Value(QStringLiteral("c1"))},
                                                          {QStringLiteral("status"), Value(QStringLiteral("closed"))},
                                                          {QStringLiteral("branchId"), Value(QStringLiteral("b1"))}});
    m_cloud->put(QStringLiteral("tenants/t1/shifts/s4"), {{QStringLiteral("cashierId"), Value(QStringLiteral("c2"))},
                                                          {QStringLiteral("status"), Value(QStringLiteral("open"))}});

    auto rows = openShifts();
    ASSERT_EQ(idsOf(rows), (QStringList{QStringLiteral("s1"), QStringLiteral("s2")}));
    std::sort(rows.begin(), rows.end(), [](const ShiftRow& a, const ShiftRow& b) { return a.id < b.id; });
    ShiftRow first = localShift(QStringLiteral("s1"), QStringLiteral("b1"));
    first.openedAtUtcMs = 1'700;
    first.openingCashPiastres = 25'000;
    first.updatedAtUtcMs = 1'800;
    EXPECT_EQ(rows[0], first);
    ShiftRow second = localShift(QStringLiteral("s2"), QString());  // no branch named: the picker's empty id
    second.openedAtUtcMs = 500;
    second.openingCashPiastres = 0;
    second.updatedAtUtcMs = 500;
    EXPECT_EQ(rows[1], second);
}

TEST_F(CloudShiftsTest, UnreadableCloudDocumentFallsBackToTheLocalShifts)
{
    for (const auto& [member, value] : std::vector<std::pair<QString, Value>>{
             {QStringLiteral("branchId"), Value(7)},
             {QStringLiteral("openedAt"), Value(QStringLiteral("yesterday"))},
             {QStringLiteral("status"), Value(true)}}) {
        Map shift{{QStringLiteral("cashierId"), Value(QStringLiteral("c1"))},
                  {QStringLiteral("status"), Value(QStringLiteral("open"))}};
        shift.insert_or_assign(member, value);
        m_cloud->put(QStringLiteral("tenants/t1/shifts/bad"), shift);
        EXPECT_EQ(idsOf(openShifts()), (QStringList{QStringLiteral("l1"), QStringLiteral("l2")})) << member.toStdString();
    }
}

}  // namespace
}  // namespace velbay
