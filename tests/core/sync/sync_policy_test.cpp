#include "core/sync/sync_policy.h"

#include "core/cloud/cloud_error.h"

#include <gtest/gtest.h>

using namespace velbay;
using namespace velbay::sync;

TEST(SyncPolicy, RejectionsWaitTenThirtySixtySecondsThenBlock)
{
    EXPECT_EQ(retryDelayAfterRejection(1), 10'000);
    EXPECT_EQ(retryDelayAfterRejection(2), 30'000);
    EXPECT_EQ(retryDelayAfterRejection(3), 60'000);
    EXPECT_EQ(retryDelayAfterRejection(4), std::nullopt);
    EXPECT_EQ(retryDelayAfterRejection(9), std::nullopt);
}

TEST(SyncPolicy, OnlineWhenAnyConnectionKindIsNotNone)
{
    EXPECT_TRUE(isOnline({QStringLiteral("wifi")}));
    EXPECT_TRUE(isOnline({QStringLiteral("none"), QStringLiteral("ethernet")}));
    EXPECT_FALSE(isOnline({QStringLiteral("none")}));
    EXPECT_FALSE(isOnline({}));
}

TEST(SyncPolicy, OnlyOutagesAndMissingSignInAreTransient)
{
    for (const char* code : {"unavailable", "deadline-exceeded", "internal", "aborted", "resource-exhausted",
                             "cancelled", "unauthenticated", "offline"}) {
        EXPECT_TRUE(isTransientFailureCode(QString::fromLatin1(code))) << code;
    }
    for (const char* code : {"permission-denied", "invalid-argument", "failed-precondition", "not-found",
                             "already-exists", "already_open", "unknown", ""}) {
        EXPECT_FALSE(isTransientFailureCode(QString::fromLatin1(code))) << code;
    }
}

TEST(SyncPolicy, ErrorTextsAreCutAt240Characters)
{
    const QString exact(240, QLatin1Char('x'));
    EXPECT_EQ(shortErrorText(exact), exact);
    EXPECT_EQ(shortErrorText(exact + QLatin1Char('y')), exact + QStringLiteral("…"));
    // Characters, not UTF-16 units: a text of 241 Arabic letters and emoji is cut after the 240th.
    const QString emoji = QStringLiteral("😀");
    QString wide;
    for (int i = 0; i < 241; ++i) {
        wide += emoji;
    }
    const QString cut = shortErrorText(wide);
    EXPECT_EQ(cut.toUcs4().size(), 241);
    EXPECT_TRUE(cut.endsWith(emoji + QStringLiteral("…")));
}

TEST(SyncPolicy, ErrorTextsNeverCarrySecrets)
{
    const QString jwt = QStringLiteral("eyJhbGciOiJub25lIn0.eyJzdWIiOiJ1MSIsInRlbmFudElkIjoiZGVtbyJ9.");
    struct Case {
        QString in;
        QString mustKeep;
        QStringList mustDrop;
    };
    const Case cases[] = {
        {QStringLiteral(
             "POST http://127.0.0.1:9/v1/accounts:lookup?key=AIzaSyFAKEFAKEFAKEFAKEFAKEFAKEFAKEFAKE1 failed"),
         QStringLiteral("http://127.0.0.1:9/v1/accounts:lookup failed"),
         {QStringLiteral("key="), QStringLiteral("AIza")}},
        {QStringLiteral("request with Authorization: Bearer ") + jwt + QStringLiteral(" refused"),
         QStringLiteral("Authorization: [redacted]"),
         {jwt, QStringLiteral("eyJ")}},
        {QStringLiteral("unauthenticated: Bearer ") + jwt, QStringLiteral("unauthenticated: Bearer [redacted]"), {jwt}},
        {QStringLiteral(R"({"idToken":"abc.def","refreshToken": "r1"})"),
         QStringLiteral(R"("idToken":"[redacted]")"),
         {QStringLiteral("abc.def"), QStringLiteral("r1")}},
        {QStringLiteral("token expired: ") + jwt, QStringLiteral("token expired: [redacted]"), {jwt}},
        {QStringLiteral("https://user:secret@host.example/path#frag"),
         QStringLiteral("https://host.example/path"),
         {QStringLiteral("secret"), QStringLiteral("frag")}},
        {QStringLiteral("x-admin-key: s3cr3t\nnext"),
         QStringLiteral("x-admin-key: [redacted]\nnext"),
         {QStringLiteral("s3cr3t")}},
        {QStringLiteral("sync op payload missing tenantId"), QStringLiteral("sync op payload missing tenantId"), {}},
        {QStringLiteral("tenantId mismatch in sync op payload (path=demo, body=other)"),
         QStringLiteral("tenantId mismatch in sync op payload (path=demo, body=other)"),
         {}},
    };
    for (const auto& c : cases) {
        const QString out = shortErrorText(c.in);
        EXPECT_TRUE(out.contains(c.mustKeep)) << out.toStdString();
        for (const QString& secret : c.mustDrop) {
            EXPECT_FALSE(out.contains(secret)) << out.toStdString();
        }
    }
    // The same redaction as every cloud client's messages, secrets it was given included.
    EXPECT_EQ(cloud::redactSecrets(QStringLiteral("sent Bearer R-TOKEN-1 to https://h.test/a?key=k"),
                                   {QStringLiteral("R-TOKEN-1")}),
              QStringLiteral("sent Bearer [redacted] to https://h.test/a"));
}

namespace {

// The positions of the rows the picker takes, offered in queue order.
QList<int> deliverableRows(const QList<QueuedOp>& queue, std::int64_t now, int limit = kRowsPerFlush)
{
    DeliveryPicker picker(now, limit);
    QList<int> picked;
    for (int i = 0; i < queue.size(); ++i) {
        if (picker.offer(queue[i])) {
            picked.append(i);
        }
    }
    return picked;
}

}  // namespace

TEST(SyncPolicy, ARowWaitsBehindAnUnfinishedEarlierRowOfItsDocument)
{
    const std::int64_t now = 1'000'000;
    auto op = [](const char* id, const char* status, std::int64_t next, const char* target) {
        return QueuedOp{QString::fromLatin1(id), QString::fromLatin1(status), next, QString::fromLatin1(target)};
    };
    struct Case {
        const char* name;
        QList<QueuedOp> queue;
        QList<int> expected;
    };
    const Case cases[] = {
        {"all due, several documents",
         {op("a", "pending", now, "A"), op("b", "pending", now, "B"), op("c", "pending", now, "A")},
         {0, 1, 2}},
        {"earlier row of the document is waiting for a retry",
         {op("a1", "pending", now + 1, "A"), op("b", "pending", now, "B"), op("a2", "pending", now, "A")},
         {1}},
        {"earlier row of the document is blocked",
         {op("a1", "terminal_error", 0, "A"), op("a2", "pending", now, "A")},
         {}},
        {"earlier row of the document is in flight",
         {op("a1", "in_flight", 0, "A"), op("a2", "pending", now, "A")},
         {}},
        {"a later row waiting holds back nothing before it",
         {op("a1", "pending", now, "A"), op("a2", "pending", now + 5, "A"), op("a3", "pending", now, "A")},
         {0}},
        {"rows without a known document hold back nothing",
         {op("x", "terminal_error", 0, ""), op("y", "pending", now, ""), op("z", "pending", now, "")},
         {1, 2}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(deliverableRows(c.queue, now), c.expected) << c.name;
    }
}

TEST(SyncPolicy, AtMostTheLimitAndBlockedDocumentsDoNotStarveOthers)
{
    QList<QueuedOp> queue;
    queue.append({QStringLiteral("stuck"), QStringLiteral("terminal_error"), 0, QStringLiteral("A")});
    for (int i = 0; i < 30; ++i) {
        queue.append({QStringLiteral("a%1").arg(i), QStringLiteral("pending"), 0, QStringLiteral("A")});
    }
    for (int i = 0; i < 25; ++i) {
        queue.append({QStringLiteral("b%1").arg(i), QStringLiteral("pending"), 0, QStringLiteral("B%1").arg(i)});
    }
    const QList<int> picked = deliverableRows(queue, 10, 20);
    ASSERT_EQ(picked.size(), 20);
    EXPECT_EQ(queue[picked.front()].id, QStringLiteral("b0"));
    EXPECT_EQ(queue[picked.back()].id, QStringLiteral("b19"));
}
