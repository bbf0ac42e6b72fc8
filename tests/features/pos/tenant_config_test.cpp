// The tenant configuration: the strict reading of the receipt and branch documents, the live
// notifier following edits of both on the emulator, and its copies serving a till started offline.
#include "core/models/cart.h"
#include "core/session/tenant_config_notifier.h"

#include "core/cloud/bearer_source.h"
#include "core/cloud/firestore_store.h"
#include "core/db/app_database_provider.h"
#include "support/cloud_clients.h"
#include "support/emulator_test.h"
#include "support/event_loop.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velbay {
namespace {

using cloud::Array;
using cloud::Map;
using cloud::Value;

// Reads receipt and branch documents into a TenantConfig and checks the result by value, first
// from maps built in the test, then through the notifier against the emulator. The notifier joins
// two sources, the receipt of the tenant and the document of the selected branch, and keeps copies
// of both in the database. The offline tests build further notifiers over that same database with
// a store that can reach nothing, so what they show comes from stored copies. The live tests write
// documents, choose tenant and branch, and then wait for the values to arrive.
TenantConfig initialFor(const QString& branchName)
{
    TenantConfig initial;
    initial.branchName = branchName;
    return initial;
}

TEST(TenantConfigReceiptTest, ValuesOfTheWrongTypeFallBackToTheirDefaults)
{
    const TenantConfig initial = initialFor(QStringLiteral("Downtown"));
    struct Case {
        const char* name;
        Map doc;
        std::function<bool(const TenantConfig&)> holds;
    };
    // A value counts when both its type and its spelling fit; otherwise the default stands. So EN
    // is not en and gives ar, and the text 58 is not a number and gives 80, while 58.0 is one and
    // gives 58. The switches are as strict: showLogo stays true although the text says false, and
    // a 1 for pricesIncludeVat gives false.
    const Case cases[] = {
        {"language EN in capitals reads as ar",
         {{QStringLiteral("receiptLanguage"), Value(QStringLiteral("EN"))}},
         [](const TenantConfig& c) { return c.defaultLanguage == QStringLiteral("ar"); }},
        {"language en",
         {{QStringLiteral("receiptLanguage"), Value(QStringLiteral("en"))}},
         [](const TenantConfig& c) { return c.defaultLanguage == QStringLiteral("en"); }},
        {"ar with empty Arabic name takes the English one",
         {{QStringLiteral("businessName_ar"), Value(QString())},
          {QStringLiteral("businessName"), Value(QStringLiteral("Velbay"))}},
         [](const TenantConfig& c) { return c.businessName == QStringLiteral("Velbay"); }},
        {"no name at all takes the branch name",
         {},
         [](const TenantConfig& c) { return c.businessName == QStringLiteral("Downtown"); }},
        {"en prefers the English header",
         {{QStringLiteral("receiptLanguage"), Value(QStringLiteral("en"))},
          {QStringLiteral("headerText"), Value(QStringLiteral("Welcome"))},
          {QStringLiteral("headerText_ar"), Value(QStringLiteral("أهلا"))}},
         [](const TenantConfig& c) { return c.receiptHeader == QStringLiteral("Welcome"); }},
        {"paper width 58 as text reads as 80",
         {{QStringLiteral("paperWidthMm"), Value(QStringLiteral("58"))}},
         [](const TenantConfig& c) { return c.paperWidthMm == 80; }},
        {"paper width 58.0 is 58",
         {{QStringLiteral("paperWidthMm"), Value(58.0)}},
         [](const TenantConfig& c) { return c.paperWidthMm == 58; }},
        {"text scale Large reads as 1.0",
         {{QStringLiteral("textScale"), Value(QStringLiteral("Large"))}},
         [](const TenantConfig& c) { return c.textScale == 1.0; }},
        {"text scale xlarge",
         {{QStringLiteral("textScale"), Value(QStringLiteral("xlarge"))}},
         [](const TenantConfig& c) { return c.textScale == 1.4; }},
        {"showLogo as text keeps true",
         {{QStringLiteral("showLogo"), Value(QStringLiteral("false"))}},
         [](const TenantConfig& c) { return c.showLogo; }},
        {"showBarcode true",
         {{QStringLiteral("showBarcode"), Value(true)}},
         [](const TenantConfig& c) { return c.showBarcode; }},
        {"empty tax number is none",
         {{QStringLiteral("taxRegistrationNumber"), Value(QString())}},
         [](const TenantConfig& c) { return !c.taxRegistrationNumber; }},
        {"pricesIncludeVat as a number is false",
         {{QStringLiteral("pricesIncludeVat"), Value(1)}},
         [](const TenantConfig& c) { return !c.pricesIncludeVat; }},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.holds(TenantConfig::fromReceiptDoc(c.doc, initial))) << c.name;
    }
}

