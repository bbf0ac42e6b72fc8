// The kitchen stations of the session's branch against the emulator and a temporary preferences file.
#include "features/kitchen/kitchen_stations_notifier.h"
#include "core/cloud/bearer_source.h"
#include "core/cloud/cloud_await.h"
#include "core/cloud/firestore_store.h"
#include "support/branch_session.h"
#include "support/cloud_clients.h"
#include "support/emulator_test.h"
#include "support/fault_proxy.h"
#include "support/network_drain.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace velbay {
namespace {

using cloud::Array;
using cloud::Map;
using cloud::Value;

// Checks where a branch's station list comes from (the cloud document, the device's cached copy or
// nothing) and how edits reach both. The helpers build stations, the document and the cache text
// from the same list, so a test can seed either side and later compare it exactly. Signing in at a
// branch starts the load, so documents and cached text are put in place before it. The later tests
// replace the cloud with one that holds its answer or cannot be reached, and use the fake clock to
// decide when the cache takes over.
KitchenStation station(const QString& id, const QStringList& printers = {QStringLiteral("kitchen-1")})
{
    return {id, id, {QStringLiteral("cat_") + id}, {}, {}, true, printers};
}

QString documentPath(const QString& branch)
{
    return QStringLiteral("tenants/t1/config/kitchen_stations/branches/") + branch;
}

// Holds the stations field and nothing else, so comparing a stored document with this map also
// shows that no other field was written.
Map documentOf(const QList<KitchenStation>& stations)
{
    Array list;
    for (const KitchenStation& s : stations) {
        list.push_back(cloud::valueFromJson(nlohmann::json(s.toJson())));
    }
    return {{QStringLiteral("stations"), Value(list)}};
}

// The cache is compared as text, so the order of the keys and of the stations counts too.
QString cacheText(const QList<KitchenStation>& stations)
{
    return QString::fromStdString(KitchenStationsRepository::stationsToJson(stations).dump());
}

class StationConfigHolderTest : public test::EmulatorTest {
protected:
    KitchenStationsNotifier& holder() { return m_cloud->container().read(kitchenStationsProvider); }
    // Ends on a failed load as well as on a finished one, so callers check afterwards which of the
    // two it was.
    bool loaded()
    {
        return test::waitUntil([this] { return !holder().value().isLoading(); });
    }
    std::optional<QString> cache(const QString& branch) const
    {
        return m_cloud->preferences().string(QStringLiteral("velbay.kitchen_stations_v1.") + branch);
    }
};

TEST_F(StationConfigHolderTest, WhereTheListComesFrom)
{
    const QList<KitchenStation> fromCloud{station("grill"), station("bar", {"bar-1"})};
    const QList<KitchenStation> fromCache{station("cached")};
    // An empty list and a document without stations are both answers: they win over the cache and
    // overwrite it with "[]". A missing or malformed document is no answer, so the cached list
    // serves and its text stays as it was. A cacheAfter of nullopt means the cache is not checked,
    // not that it must be absent.
    const struct {
        const char* name;
        std::optional<Map> document;
        std::optional<QString> cache;
        QList<KitchenStation> expected;
        std::optional<QString> cacheAfter;
    } cases[] = {
        {"the cloud document, cached", documentOf(fromCloud), std::nullopt, fromCloud, cacheText(fromCloud)},
        {"an empty list in the cloud empties the cache",
         Map{{"stations", Value(Array{})}},
         cacheText(fromCache),
         {},
         QStringLiteral("[]")},
        {"a document without stations is no stations", Map{}, cacheText(fromCache), {}, QStringLiteral("[]")},
        {"no document: the cache", std::nullopt, cacheText(fromCache), fromCache, cacheText(fromCache)},
        {"no document and no cache: no stations", std::nullopt, std::nullopt, {}, std::nullopt},
        {"stations that are not a list: the cache", Map{{"stations", Value(QStringLiteral("grill"))}},
         cacheText(fromCache), fromCache, cacheText(fromCache)},
        {"a malformed station: the cache", Map{{"stations", Value(Array{Value(Map{{"name", Value(5)}})})}},
         cacheText(fromCache), fromCache, cacheText(fromCache)},
        {"entries that are not objects are skipped",
         Map{{"stations",
              Value(Array{Value(1), Value(cloud::mapFromJson(nlohmann::json(station("grill").toJson())))})}},
         std::nullopt,
         {station("grill")},
         cacheText({station("grill")})},
        {"a cache that is not a list: no stations", std::nullopt, QStringLiteral("{\"id\":\"x\"}"), {}, std::nullopt},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a branch of its own, br_case1 onwards, so neither the document nor the
        // cache of an earlier case can answer for it.
        const QString branch = QStringLiteral("br_case%1").arg(++number);
        if (c.document) {
            m_cloud->put(documentPath(branch), *c.document);
        }
        if (c.cache) {
            m_cloud->preferences().setString(QStringLiteral("velbay.kitchen_stations_v1.") + branch, *c.cache);
        }
        test::signInAtBranch(m_cloud->container(), QStringLiteral("t1"), branch);
        ASSERT_TRUE(loaded());
        // Has to hold before current() is dereferenced on the next line.
        ASSERT_TRUE(holder().value().isReady());
        EXPECT_EQ(*holder().current(), c.expected);
        if (c.cacheAfter) {
            EXPECT_EQ(cache(branch), c.cacheAfter);
        }
    }
}

TEST_F(StationConfigHolderTest, AnEmptyBranchUsesTheDefaultDocumentAndCacheKey)
{
    m_cloud->put(documentPath(QStringLiteral("_default")), documentOf({station("shared")}));
    // The session's branch id is empty; "_default" must take its place both in the document path
    // and in the cache key.
    test::signInAtBranch(m_cloud->container(), QStringLiteral("t1"), QString());
    ASSERT_TRUE(loaded());
    EXPECT_EQ(holder().current(), (QList<KitchenStation>{station("shared")}));
    EXPECT_EQ(cache(QStringLiteral("_default")), cacheText({station("shared")}));
}

TEST_F(StationConfigHolderTest, EditsWaitForTheLoadAndKeepPositions)
{
    m_cloud->put(documentPath(QStringLiteral("br_downtown")), documentOf({station("a"), station("b")}));
    test::signInAtBranch(m_cloud->container(), QStringLiteral("t1"), QStringLiteral("br_downtown"));
    // Makes sure the first edit below really is asked for during the load; otherwise the test
    // would not show that edits wait.
    ASSERT_TRUE(holder().value().isLoading());
    test::await(holder().upsert(station("c")));
    // From a, b the first edit gives a, b, c. This one replaces a where it stands, and removing b
    // leaves a, c. Had the replacement been appended instead, the result would be c, a.
    test::await(holder().upsert(station("a", {"bar-1"})));
    test::await(holder().remove(QStringLiteral("b")));
    const QList<KitchenStation> expected{station("a", {"bar-1"}), station("c")};
    EXPECT_EQ(holder().current(), expected);
    EXPECT_EQ(cache(QStringLiteral("br_downtown")), cacheText(expected));
    // The list and the cache are already right when the edits return; the cloud write may still be
    // running, so the document is read only after it ends.
    ASSERT_TRUE(test::waitUntil([this] { return !holder().isPushing(); }));
    const cloud::DocumentSnapshot stored = m_cloud->get(documentPath(QStringLiteral("br_downtown")));
    EXPECT_EQ(stored.data, documentOf(expected)) << "the document holds the stations and nothing else";
}

// A network that takes the read and holds it: the device's copy serves once the till has waited its moment,
// so that a sale routes its lines to the stations' printers; the cloud's answer, when it comes, still wins.
TEST_F(StationConfigHolderTest, WholeDayHangingCloudLetsTheCachedStationsServe)
{
    // The cached station and the one in the cloud have different ids, so each check below can tell
    // which source is serving.
    m_cloud->preferences().setString(QStringLiteral("velbay.kitchen_stations_v1.br_downtown"),
                                     cacheText({station("cached", {"bar-1"})}));
    test::FaultProxy proxy(m_cloud->settings().firestoreOrigin);
    cloud::CloudSettings throughProxy = m_cloud->settings();
    throughProxy.firestoreOrigin = proxy.origin();
    cloud::FixedBearer admin(QStringLiteral("owner"));
    QNetworkAccessManager network;
    // Set before the holder is first read, because its reads have to go through the proxy.
    m_cloud->container().overrideProvider(firestoreProvider,
                                          [&](Container& c) -> std::unique_ptr<cloud::DocumentStore> {
                                              return std::make_unique<cloud::FirestoreDocumentStore>(
                                                  throughProxy, &network, &admin, &c.read(clockProvider));
                                          });
    // Picks out only the read of the stations, so that another request cannot use up the single
    // hold.
    const auto isStationsRead = [](const test::FaultProxy::Request& r) {
        return r.method == "GET" && r.path.contains("kitchen_stations");
    };
    m_cloud->put(documentPath(QStringLiteral("br_downtown")), documentOf({station("bar", {"bar-1"})}));
    // Nothing below releases the read: it is let go when this time is over, and that late answer
    // is the one awaited at the end.
    proxy.holdNext(isStationsRead, std::chrono::milliseconds(1'500));

    holder();  // made before the session, as the till's routing reads it
    test::signInAtBranch(m_cloud->container(), QStringLiteral("t1"), QStringLiteral("br_downtown"));
    // The clock may move only once the read is really hanging at the proxy; before that the test
    // would not show the cache standing in for a held answer.
    ASSERT_TRUE(test::waitUntil([&] { return proxy.held() == 1; }));
    // One millisecond short of the limit the holder must still be loading, and the next one must
    // make it ready: this pins the exact moment of the switch.
    m_cloud->clock().advance(KitchenStationsNotifier::kCloudWaitMs - 1);
    EXPECT_TRUE(holder().value().isLoading()) << "the cloud is given its moment";
    m_cloud->clock().advance(1);
    // Checked without waiting, so the cached list has to be in place by the time the clock's
    // advance returns.
    ASSERT_TRUE(holder().value().isReady());
    EXPECT_EQ(holder().current(), (QList<KitchenStation>{station("cached", {"bar-1"})}));
    EXPECT_EQ(proxy.delivered(), 0) << "served while the cloud still holds the read";

    ASSERT_TRUE(
        test::waitUntil([&] { return holder().current() == QList<KitchenStation>{station("bar", {"bar-1"})}; }));
    // The late answer replaces the cached copy too, so the next start without a cloud would serve
    // the newer list.
    EXPECT_EQ(cache(QStringLiteral("br_downtown")), cacheText({station("bar", {"bar-1"})}));
    test::abortInFlight(network);
}

// Three sign-ins on one till give the three results without a cloud: a cached list, an empty but
// ready list, and a failed load.
TEST(StationConfigOfflineTest, WithoutCloudTheCacheServesAndOnlyAnUnreadableStoreFailsTheLoad)
{
    test::TestContainer till;
    QNetworkAccessManager network;
    test::useUnreachableStore(till.container(), network);
    till.preferences().setString(QStringLiteral("velbay.kitchen_stations_v1.br_downtown"),
                                 cacheText({station("grill")}));
    KitchenStationsNotifier& holder = till.container().read(kitchenStationsProvider);
    const auto loaded = [&holder] { return test::waitUntil([&holder] { return !holder.value().isLoading(); }); };

    test::signInAtBranch(till.container(), QStringLiteral("t1"), QStringLiteral("br_downtown"));
    ASSERT_TRUE(loaded());
    EXPECT_EQ(holder.current(), (QList<KitchenStation>{station("grill")}));

    test::signInAtBranch(till.container(), QStringLiteral("t1"), QStringLiteral("br_mall"));
    ASSERT_TRUE(loaded());
    // The list of the branch before must not stay behind: its stations would send this branch's
    // lines to the wrong printers.
    EXPECT_EQ(holder.current(), QList<KitchenStation>()) << "no cache for that branch: no stations";

    // A branch id that cannot even name a preference: the device's store itself fails.
    test::signInAtBranch(till.container(), QStringLiteral("t1"), QStringLiteral("a/b"));
    ASSERT_TRUE(loaded());
    // Differs from a missing cache, which counts as a ready list without stations. Here it is
    // unknown what the device holds, so the load has to fail.
    EXPECT_TRUE(holder.value().hasFailed());
    // Had the edit started from an empty list, it would have saved a list of x alone over stations
    // that were never read.
    EXPECT_THROW(test::await(holder.upsert(station("x"))), LoadFailed) << "an edit never starts from nothing";
    test::abortInFlight(network);
}

}  // namespace
}  // namespace velbay
