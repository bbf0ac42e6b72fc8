// Branches from the cloud with the device's copy, the branch record's two readers, and the session's branch.
#include "core/cloud/cloud_await.h"
#include "core/cloud/firestore_store.h"
#include "core/repositories/branches_repository.h"
#include "support/emulator_test.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

using cloud::Map;
using cloud::Value;

QStringList idsOf(const QList<Branch>& branches)
{
    QStringList ids;
    for (const Branch& branch : branches) {
        ids.append(branch.id);
    }
    return ids;
}

// The comparison is on the dumped text, so the order of the keys counts as well as their values.
// Unset fields are written as null instead of being left out, and the whole number 31 comes out as
// 31.0 because coordinates are held as doubles.
TEST(BranchJsonTest, CacheFormRoundTripsInItsKeyOrder)
{
    Branch branch;
    branch.id = QStringLiteral("b1");
    branch.name = QStringLiteral("Downtown");
    branch.address = QStringLiteral("1 Nile St");
    branch.receiptShowOrderNumber = false;
    branch.geoLat = 30.0;
    branch.geoLng = 31;
    const auto json = branch.toJson();
    EXPECT_EQ(json.dump(),
              R"({"id":"b1","name":"Downtown","address":"1 Nile St","phone":null,"active":true,)"
              R"("receiptShowOrderNumber":false,"geoLat":30.0,"geoLng":31.0,"geoRadiusM":null,"geoMinLat":null,)"
              R"("geoMaxLat":null,"geoMinLng":null,"geoMaxLng":null})");
    EXPECT_EQ(Branch::fromJson(nlohmann::json::parse(json.dump())), branch);
}

// There are three ways to treat a bad field. A name that is not a string rejects the entry, a bad
// flag or coordinate falls back to its default or to unset, and a phone of the wrong type throws.
TEST(BranchJsonTest, CachedEntriesAreReadLeniently)
{
    const auto read = [](const char* text) { return Branch::fromJson(nlohmann::json::parse(text)); };
    EXPECT_FALSE(read(R"({"id":"b1","name":7})"));
    // A missing id does not reject the entry; it is read as an empty string.
    EXPECT_EQ(read(R"({"name":"No id"})")->id, QString());
    EXPECT_TRUE(read(R"({"name":"A"})")->active);
    // Both null and a string stand for "not given" here, so the flag keeps its default of true. An
    // explicit false is respected, as the next line shows for active.
    EXPECT_TRUE(read(R"({"name":"A","active":null,"receiptShowOrderNumber":"no"})")->receiptShowOrderNumber);
    EXPECT_FALSE(read(R"({"name":"A","active":false})")->active);
    EXPECT_FALSE(read(R"({"name":"A","geoLat":"30.1"})")->geoLat);
    EXPECT_EQ(read(R"({"name":"A","geoLat":30})")->geoLat, 30.0);
    EXPECT_THROW(read(R"({"name":"A","phone":5})"), BranchFormatError);
}

class BranchesRepositoryTest : public test::EmulatorTest {
protected:
    BranchesRepository& repository() { return m_cloud->container().read(branchesRepositoryProvider); }
    // Blocks until the listing has finished, so a test can change the cloud between two calls and
    // compare the answers.
    QList<Branch> list(const QString& tenant) { return test::await(repository().listActive(tenant)); }
};