TEST(TenantConfigTaxTest, BranchTaxesAreReadLeniently)
{
    // Of the eleven entries four are kept. A percent may be a number or text with spaces around
    // it, and must lie from 0 to 100, both ends included: 14, 0, 12.5 and 100 pass, while -1,
    // 100.5, 1e300, nan, ten and a missing percent cost the entry its place. An entry that is not
    // a map is dropped as well.
    const Map doc{
        {QStringLiteral("taxEnabled"), Value(QStringLiteral("true"))},
        {QStringLiteral("taxInclusive"), Value(true)},
        {QStringLiteral("taxes"),
         Value(Array{
             Value(Map{{QStringLiteral("nameEn"), Value(QStringLiteral("VAT"))},
                       {QStringLiteral("percent"), Value(QStringLiteral(" 14 "))}}),
             Value(Map{{QStringLiteral("nameEn"), Value(QStringLiteral("Minus"))},
                       {QStringLiteral("percent"), Value(-1)}}),
             Value(Map{{QStringLiteral("nameEn"), Value(QStringLiteral("Missing"))}}),
             Value(Map{{QStringLiteral("nameEn"), Value(QStringLiteral("Words"))},
                       {QStringLiteral("percent"), Value(QStringLiteral("ten"))}}),
             Value(Map{{QStringLiteral("nameEn"), Value(QStringLiteral("NaN"))},
                       {QStringLiteral("percent"), Value(QStringLiteral("nan"))}}),
             Value(
                 Map{{QStringLiteral("nameAr"), Value(QStringLiteral("صفر"))}, {QStringLiteral("percent"), Value(0)}}),
             Value(QStringLiteral("not a map")),
             Value(Map{{QStringLiteral("nameEn"), Value(7)}, {QStringLiteral("percent"), Value(12.5)}}),
             Value(Map{{QStringLiteral("nameEn"), Value(QStringLiteral("Huge"))},
                       {QStringLiteral("percent"), Value(1e300)}}),
             Value(Map{{QStringLiteral("nameEn"), Value(QStringLiteral("Over"))},
                       {QStringLiteral("percent"), Value(QStringLiteral("100.5"))}}),
             Value(Map{{QStringLiteral("nameEn"), Value(QStringLiteral("Whole"))},
                       {QStringLiteral("percent"), Value(100)}}),
         })},
    };
    const TenantConfig config = TenantConfig{}.withBranchTaxDoc(doc);
    // The document exists, so the taxes count as configured. taxEnabled is off all the same,
    // because it holds the text true and not the boolean; the percents may be text, this switch
    // may not.
    EXPECT_TRUE(config.taxConfigured);
    EXPECT_FALSE(config.taxEnabled);
    EXPECT_TRUE(config.taxInclusive);
    // The order follows the document. The name given as 7 is read as empty and its 12.5 percent
    // still counts, so a broken name does not lose a tax.
    const QList<TenantTax> expected{{QStringLiteral("VAT"), QString(), 14.0},
                                    {QString(), QStringLiteral("صفر"), 0.0},
                                    {QString(), QString(), 12.5},
                                    {QStringLiteral("Whole"), QString(), 100.0}};
    EXPECT_EQ(config.taxes, expected);
    // What is kept can always be totalled, the largest cart included.
    CartState cart;
    cart.taxConfigured = true;
    cart.taxEnabled = true;
    cart.taxes = config.taxes;
    CartLine largest;
    // Quantity and price stand at the cart's limits, and the kept taxes add up to 126.5 percent.
    // The total must come out without throwing, both when the taxes go on top and when they are
    // contained in the prices.
    largest.quantity = kCartMaxQuantity;
    largest.unitPricePiastres = kCartMaxPiastres;
    cart.lines = {largest};
    for (const bool inclusive : {false, true}) {
        cart.taxInclusive = inclusive;
        EXPECT_NO_THROW(cart.totalPiastres()) << inclusive;
    }

    // An empty document is still a document: it configures the branch to have no taxes, which
    // differs from a branch that is not configured and uses the fixed VAT.
    const TenantConfig empty = TenantConfig{}.withBranchTaxDoc({});
    EXPECT_TRUE(empty.taxConfigured);
    EXPECT_TRUE(empty.taxes.isEmpty());
}

