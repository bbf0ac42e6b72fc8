// The Firestore REST store against the real Firestore emulator of the test run.
#include "core/cloud/firestore_store.h"
#include "cloud_await.h"
#include "support/cloud_fixture_support.h"

#include <QCoro/QCoroTask>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace velbay::cloud {
namespace {

class FirestoreStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_cloud = velbay::test::emulatorStore(
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        if (!m_cloud) {
            GTEST_SKIP() << "no local cloud for this run (VELBAY_TEST_FIRESTORE)";
        }
    }

    DocumentStore& store() { return m_cloud->store; }

    // Blocks until the task is done and hands out its result. An error thrown inside the task
    // comes out here, which the try blocks below rely on.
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
    // A missing document must be told by exists: the id still comes from the path asked for, and
    // the data is empty.
    const DocumentSnapshot snapshot = run(store().get(kItems.document(QStringLiteral("nothing"))));
    EXPECT_FALSE(snapshot.exists);
    EXPECT_EQ(snapshot.id(), QStringLiteral("nothing"));
    EXPECT_TRUE(snapshot.data.empty());
}

TEST_F(FirestoreStoreTest, ValuesKeepTheirKindsOnARoundTrip)
{
    // Values that are easily changed on the way. 5.0 could come back as the whole number 5.
    // 9007199254740993 is 2^53 + 1, which a double cannot hold and would round to
    // 9007199254740992. The timestamp is in seconds and nanoseconds, so 123'000'000 is 123 ms. The
    // empty map must not vanish.
    const Map data = {
        {QStringLiteral("price_piastres"), Value(6500)},
        {QStringLiteral("delta"), Value(5.0)},
        {QStringLiteral("big"), Value(std::int64_t{9'007'199'254'740'993})},
        {QStringLiteral("active"), Value(true)},
        {QStringLiteral("notes"), Value(Null{})},
        {QStringLiteral("name"), Value(QStringLiteral("شاورما"))},
        {QStringLiteral("createdAt"), Value(Timestamp{1'738'314'000, 123'000'000})},
        {QStringLiteral("lines"), Value(Array{Value(1), Value(2.5), Value(QStringLiteral("x"))})},
        {QStringLiteral("window"),
         Value(Map{{QStringLiteral("from"), Value(1)}, {QStringLiteral("empty"), Value(Map{})}})},
    };
    const DocumentPath path = kItems.document(QStringLiteral("round"));
    run(store().set(path, data));
    const DocumentSnapshot snapshot = run(store().get(path));
    ASSERT_TRUE(snapshot.exists);
    EXPECT_EQ(snapshot.data, data);
    // Checked apart from the equality above, so the test does not depend on how Value compares a
    // whole number with a real.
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
                              {QStringLiteral("bill"),
                               Value(Map{{QStringLiteral("a"), Value(1)}, {QStringLiteral("b"), Value(2)}})},
                          }));
    // A filled map is merged key by key, so 01J9ZAAA stays beside 01J9ZBBB. An array is replaced
    // whole, [1, 2] by [3]. An empty map replaces what was there, so bill loses a and b. Null is
    // stored as a value and does not delete. The field total is not named and keeps 100. The key
    // with back-quotes and a dot must be quoted in the mask, or the dot would be read as a step
    // into a deeper map.
    run(store().merge(
        path, {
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

TEST_F(FirestoreStoreTest, IdsWithUrlCharactersAddressExactlyTheirDocument)
{
    const CollectionPath tables = CollectionPath::parse(QStringLiteral("tenants/demo/tables"));
    // Unescaped, "?" would start the URL's query and "#" its fragment. In "p%2Fq" the percent sign
    // is part of the id and must itself be escaped, or the server would read a slash.
    const QStringList ids = {QStringLiteral("a b"),   QStringLiteral("q?x=1"), QStringLiteral("h#1"),
                             QStringLiteral("p%2Fq"), QStringLiteral("ع١"),    QStringLiteral("(x)")};
    for (const QString& id : ids) {
        run(store().set(tables.document(id), {{QStringLiteral("label"), Value(id)}}));
    }
    // Read back only after all are written, so that two ids landing on one document would show as
    // a wrong label.
    for (const QString& id : ids) {
        const DocumentSnapshot snapshot = run(store().get(tables.document(id)));
        EXPECT_EQ(snapshot.id(), id);
        EXPECT_EQ(snapshot.data, (Map{{QStringLiteral("label"), Value(id)}}));
    }
    EXPECT_EQ(run(store().query(Query{tables, {}, {}})).size(), ids.size());
    EXPECT_FALSE(run(store().get(tables.document(QStringLiteral("p")))).exists);
}

TEST_F(FirestoreStoreTest, MergeCreatesAMissingDocument)
{
    const DocumentPath path = kItems.document(QStringLiteral("fresh"));
    // A merge without a condition creates the document; mustExist on a write is what prevents
    // that.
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
    // Stored out of order, so that an answer in order of writing would not pass for one in order
    // of id.
    for (const Row row : {Row{"s3", "u1", "open"}, Row{"s1", "u1", "open"}, Row{"s2", "u2", "open"},
                          Row{"s0", "u1", "closed"}, Row{"s4", "u1", "open"}}) {
        run(store().set(
            shifts.document(QString::fromLatin1(row.id)),
            {{QStringLiteral("cashierId"), Value(row.cashier)}, {QStringLiteral("status"), Value(row.status)}}));
    }
    const auto ids = [](const QList<DocumentSnapshot>& documents) {
        QStringList list;
        for (const auto& document : documents) {
            list.append(document.id());
        }
        return list.join(QLatin1Char(','));
    };
    // where and limitedTo return a new query and leave this one as it is, so it can be the base of
    // several queries.
    const Query all{shifts, {}, {}};
    EXPECT_EQ(ids(run(store().query(all))), QStringLiteral("s0,s1,s2,s3,s4"));
    EXPECT_EQ(ids(run(store().query(all.where(QStringLiteral("cashierId"), Value("u1"))))),
              QStringLiteral("s0,s1,s3,s4"));
    const Query open =
        all.where(QStringLiteral("cashierId"), Value("u1")).where(QStringLiteral("status"), Value("open"));
    EXPECT_EQ(ids(run(store().query(open))), QStringLiteral("s1,s3,s4"));
    // The limit applies to the filtered and ordered answer: of s1, s3 and s4 it leaves s1.
    EXPECT_EQ(ids(run(store().query(open.limitedTo(1)))), QStringLiteral("s1"));
    EXPECT_EQ(ids(run(store().query(all.where(QStringLiteral("cashierId"), Value("nobody"))))), QString());
}

// The same answer handed on in pages as it arrives; a failing taker ends the reading.
TEST_F(FirestoreStoreTest, AnAnswerInPagesHoldsTheQuerysDocumentsInOrder)
{
    const auto items = CollectionPath::parse(QStringLiteral("tenants/demo/menu"));
    QList<Write> writes;
    for (int i = 0; i < 8; ++i) {
        // p5 alone is inactive, so the query below has seven documents: p0 to p4, p6 and p7.
        writes.append(Write::replace(items.document(QStringLiteral("p%1").arg(i)),
                                     {{QStringLiteral("active"), Value(i != 5)}, {QStringLiteral("n"), Value(i)}}));
    }
    run(store().commit(writes));
    const Query active = Query{items, {}, {}}.where(QStringLiteral("active"), true);
    QStringList pages;
    // Pages count from 1, so 0 lets none fail. The callback sees this by reference, and setting it
    // to 2 later changes the same callback.
    int failAtPage = 0;
    const DocumentStore::PageCallback take = [&](QList<DocumentSnapshot> page) -> QCoro::Task<void> {
        // The number of the page in hand is one more than the pages stored. Throwing before the
        // append leaves the failed page out of the list.
        if (static_cast<int>(pages.size()) + 1 == failAtPage) {
            throw CloudError(codes::Internal, QStringLiteral("the page could not be stored"));
        }
        QStringList ids;
        for (const DocumentSnapshot& document : page) {
            // EXPECT and not ASSERT: a failed ASSERT runs a plain return, which a coroutine may
            // not contain.
            EXPECT_EQ(document.field(QStringLiteral("n"))->intValue(), document.id().mid(1).toInt());
            ids.append(document.id());
        }
        pages.append(ids.join(QLatin1Char(',')));
        co_return;
    };
    // Seven documents in pages of 3 make 3, 3 and 1. The second page is p3,p4,p6 because only
    // matching documents count towards its size.
    run(store().queryInPages(active, 3, take));
    EXPECT_EQ(pages, QStringList({QStringLiteral("p0,p1,p2"), QStringLiteral("p3,p4,p6"), QStringLiteral("p7")}));
    pages.clear();
    // A page size equal to the answer's length gives one full page, and no empty page after it.
    run(store().queryInPages(active, 7, take));
    EXPECT_EQ(pages, QStringList({QStringLiteral("p0,p1,p2,p3,p4,p6,p7")}));
    pages.clear();
    run(store().queryInPages(active.where(QStringLiteral("n"), Value(99)), 3, take));
    EXPECT_TRUE(pages.isEmpty()) << "an empty answer was handed on as a page";

    failAtPage = 2;
    try {
        // The first page is stored and the second throws. The taker's own error has to come out of
        // queryInPages unchanged, with only the first page in the list.
        run(store().queryInPages(active, 3, take));
        ADD_FAILURE() << "the reading went on past a failed page";
    } catch (const CloudError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("the page could not be stored"));
    }
    EXPECT_EQ(pages, QStringList({QStringLiteral("p0,p1,p2")}));
}

}  // namespace
}  // namespace velbay::cloud

namespace velbay::cloud {
namespace {

TEST_F(FirestoreStoreTest, AddCreatesDocumentsUnderNewTwentyCharacterIds)
{
    // A subcollection under shift s1, which this test never writes: Firestore lets documents exist
    // below a missing parent.
    const auto tips = CollectionPath::parse(QStringLiteral("tenants/demo/shifts/s1/tips"));
    const QString first = run(store().add(tips, {{QStringLiteral("amount_piastres"), Value(500)}}));
    const QString second = run(store().add(tips, {{QStringLiteral("amount_piastres"), Value(700)}}));
    static const QRegularExpression autoId(QStringLiteral("^[A-Za-z0-9]{20}$"));
    EXPECT_TRUE(autoId.match(first).hasMatch()) << first.toStdString();
    EXPECT_NE(first, second);
    EXPECT_EQ(run(store().get(tips.document(second))).data, (Map{{QStringLiteral("amount_piastres"), Value(700)}}));
}

TEST_F(FirestoreStoreTest, IncrementsKeepTheKindOfTheirStep)
{
    const DocumentPath shift =
        CollectionPath::parse(QStringLiteral("tenants/demo/shifts")).document(QStringLiteral("s1"));
    const DocumentPath level =
        CollectionPath::parse(QStringLiteral("tenants/demo/inventory")).document(QStringLiteral("br_ii"));
    run(store().set(level, {{QStringLiteral("onHand"), Value(2.5)}}));
    // Two rounds show the sums. totalTips_piastres is missing at first, so the first step sets 250
    // and the second makes 500, still a whole number. onHand goes from 2.5 to 1.5 to 0.5.
    for (int i = 0; i < 2; ++i) {
        QList<Write> writes;
        writes.append(Write::merge(shift, {{QStringLiteral("updatedAt"), Value(1000 + i)}})
                          .increment({QStringLiteral("totalTips_piastres")}, Value(250)));
        writes.append(Write::merge(level, {}).increment({QStringLiteral("onHand")}, Value(-1.0)));
        run(store().commit(writes));
    }
    const DocumentSnapshot tips = run(store().get(shift));
    EXPECT_EQ(tips.data,
              (Map{{QStringLiteral("updatedAt"), Value(1001)}, {QStringLiteral("totalTips_piastres"), Value(500)}}));
    const DocumentSnapshot onHand = run(store().get(level));
    EXPECT_EQ(onHand.data, (Map{{QStringLiteral("onHand"), Value(0.5)}}));

    // A whole number stepped by a real becomes a real.
    const DocumentPath counted =
        CollectionPath::parse(QStringLiteral("tenants/demo/inventory")).document(QStringLiteral("br_int"));
    run(store().set(counted, {{QStringLiteral("onHand"), Value(2)}}));
    run(store().commit({Write::merge(counted, {}).increment({QStringLiteral("onHand")}, Value(0.5))}));
    EXPECT_EQ(run(store().get(counted)).data, (Map{{QStringLiteral("onHand"), Value(2.5)}}));
}

TEST_F(FirestoreStoreTest, BatchIsAllOrNothing)
{
    const DocumentPath existing = kItems.document(QStringLiteral("existing"));
    const DocumentPath other = kItems.document(QStringLiteral("other"));
    run(store().set(existing, {{QStringLiteral("v"), Value(1)}}));
    QList<Write> writes;
    // The valid write stands before the failing one, so it would be found below if the writes were
    // applied one by one.
    writes.append(Write::replace(other, {{QStringLiteral("v"), Value(2)}}));
    writes.append(Write::create(existing, {{QStringLiteral("v"), Value(4)}}));
    try {
        run(store().commit(writes));
        ADD_FAILURE() << "a create over an existing document must fail";
    } catch (const CloudError& error) {
        EXPECT_EQ(error.code(), codes::AlreadyExists);
    }
    EXPECT_FALSE(run(store().get(other)).exists);
    EXPECT_EQ(run(store().get(existing)).data, (Map{{QStringLiteral("v"), Value(1)}}));

    // With the create swapped for a merge the same list lands, so it was the create alone that
    // stopped it before.
    writes.last() = Write::merge(existing, {{QStringLiteral("w"), Value(3)}});
    run(store().commit(writes));
    EXPECT_EQ(run(store().get(other)).data, (Map{{QStringLiteral("v"), Value(2)}}));
    EXPECT_EQ(run(store().get(existing)).data, (Map{{QStringLiteral("v"), Value(1)}, {QStringLiteral("w"), Value(3)}}));
}

// The sync engine's guard against late copies of its own writes: each write of a commit answers the
// update time it left, and a write made on that time lands only while the document still has it.
TEST_F(FirestoreStoreTest, CommitAnswersEachUpdateTimeAndAPreconditionOnItHoldsUntilTheNextWrite)
{
    const DocumentPath a = kItems.document(QStringLiteral("a"));
    const DocumentPath b = kItems.document(QStringLiteral("b"));
    // Commits one write and returns "landed" or the code of the error. It takes a copy, so the
    // same write can be sent again.
    const auto failureOf = [this](Write write) {
        try {
            run(store().commit({write}));
        } catch (const CloudError& error) {
            return error.code();
        }
        return QStringLiteral("landed");
    };
    // The answered times stand in the order of the writes: first[0] belongs to a, first[1] to b.
    const QList<Timestamp> first = run(store().commit(
        {Write::merge(a, {{QStringLiteral("v"), Value(1)}}), Write::merge(b, {{QStringLiteral("v"), Value(1)}})}));
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(run(store().get(a)).updateTime, first[0]);
    EXPECT_EQ(run(store().get(b)).updateTime, first[1]);

    Write second = Write::merge(a, {{QStringLiteral("v"), Value(2)}});
    second.mustHaveUpdateTime = first[0];
    EXPECT_EQ(failureOf(second), QStringLiteral("landed"));
    // Read back from the document, since failureOf drops the time the commit answered. The probe
    // below is compared with it.
    const Timestamp afterSecond = run(store().get(a)).updateTime;
    EXPECT_GT(afterSecond, first[0]);

    // A late copy of the second write, or any write made on the first time, no longer lands.
    Write late = Write::merge(a, {{QStringLiteral("v"), Value(9)}});
    late.mustHaveUpdateTime = first[0];
    // The three conditions fail with codes of their own: a stale time gives FailedPrecondition, a
    // create over a document AlreadyExists, and a missing document NotFound, so a caller can tell
    // them apart.
    EXPECT_EQ(failureOf(late), codes::FailedPrecondition);
    EXPECT_EQ(run(store().get(a)).data, (Map{{QStringLiteral("v"), Value(2)}}));

    // A merge that may only create: once, then never over the document it made.
    Write create = Write::merge(kItems.document(QStringLiteral("c")), {{QStringLiteral("v"), Value(1)}});
    create.mustExist = false;
    EXPECT_EQ(failureOf(create), QStringLiteral("landed"));
    EXPECT_EQ(failureOf(create), codes::AlreadyExists);

    // An empty merge of a document that must exist changes nothing and answers the time it has.
    Write probe = Write::merge(a, {});
    probe.mustExist = true;
    // No new time is given, so such a probe can read the current update time through a commit
    // without making other writers' conditions stale.
    EXPECT_EQ(run(store().commit({probe})), QList<Timestamp>{afterSecond});
    probe.path = kItems.document(QStringLiteral("never"));
    EXPECT_EQ(failureOf(probe), codes::NotFound);
    EXPECT_FALSE(run(store().get(probe.path)).exists);

    // One failed precondition fails the whole commit.
    Write fresh = Write::merge(b, {{QStringLiteral("v"), Value(3)}});
    fresh.mustHaveUpdateTime = first[1];
    try {
        // fresh alone would land, as its time is current. It stands first, so a commit that
        // stopped at late would already have moved b's update time.
        run(store().commit({fresh, late}));
        ADD_FAILURE() << "a stale precondition must fail the commit";
    } catch (const CloudError& error) {
        EXPECT_EQ(error.code(), codes::FailedPrecondition);
    }
    EXPECT_EQ(run(store().get(b)).updateTime, first[1]);
}

TEST_F(FirestoreStoreTest, GetAllAnswersEveryPathInItsOrderAcrossSeveralRequests)
{
    run(store().set(kItems.document(QStringLiteral("x")), {{QStringLiteral("v"), Value(1)}}));
    run(store().set(kItems.document(QStringLiteral("y")), {{QStringLiteral("v"), Value(2)}}));
    QList<DocumentPath> paths;
    // 600 missing names and two present ones make 602, so the store needs two requests, of 500 and
    // 102 names.
    for (int i = 0; i < 600; ++i) {
        paths.append(kItems.document(QStringLiteral("missing%1").arg(i)));
    }
    // Inserting y at 3 pushes the rest back, and x ends up at index 601.
    paths.insert(3, kItems.document(QStringLiteral("y")));
    paths.append(kItems.document(QStringLiteral("x")));  // in the second request of 500 names
    const QList<DocumentSnapshot> read = run(store().getAll(paths));
    ASSERT_EQ(read.size(), paths.size());
    // Firestore may send the documents of a batch read in another order than asked, so the store
    // has to put each answer at its path's place.
    for (qsizetype i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(read[i].path, paths[i]) << i;
        EXPECT_EQ(read[i].exists, i == 3 || i == paths.size() - 1) << i;
    }
    EXPECT_EQ(read[3].data, (Map{{QStringLiteral("v"), Value(2)}}));
    EXPECT_EQ(read.last().data, (Map{{QStringLiteral("v"), Value(1)}}));
    EXPECT_EQ(read.last().updateTime, run(store().get(paths.last())).updateTime);
    EXPECT_TRUE(run(store().getAll({})).isEmpty());
}

// Two lines of one item ask for its document twice: every copy is answered, not only the last.
TEST_F(FirestoreStoreTest, GetAllAnswersEveryCopyOfAPathAskedMoreThanOnce)
{
    const DocumentPath x = kItems.document(QStringLiteral("twice_x"));
    const DocumentPath y = kItems.document(QStringLiteral("twice_y"));
    const DocumentPath missing = kItems.document(QStringLiteral("twice_missing"));
    run(store().set(x, {{QStringLiteral("v"), Value(1)}}));
    run(store().set(y, {{QStringLiteral("v"), Value(2)}}));
    // x stands at 0, 2 and 5, the missing document at 1 and 4, and y at 3. A lookup from name to a
    // single place would fill just one of x's three.
    const QList<DocumentPath> paths{x, missing, x, y, missing, x};
    const QList<DocumentSnapshot> read = run(store().getAll(paths));
    ASSERT_EQ(read.size(), paths.size());
    const Timestamp xTime = run(store().get(x)).updateTime;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read[i].path, paths[i]);
        EXPECT_EQ(read[i].exists, paths[i] != missing);
        if (paths[i] == x) {
            EXPECT_EQ(read[i].data, (Map{{QStringLiteral("v"), Value(1)}}));
            EXPECT_EQ(read[i].updateTime, xTime);
        }
    }
    EXPECT_EQ(read[3].data, (Map{{QStringLiteral("v"), Value(2)}}));
}

TEST_F(FirestoreStoreTest, BatchOfMoreThanFiveHundredWritesIsRefusedWhole)
{
    QList<Write> writes;
    // The ids b0 to b500 are one more than the limit of 500 writes to a commit.
    for (int i = 0; i < 501; ++i) {
        writes.append(Write::replace(kItems.document(QStringLiteral("b%1").arg(i)), {{QStringLiteral("i"), Value(i)}}));
    }
    try {
        run(store().commit(writes));
        ADD_FAILURE() << "501 writes must be refused";
    } catch (const CloudError& error) {
        EXPECT_EQ(error.code(), codes::InvalidArgument);
        EXPECT_TRUE(error.message().contains(QStringLiteral("500"))) << error.what();
    }
    // A store that split the list into several commits would leave b0 behind here.
    EXPECT_FALSE(run(store().get(kItems.document(QStringLiteral("b0")))).exists);

    // Without b500 the rest, b0 to b499, is exactly the limit and lands.
    writes.removeLast();
    run(store().commit(writes));
    EXPECT_TRUE(run(store().get(kItems.document(QStringLiteral("b499")))).exists);
}

// The accept of an incoming order: of several tills accepting at once exactly one wins.
TEST_F(FirestoreStoreTest, TransactionHasExactlyOneWinnerAmongConcurrentAccepters)
{
    const DocumentPath order =
        CollectionPath::parse(QStringLiteral("tenants/demo/incoming_orders")).document(QStringLiteral("io_1"));
    run(store().set(order, {{QStringLiteral("status"), Value("pending")}, {QStringLiteral("branchId"), Value("br")}}));

    // The decision looks only at the snapshot it is given, so it stays right if it is run again on
    // a newer one. A till that finds the order no longer pending returns no writes, and its result
    // is false. The till number is captured by value, because accept may have returned by the time
    // the decision runs.
    const auto accept = [&](int till) {
        return store().runTransaction(order, [till](const DocumentSnapshot& snapshot) {
            QList<Write> writes;
            const Value* status = snapshot.field(QStringLiteral("status"));
            if (snapshot.exists && status != nullptr && *status == Value("pending")) {
                writes.append(Write::merge(snapshot.path, {{QStringLiteral("status"), Value("accepted")},
                                                           {QStringLiteral("acceptedBy"), Value(till)}}));
            }
            return writes;
        });
    };
    std::vector<bool> outcomes;
    auto all = [&]() -> QCoro::Task<void> {
        std::vector<QCoro::Task<bool>> running;
        // QCoro tasks start when they are called, so all five are under way before the first is
        // awaited below. Awaiting each as it was made would run the tills one after another and
        // test no race.
        for (int till = 0; till < 5; ++till) {
            running.push_back(accept(till));
        }
        for (auto& task : running) {
            // Collected in the order of the tills, so the position in outcomes is the till's
            // number.
            outcomes.push_back(co_await task);
        }
    };
    run(all());
    EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), true), 1) << ::testing::PrintToString(outcomes);
    const DocumentSnapshot after = run(store().get(order));
    EXPECT_EQ(*after.field(QStringLiteral("status")), Value("accepted"));
    // The index of the one true outcome must be the till in the document, so the till that was
    // told it won is the one that was stored.
    EXPECT_EQ(*after.field(QStringLiteral("acceptedBy")),
              Value(std::find(outcomes.begin(), outcomes.end(), true) - outcomes.begin()));
}

TEST_F(FirestoreStoreTest, TransactionThatDecidesNothingWritesNothing)
{
    const DocumentPath order =
        CollectionPath::parse(QStringLiteral("tenants/demo/incoming_orders")).document(QStringLiteral("io_missing"));
    // An empty list of writes is the decision to do nothing. The result is false and the missing
    // order is not created.
    const bool written = run(store().runTransaction(order, [](const DocumentSnapshot& snapshot) {
        EXPECT_FALSE(snapshot.exists);
        return QList<Write>{};
    }));
    EXPECT_FALSE(written);
    EXPECT_FALSE(run(store().get(order)).exists);
}

}  // namespace
}  // namespace velbay::cloud
