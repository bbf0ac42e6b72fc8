// The server's order numbers as the local back end gives them: which documents get one, that a number is
// never given twice nor lost, and that the tills cannot reach the counters.
#include "support/emulator_container.h"
#include "support/local_backend_fixture.h"

#include "core/cloud/cloud_await.h"
#include "core/cloud/cloud_error.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace velbay::test {
namespace {

using cloud::DocumentPath;
using cloud::Map;
using cloud::Null;

class OrderNumberingTest : public LocalBackendTest {
protected:
    // The back end numbers an order without a creation time in the day of its own clock: held at noon in
    // Cairo, a test that runs across midnight still counts on in one day.
    void SetUp() override
    {
        LocalBackendTest::SetUp();
        const std::int64_t noon = QDateTime(QDate(2027, 1, 12), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch();
        setBackendClockOffsetMs(noon - QDateTime::currentMSecsSinceEpoch());
    }

    static DocumentPath path(const QString& relative)
    {
        return DocumentPath::parse(QStringLiteral("tenants/") + relative);
    }

    void merge(const QString& relative, const Map& data) { await(adminStore().merge(path(relative), data)); }

    std::optional<std::int64_t> field(const QString& relative, const char* key)
    {
        const auto document = await(adminStore().get(path(relative)));
        const cloud::Value* value = document.field(QString::fromLatin1(key));
        return value ? value->intValue() : std::nullopt;
    }
    // Waits for both number fields to hold `expected` (nothing: to stay without a number).
    bool numberBecomes(const QString& relative, std::optional<std::int64_t> expected, int limitMs = 15'000)
    {
        return waitUntil(
            [&] {
                return field(relative, "orderNumber") == expected && field(relative, "serverOrderNumber") == expected;
            },
            limitMs);
    }
};

TEST_F(OrderNumberingTest, OneCounterPerTenantAndBranchAndANumberKeptForEver)
{
    merge(QStringLiteral("demo/orders/a"), {{"branchId", "br_downtown"}, {"status", "paid"}});
    ASSERT_TRUE(numberBecomes(QStringLiteral("demo/orders/a"), 1));
    merge(QStringLiteral("demo/orders/b"), {{"branchId", "br_downtown"}});
    merge(QStringLiteral("demo/orders/m"), {{"branchId", "br_mall"}});
    merge(QStringLiteral("other/orders/o"), {{"branchId", "br_downtown"}});
    EXPECT_TRUE(numberBecomes(QStringLiteral("demo/orders/b"), 2));
    EXPECT_TRUE(numberBecomes(QStringLiteral("demo/orders/m"), 1));
    EXPECT_TRUE(numberBecomes(QStringLiteral("other/orders/o"), 1));

    // Cleared, changed, or half changed: the number given comes back.
    const struct {
        const char* what;
        Map write;
    } cases[] = {
        {"cleared", {{"orderNumber", Null{}}}},
        {"removed with the rest replaced", {}},
        {"changed", {{"orderNumber", 7}, {"serverOrderNumber", 7}}},
        {"only the server's copy changed", {{"serverOrderNumber", 9}}},
        {"held as text", {{"orderNumber", "1"}}},
    };
    for (const auto& c : cases) {
        if (c.write.empty()) {
            await(adminStore().set(path(QStringLiteral("demo/orders/a")), {{"branchId", "br_downtown"}}));
        } else {
            merge(QStringLiteral("demo/orders/a"), c.write);
        }
        EXPECT_TRUE(numberBecomes(QStringLiteral("demo/orders/a"), 1)) << c.what;
    }
    EXPECT_EQ(field(QStringLiteral("demo/server_order_numbers/a"), "orderNumber"), 1);
    merge(QStringLiteral("demo/orders/c"), {{"branchId", "br_downtown"}});
    EXPECT_TRUE(numberBecomes(QStringLiteral("demo/orders/c"), 3)) << "the counter went on from 2";
}

TEST_F(OrderNumberingTest, WhatIsNotNumbered)
{
    merge(QStringLiteral("demo/orders/no_branch"), {{"status", "paid"}});
    merge(QStringLiteral("demo/orders/empty_branch"), {{"branchId", ""}});
    merge(QStringLiteral("demo/orders/number_branch"), {{"branchId", 4}});
    merge(QStringLiteral("demo/orders/seeded"), {{"branchId", "br_downtown"}, {"orderNumber", 12}});
    merge(QStringLiteral("demo/customers/c1/orders/o1"), {{"branchId", "br_downtown"}});
    merge(QStringLiteral("demo/incoming_orders/io1"), {{"branchId", "br_downtown"}});
    merge(QStringLiteral("demo/orders/numbered"), {{"branchId", "br_downtown"}});
    // Written last, so the pass that numbered it has looked at every other one.
    ASSERT_TRUE(numberBecomes(QStringLiteral("demo/orders/numbered"), 1)) << "the first order of the branch";
    for (const char* relative : {"demo/orders/no_branch", "demo/orders/empty_branch", "demo/orders/number_branch",
                                 "demo/customers/c1/orders/o1", "demo/incoming_orders/io1"}) {
        EXPECT_EQ(field(QString::fromLatin1(relative), "orderNumber"), std::nullopt) << relative;
    }
    EXPECT_EQ(field(QStringLiteral("demo/orders/seeded"), "orderNumber"), 12) << "numbered by someone else";
    EXPECT_EQ(field(QStringLiteral("demo/orders/seeded"), "serverOrderNumber"), std::nullopt);

    // Once a branch is given, the order is numbered.
    merge(QStringLiteral("demo/orders/no_branch"), {{"branchId", "br_downtown"}});
    EXPECT_TRUE(numberBecomes(QStringLiteral("demo/orders/no_branch"), 2));
}

// An order sold offline before midnight in Cairo and delivered after it keeps the day it was sold, as its
// local number does; the orders sold after midnight start again at 1.
TEST_F(OrderNumberingTest, AnOrderIsNumberedInTheBusinessDayItWasSold)
{
    // Cairo's midnight of 10 January 2027 (UTC+2, no summer time), the back end's clock five minutes on.
    const std::int64_t midnight = QDateTime(QDate(2027, 1, 9), QTime(22, 0), Qt::UTC).toMSecsSinceEpoch();
    constexpr std::int64_t kMinute = 60'000;
    setBackendClockOffsetMs(midnight + 5 * kMinute - QDateTime::currentMSecsSinceEpoch());
    const QString before = QStringLiteral("2027-01-09");
    const QString after = QStringLiteral("2027-01-10");
    const struct {
        const char* id;
        Map created;
        std::int64_t number;
    } cases[] = {
        {"sold_before", {{"createdAt", midnight - 3 * kMinute}}, 1},
        {"sold_after", {{"createdAt", midnight + 2 * kMinute}}, 1},
        {"partial_payment_before", {{"localCreatedAt", midnight - kMinute}}, 2},
        {"stamped_before", {{"createdAt", cloud::Timestamp::fromMs(midnight - 4 * kMinute)}}, 3},
        {"no_creation_time", {}, 2},
        {"beyond_any_calendar", {{"createdAt", std::int64_t{9'000'000'000'000'000'000}}}, 3},
    };
    for (const auto& c : cases) {
        // One after another, so that each takes the next number of its day.
        const QString order = QStringLiteral("demo/orders/") + QString::fromLatin1(c.id);
        Map data = c.created;
        data[QStringLiteral("branchId")] = QStringLiteral("br_downtown");
        merge(order, data);
        EXPECT_TRUE(numberBecomes(order, c.number)) << c.id << " has " << field(order, "orderNumber").value_or(0);
    }
    const QString counters = QStringLiteral("demo/server_order_counters/br_downtown/days/");
    EXPECT_EQ(field(counters + before, "lastNumber"), 3);
    EXPECT_EQ(field(counters + after, "lastNumber"), 3);
}

TEST_F(OrderNumberingTest, ABillRequestThatCreatesTheOrderIsNumberedAndTheCommitKeepsIt)
{
    const auto cashier = signIn(QStringLiteral("demo"), QStringLiteral("222222"));
    const auto order = path(QStringLiteral("demo/orders/billed"));
    await(cashier.store->merge(order,
                               {{"branchId", "br_downtown"}, {"billPrintRequested", true}, {"billPrinted", false}}));
    ASSERT_TRUE(numberBecomes(QStringLiteral("demo/orders/billed"), 1));
    // The order's own commit lands later, without a number of its own.
    await(cashier.store->merge(order, {{"id", "billed"},
                                       {"branchId", "br_downtown"},
                                       {"status", "paid"},
                                       {"localOrderNumber", 4},
                                       {"tenantId", "demo"}}));
    EXPECT_EQ(field(QStringLiteral("demo/orders/billed"), "orderNumber"), 1);
    // An echo of the number is a till's right; choosing one is not.
    EXPECT_NO_THROW(await(cashier.store->merge(order, {{"orderNumber", 1}})));
    EXPECT_THROW(await(cashier.store->merge(order, {{"orderNumber", 2}})), cloud::CloudError);
}

TEST_F(OrderNumberingTest, TillsCannotReachTheCounters)
{
    merge(QStringLiteral("demo/orders/a"), {{"branchId", "br_downtown"}});
    ASSERT_TRUE(numberBecomes(QStringLiteral("demo/orders/a"), 1));
    const auto cashier = signIn(QStringLiteral("demo"), QStringLiteral("222222"));
    // The counter of the day that numbered "a" (the seed's running order at T7 has one of its own day).
    const cloud::DocumentSnapshot assigned =
        await(adminStore().get(path(QStringLiteral("demo/server_order_numbers/a"))));
    ASSERT_TRUE(assigned.field(QStringLiteral("businessDay")));
    const cloud::DocumentSnapshot counter =
        await(adminStore().get(path(QStringLiteral("demo/server_order_counters/br_downtown/days/") +
                                    assigned.field(QStringLiteral("businessDay"))->stringValue().value_or(QString()))));
    ASSERT_TRUE(counter.exists);
    EXPECT_EQ(counter.field(QStringLiteral("lastNumber"))->intValue(), 1);
    for (const DocumentPath& reserved : {counter.path, assigned.path}) {
        EXPECT_THROW(await(cashier.store->get(reserved)), cloud::CloudError) << reserved.toString().toStdString();
        EXPECT_THROW(await(cashier.store->merge(reserved, {{"lastNumber", 0}, {"orderNumber", 0}})), cloud::CloudError)
            << reserved.toString().toStdString();
    }
}

}  // namespace
}  // namespace velbay::test