TEST(TenantConfigTaxTest, Labels)
{
    // With no name in either language the label is the bare percent, with its fraction kept; a
    // whole 14.0 prints as 14. The extra parentheses keep the commas of the braced value from
    // splitting the macro's arguments.
    EXPECT_EQ((TenantTax{QString(), QString(), 12.5}.label(false)), QStringLiteral("12.5%"));
    EXPECT_EQ((TenantTax{QStringLiteral("VAT"), QStringLiteral("ضريبة"), 14}.label(false)),
              QStringLiteral("VAT (14%)"));
    EXPECT_EQ((TenantTax{QStringLiteral("VAT"), QStringLiteral("ضريبة"), 14}.label(true)),
              QStringLiteral("ضريبة (14%)"));
    EXPECT_EQ((TenantTax{QStringLiteral("Service"), QString(), 12}.label(true)), QStringLiteral("Service (12%)"));
}

TEST(TenantConfigTaxTest, ComputeTaxTakesTheConfigurationsSettings)
{
    TenantConfig config;
    // At 14 percent inside a price of 1000 the net is 1000 / 1.14, about 877, which leaves 123 of
    // tax and the total at 1000. With the flag off below, 140 is put on top, giving 1140.
    config.pricesIncludeVat = true;
    // Not configured: the fixed VAT, contained in the prices when the configuration says so.
    EXPECT_EQ(computeTax(1000, config, false), (TaxOutcome{1000, {{QStringLiteral("VAT (14%)"), 123}}, 123, 1000}));
    config.pricesIncludeVat = false;
    EXPECT_EQ(computeTax(1000, config, false).totalPiastres, 1140);

    config.taxConfigured = true;
    config.taxEnabled = true;
    config.taxInclusive = true;
    config.taxes = {{QStringLiteral("A"), QStringLiteral("أ"), 10}, {QStringLiteral("B"), QString(), 5}};
    // The net is 1000 / 1.15, rounded to 870, which leaves 130 of tax. The two parts are 87 for 10
    // percent and 43 for 5 percent, and they add up to exactly 130. B has no Arabic name, so its
    // English one is printed.
    EXPECT_EQ(computeTax(1000, config, true),
              (TaxOutcome{870, {{QStringLiteral("أ (10%)"), 87}, {QStringLiteral("B (5%)"), 43}}, 130, 1000}));
    config.taxEnabled = false;
    // Configured but switched off means no tax at all. It must not fall back to the fixed VAT,
    // which is for a branch without a configuration.
    EXPECT_EQ(computeTax(1000, config, true), (TaxOutcome{1000, {}, 0, 1000}));
}

// The same till started again at one of tenant t1's branches with the cloud out of reach: each start
// answers once the notifier has read its copies from the database.
class OfflineConfigTill {
public:
    OfflineConfigTill(test::EmulatorContainer& cloud, Preferences& preferences)
        : m_cloud(cloud),
          m_preferences(preferences),
          m_store(unreachable(cloud.settings()), &m_network, &m_bearer, &cloud.clock())
    {
        m_session.setTenant(QStringLiteral("t1"));
    }

    // A call stands for one restart: a fresh notifier with nothing in memory, over a session that
    // keeps its tenant and gets the branch. The notifier works with members of this object, so it
    // must not outlive it.
    std::unique_ptr<TenantConfigNotifier> start(const char* branchId, const char* branchName)
    {
        m_session.selectBranch(QString::fromUtf8(branchId), QString::fromUtf8(branchName));
        AppDatabase& db = m_cloud.container().read(appDatabaseProvider);
        auto notifier = std::make_unique<TenantConfigNotifier>(m_session, m_store, db, m_preferences,
                                                               m_cloud.settings().pollIntervals.configDocument);
        // The empty job goes to the database behind the reads the notifier asked for when it was
        // built, so they are done when it returns. settle() then lets the event loop hand over
        // their results; without the two steps a caller could see the defaults.
        test::await(db.run([](Sql&) {}));
        test::settle();
        return notifier;
    }

private:
    // Takes the settings by value and changes the address in that copy alone. Nothing listens on
    // the closed port, so a connection is refused and the test does not have to wait for a
    // timeout.
    static cloud::CloudSettings unreachable(cloud::CloudSettings settings)
    {
        settings.firestoreOrigin = QStringLiteral("http://127.0.0.1:%1").arg(test::closedLoopbackPort());
        return settings;
    }

