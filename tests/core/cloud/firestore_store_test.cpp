// The Firestore REST store against the real Firestore emulator of the test run.
#include "core/cloud/firestore_store.h"
#include "cloud_await.h"
#include "support/cloud_fixture_support.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace velbay::cloud {
namespace {

class FirestoreStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_cloud = velbay::test::emulatorStore(QString::fromLatin1(
            ::testing::UnitTest::GetInstance()->current_test_info()->name()));
        if (!m_cloud) {
            GTEST_SKIP() << "no local cloud for this run (VELBAY_TEST_FIRESTORE)";
        }
    }

    DocumentStore& store() { return m_cloud->store; }

    template <typename T>
    T run(QCoro::Task<T>&& task)
    {
        return velbay::test::await(std::move(task));
    }

    std::unique_ptr<velbay::test::EmulatorStore> m_cloud;
};

const CollectionPath kItems = CollectionPath::parse(QStringLiteral("tenants/demo/items"));

TEST_F(FirestoreStoreTest, MissingDocumentIsASnapshotNotAnError)
{
    const DocumentSnapshot snapshot = run(store().get(kItems.document(QStringLiteral("nothing"))));
    EXPECT_FALSE(snapshot.exists);
    EXPECT_EQ(snapshot.id(), QStringLiteral("nothing"));
    EXPECT_TRUE(snapshot.data.empty());
}

TEST_F(FirestoreStoreTest, ValuesKeepTheirKindsOnARoundTrip)
{
    const Map data = {
        {QStringLiteral("price_piastres"), Value(6500)},
        {QStringLiteral("delta"), Value(5.0)},
        {QStringLiteral("big"), Value(std::int64_t{9'007'199'254'740'993})},
        {QStringLiteral("active"), Value(true)},
        {QStringLiteral("notes"), Value(Null{})},
        {QStringLiteral("name"), Value(QStringLiteral("شاورما"))},
        {QStringLiteral("createdAt"), Value(Timestamp{1'738'314'000, 123'000'000})},
        {QStringLiteral("lines"), Value(Array{Value(1), Value(2.5), Value(QStringLiteral("x"))})},
        {QStringLiteral("window"), Value(Map{{QStringLiteral("from"), Value(1)}, {QStringLiteral("empty"), Value(Map{})}})},
    };
    const DocumentPath path = kItems.document(QStringLiteral("round"));
    run(store().set(path, data));
    const DocumentSnapshot snapshot = run(store().get(path));
    ASSERT_TRUE(snapshot.exists);
    EXPECT_EQ(snapshot.data, data);
    EXPECT_EQ(snapshot.field(QStringLiteral("delta"))->kind(), ValueKind::Double);
    EXPECT_EQ(snapshot.field(QStringLiteral("price_piastres"))->kind(), ValueKind::Integer);
}

TEST_F(FirestoreStoreTest, MergeReplacesLeavesAndKeepsTheRest)
{
    const DocumentPath path = kItems.document(QStringLiteral("order1"));
    run(store().set(path, {
        {QStringLiteral("status"), Value(QStringLiteral("open"))},
        {QStringLiteral("total"), Value(100)},
        {QStringLiteral("relayPrinted"), Value(Map{{QStringLiteral("01J9ZAAA"), Value(true)}})},
        {QStringLiteral("items"), Value(Array{Value(1), Value(2)})},
        {QStringLiteral("bill"), Value(Map{{QStringLiteral("a"), Value(1)}, {QStringLiteral("b"), Value(2)}})},
    }));
    run(store().merge(path, {
        {QStringLiteral("status"), Value(QStringLiteral("sent_to_kitchen"))},
        {QStringLiteral("relayPrinted"), Value(Map{{QStringLiteral("01J9ZBBB"), Value(true)},
                                                   {QStringLiteral("key with `quote`.dot"), Value(1)}})},
        {QStringLiteral("items"), Value(Array{Value(3)})},
        {QStringLiteral("bill"), Value(Map{})},
        {QStringLiteral("notes"), Value(Null{})},
    }));
    const DocumentSnapshot snapshot = run(store().get(path));
    const Map expected = {
        {QStringLiteral("status"), Value(QStringLiteral("sent_to_kitchen"))},
        {QStringLiteral("total"), Value(100)},
        {QStringLiteral("relayPrinted"), Value(Map{{QStringLiteral("01J9ZAAA"), Value(true)},
                                                   {QStringLiteral("01J9ZBBB"), Value(true)},
                                                   {QStringLiteral("key with `quote`.dot"), Value(1)}})},
        {QStringLiteral("items"), Value(Array{Value(3)})},
        {QStringLiteral("bill"), Value(Map{})},
        {QStringLiteral("notes"), Value(Null{})},
    };
    EXPECT_EQ(snapshot.data, expected);
}

TEST_F(FirestoreStoreTest, MergeCreatesAMissingDocument)
{
    const DocumentPath path = kItems.document(QStringLiteral("fresh"));
    run(store().merge(path, {{QStringLiteral("a"), Value(1)}}));
    EXPECT_EQ(run(store().get(path)).data, (Map{{QStringLiteral("a"), Value(1)}}));
}

TEST_F(FirestoreStoreTest, QueriesAnswerInDocumentIdOrder)
{
    const auto shifts = CollectionPath::parse(QStringLiteral("tenants/demo/shifts"));
    struct Row {
        const char* id;
        const char* cashier;
        const char* status;
    };
    for (const Row row : {Row{"s3", "u1", "open"}, Row{"s1", "u1", "open"}, Row{"s2", "u2", "open"},
                          Row{"s0", "u1", "closed"}, Row{"s4", "u1", "open"}}) {
        run(store().set(shifts.document(QString::fromLatin1(row.id)),
                        {{QStringLiteral("cashierId"), Value(row.cashier)}, {QStringLiteral("status"), Value(row.status)}}));
    }
    const auto ids = [](const QList<DocumentSnapshot>& documents) {
        QStringList list;
        for (const auto& document : documents) {
            list.append(document.id());
        }
        return list.join(QLatin1Char(','));
    };
    const Query all{shifts, {}, {}};
    EXPECT_EQ(ids(run(store().query(all))), QStringLiteral("s0,s1,s2,s3,s4"));
    EXPECT_EQ(ids(run(store().query(all.where(QStringLiteral("cashierId"), Value("u1"))))),
              QStringLiteral("s0,s1,s3,s4"));
    const Query open = all.where(QStringLiteral("cashierId"), Value("u1")).where(QStringLiteral("status"), Value("open"));
    EXPECT_EQ(ids(run(store().query(open))), QStringLiteral("s1,s3,s4"));
    EXPECT_EQ(ids(run(store().query(open.limitedTo(1)))), QStringLiteral("s1"));
    EXPECT_EQ(ids(run(store().query(all.where(QStringLiteral("cashierId"), Value("nobody"))))), QString());
}

}  // namespace
}  // namespace velbay::cloud
