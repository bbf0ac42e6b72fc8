/*
 * Pins down what the sync_queue table description yields in its various forms: SQL statements,
 * readable text, JSON, hash, column map and the integrity check on a write. Expected strings are
 * written out in full, so a renamed, moved or retyped column fails a comparison. A whole
 * SyncQueueRow and a Partial row both turn into a column map, and checkIntegrity works on such a
 * map.
 */
#include "core/db/tables/sync_queue_table.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

// Sets the members that are NOT NULL without a default and leaves the rest as a new row has them:
// retries 0, maxRetries 9, an empty targetDocument and two nulls.
SyncQueueRow queuedRow()
{
    SyncQueueRow row;
    row.id = QStringLiteral("01HQ");
    row.operation = QStringLiteral("order.commit");
    row.payload = QStringLiteral(R"({"tenantId":"t1"})");
    row.status = QStringLiteral("pending");
    row.createdAtUtcMs = 1000;
    row.nextAttemptUtcMs = 1000;
    return row;
}

TEST(TableDescription, DerivesTheCreateStatementFromTheColumns)
{
    EXPECT_EQ(SyncQueueRow::table().createStatement(),
              R"(CREATE TABLE IF NOT EXISTS "sync_queue" ("id" TEXT NOT NULL, "operation" TEXT NOT NULL, )"
              R"("payload" TEXT NOT NULL, "retries" INTEGER NOT NULL DEFAULT 0, )"
              R"("max_retries" INTEGER NOT NULL DEFAULT 9, "status" TEXT NOT NULL, "last_error" TEXT NULL, )"
              R"("created_at_utc_ms" INTEGER NOT NULL, "last_attempt_utc_ms" INTEGER NULL, )"
              R"("next_attempt_utc_ms" INTEGER NOT NULL, "target_document" TEXT NOT NULL DEFAULT '', )"
              R"(PRIMARY KEY ("id")))");
    // The default has to stay part of this definition, since rows already in the table need a
    // value for a new NOT NULL column.
    EXPECT_EQ(SyncQueueRow::table().addColumnStatement("max_retries"),
              R"(ALTER TABLE "sync_queue" ADD COLUMN "max_retries" INTEGER NOT NULL DEFAULT 9)");
}

TEST(TableDescription, BooleanColumnsCarryTheirCheckAfterTheDefault)
{
    // A boolean is stored as INTEGER, so the CHECK is what limits the column to 0 and 1.
    const ColumnInfo column{"is_active", fieldNameOf("is_active"), SqlType::Boolean, false, "1", ""};
    EXPECT_EQ(column.definition(), R"("is_active" INTEGER NOT NULL DEFAULT 1 CHECK ("is_active" IN (0, 1)))");
    EXPECT_EQ(column.field, QStringLiteral("isActive"));
}

TEST(RowForms, TextAndJsonListFieldsInDeclarationOrder)
{
    SyncQueueRow row = queuedRow();
    // Fills one nullable column while lastError stays null, so the text and the JSON show both
    // cases.
    row.lastAttemptUtcMs = 1500;
    EXPECT_EQ(toText(row), QStringLiteral("SyncQueueRow(id: 01HQ, operation: order.commit, payload: "
                                          "{\"tenantId\":\"t1\"}, retries: 0, maxRetries: 9, status: pending, "
                                          "lastError: null, createdAtUtcMs: 1000, lastAttemptUtcMs: 1500, "
                                          "nextAttemptUtcMs: 1000, targetDocument: )"));
    // The payload is JSON held as text, so its quotes come out escaped and not as a nested object.
    // A null member is written as null, not left out.
    EXPECT_EQ(toJson(row).dump(),
              R"({"id":"01HQ","operation":"order.commit","payload":"{\"tenantId\":\"t1\"}","retries":0,)"
              R"("maxRetries":9,"status":"pending","lastError":null,"createdAtUtcMs":1000,)"
              R"("lastAttemptUtcMs":1500,"nextAttemptUtcMs":1000,"targetDocument":""})");
}

TEST(RowForms, EqualityAndHashFollowEveryField)
{
    SyncQueueRow other = queuedRow();
    EXPECT_EQ(queuedRow(), other);
    EXPECT_EQ(rowHash(queuedRow()), rowHash(other));
    other.lastError = QString();  // present but empty is not null
    EXPECT_NE(queuedRow(), other);
    EXPECT_NE(rowHash(queuedRow()), rowHash(other));
}

TEST(ColumnMap, LeavesNullFieldsOfAWholeRowOut)
{
    // Eleven columns less the two nulls, last_error and last_attempt_utc_ms, leave nine. The empty
    // target_document stays in, since empty is a value.
    const auto map = SyncQueueRow::table().columnMap(queuedRow());
    std::vector<std::string> names;
    for (const auto& entry : map) {
        names.push_back(entry.first->name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"id", "operation", "payload", "retries", "max_retries", "status",
                                               "created_at_utc_ms", "next_attempt_utc_ms", "target_document"}));
}

TEST(PartialRow, TellsAbsentFromPresentNull)
{
    Partial<SyncQueueRow> absent;
    Partial<SyncQueueRow> presentNull;
    // Setting std::nullopt makes the member present with a null value; members that were not set
    // stay absent and do not reach the column map.
    presentNull.set(&SyncQueueRow::lastError, std::nullopt);
    EXPECT_NE(absent, presentNull);
    EXPECT_TRUE(presentNull.isPresent(&SyncQueueRow::lastError));
    EXPECT_TRUE(absent.columnMap().empty());
    // ASSERT and not EXPECT, because the next line indexes element 0.
    ASSERT_EQ(presentNull.columnMap().size(), 1u);
    EXPECT_EQ(presentNull.columnMap()[0].first->name, "last_error");
    EXPECT_EQ(presentNull.text(), QStringLiteral("SyncQueueCompanion(id: absent, operation: absent, payload: absent, "
                                                 "retries: absent, maxRetries: absent, status: absent, lastError: "
                                                 "null, createdAtUtcMs: absent, lastAttemptUtcMs: absent, "
                                                 "nextAttemptUtcMs: absent, targetDocument: absent, rowid: absent)"));
}

TEST(IntegrityCheck, RefusesMissingRequiredValuesAndNullsInOneMessage)
{
    Partial<SyncQueueRow> row;
    // id is present, status is present but null, the rest absent. retries, maxRetries and
    // targetDocument go unreported because they have defaults, lastError and lastAttemptUtcMs
    // because they may be null, which leaves five complaints.
    row.set(&SyncQueueRow::id, QStringLiteral("x")).setNull(&SyncQueueRow::status);
    try {
        // The true asks for the insert rules, where an absent required column counts; the false
        // further down leaves absent columns alone.
        checkIntegrity(SyncQueueRow::table(), row.columnMap(), true, row.text());
        FAIL() << "expected a refusal";
    } catch (const InvalidDataError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QStringLiteral("Sorry, ") + row.text() +
                      QStringLiteral(" cannot be used for that because: \n"
                                     "• operation: This value was required, but isn't present\n"
                                     "• payload: This value was required, but isn't present\n"
                                     "• status: This column is not nullable and doesn't have a default value. Null "
                                     "fields thus can't be inserted.\n"
                                     "• createdAtUtcMs: This value was required, but isn't present\n"
                                     "• nextAttemptUtcMs: This value was required, but isn't present"));
    }
    // An update only looks at what it writes.
    EXPECT_NO_THROW(checkIntegrity(
        SyncQueueRow::table(), Partial<SyncQueueRow>().set(&SyncQueueRow::retries, 2).columnMap(), false, QString()));
}

}  // namespace
}  // namespace velbay
