// The customers of the tenant on a real database file: phone search, new customers, attributions and
// their queue rows.
#include "core/repositories/customers_repository.h"

#include "core/db/daos/customers_dao.h"
#include "core/db/daos/sync_queue_dao.h"
#include "support/fake_clock.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

using Json = nlohmann::ordered_json;
using test::await;

// Runs the customers repository against a temporary database file and a fake clock that starts at
// 20'000. Tests either store rows directly through the DAO or create them through the repository,
// then read back both the customer table and the sync queue. A change made by the repository has
// to appear in both places or in neither. Time moves only when a test advances the clock, so
// timestamps can be compared exactly.
const QString kCustomersTenant = QStringLiteral("t1");

// Both times are 100, far below the clock's 20'000, so a time written by the repository is easy to
// tell from a stored one.
CustomerRow customer(const QString& id, const QString& name, const QString& phone, bool active = true)
{
    CustomerRow row;
    row.id = id;
    row.tenantId = kCustomersTenant;
    row.name = name;
    row.phone = phone;
    row.isActive = active;
    row.createdAtUtcMs = 100;
    row.updatedAtUtcMs = 100;
    return row;
}

class CustomersRepositoryTest : public ::testing::Test {
protected:
    void store(const CustomerRow& row) { m_db.run(&CustomersDao::upsert, row); }
    std::optional<CustomerRow> stored(const QString& id) { return m_db.run(&CustomersDao::findById, id); }
    // In rowid order the newest queue row comes last, which the attribution test uses through
    // back().
    std::vector<SyncQueueRow> queued()
    {
        return m_db.run([](Sql& sql) { return sql.select<SyncQueueRow>("ORDER BY rowid"); });
    }
    static QStringList namesOf(const std::vector<CustomerRow>& rows)
    {
        QStringList names;
        for (const CustomerRow& row : rows) {
            names << row.name;
        }
        return names;
    }

