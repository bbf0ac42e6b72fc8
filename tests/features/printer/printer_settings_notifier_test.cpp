// The printer settings of the session's branch against the emulator and a temporary preferences file:
// where the value comes from, what is cached, and that edits and pushes neither lose nor reorder a save.
#include "features/printer/printer_settings_notifier.h"
#include "core/cloud/cloud_await.h"
#include "support/branch_session.h"
#include "support/cloud_clients.h"
#include "support/emulator_test.h"
#include "support/network_drain.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velbay {
namespace {

using cloud::Array;
using cloud::Map;
using cloud::Value;

// Each test seeds the cloud document, the preferences or both, signs in at a branch, waits for the
// notifier to stop loading and compares its value with the cloud's and the device's copies.
// Seeding comes before the sign-in, because the sign-in decides which branch's document and cache
// key are read. A save is checked in two steps: awaiting it covers the notifier's value and the
// cached copy, while isPushing() turning false marks the point from which the cloud copy and the
// unpushed mark can be checked. Two tests use a container with an unreachable store to play a till
// without a network.
const QString kTenant = QStringLiteral("t1");
const QString kCacheDowntown = QStringLiteral("velbay.printer_settings_v2.br_downtown");
const QString kUnpushedDowntown = QStringLiteral("velbay.printer_settings_v2_unpushed.br_downtown");

// The width is 48 because a stored device without a width reads back as 32: a width lost on the
// way through JSON then shows up as an unequal device.
PrinterDevice printer(const QString& id, const QString& host = {})
{
    PrinterDevice device;
    device.id = id;
    device.name = id;
    device.host = host;
    device.paperWidthChars = 48;
    return device;
}

// Going through toJson() gives the seeded document the same members that
// PrinterSettings::fromJson() reads, so the tests need no second description of the format.
Map documentOf(const PrinterSettings& settings)
{
    return cloud::mapFromJson(nlohmann::json(settings.toJson()));
}

// The tenant is spelled out here and has to stay equal to kTenant; otherwise the tests would seed
// and read documents of a tenant the session is not signed in to.
QString documentPath(const QString& branch)
{
    return QStringLiteral("tenants/t1/config/printers/branches/") + branch;
}

// True says only that loading has ended, not that it ended with a value. The result has to be
// asserted before current() is dereferenced.
bool loaded(PrinterSettingsNotifier& holder)
{
    return test::waitUntil([&holder] { return !holder.value().isLoading(); });
}

class PrinterConfigHolderTest : public test::EmulatorTest {
protected:
    // Looks the notifier up on each call instead of keeping a reference, so a test can still
    // override preferencesProvider before the first use.
    PrinterSettingsNotifier& holder() { return m_cloud->container().read(printerSettingsProvider); }
    void signIn(const QString& branch = QStringLiteral("br_downtown"))
    {
        test::signInAtBranch(m_cloud->container(), kTenant, branch);
    }
    // Reads the store directly rather than through the notifier, so it shows what a push really
    // wrote. No document gives nullopt, which is not the same as an empty document: that one
    // parses to settings without printers.
    std::optional<PrinterSettings> inCloud(const QString& branch = QStringLiteral("br_downtown"))
    {
        const cloud::DocumentSnapshot snapshot = m_cloud->get(documentPath(branch));
        if (!snapshot.exists) {
            return std::nullopt;
        }
        return PrinterSettings::fromJson(cloud::valueToJson(Value(snapshot.data)));
    }
    // An absent key gives nullopt, but text that is not JSON makes parse() throw, so this is for
    // keys expected to hold a readable copy.
    std::optional<PrinterSettings> cached(const QString& key = kCacheDowntown)
    {
        const auto text = m_cloud->preferences().string(key);
        return text ? std::optional(PrinterSettings::fromJson(nlohmann::json::parse(text->toStdString())))
                    : std::nullopt;
    }
};

TEST_F(PrinterConfigHolderTest, WhereTheValueComesFrom)
{
    const PrinterSettings inCloudSettings{QStringLiteral("http://10.0.0.2:9101"), {printer("k", "10.0.0.9")}};
    const PrinterSettings cachedSettings{QStringLiteral("http://cached:9101"), {printer("cached")}};
    // A nullopt document writes nothing, while Map{} writes a document without fields; the first
    // can end in the two built-in printers, the second in none. The malformed row puts the number
    // 9101 where the address text belongs, which fails the whole read and sends the notifier to
    // the cache.
    const struct {
        const char* name;
        std::optional<Map> document;
        std::optional<QString> cache;
        PrinterSettings expected;
        bool cachedAfter;  // the value is the device's copy afterwards
    } cases[] = {
        {"the cloud document", documentOf(inCloudSettings), std::nullopt, inCloudSettings, true},
        {"the cloud wins over the cache", documentOf(inCloudSettings),
         QString::fromStdString(cachedSettings.toJson().dump()), inCloudSettings, true},
        {"an empty document is no printers, not the built-in default", Map{}, std::nullopt, PrinterSettings{}, true},
        {"no document: the cache", std::nullopt, QString::fromStdString(cachedSettings.toJson().dump()), cachedSettings,
         true},
        {"no document and no cache: the built-in default", std::nullopt, std::nullopt,
         PrinterSettings::builtInDefault(), false},
        {"a malformed document: the cache", Map{{QStringLiteral("bridgeBaseUrl"), Value(9101)}},
         QString::fromStdString(cachedSettings.toJson().dump()), cachedSettings, true},
        {"a cache that is not JSON: the built-in default", std::nullopt, QStringLiteral("{not json"),
         PrinterSettings::builtInDefault(), false},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets a branch of its own, br_case1 onwards, because they share one container
        // and one store: a document or cached copy left by an earlier row would otherwise decide a
        // later one.
        const QString branch = QStringLiteral("br_case%1").arg(++number);
        const QString cacheKey = QStringLiteral("velbay.printer_settings_v2.") + branch;
        if (c.document) {
            m_cloud->put(documentPath(branch), *c.document);
        }
        if (c.cache) {
            m_cloud->preferences().setString(cacheKey, *c.cache);
        }
        signIn(branch);
        ASSERT_TRUE(loaded(holder()));
        ASSERT_TRUE(holder().value().isReady());
        EXPECT_EQ(*holder().current(), c.expected);
        // The rows that end in the built-in default are not compared; one of them seeds the key
        // with text that cached() cannot parse.
        if (c.cachedAfter) {
            EXPECT_EQ(cached(cacheKey), c.expected);
        }
    }
}

TEST_F(PrinterConfigHolderTest, AnEmptyBranchUsesTheDefaultDocumentAndCacheKey)
{
    const PrinterSettings settings{PrinterSettings::kDefaultBridgeBaseUrl, {printer("shared", "10.0.0.3")}};
    m_cloud->put(documentPath(QStringLiteral("_default")), documentOf(settings));
    // An empty branch id must turn into _default in both the document path and the preference key.
    signIn(QString());
    ASSERT_TRUE(loaded(holder()));
    EXPECT_EQ(holder().current(), settings);
    EXPECT_EQ(cached(QStringLiteral("velbay.printer_settings_v2._default")), settings);
}

TEST_F(PrinterConfigHolderTest, AnEditMadeDuringTheLoadStartsFromTheLoadedValue)
{
    m_cloud->put(documentPath(QStringLiteral("br_downtown")),
                 documentOf({PrinterSettings::kDefaultBridgeBaseUrl, {printer("a", "10.0.0.1"), printer("b")}}));
    signIn();
    // Proves that the next edit really is issued before the document has arrived. Had it started
    // from an empty or default value, printers a and b would be missing from the result and the
    // save would remove them from the cloud too.
    ASSERT_TRUE(holder().value().isLoading());
    test::await(holder().upsertDevice(printer("c", "10.0.0.3")));
    const QList<PrinterDevice> expected{printer("a", "10.0.0.1"), printer("b"), printer("c", "10.0.0.3")};
    EXPECT_EQ(holder().current()->devices, expected);
    test::await(holder().upsertDevice(printer("a", "10.0.0.99")));
    EXPECT_EQ(holder().current()->devices.first(), printer("a", "10.0.0.99")) << "an existing id keeps its place";
    test::await(holder().removeDevice(QStringLiteral("b")));
    // The blanks around the address are there to be trimmed: the expected value has none.
    test::await(holder().setBridgeUrl(QStringLiteral("  http://10.0.0.5:9101 ")));
    const PrinterSettings final{QStringLiteral("http://10.0.0.5:9101"),
                                {printer("a", "10.0.0.99"), printer("c", "10.0.0.3")}};
    EXPECT_EQ(holder().current(), final);
    EXPECT_EQ(cached(), final);
    // An awaited edit can return while its push is still running, so the cloud is read only after
    // the pushes have ended.
    ASSERT_TRUE(test::waitUntil([this] { return !holder().isPushing(); }));
    EXPECT_EQ(inCloud(), final) << "the last save lands last";
    EXPECT_FALSE(m_cloud->preferences().contains(kUnpushedDowntown));
}

TEST_F(PrinterConfigHolderTest, QuickSavesLandInTheirOrder)
{
    signIn();
    ASSERT_TRUE(loaded(holder()));
    std::vector<QCoro::Task<void>> saves;
    for (int i = 1; i <= 5; ++i) {
        saves.push_back(holder().save({QStringLiteral("http://10.0.0.%1:9101").arg(i), {}}));
    }
    for (auto& save : saves) {
        test::await(std::move(save));
    }
    ASSERT_TRUE(test::waitUntil([this] { return !holder().isPushing(); }));
    EXPECT_EQ(inCloud()->bridgeBaseUrl, QStringLiteral("http://10.0.0.5:9101"));
}

TEST_F(PrinterConfigHolderTest, ASaveThatNeverReachedTheCloudIsPushedAtTheNextLoad)
{
    // The first till runs offline, on the preferences file the second one opens afterwards.
    QTemporaryDir folder;
    const QString preferencesFile = folder.filePath(QStringLiteral("preferences.ini"));
    const PrinterSettings offlineEdit{PrinterSettings::kDefaultBridgeBaseUrl, {printer("offline", "10.0.0.7")}};
    {
        // The inner scope ends the first till before the second opens the same file, so the
        // preferences are all that carries the edit across.
        test::TestContainer offline;
        QNetworkAccessManager network;
        offline.container().overrideProvider(
            preferencesProvider, [&](Container&) { return std::make_unique<Preferences>(preferencesFile); });
        test::useUnreachableStore(offline.container(), network);
        test::signInAtBranch(offline.container(), kTenant, QStringLiteral("br_downtown"));
        PrinterSettingsNotifier& till = offline.container().read(printerSettingsProvider);
        ASSERT_TRUE(loaded(till));
        EXPECT_EQ(till.current(), PrinterSettings::builtInDefault()) << "unreachable store, no cache";
        test::await(till.save(offlineEdit));
        // Pushing also ends when the store cannot be reached; what remains is the unpushed mark in
        // the preferences, which the next load goes by.
        ASSERT_TRUE(test::waitUntil([&till] { return !till.isPushing(); }));
        EXPECT_TRUE(offline.preferences().contains(kUnpushedDowntown));
        // The network manager is declared after the container and so destroyed before it; open
        // requests are ended while both still exist.
        test::abortInFlight(network);
    }

    // A cloud document normally wins over the cache, so this older one makes sure that only the
    // unpushed mark can explain the offline edit coming out on top.
    m_cloud->put(documentPath(QStringLiteral("br_downtown")),
                 documentOf({PrinterSettings::kDefaultBridgeBaseUrl, {printer("older", "10.0.0.1")}}));
    m_cloud->container().overrideProvider(preferencesProvider,
                                          [&](Container&) { return std::make_unique<Preferences>(preferencesFile); });
    signIn();
    ASSERT_TRUE(loaded(holder()));
    EXPECT_EQ(holder().current(), offlineEdit) << "the unpushed edit, not the cloud's older copy";
    // The load itself starts the push, with no new save from the test; once it has landed, the
    // mark must be gone or later loads would keep preferring the local copy.
    ASSERT_TRUE(test::waitUntil([this] { return !holder().isPushing(); }));
    EXPECT_EQ(inCloud(), offlineEdit);
    EXPECT_FALSE(m_cloud->preferences().contains(kUnpushedDowntown));
}

TEST_F(PrinterConfigHolderTest, ACacheThatCannotBeWrittenKeepsTheCloudValue)
{
    // A folder where the preferences file should be: every write fails.
    QTemporaryDir folder;
    m_cloud->container().overrideProvider(preferencesProvider,
                                          [&](Container&) { return std::make_unique<Preferences>(folder.path()); });
    const PrinterSettings settings{PrinterSettings::kDefaultBridgeBaseUrl, {printer("k", "10.0.0.9")}};
    m_cloud->put(documentPath(QStringLiteral("br_downtown")), documentOf(settings));
    signIn();
    ASSERT_TRUE(loaded(holder()));
    EXPECT_EQ(holder().current(), settings);
    // The same write failure is treated differently by its origin: a load goes on with the cloud's
    // value, whereas an edit hands the error to whoever awaits it.
    EXPECT_THROW(test::await(holder().upsertDevice(printer("new"))), PreferencesError);
}

TEST(PrinterConfigOfflineTest, WithoutCloudTheCacheServesAndAnUnreadableStoreStillGivesSettings)
{
    test::TestContainer till;
    QNetworkAccessManager network;
    test::useUnreachableStore(till.container(), network);
    const PrinterSettings cachedSettings{PrinterSettings::kDefaultBridgeBaseUrl, {printer("cached", "10.0.0.4")}};
    till.preferences().setString(kCacheDowntown, QString::fromStdString(cachedSettings.toJson().dump()));
    PrinterSettingsNotifier& holder = till.container().read(printerSettingsProvider);

    test::signInAtBranch(till.container(), kTenant, QStringLiteral("br_downtown"));
    ASSERT_TRUE(loaded(holder));
    EXPECT_EQ(holder.current(), cachedSettings);

    // A branch id that cannot even name a preference: printing still has settings to work from.
    test::signInAtBranch(till.container(), kTenant, QStringLiteral("a/b"));
    ASSERT_TRUE(loaded(holder));
    // The notifier is the one that just held br_downtown's printers, so this also shows that one
    // branch's settings do not carry over to the next.
    EXPECT_EQ(holder.current(), PrinterSettings::builtInDefault());
    test::abortInFlight(network);
}

}  // namespace
}  // namespace velbay
