// Taking a product off the branch's menu and back on: the override in the emulator, then the audit row in
// the local queue, in that order, and no audit row when the override cannot be written.
#include "features/pos/menu_availability.h"

#include "core/cloud/cloud_await.h"
#include "core/db/app_database_provider.h"
#include "core/db/tables/sync_queue_table.h"
#include "support/branch_session.h"
#include "support/document_fields.h"
#include "support/emulator_test.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

using cloud::Value;

// Each test signs in a till at branch b1 of tenant t1, changes a product through the service, and
// then looks in two places: the override document in the emulator and the audit entries waiting in
// the local database. Comparing both shows whether they agree after a success and after a failure.
class MenuAvailabilityTest : public test::EmulatorTest {
protected:
    Container& container() { return m_cloud->container(); }
    void SetUp() override
    {
        EmulatorTest::SetUp();
        // A skip raised in the base SetUp ends only that function, so this one would otherwise
        // carry on and sign in without the emulator.
        if (IsSkipped()) {
            return;
        }
        test::signInAtBranch(container(), QStringLiteral("t1"), QStringLiteral("b1"));
    }
    // The approval names u_manager, while the signed-in user is a different one. That lets the
    // tests tell who acted from who approved. Only the kind of the outcome is returned.
    MenuAvailabilityOutcome::Kind record(const QString& productId, bool available, const QString& reason)
    {
        return test::await(container()
                               .read(menuAvailabilityServiceProvider)
                               .setAvailable(
                                   productId, available,
                                   {.approval = {.userId = QStringLiteral("u_manager")}, .reason = reason, .pin = {}}))
            .kind;
    }
    // Reads the audit rows straight from the local queue table. Ordering by rowid gives them in
    // the order they were inserted, so the last element is the newest record. Other queued
    // operations are filtered out.
    std::vector<nlohmann::ordered_json> audits()
    {
        const auto read = [](Sql& sql) {
            return sql.select<SyncQueueRow>(R"(WHERE "operation" = 'audit.log' ORDER BY rowid)");
        };
        std::vector<nlohmann::ordered_json> entries;
        for (const SyncQueueRow& row : test::await(container().read(appDatabaseProvider).run(read))) {
            entries.push_back(nlohmann::ordered_json::parse(row.payload.toStdString())["entry"]);
        }
        return entries;
    }
};

TEST_F(MenuAvailabilityTest, TheOverrideThenItsAuditRecordEachWay)
{
    struct Case {
        bool available;
        const char* reason;
    };
    const std::vector<Case> cases = {{false, "sold out"}, {true, "back in stock"}};
    // Both changes run against the same database and the same document, so their order matters.
    // The queue holds one audit row after the first pass and two after the second, which is why
    // the expected size is i + 1.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(record(QStringLiteral("p_cola"), c.available, QString::fromUtf8(c.reason)),
                  MenuAvailabilityOutcome::Kind::changed);
        const cloud::DocumentSnapshot written =
            m_cloud->get(QStringLiteral("tenants/t1/availability_overrides/b1__p_cola"));
        // Has to stop the test when the field is missing, since the next line dereferences the
        // pointer.
        ASSERT_NE(written.field(QStringLiteral("available")), nullptr);
        EXPECT_EQ(*written.field(QStringLiteral("available")), Value(c.available));
        EXPECT_EQ(*written.field(QStringLiteral("updatedByUserId")), Value(QStringLiteral("u_manager")));
        const auto entries = audits();
        ASSERT_EQ(entries.size(), i + 1);
        const nlohmann::ordered_json& entry = entries.back();
        EXPECT_EQ(entry["action"], "menu.availability");
        // The cashier at the till is the actor and the approving manager is recorded separately.
        // The override document, by contrast, names the manager as the one who updated it.
        EXPECT_EQ(entry["actorUserId"], "u_cashier");
        EXPECT_EQ(entry["branchId"], "b1");
        EXPECT_EQ(entry["overrideByUserId"], "u_manager");
        EXPECT_EQ(entry["targetType"], "product");
        EXPECT_EQ(entry["targetId"], "p_cola");
        EXPECT_EQ(entry["payload"]["available"], c.available);
        EXPECT_EQ(entry["payload"]["reason"], c.reason);
    }
}

TEST_F(MenuAvailabilityTest, AFailedOverrideWriteOrNoBranchLeavesNoAuditRecord)
{
    // An id that cannot name one document fails before any request, as a refused write would.
    EXPECT_EQ(record(QStringLiteral("p/cola"), false, QStringLiteral("sold out")),
              MenuAvailabilityOutcome::Kind::failed);
    EXPECT_TRUE(audits().empty());

    // An empty branch id leaves the session without a branch. The product id below is a valid one,
    // so the refusal can only come from the missing branch.
    container().read(posSessionProvider).selectBranch(QString(), QString());
    EXPECT_EQ(record(QStringLiteral("p_cola"), false, QStringLiteral("sold out")),
              MenuAvailabilityOutcome::Kind::noBranch);
    EXPECT_TRUE(audits().empty());
    // A missing field here means the refused call wrote no availability for b1 either, although
    // that was the branch selected before.
    EXPECT_EQ(
        m_cloud->get(QStringLiteral("tenants/t1/availability_overrides/b1__p_cola")).field(QStringLiteral("available")),
        nullptr);
}

}  // namespace
}  // namespace velbay
