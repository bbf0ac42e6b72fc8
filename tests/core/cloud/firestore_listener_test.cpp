// Live listeners of the REST store: polls on a fake clock against the real emulator.
#include "cloud_await.h"
#include "core/cloud/firestore_store.h"
#include "support/cloud_fixture_support.h"
#include "support/fake_clock.h"

#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

namespace velbay::cloud {
namespace {

using std::chrono::milliseconds;

// Fake time: the tests advance the clock by this much, so no test waits three real seconds for a
// poll.
constexpr milliseconds kInterval{3'000};

class FirestoreListenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_cloud = velbay::test::emulatorStore(
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        if (!m_cloud) {
            GTEST_SKIP() << "no local cloud for this run (VELBAY_TEST_FIRESTORE)";
        }
        // Not m_cloud->store but a second store on the fake clock, so that the test decides when a
        // poll is due.
        m_store =
            std::make_unique<FirestoreDocumentStore>(m_cloud->settings, &m_cloud->network, &m_cloud->admin, &m_clock);
    }

    template <typename T>
    T run(QCoro::Task<T>&& task)
    {
        return velbay::test::await(std::move(task));
    }

    // Lets one poll run: the interval passes, and the poll's request finishes (its next wait starts).
    void pollOnce()
    {
        // Enough for one listener only: with two, the first to finish would already satisfy the
        // wait, so a test with two waits for a count of 2. A failed ASSERT leaves just this
        // helper, and the test goes on.
        m_clock.advance(kInterval.count());
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_clock.activeTimers() > 0; }, 10'000));
    }

    // Does not move the clock, because a listener polls as soon as it is made. An active timer
    // shows that this poll is over and the wait for the next has begun.
    void waitForFirstPoll()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_clock.activeTimers() > 0; }, 10'000));
    }

    // m_store holds pointers into m_cloud and to m_clock. Members are destroyed in reverse order,
    // so m_store has to stay declared last.
    std::unique_ptr<velbay::test::EmulatorStore> m_cloud;
    velbay::test::FakeClock m_clock;
    std::unique_ptr<FirestoreDocumentStore> m_store;
};

TEST_F(FirestoreListenerTest, DocumentListenerDeliversMissingThenOnlyChanges)
{
    const DocumentPath path = DocumentPath::parse(QStringLiteral("tenants/demo/config/receipt"));
    QList<DocumentSnapshot> deliveries;
    ListenerHandle handle = m_store->listenDocument(
        path, kInterval, [&](const DocumentSnapshot& snapshot) { deliveries.append(snapshot); });
    waitForFirstPoll();
    // The first answer is delivered even though the document is missing, so a listener's owner
    // learns that there is nothing.
    ASSERT_EQ(deliveries.size(), 1);
    EXPECT_FALSE(deliveries[0].exists);
    EXPECT_EQ(deliveries[0].path, path);

    pollOnce();
    EXPECT_EQ(deliveries.size(), 1) << "nothing changed";

    run(m_store->set(path, {{QStringLiteral("paperWidthMm"), Value(58)}}));
    pollOnce();
    ASSERT_EQ(deliveries.size(), 2);
    EXPECT_TRUE(deliveries[1].exists);
    EXPECT_EQ(deliveries[1].data, (Map{{QStringLiteral("paperWidthMm"), Value(58)}}));

    pollOnce();
    EXPECT_EQ(deliveries.size(), 2) << "nothing changed";

    run(m_store->merge(path, {{QStringLiteral("showLogo"), Value(true)}}));
    pollOnce();
    ASSERT_EQ(deliveries.size(), 3);
    ASSERT_NE(deliveries[2].field(QStringLiteral("showLogo")), nullptr);
    EXPECT_EQ(*deliveries[2].field(QStringLiteral("showLogo")), Value(true));

    handle.stop();
    EXPECT_FALSE(handle.isActive());
    // stop must end the pending wait itself: the clock has not moved here.
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_clock.activeTimers() == 0; }, 10'000)) << "the wait ends at once";
    run(m_store->merge(path, {{QStringLiteral("showLogo"), Value(false)}}));
    m_clock.advance(kInterval.count());
    // Handles the events already queued, so that a late delivery would show up before the count is
    // checked.
    QTest::qWait(0);
    EXPECT_EQ(deliveries.size(), 3) << "a stopped listener delivers nothing";
}