    test::EmulatorContainer& m_cloud;
    Preferences& m_preferences;
    PosSessionNotifier m_session;
    QNetworkAccessManager m_network;
    cloud::FixedBearer m_bearer{QStringLiteral("owner")};
    // Declared after m_network and m_bearer, whose addresses it is given: members are built in
    // this order and destroyed in reverse, so both outlast the store.
    cloud::FirestoreDocumentStore m_store;
};

class TenantConfigLiveTest : public test::EmulatorTest {
protected:
    AppDatabase& db() { return m_cloud->container().read(appDatabaseProvider); }
    // Gives a reference to the present value, which changes with the session and the documents. A
    // test that wants to compare later has to take a copy.
    const TenantConfig& config() { return m_cloud->container().read(tenantConfigProvider).value(); }
    // Lets the listeners poll until `condition` holds.
    bool afterPoll(const std::function<bool(const TenantConfig&)>& condition)
    {
        return test::pollUntil(m_cloud->clock(), m_cloud->settings().pollIntervals.configDocument.count(),
                               [&] { return condition(config()); });
    }
};

TEST_F(TenantConfigLiveTest, FollowsEditsOfTheReceiptAndBranchDocuments)
{
    m_cloud->put(QStringLiteral("tenants/t1/config/receipt"),
                 {{QStringLiteral("businessName_ar"), Value(QStringLiteral("فلباي"))},
                  {QStringLiteral("headerText"), Value(QStringLiteral("Welcome"))}});
    m_cloud->put(
        QStringLiteral("tenants/t1/config/branches/items/b1"),
        {{QStringLiteral("taxEnabled"), Value(true)},
         {QStringLiteral("taxes"), Value(Array{Value(Map{{QStringLiteral("nameEn"), Value(QStringLiteral("VAT"))},
                                                         {QStringLiteral("percent"), Value(14)}})})}});
    auto& session = m_cloud->container().read(posSessionProvider);
    session.setTenant(QStringLiteral("t1"));
    session.selectBranch(QStringLiteral("b1"), QStringLiteral("Downtown"));
    // The two documents arrive by separate reads, in either order, so the wait names a field from
    // both.
    ASSERT_TRUE(
        test::waitUntil([&] { return config().taxConfigured && config().businessName == QStringLiteral("فلباي"); }));
    EXPECT_EQ(config().branchName, QStringLiteral("Downtown"));
    // The receipt sets no language, so it is read as Arabic; as there is no Arabic header, the
    // English one is used.
    EXPECT_EQ(config().receiptHeader, QStringLiteral("Welcome"));
    EXPECT_TRUE(config().taxEnabled);
    ASSERT_EQ(config().taxes.size(), 1);

    // A key removed from the receipt goes back to its default at the next snapshot.
    m_cloud->put(QStringLiteral("tenants/t1/config/receipt"),
                 {{QStringLiteral("businessName_ar"), Value(QStringLiteral("فلباي"))}});
    EXPECT_TRUE(afterPoll([](const TenantConfig& c) { return !c.receiptHeader.has_value(); }));
    EXPECT_TRUE(config().taxConfigured);

    // Deleting the branch document takes its taxes away.
    m_cloud->remove(QStringLiteral("tenants/t1/config/branches/items/b1"));
    EXPECT_TRUE(
        afterPoll([](const TenantConfig& c) { return !c.taxConfigured && c.taxes.isEmpty() && !c.taxEnabled; }));
    EXPECT_EQ(config().businessName, QStringLiteral("فلباي"));
}

