// The tenant's sales channels as the till lists them, read from the emulator.
#include "core/repositories/channels_repository.h"

#include "core/cloud/cloud_await.h"
#include "support/document_fields.h"
#include "support/emulator_test.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

using cloud::Value;
using test::fields;

// Puts channel documents into the emulator and checks how they come back, both straight from the
// repository and through the provider that follows the session's tenant. list asks the repository
// for tenant t1 and waits for the answer. The provider test instead changes the session and polls
// until the new list is ready. A separate test covers the choice of display name on plain records,
// without the emulator.
class ChannelsRepositoryTest : public test::EmulatorTest {
protected:
    QList<SalesChannel> list()
    {
        return test::await(m_cloud->container().read(channelsRepositoryProvider).list(QStringLiteral("t1")));
    }
};

// A channel needs a name that is text: the one without a name and the one named 12 are dropped.
// The order compares case, so "Zomo" comes before "app".
TEST_F(ChannelsRepositoryTest, ListsNamedChannelsUpperCaseBeforeLowerCase)
{
    const QString items = QStringLiteral("tenants/t1/config/channels/items/");
    m_cloud->put(items + QStringLiteral("c_app"), fields({{"name", "app"}, {"name_ar", "تطبيق"}}));
    m_cloud->put(items + QStringLiteral("c_zomo"), fields({{"name", "Zomo"}}));
    // An Arabic name that is not text is read as empty, and the channel itself is kept.
    m_cloud->put(items + QStringLiteral("c_banana"), fields({{"name", "Banana"}, {"name_ar", 7}}));
    m_cloud->put(items + QStringLiteral("c_nameless"), fields({{"name_ar", "بدون اسم"}}));
    m_cloud->put(items + QStringLiteral("c_numbered"), fields({{"name", 12}}));
    m_cloud->put(QStringLiteral("tenants/t2/config/channels/items/c_other"), fields({{"name", "Other tenant"}}));

    const QList<SalesChannel> expected{
        {QStringLiteral("c_banana"), QStringLiteral("Banana"), QString()},
        {QStringLiteral("c_zomo"), QStringLiteral("Zomo"), QString()},
        {QStringLiteral("c_app"), QStringLiteral("app"), QStringLiteral("تطبيق")},
    };
    EXPECT_EQ(list(), expected);
}

// The argument true asks for the Arabic name, and an empty one gives way to the plain name.
TEST(ChannelsRepositoryRecordTest, DisplayNameFallsBackToTheNameWithoutArabic)
{
    const SalesChannel both{QStringLiteral("c1"), QStringLiteral("Phone"), QStringLiteral("تليفون")};
    const SalesChannel englishOnly{QStringLiteral("c2"), QStringLiteral("Web"), QString()};
    EXPECT_EQ(both.displayName(true), QStringLiteral("تليفون"));
    EXPECT_EQ(both.displayName(false), QStringLiteral("Phone"));
    EXPECT_EQ(englishOnly.displayName(true), QStringLiteral("Web"));
}

TEST_F(ChannelsRepositoryTest, TheProviderFollowsTheSessionsTenantAndReadsAgainOnReload)
{
    m_cloud->put(QStringLiteral("tenants/t1/config/channels/items/c_app"), fields({{"name", "App"}}));
    m_cloud->put(QStringLiteral("tenants/t2/config/channels/items/c_phone"), fields({{"name", "Phone"}}));
    auto& session = m_cloud->container().read(posSessionProvider);
    auto& channels = m_cloud->container().read(channelsProvider);
    // Dereferences the loaded data, so call it only once the provider is ready.
    const auto names = [&] {
        QStringList listed;
        for (const SalesChannel& channel : *channels.value().data) {
            listed.append(channel.name);
        }
        return listed;
    };

    session.setTenant(QStringLiteral("t1"));
    ASSERT_TRUE(test::waitUntil([&] { return channels.value().isReady(); }));
    EXPECT_EQ(names(), QStringList{QStringLiteral("App")});

    session.setTenant(QStringLiteral("t2"));
    // The provider must leave the ready state at once. Otherwise the next wait would end on the
    // list of t1.
    EXPECT_TRUE(channels.value().isLoading());
    ASSERT_TRUE(test::waitUntil([&] { return channels.value().isReady(); }));
    EXPECT_EQ(names(), QStringList{QStringLiteral("Phone")});

    m_cloud->put(QStringLiteral("tenants/t2/config/channels/items/c_web"), fields({{"name", "Web"}}));
    // Here too the wait needs reload to drop the ready state first, or names would still give
    // Phone alone.
    channels.reload();
    ASSERT_TRUE(test::waitUntil([&] { return channels.value().isReady(); }));
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Phone"), QStringLiteral("Web")}));
}

}  // namespace
}  // namespace velbay