TEST_F(FirestoreListenerTest, QueryListenerReportsAddedModifiedAndRemoved)
{
    const auto orders = CollectionPath::parse(QStringLiteral("tenants/demo/incoming_orders"));
    const auto branch = [](const char* id) { return Map{{QStringLiteral("branchId"), Value(id)}}; };
    run(m_store->set(orders.document(QStringLiteral("io_b")), branch("br_1")));
    // io_x belongs to the other branch and must stay out of the listener's deliveries, both now
    // and when it is changed below.
    run(m_store->set(orders.document(QStringLiteral("io_x")), branch("br_2")));

    QList<QuerySnapshot> deliveries;
    const Query query = Query{orders, {}, {}}.where(QStringLiteral("branchId"), Value("br_1"));
    ListenerHandle handle =
        m_store->listenQuery(query, kInterval, [&](const QuerySnapshot& snapshot) { deliveries.append(snapshot); });
    waitForFirstPoll();

    using Kind = DocumentChange::Kind;
    // Puts a snapshot on one line: the ids of its documents, a bar, then the changes with + for
    // added, ~ for modified and - for removed, as in "io_a,io_b | +io_a,~io_b".
    const auto describe = [](const QuerySnapshot& snapshot) {
        QStringList documents;
        for (const auto& document : snapshot.documents) {
            documents.append(document.id());
        }
        QStringList changes;
        for (const auto& change : snapshot.changes) {
            const char* kind = change.kind == Kind::Added ? "+" : change.kind == Kind::Modified ? "~" : "-";
            changes.append(QString::fromLatin1(kind) + change.document.id());
        }
        return documents.join(QLatin1Char(',')) + QStringLiteral(" | ") + changes.join(QLatin1Char(','));
    };
    ASSERT_EQ(deliveries.size(), 1);
    EXPECT_EQ(describe(deliveries[0]), QStringLiteral("io_b | +io_b"));

    // Three writes between two polls come as one delivery. io_a is new, io_b is modified, and the
    // change to io_x leaves no trace because the filter excludes it.
    run(m_store->set(orders.document(QStringLiteral("io_a")), branch("br_1")));
    run(m_store->merge(orders.document(QStringLiteral("io_b")), {{QStringLiteral("printed"), Value(true)}}));
    run(m_store->merge(orders.document(QStringLiteral("io_x")), {{QStringLiteral("printed"), Value(true)}}));
    pollOnce();
    ASSERT_EQ(deliveries.size(), 2);
    EXPECT_EQ(describe(deliveries[1]), QStringLiteral("io_a,io_b | +io_a,~io_b"));

    // io_a still exists but no longer matches the filter, which the listener reports as a removal.
    run(m_store->merge(orders.document(QStringLiteral("io_a")), branch("br_2")));
    pollOnce();
    ASSERT_EQ(deliveries.size(), 3);
    EXPECT_EQ(describe(deliveries[2]), QStringLiteral("io_b | -io_a"));

    pollOnce();
    EXPECT_EQ(deliveries.size(), 3) << "nothing changed";
}

// A caller the rules refuse until it is given a token: a till signed in offline, until its cloud session
// comes back.
class LateBearer final : public BearerSource {
public:
    // Reads the field at each call, so a token the test sets counts from the next request that
    // asks for one.
    QCoro::Task<QString> bearerToken(bool) override { co_return QString(token); }
    QString token;
};

// The listeners' side of a till that comes back online: run with the other tests of that return.
class OfflineAndBackListener : public FirestoreListenerTest {};

