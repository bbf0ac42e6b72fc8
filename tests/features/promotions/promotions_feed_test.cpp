#include "features/promotions/promotions_feed.h"

#include "support/emulator_test.h"
#include "support/forwarding_store.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

using cloud::Map;
using cloud::Value;

// The emulator's store, counting the live queries opened through it; a test may end the last one with
// a lasting failure, as a revoked permission would, or make it a network that takes queries and never
// answers.
class WatchedStore final : public test::ForwardingDocumentStore {
public:
    using ForwardingDocumentStore::ForwardingDocumentStore;

    int queriesOpened = 0;
    ErrorCallback failLastQuery;
    bool neverAnswers = false;

    cloud::ListenerHandle listenQuery(cloud::Query query, std::chrono::milliseconds interval, QueryCallback onSnapshot,
                                      ErrorCallback onError) override
    {
        ++queriesOpened;
        failLastQuery = onError;
        if (neverAnswers) {
            return {};
        }
        return ForwardingDocumentStore::listenQuery(std::move(query), interval, std::move(onSnapshot),
                                                    std::move(onError));
    }
};

Map promotionDoc(const char* nameEn, std::int64_t percentOff, bool active = true)
{
    return {{QStringLiteral("name_ar"), Value(QStringLiteral("عرض"))},
            {QStringLiteral("name_en"), Value(QString::fromUtf8(nameEn))},
            {QStringLiteral("type"), Value(QStringLiteral("order_percent_off"))},
            {QStringLiteral("percentOff"), Value(percentOff)},
            {QStringLiteral("active"), Value(active)}};
}

class PromotionsFeedTest : public test::EmulatorTest {
protected:
    void SetUp() override
    {
        EmulatorTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        m_store = std::make_unique<WatchedStore>(m_cloud->store());
        startFeed();
    }

    // The feed as the program makes it at start, over this device's preferences.
    void startFeed()
    {
        m_active.reset();
        m_feed = std::make_unique<PromotionsFeed>(m_session, *m_store, m_cloud->preferences(), m_cloud->clock(), kPoll);
        m_active = std::make_unique<ActivePromotions>(*m_feed);
    }

    QStringList activeNames() const
    {
        QStringList names;
        for (const Promotion& promotion : m_active->value()) {
            names.append(promotion.id + QLatin1Char(':') + promotion.nameEn);
        }
        return names;
    }

    bool afterPoll(const QStringList& expected)
    {
        m_cloud->clock().advance(kPoll.count());
        return test::waitUntil([&] { return activeNames() == expected; });
    }