TEST_F(BranchesRepositoryTest, CloudListIsCachedAndServesWhenTheCloudHasNone)
{
    // Each odd field here has a matching check below: the id inside the document loses to the one
    // in its path, the text latitude is dropped, the integer longitude becomes 31.0, and the null
    // flag reads as true.
    m_cloud->put(QStringLiteral("tenants/t1/config/branches/items/b1"),
                 {{QStringLiteral("name"), Value(QStringLiteral("Downtown"))},
                  {QStringLiteral("active"), Value(true)},
                  {QStringLiteral("id"), Value(QStringLiteral("ignored"))},
                  {QStringLiteral("geoLat"), Value(QStringLiteral("30.1"))},
                  {QStringLiteral("geoLng"), Value(31)},
                  {QStringLiteral("receiptShowOrderNumber"), Value(cloud::Null{})}});
    m_cloud->put(QStringLiteral("tenants/t1/config/branches/items/b2"),
                 {{QStringLiteral("name"), Value(QStringLiteral("Mall"))}, {QStringLiteral("active"), Value(true)}});
    m_cloud->put(QStringLiteral("tenants/t1/config/branches/items/b3"),
                 {{QStringLiteral("name"), Value(QStringLiteral("Closed"))}, {QStringLiteral("active"), Value(false)}});
    // A missing active flag keeps a cloud document out of the list, although a cached entry
    // without the flag counts as active.
    m_cloud->put(QStringLiteral("tenants/t1/config/branches/items/b4"),
                 {{QStringLiteral("name"), Value(QStringLiteral("No flag"))}});
    // An active branch whose name is a number is skipped, and the rest of the list still arrives.
    m_cloud->put(QStringLiteral("tenants/t1/config/branches/items/b5"),
                 {{QStringLiteral("name"), Value(5)}, {QStringLiteral("active"), Value(true)}});

    const QList<Branch> fetched = list(QStringLiteral("t1"));
    EXPECT_EQ(idsOf(fetched), (QStringList{QStringLiteral("b1"), QStringLiteral("b2")}));
    EXPECT_FALSE(fetched[0].geoLat.has_value());
    EXPECT_EQ(fetched[0].geoLng, 31.0);
    EXPECT_TRUE(fetched[0].receiptShowOrderNumber);
    // A longitude without a latitude is not enough for a geofence.
    EXPECT_FALSE(fetched[0].hasGeofence());
    // The key is spelled out instead of built with cacheKey, so a change of its format, which
    // would orphan lists already saved on devices, fails here.
    ASSERT_TRUE(m_cloud->preferences().string(QStringLiteral("velbay.branches_cache_v1.t1")).has_value());

    // Every branch switched off: the device keeps showing its last list.
    m_cloud->merge(QStringLiteral("tenants/t1/config/branches/items/b1"), {{QStringLiteral("active"), Value(false)}});
    m_cloud->merge(QStringLiteral("tenants/t1/config/branches/items/b2"), {{QStringLiteral("active"), Value(false)}});
    // The cloud answered, but with no active branch, so the list comes from the copy saved by the
    // first call. Equality with the first answer also shows that the cached form loses nothing.
    EXPECT_EQ(list(QStringLiteral("t1")), fetched);
}

TEST_F(BranchesRepositoryTest, ARepositoryClosedWhileTheCloudAnswersEndsTheWaitWithoutTouchingIt)
{
    m_cloud->put(
        QStringLiteral("tenants/t1/config/branches/items/b1"),
        {{QStringLiteral("name"), Value(QStringLiteral("Downtown"))}, {QStringLiteral("active"), Value(true)}});
    // The test owns this repository instead of taking the container's, so that it can destroy it
    // in the middle of a call.
    auto repository = std::make_unique<BranchesRepository>(m_cloud->store(), m_cloud->preferences(), m_cloud->clock());
    auto listing = repository->listActive(QStringLiteral("t1"));
    // The listing has started but its answer can only be handled once the event loop runs in
    // await, so the repository is gone by then. The wait must end with an exception, and no cache
    // entry may be written.
    repository.reset();
    EXPECT_THROW(test::await(std::move(listing)), std::runtime_error);
    EXPECT_FALSE(m_cloud->preferences().string(BranchesRepository::cacheKey(QStringLiteral("t1"))).has_value());
}

// Tenant t2 has documents only at the older path, so they are used. Tenant t3 has none at either
// path and no cached copy, and gets an empty list, not an error.
TEST_F(BranchesRepositoryTest, LegacyCollectionOnlyWhenTheConfiguredOneIsEmpty)
{
    m_cloud->put(
        QStringLiteral("tenants/t2/branches/ob_main"),
        {{QStringLiteral("name"), Value(QStringLiteral("Other Main"))}, {QStringLiteral("active"), Value(true)}});
    EXPECT_EQ(idsOf(list(QStringLiteral("t2"))), QStringList{QStringLiteral("ob_main")});
    EXPECT_TRUE(list(QStringLiteral("t3")).isEmpty());
}

// A wrong type in address fails the whole call, unlike a wrong type in name, which drops just that
// branch.
TEST_F(BranchesRepositoryTest, AWronglyTypedAddressFailsTheFetch)
{
    m_cloud->put(QStringLiteral("tenants/t1/config/branches/items/b1"),
                 {{QStringLiteral("name"), Value(QStringLiteral("Downtown"))},
                  {QStringLiteral("active"), Value(true)},
                  {QStringLiteral("address"), Value(12)}});
    EXPECT_THROW(list(QStringLiteral("t1")), BranchFormatError);
}