    test::TempDatabase m_db;
    test::FakeClock m_clock{20'000};
    // Built from the database and the clock, so it has to be declared after both: members are
    // initialised in the order of declaration.
    CustomersRepository m_customers{m_db.db, m_clock};
};

TEST_F(CustomersRepositoryTest, PhonesAreTheirDigitsWhateverKeyboardTypedThem)
{
    // Digits of each script become ASCII and everything else is dropped. "(010) 0x ٩ ۹" leaves
    // 010, 0, 9 and 9, so "010099". Input with no digit gives an empty text.
    const std::pair<const char*, const char*> cases[] = {
        {"+20 10-1234 56", "2010123456"},
        {"+20 10-1234 ٥٦", "2010123456"},  // Arabic-Indic
        {"٠١٠٠ ١٢٣ ٤٥٦٧", "01001234567"},  // all Arabic-Indic
        {"۰۱۰۰۱۲۳۴۵۶۷", "01001234567"},    // Eastern Arabic-Indic (Persian keyboard)
        {"(010) 0x ٩ ۹", "010099"},
        {"abc ـــ هاتف", ""},
        {"", ""},
        {"%_\\", ""},
    };
    for (const auto& [input, digits] : cases) {
        EXPECT_EQ(CustomersRepository::normalisePhone(QString::fromUtf8(input)), QString::fromUtf8(digits)) << input;
    }
}

TEST_F(CustomersRepositoryTest, SearchFindsByDigitPrefixAndQueriesNothingWithoutDigits)
{
    std::int64_t updatedAt = 100;
    const CustomerRow rows[] = {
        customer(QStringLiteral("c4"), QStringLiteral("Karim"), QStringLiteral("01111111111")),
        customer(QStringLiteral("c2"), QStringLiteral("Ali"), QStringLiteral("01009999999")),
        customer(QStringLiteral("c1"), QStringLiteral("Mona"), QStringLiteral("01001234567")),
        customer(QStringLiteral("c3"), QStringLiteral("Gone"), QStringLiteral("01000000000"), false),
    };
    // The rows get the update times 100 to 103 in array order, which gives listRecent a definite
    // order: Mona 102, Ali 101, Karim 100. Gone is the newest at 103, so only its inactive flag
    // can keep it out.
    for (CustomerRow row : rows) {
        row.updatedAtUtcMs = updatedAt++;
        store(row);
    }
    // Its phone also starts with 0100, so it would turn up in the first search if the tenant were
    // not part of the query.
    CustomerRow otherTenant = customer(QStringLiteral("c5"), QStringLiteral("Other"), QStringLiteral("01001111111"));
    otherTenant.tenantId = QStringLiteral("t2");
    store(otherTenant);

    struct Case {
        const char* typed;
        QStringList names;
    };
    // The typed text is normalised before the search: "٠١٠٠ ١٢" becomes 010012, which fits Mona's
    // 01001234567 but not Ali's 01009999999. Ali comes before Mona, the reverse of both their ids
    // and listRecent.
    const Case cases[] = {
        {"0100", {QStringLiteral("Ali"), QStringLiteral("Mona")}},
        {"٠١٠٠ ١٢", {QStringLiteral("Mona")}},
        {"+0 100-1234", {QStringLiteral("Mona")}},
        {"۰۱۱", {QStringLiteral("Karim")}},
        {"0200", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(namesOf(await(m_customers.searchByPhonePrefix(QString::fromUtf8(c.typed), kCustomersTenant))),
                  c.names)
            << c.typed;
    }
    EXPECT_EQ(namesOf(await(m_customers.listRecent(kCustomersTenant))),
              (QStringList{QStringLiteral("Mona"), QStringLiteral("Ali"), QStringLiteral("Karim")}));

    // Without digits nothing is asked of the database: a closed one would fail the call.
    m_db.db.close();
    for (const char* typed : {"", "abc", "+ -", "%"}) {
        EXPECT_TRUE(await(m_customers.searchByPhonePrefix(QString::fromUtf8(typed), kCustomersTenant)).empty())
            << typed;
    }
    // One digit is enough to reach the database. The error proves that it really is closed, and so
    // that the empty answers above came without a query.
    EXPECT_THROW(await(m_customers.searchByPhonePrefix(QStringLiteral("0"), kCustomersTenant)), DatabaseClosedError);
}

TEST_F(CustomersRepositoryTest, UpsertCreatesANewCustomerEveryTimeAndQueuesIt)
{
    // The name loses the space and line break around it, and the phone becomes 201005, the very
    // digits the second call passes.
    const CustomerRow first =
        await(m_customers.upsert(QStringLiteral("  Mona Adel \n"), QStringLiteral("+20 100 ٥"), kCustomersTenant));
    // Sets the two customers 10 ms apart, so the 20'000 expected below can belong only to the
    // first.
    m_clock.advance(10);
    const CustomerRow second =
        await(m_customers.upsert(QStringLiteral("Mona"), QStringLiteral("201005"), kCustomersTenant));

    EXPECT_EQ(first.name, QStringLiteral("Mona Adel"));
    EXPECT_EQ(first.phone, QStringLiteral("201005"));
    EXPECT_EQ(first.email, std::nullopt);
    EXPECT_EQ(first.loyaltyPoints, 0);
    EXPECT_EQ(first.orderCount, 0);
    EXPECT_EQ(first.totalSpentPiastres, 0);
    EXPECT_TRUE(first.isActive);
    EXPECT_EQ(first.createdAtUtcMs, 20'000);
    EXPECT_EQ(first.updatedAtUtcMs, 20'000);
    EXPECT_EQ(first.id.size(), 26);
    EXPECT_NE(first.id, second.id);  // the same phone makes a second customer
    EXPECT_EQ(stored(first.id), first);
    EXPECT_EQ(stored(second.id), second);

    const auto rows = queued();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].operation, QStringLiteral("customer.upsert"));
    EXPECT_EQ(rows[0].createdAtUtcMs, 20'000);
    EXPECT_EQ(rows[0].nextAttemptUtcMs, 20'000);
    EXPECT_EQ(rows[0].maxRetries, 9);
    // The ordered JSON type keeps members as they were written, so begin() is the first member of
    // the stored text.
    const Json payload = Json::parse(rows[0].payload.toStdString());
    EXPECT_EQ(payload.begin().key(), "tenantId");
    const Json expected = {{"id", first.id.toStdString()},
                           {"tenantId", "t1"},
                           {"name", "Mona Adel"},
                           {"phone", "201005"},
                           {"email", nullptr},
                           {"loyaltyPoints", 0},
                           {"totalSpent_piastres", 0},
                           {"orderCount", 0},
                           {"active", true},
                           {"createdAt", 20'000},
                           {"updatedAt", 20'000}};
    // Comparing the dumped texts makes the order of the members count as well as their values.
    EXPECT_EQ(payload["customer"].dump(), expected.dump());  // the 11 members in this order
}

TEST_F(CustomersRepositoryTest, AttributionEarnsAPointPerWholeThousandPiastres)
{
    struct Case {
        std::int64_t total;
        std::int64_t points;
    };
    // Points are the total divided by 1'000 with the rest dropped: 2'999 earns 2 and 999 earns
    // none.
    const Case cases[] = {{2'999, 2}, {999, 0}, {1'000, 1}, {0, 0}, {25'000, 25}};
    for (const Case& c : cases) {
        CustomerRow before = customer(QStringLiteral("c1"), QStringLiteral("Mona"), QStringLiteral("0100"));
        before.loyaltyPoints = 7;
        before.orderCount = 3;
        before.totalSpentPiastres = 10'000;
        // Overwrites the result of the round before, so every case starts again from 7 points, 3
        // orders and 10'000 spent. That is why the order count is 4 each time.
        store(before);
        // Gives each round its own time, 21'000 in the first, so an update time left over from an
        // earlier round would not pass.
        m_clock.advance(1'000);
        const auto after = await(m_customers.recordOrderAttribution(QStringLiteral("c1"), c.total));
        ASSERT_TRUE(after.has_value());
        EXPECT_EQ(after->loyaltyPoints, 7 + c.points) << c.total;
        EXPECT_EQ(after->orderCount, 4);
        EXPECT_EQ(after->totalSpentPiastres, 10'000 + c.total);
        EXPECT_EQ(after->updatedAtUtcMs, m_clock.nowMs());
        EXPECT_EQ(after->createdAtUtcMs, 100);
        EXPECT_EQ(stored(QStringLiteral("c1")), after);
        // The last queue row belongs to this round and must carry the new totals, not those from
        // before the attribution.
        const Json body = Json::parse(queued().back().payload.toStdString())["customer"];
        EXPECT_EQ(body["loyaltyPoints"], 7 + c.points);
        EXPECT_EQ(body["totalSpent_piastres"], 10'000 + c.total);
        EXPECT_EQ(body["updatedAt"], m_clock.nowMs());
    }

    const std::size_t queuedBefore = queued().size();
    // An unknown customer is no error: the answer is empty and nothing is queued.
    EXPECT_EQ(await(m_customers.recordOrderAttribution(QStringLiteral("nobody"), 5'000)), std::nullopt);
    EXPECT_EQ(queued().size(), queuedBefore);
}

TEST_F(CustomersRepositoryTest, ConcurrentAttributionsAreBothCounted)
{
    store(customer(QStringLiteral("c1"), QStringLiteral("Mona"), QStringLiteral("0100")));
    // Both calls start before either is awaited. If one read the customer before the other had
    // written it, an order would be lost and the count would be 1. Each order earns its own
    // points, 2 and 3.
    auto first = m_customers.recordOrderAttribution(QStringLiteral("c1"), 2'000);
    auto second = m_customers.recordOrderAttribution(QStringLiteral("c1"), 3'500);
    // Both have to finish before the row and the queue are read below.
    await(std::move(first));
    await(std::move(second));

    const CustomerRow after = *stored(QStringLiteral("c1"));
    EXPECT_EQ(after.orderCount, 2);
    EXPECT_EQ(after.totalSpentPiastres, 5'500);
    EXPECT_EQ(after.loyaltyPoints, 5);
    EXPECT_EQ(queued().size(), 2u);
}

TEST_F(CustomersRepositoryTest, NothingIsKeptWhenTheQueueRowCannotBeStored)
{
    const CustomerRow before = customer(QStringLiteral("c1"), QStringLiteral("Mona"), QStringLiteral("0100"));
    store(before);
    // The trigger aborts every insert into the queue, so the customer change can only be undone if
    // it shares a transaction with its queue row.
    m_db.run([](Sql& sql) {
        sql.execute("CREATE TRIGGER broken_queue BEFORE INSERT ON sync_queue BEGIN SELECT RAISE(ABORT, 'full'); END");
    });
    EXPECT_THROW(await(m_customers.upsert(QStringLiteral("Ali"), QStringLiteral("0122"), kCustomersTenant)),
                 std::exception);
    EXPECT_THROW(await(m_customers.recordOrderAttribution(QStringLiteral("c1"), 5'000)), std::exception);
    // Neither the points nor the order count nor the update time of the failed attribution may
    // remain.
    EXPECT_EQ(stored(QStringLiteral("c1")), before);
    // Mona alone is listed, so the row for Ali was undone too.
    EXPECT_EQ(await(m_customers.listRecent(kCustomersTenant)).size(), 1u);
}

}  // namespace
}  // namespace velbay