    static constexpr std::chrono::milliseconds kPoll{10'000};
    PosSessionNotifier m_session;
    std::unique_ptr<WatchedStore> m_store;
    std::unique_ptr<PromotionsFeed> m_feed;
    std::unique_ptr<ActivePromotions> m_active;
};

TEST_F(PromotionsFeedTest, FollowsTheTenantsActivePromotionsAndLeavesOutWhatItCannotRead)
{
    m_cloud->put(QStringLiteral("tenants/t1/promotions/p2"), promotionDoc("Lunch", 10));
    Map withOwnId = promotionDoc("Dinner", 15);
    withOwnId[QStringLiteral("id")] = Value(QStringLiteral("not-the-document-id"));
    m_cloud->put(QStringLiteral("tenants/t1/promotions/p1"), withOwnId);
    m_cloud->put(QStringLiteral("tenants/t1/promotions/p3"), promotionDoc("Retired", 50, false));
    Map wronglyTyped = promotionDoc("Broken", 20);
    wronglyTyped[QStringLiteral("productId")] = Value(42);
    m_cloud->put(QStringLiteral("tenants/t1/promotions/p4"), wronglyTyped);
    Map unknownType = promotionDoc("Mystery", 90);
    unknownType[QStringLiteral("type")] = Value(QStringLiteral("happy_hour"));
    m_cloud->put(QStringLiteral("tenants/t1/promotions/p5"), unknownType);
    m_cloud->put(QStringLiteral("tenants/t2/promotions/other"), promotionDoc("Elsewhere", 5));

    EXPECT_TRUE(m_active->value().isEmpty());
    EXPECT_EQ(m_store->queriesOpened, 0);
    m_session.setTenant(QStringLiteral("t1"));
    ASSERT_TRUE(test::waitUntil([&] { return m_feed->value().isReady(); }));
    EXPECT_EQ(activeNames(), (QStringList{QStringLiteral("p1:Dinner"), QStringLiteral("p2:Lunch")}));
    EXPECT_EQ(m_active->value()[0].percentOff, 15);

    // An edit arrives at the next poll, and so does a promotion switched on.
    m_cloud->put(QStringLiteral("tenants/t1/promotions/p2"), promotionDoc("Lunch special", 12));
    m_cloud->merge(QStringLiteral("tenants/t1/promotions/p3"), {{QStringLiteral("active"), Value(true)}});
    EXPECT_TRUE(
        afterPoll({QStringLiteral("p1:Dinner"), QStringLiteral("p2:Lunch special"), QStringLiteral("p3:Retired")}));

    // Another branch of the same tenant keeps the list while its new query starts.
    const int queries = m_store->queriesOpened;
    m_session.selectBranch(QStringLiteral("b2"), QStringLiteral("Mall"));
    EXPECT_EQ(m_store->queriesOpened, queries + 1);
    EXPECT_EQ(m_active->value().size(), 3);

    // A lasting failure keeps the last good list; another tenant starts from nothing.
    m_store->failLastQuery(cloud::CloudError(cloud::codes::PermissionDenied, QStringLiteral("revoked")));
    EXPECT_TRUE(m_feed->value().hasFailed());
    EXPECT_EQ(m_active->value().size(), 3);
    m_session.setTenant(QStringLiteral("t2"));
    EXPECT_TRUE(m_active->value().isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return activeNames() == QStringList{QStringLiteral("other:Elsewhere")}; }));
}

TEST_F(PromotionsFeedTest, WithoutATenantThereIsNoQueryAndNoPromotion)
{
    EXPECT_TRUE(m_feed->value().isReady());
    EXPECT_TRUE(m_feed->value().data->isEmpty());
    m_session.selectBranch(QStringLiteral("b1"), QStringLiteral("Downtown"));
    m_session.signOut();
    EXPECT_EQ(m_store->queriesOpened, 0);
    EXPECT_TRUE(m_active->value().isEmpty());
}

// A till started while its cloud cannot be read prices by the list it last had, as the tills that reach the
// cloud do.
class OfflineAndBackPromotions : public PromotionsFeedTest {};

TEST_F(OfflineAndBackPromotions, TheLastListServesWhenTheCloudDoesNotAnswerInTime)
{
    m_cloud->put(QStringLiteral("tenants/t1/promotions/p1"), promotionDoc("Dinner", 15));
    m_session.setTenant(QStringLiteral("t1"));
    ASSERT_TRUE(test::waitUntil([&] { return activeNames() == QStringList{QStringLiteral("p1:Dinner")}; }));
    const QStringList lastList{QStringLiteral("p1:Dinner")};

    struct Case {
        const char* name;
        QString tenantId;
        bool refused;  // the query is refused at once; otherwise it is never answered
        QStringList served;
    };
    const Case cases[] = {
        {"no answer", "t1", false, lastList},
        {"refused", "t1", true, lastList},
        {"no list kept for this restaurant", "t2", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_store->neverAnswers = true;
        m_session.setTenant(c.tenantId);
        startFeed();  // the program starts again
        EXPECT_TRUE(m_feed->value().isLoading());
        EXPECT_TRUE(m_active->value().isEmpty());
        if (c.refused) {
            m_store->failLastQuery(cloud::CloudError(cloud::codes::PermissionDenied, QStringLiteral("no identity")));
        } else {
            m_cloud->clock().advance(DeviceCopy<PromotionList>::kCloudWaitMs - 1);
            EXPECT_TRUE(m_active->value().isEmpty()) << "the cloud is given its moment";
            m_cloud->clock().advance(1);
        }
        EXPECT_EQ(activeNames(), c.served);
    }
}

}  // namespace
}  // namespace velbay