TEST_F(TenantConfigLiveTest, AnOfflineStartUsesTheLastConfigurationRead)
{
    // City Mall's prices hold 14 % VAT and 12 % service; the receipt names the restaurant and its tax number.
    m_cloud->put(QStringLiteral("tenants/t1/config/receipt"),
                 {{QStringLiteral("businessName_ar"), Value(QStringLiteral("فلباي"))},
                  {QStringLiteral("taxRegistrationNumber"), Value(QStringLiteral("123-456-789"))}});
    const auto tax = [](const char* name, int percent) {
        return Value(Map{{QStringLiteral("nameEn"), Value(QString::fromLatin1(name))},
                         {QStringLiteral("percent"), Value(percent)}});
    };
    m_cloud->put(QStringLiteral("tenants/t1/config/branches/items/mall"),
                 {{QStringLiteral("taxEnabled"), Value(true)},
                  {QStringLiteral("taxInclusive"), Value(true)},
                  {QStringLiteral("taxes"), Value(Array{tax("VAT", 14), tax("Service", 12)})}});
    auto& session = m_cloud->container().read(posSessionProvider);
    session.setTenant(QStringLiteral("t1"));
    session.selectBranch(QStringLiteral("mall"), QStringLiteral("City Mall"));
    ASSERT_TRUE(test::waitUntil([&] { return config().taxConfigured && config().taxRegistrationNumber; }));
    // A copy, since the branch changes below and config() with it. The offline start has to give
    // back a configuration equal to this one.
    const TenantConfig online = config();
    EXPECT_TRUE(online.branchSettingsRead);
    // A branch without a document is read too: the default 14 % is its configuration, not a guess.
    session.selectBranch(QStringLiteral("plain"), QStringLiteral("Plain"));
    ASSERT_TRUE(test::waitUntil([&] { return config().branchSettingsRead; }));
    EXPECT_FALSE(config().taxConfigured);

    // The same till started again with the cloud out of reach, and without the preferences file: the
    // copies live in the database.
    QTemporaryDir newDevice;
    Preferences noPreferences(newDevice.filePath(QStringLiteral("preferences.ini")));
    OfflineConfigTill offline(*m_cloud, noPreferences);
    EXPECT_EQ(offline.start("mall", "City Mall")->value(), online) << "taxes, service and receipt header from the copy";
    EXPECT_TRUE(offline.start("plain", "Plain")->value().branchSettingsRead);
    const TenantConfig never = offline.start("never", "Never read")->value();
    EXPECT_FALSE(never.branchSettingsRead) << "nothing to sell with";
    // The receipt copy is kept per tenant and the branch copy per tenant and branch, so a branch
    // unknown to the till still gets the name.
    EXPECT_EQ(never.businessName, QStringLiteral("فلباي")) << "the tenant's receipt is the same for every branch";

    // A copy that is not what the till writes counts as none.
    const auto spoil = [](Sql& sql) {
        // The pattern hits the branch copy of mall and leaves the receipt and Plain as they are.
        // The text is broken JSON, so the branch has to look unread, and must not pass for one
        // configured without taxes.
        sql.execute(R"(UPDATE "config_copies" SET "fields_json" = '{not json' WHERE "id" LIKE '%/mall')");
    };
    test::await(db().run(spoil));
    EXPECT_FALSE(offline.start("mall", "City Mall")->value().branchSettingsRead);
}

