/*
 * Logs two audit entries through AuditLogWriter into a temporary database, then reads the sync
 * queue back and checks the rows and the JSON in them. The cases differ in whether they name a
 * target. Rows and cases are matched by index, so the entries must be logged one after another and
 * read back in insertion order. The fake clock is not advanced, so the stored times must equal
 * clock.nowMs().
 */
#include "core/sync/audit_log_writer.h"

#include "core/db/daos/sync_queue_dao.h"
#include "core/sync/sync_operation.h"
#include "support/fake_clock.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

using Json = nlohmann::ordered_json;

TEST(AuditLogWriter, QueuesOneEntryAsAnAuditLogOperation)
{
    test::TempDatabase db;
    test::FakeClock clock(1'750'000'000'000);
    AuditLogWriter writer(db.db, clock);

    struct Case {
        AuditEntry entry;
        Json expectedTargetId;
    };
    // The first case leaves targetId unset and expects null in the JSON: the key stays, as the key
    // list below demands. Designated initialisers must follow the order in which AuditEntry
    // declares its members.
    const Case cases[] = {
        {{.action = QStringLiteral("discount.apply"),
          .actorUserId = QStringLiteral("u_cashier"),
          .branchId = QStringLiteral("b1"),
          .overrideByUserId = QStringLiteral("u_manager"),
          .payload = Json{{"reason", "vip"}, {"percent", 15}, {"amount_piastres", 450}, {"scope", "order"}},
          .targetType = QStringLiteral("cart"),
          .tenantId = QStringLiteral("t1")},
         nullptr},
        {{.action = QStringLiteral("order.item.void"),
          .actorUserId = QStringLiteral("u_cashier"),
          .branchId = QStringLiteral("b1"),
          .overrideByUserId = QStringLiteral("u_manager"),
          .payload = Json{{"reason", "cold"},
                          {"quantity", 1},
                          {"productId", "p1"},
                          {"name", "Latte"},
                          {"disposition", "waste"}},
          .targetType = QStringLiteral("cart_line"),
          .tenantId = QStringLiteral("t1"),
          .targetId = QStringLiteral("line1")},
         "line1"},
    };
    // Waits for each entry before logging the next, so the rows are queued in the order of the
    // cases.
    for (const Case& c : cases) {
        QCoro::waitFor(writer.log(c.entry));
    }
    const auto rows = db.run([](Sql& sql) { return sql.select<SyncQueueRow>("ORDER BY rowid"); });
    // Stops the test on a wrong count, as cases[i] below would otherwise run past the array if
    // there were more rows than cases.
    ASSERT_EQ(rows.size(), 2u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const SyncQueueRow& row = rows[i];
        const Case& c = cases[i];
        EXPECT_EQ(row.operation, QStringLiteral("audit.log"));
        EXPECT_EQ(row.status, QStringLiteral("pending"));
        EXPECT_EQ(row.retries, 0);
        EXPECT_EQ(row.maxRetries, 9);
        EXPECT_EQ(row.createdAtUtcMs, clock.nowMs());
        EXPECT_EQ(row.nextAttemptUtcMs, clock.nowMs());
        EXPECT_EQ(row.lastError, std::nullopt);

        // ordered_json keeps members in the order they were parsed, where nlohmann::json would
        // sort them by key, so the loop below sees the order of the stored text.
        const Json payload = Json::parse(row.payload.toStdString());
        // The envelope and the entry keep their members in this order on the wire.
        EXPECT_EQ(payload.begin().key(), "tenantId");
        const Json& entry = payload["entry"];
        std::vector<std::string> keys;
        for (auto it = entry.begin(); it != entry.end(); ++it) {
            keys.push_back(it.key());
        }
        const std::vector<std::string> expectedKeys = {"id",
                                                       "tenantId",
                                                       "branchId",
                                                       "actorUserId",
                                                       "action",
                                                       "targetType",
                                                       "targetId",
                                                       "payload",
                                                       "requiredManagerOverride",
                                                       "overrideByUserId",
                                                       "createdAt"};
        EXPECT_EQ(keys, expectedKeys);
        EXPECT_EQ(entry["targetId"], c.expectedTargetId);
        EXPECT_EQ(entry["requiredManagerOverride"], true);
        EXPECT_EQ(entry["payload"], c.entry.payload);
        EXPECT_EQ(entry["createdAt"], clock.nowMs());
        EXPECT_EQ(entry["action"], c.entry.action.toStdString());
        EXPECT_EQ(entry["overrideByUserId"], "u_manager");
        // Two different new ids: the entry's and the queue row's.
        EXPECT_EQ(entry["id"].get<std::string>().size(), 26u);
        EXPECT_NE(QString::fromStdString(entry["id"].get<std::string>()), row.id);
        // The target path is worked out from the stored row alone and must end in the entry's id,
        // not the row's: tenants/t1/audit_log/ plus the 26 characters checked above.
        EXPECT_EQ(syncop::targetDocument(row.operation, row.payload),
                  QStringLiteral("tenants/t1/audit_log/") + QString::fromStdString(entry["id"].get<std::string>()));
    }
}

}  // namespace
}  // namespace velbay