TEST(BranchesCacheTest, CloudFailureFallsBackToTheCacheOrRethrows)
{
    // Nothing listens on this port, so every fetch fails as it does offline.
    test::TestContainer test;
    QNetworkAccessManager network;
    cloud::FirestoreDocumentStore store(
        cloud::CloudSettings::local(QStringLiteral("127.0.0.1:1"), QStringLiteral("127.0.0.1:1"), QStringLiteral("p")),
        &network, nullptr);
    BranchesRepository repository(store, test.preferences(), test.clock());

    // The steps build on each other through the same preferences: no cache entry at first, then an
    // empty list, then broken JSON. None of them yields a branch to show, so each time the cloud's
    // own error reaches the caller.
    EXPECT_THROW(test::await(repository.listActive(QStringLiteral("t1"))), cloud::CloudError);
    test.preferences().setString(BranchesRepository::cacheKey(QStringLiteral("t1")), QStringLiteral("[]"));
    EXPECT_THROW(test::await(repository.listActive(QStringLiteral("t1"))), cloud::CloudError);
    test.preferences().setString(BranchesRepository::cacheKey(QStringLiteral("t1")), QStringLiteral("{not json"));
    EXPECT_THROW(test::await(repository.listActive(QStringLiteral("t1"))), cloud::CloudError);

    // Of the four entries two survive. The one without an id is kept with an empty id, and the
    // null flag reads as active; the bare 7 and the entry with a numeric name are skipped without
    // spoiling the rest.
    test.preferences().setString(
        BranchesRepository::cacheKey(QStringLiteral("t1")),
        QStringLiteral(R"([{"name":"Cached"},{"id":"b2","name":"Mall","active":null},7,{"name":1}])"));
    const QList<Branch> cached = test::await(repository.listActive(QStringLiteral("t1")));
    EXPECT_EQ(idsOf(cached), (QStringList{QString(), QStringLiteral("b2")}));
    EXPECT_TRUE(cached[1].active);
    // The tenant id goes into the key unchanged, so T1 and t1 have separate caches.
    EXPECT_EQ(BranchesRepository::cacheKey(QStringLiteral("T1")), QStringLiteral("velbay.branches_cache_v1.T1"));
}

TEST_F(BranchesRepositoryTest, SessionBranchFollowsTheSession)
{
    m_cloud->put(QStringLiteral("tenants/t1/config/branches/items/b1"),
                 {{QStringLiteral("name"), Value(QStringLiteral("Downtown"))},
                  {QStringLiteral("active"), Value(true)},
                  {QStringLiteral("receiptShowOrderNumber"), Value(false)}});
    auto& session = m_cloud->container().read(posSessionProvider);
    auto& active = m_cloud->container().read(activeBranchProvider);
    // With no branch chosen the value is ready and empty, so a reader is not left waiting for a
    // look-up that has not begun.
    EXPECT_EQ(active.value(), AsyncValue<std::optional<Branch>>::ready(std::nullopt));

    session.setTenant(QStringLiteral("t1"));
    session.selectBranch(QStringLiteral("b1"), QStringLiteral("Downtown"));
    // Loading must show at once, before the event loop runs. The waits below depend on it: if the
    // old value stayed ready, they would return immediately with the previous branch.
    EXPECT_TRUE(active.value().isLoading());
    // A change before the answer arrives: only the newer look-up decides.
    session.selectBranch(QStringLiteral("gone"), QStringLiteral("Gone"));
    // Three look-ups have now been started, for b1, gone and b1 again. If a late answer for gone
    // were accepted, the value would end up empty and the check below would fail.
    session.selectBranch(QStringLiteral("b1"), QStringLiteral("Downtown"));
    ASSERT_TRUE(test::waitUntil([&] { return active.value().isReady(); }));
    ASSERT_TRUE(active.value().data->has_value());
    EXPECT_FALSE((*active.value().data)->receiptShowOrderNumber);

    session.selectBranch(QStringLiteral("gone"), QStringLiteral("Gone"));
    ASSERT_TRUE(test::waitUntil([&] { return active.value().isReady(); }));
    // A branch id with no document is a ready, empty value and not an error.
    EXPECT_FALSE(active.value().data->has_value());
}

}  // namespace
}  // namespace velbay