TEST_F(OfflineAndBackListener, ARefusalIsHeardOnceAndTheListenerComesBackWhenTheCallerIsLetIn)
{
    const DocumentPath receipt = DocumentPath::parse(QStringLiteral("tenants/demo/config/receipt"));
    run(m_store->set(receipt, {{QStringLiteral("paperWidthMm"), Value(80)}}));
    const auto orders = CollectionPath::parse(QStringLiteral("tenants/demo/incoming_orders"));
    run(m_store->set(orders.document(QStringLiteral("io_1")), {{QStringLiteral("branchId"), Value("br_1")}}));

    // No bearer: the rules of the local cloud refuse tenant documents to a client that is not signed in.
    LateBearer bearer;
    // The data above is written by m_store as administrator; this second store on the same clock
    // has the bearer that starts without a token.
    FirestoreDocumentStore store(m_cloud->settings, &m_cloud->network, &bearer, &m_clock);
    QList<QString> errors;
    QList<DocumentSnapshot> documents;
    QList<QuerySnapshot> queries;
    ListenerHandle document = store.listenDocument(
        receipt, kInterval, [&](const DocumentSnapshot& snapshot) { documents.append(snapshot); },
        [&](const CloudError& error) { errors.append(error.code()); });
    ListenerHandle query = store.listenQuery(
        Query{orders, {}, {}}, kInterval, [&](const QuerySnapshot& snapshot) { queries.append(snapshot); },
        [&](const CloudError& error) { errors.append(error.code()); });
    // Two timers besides the two errors show that each listener went on to wait for its next poll
    // after the refusal.
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors.size() == 2 && m_clock.activeTimers() == 2; }, 10'000));
    // Three more refused polls must add nothing: the list still holds one error from each
    // listener.
    for (int poll = 0; poll < 3; ++poll) {
        m_clock.advance(kInterval.count());
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_clock.activeTimers() == 2; }, 10'000));
    }
    EXPECT_EQ(errors, (QList<QString>{codes::PermissionDenied, codes::PermissionDenied})) << "heard once each";
    EXPECT_TRUE(documents.isEmpty());
    EXPECT_TRUE(queries.isEmpty());
    EXPECT_TRUE(document.isActive());
    EXPECT_TRUE(query.isActive());

    // Let in: the next polls deliver what the cloud holds.
    bearer.token = QStringLiteral("owner");
    m_clock.advance(kInterval.count());
    ASSERT_TRUE(QTest::qWaitFor([&] { return documents.size() == 1 && queries.size() == 1; }, 10'000));
    EXPECT_TRUE(documents[0].exists);
    ASSERT_EQ(queries[0].documents.size(), 1);
    EXPECT_EQ(queries[0].documents[0].id(), "io_1");
    EXPECT_EQ(errors.size(), 2);

    // Refused again, then let in again with nothing changed meanwhile: heard once more, and the first answer
    // after it is delivered all the same, with no change to report.
    bearer.token.clear();
    m_clock.advance(kInterval.count());
    // Four is two from before plus one more from each listener: an answer that gets through makes
    // the next refusal news again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors.size() == 4; }, 10'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_clock.activeTimers() == 2; }, 10'000));
    bearer.token = QStringLiteral("owner");
    m_clock.advance(kInterval.count());
    ASSERT_TRUE(QTest::qWaitFor([&] { return documents.size() == 2 && queries.size() == 2; }, 10'000));
    // An equal update time shows that the same version was delivered a second time. The query
    // likewise lists its document but reports no change.
    EXPECT_EQ(documents[1].updateTime, documents[0].updateTime);
    EXPECT_TRUE(queries[1].changes.isEmpty());
    EXPECT_EQ(queries[1].documents.size(), 1);
}

TEST_F(FirestoreListenerTest, PassingFailuresAreRetriedQuietly)
{
    // A port nobody listens on: every poll fails "unavailable", which must not end the listener.
    QTcpServer closed;
    // Listening and closing at once yields a port number the system had free, with nothing behind
    // it afterwards.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString address = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    const CloudSettings unreachable = CloudSettings::local(address, address, m_cloud->settings.projectId);
    FirestoreDocumentStore store(unreachable, &m_cloud->network, &m_cloud->admin, &m_clock);
    int errors = 0;
    ListenerHandle handle = store.listenDocument(
        DocumentPath::parse(QStringLiteral("tenants/demo/config/receipt")), kInterval, [](const DocumentSnapshot&) {},
        [&](const CloudError&) { ++errors; });
    // The next wait starting after a failed poll is what shows that the listener retries. Unlike a
    // refusal by the rules, this failure does not reach the error callback.
    waitForFirstPoll();
    pollOnce();
    EXPECT_EQ(errors, 0);
    EXPECT_TRUE(handle.isActive());
}

}  // namespace
}  // namespace velbay::cloud