// What an earlier release kept in the device's preferences is moved into the database once, and read
// from there as if this release had written it.
TEST_F(TenantConfigLiveTest, CopiesKeptInThePreferencesMoveIntoTheDatabase)
{
    Preferences& preferences = m_cloud->preferences();
    const QString receiptKey = TenantConfigNotifier::receiptCopyKey(QStringLiteral("t1"));
    const QString mallKey = TenantConfigNotifier::branchCopyKey(QStringLiteral("t1"), QStringLiteral("mall"));
    const QString plainKey = TenantConfigNotifier::branchCopyKey(QStringLiteral("t1"), QStringLiteral("plain"));
    const QString brokenKey = TenantConfigNotifier::branchCopyKey(QStringLiteral("t1"), QStringLiteral("broken"));
    // A copy holds whether the document exists and, if so, its fields in the typed JSON of the
    // Firestore REST interface. There an integer is written as text: the percent below is the text
    // 14 and comes out as 14.0.
    preferences.setString(receiptKey,
                          QStringLiteral(R"({"exists":true,"fields":{"businessName_ar":{"stringValue":"فلباي"},)"
                                         R"("taxRegistrationNumber":{"stringValue":"123-456-789"}}})"));
    preferences.setString(
        mallKey, QStringLiteral(R"({"exists":true,"fields":{"taxEnabled":{"booleanValue":true},"taxInclusive":)"
                                R"({"booleanValue":true},"taxes":{"arrayValue":{"values":[{"mapValue":{"fields":)"
                                R"({"nameEn":{"stringValue":"VAT"},"percent":{"integerValue":"14"}}}}]}}}})"));
    // This says that the branch is known to have no document. It is a real answer and differs from
    // having no copy.
    preferences.setString(plainKey, QStringLiteral(R"({"exists":false})"));
    preferences.setString(brokenKey, QStringLiteral("{not json"));

    OfflineConfigTill offline(*m_cloud, preferences);
    const TenantConfig mall = offline.start("mall", "City Mall")->value();
    EXPECT_TRUE(mall.branchSettingsRead);
    EXPECT_TRUE(mall.taxInclusive);
    ASSERT_EQ(mall.taxes.size(), 1);
    EXPECT_EQ(mall.taxes[0].percent, 14.0);
    EXPECT_EQ(mall.businessName, QStringLiteral("فلباي"));
    EXPECT_EQ(mall.taxRegistrationNumber, QStringLiteral("123-456-789"));
    EXPECT_FALSE(preferences.contains(receiptKey));
    EXPECT_FALSE(preferences.contains(mallKey));
    EXPECT_TRUE(preferences.contains(plainKey)) << "another branch's copy waits for its branch";
    EXPECT_EQ(offline.start("mall", "City Mall")->value(), mall) << "read again, now from the database alone";

    const TenantConfig plain = offline.start("plain", "Plain")->value();
    EXPECT_TRUE(plain.branchSettingsRead) << "known to have no document";
    EXPECT_FALSE(plain.taxConfigured);
    EXPECT_FALSE(preferences.contains(plainKey));

    EXPECT_FALSE(offline.start("broken", "Broken")->value().branchSettingsRead);
    EXPECT_FALSE(preferences.contains(brokenKey)) << "a copy nobody can read is not kept either";

    // A copy the database already holds was read later than one left in the preferences.
    preferences.setString(mallKey, QStringLiteral(R"({"exists":false})"));
    // If the older copy won, mall would come back without its taxes. It loses and is removed all
    // the same, so it cannot come up again at a later start.
    EXPECT_EQ(offline.start("mall", "City Mall")->value(), mall);
    EXPECT_FALSE(preferences.contains(mallKey));
    const auto copies = [](Sql& sql) { return sql.scalar<std::int64_t>(R"(SELECT count(*) FROM "config_copies")", 0); };
    EXPECT_EQ(test::await(db().run(copies)), 3) << "the receipt, City Mall and Plain";
}

TEST_F(TenantConfigLiveTest, EverySessionChangeStartsAgainFromTheDefaults)
{
    m_cloud->put(QStringLiteral("tenants/t1/config/branches/items/b1"),
                 {{QStringLiteral("taxInclusive"), Value(true)}});
    m_cloud->put(QStringLiteral("tenants/t2/config/receipt"),
                 {{QStringLiteral("receiptLanguage"), Value(QStringLiteral("en"))}});
    auto& session = m_cloud->container().read(posSessionProvider);
    EXPECT_EQ(config(), TenantConfig{});  // no tenant: nothing is read
    session.setTenant(QStringLiteral("t1"));
    session.selectBranch(QStringLiteral("b1"), QStringLiteral("Downtown"));
    ASSERT_TRUE(test::waitUntil([&] { return config().taxInclusive; }));

    // Another tenant without that branch: the old branch's taxes do not follow.
    session.setTenant(QStringLiteral("t2"));
    // Checked with no wait in between: the reset happens inside setTenant, before anything of t2
    // has been read.
    EXPECT_FALSE(config().taxConfigured);
    ASSERT_TRUE(test::waitUntil([&] { return config().defaultLanguage == QStringLiteral("en"); }));
    // Asked again after t2's receipt has arrived, as a late answer for t1 must not bring its taxes
    // back.
    EXPECT_FALSE(config().taxInclusive);
    // The selected branch outlasts the change of tenant, and t2's receipt has no business name, so
    // the branch name stands in.
    EXPECT_EQ(config().businessName, QStringLiteral("Downtown"));
}

}  // namespace
}  // namespace velbay
