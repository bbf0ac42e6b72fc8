// The tenant's payment methods as the payment sheet offers them, read from the emulator.
#include "core/repositories/payment_methods_repository.h"

#include "core/cloud/cloud_await.h"
#include "core/repositories/document_fields.h"
#include "support/document_fields.h"
#include "support/emulator_test.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

using cloud::Array;
using cloud::Null;
using test::fields;

// Seeds payment method documents for tenant t1 in the emulator and checks what comes back through
// the repository, then through the provider built on it. The fixture's put and list work on the
// same tenant, so a test writes documents by id and then reads the whole list in one call. Two
// tests need no emulator and build PaymentMethod records directly. In the last test the tenant
// comes from the session, and each later change to the documents is followed by reload() before
// the provider's value is checked again.
class PaymentMethodsRepositoryTest : public test::EmulatorTest {
protected:
    void put(const char* id, const cloud::Map& data)
    {
        m_cloud->put(QStringLiteral("tenants/t1/config/paymentMethods/items/") + QString::fromUtf8(id), data);
    }
    QList<PaymentMethod> list()
    {
        return test::await(m_cloud->container().read(paymentMethodsRepositoryProvider).list(QStringLiteral("t1")));
    }
};

TEST_F(PaymentMethodsRepositoryTest, ReadsActiveMethodsWithTheirChannelsByName)
{
    // There is no "active" member here, yet the card is expected below: a method is dropped only
    // for a boolean false.
    put("card", fields({{"name", "Card"}, {"name_ar", "بطاقة"}, {"cashLike", false}, {"channelIds", Array{}}}));
    // Elements that are not text are left out of the channel list, so these four give ch_app and
    // ch_web.
    put("cod", fields({{"name", "App COD"},
                       {"cashLike", true},
                       {"channelIds", Array{"ch_app", 5, Null{}, "ch_web"}},
                       {"active", true}}));
    // Text is not converted to a boolean: "true" leaves cashLike false, and "false" does not
    // switch the method off. A null channelIds reads as an empty list.
    put("wallet", fields({{"name", "wallet"}, {"cashLike", "true"}, {"channelIds", Null{}}, {"active", "false"}}));
    put("voucher", fields({{"name", "Voucher"}, {"active", false}}));
    // An Arabic name alone is not enough; without "name" the document is left out and the read
    // still succeeds.
    put("nameless", fields({{"name_ar", "بدون اسم"}, {"cashLike", true}}));
    put("old", fields({{"name", "Old"}, {"active", Null{}}, {"name_ar", false}}));

    // The order is that of the names, not the ids: App COD comes before Card although "card" sorts
    // before "cod".
    const QList<PaymentMethod> expected{
        {QStringLiteral("cod"),
         QStringLiteral("App COD"),
         QString(),
         true,
         {QStringLiteral("ch_app"), QStringLiteral("ch_web")}},
        {QStringLiteral("card"), QStringLiteral("Card"), QStringLiteral("بطاقة"), false, {}},
        {QStringLiteral("old"), QStringLiteral("Old"), QString(), false, {}},
        {QStringLiteral("wallet"), QStringLiteral("wallet"), QString(), false, {}},
    };
    EXPECT_EQ(list(), expected);
}

TEST_F(PaymentMethodsRepositoryTest, ChannelIdsThatAreNotAnArrayFailTheRead)
{
    put("card", fields({{"name", "Card"}}));
    // A single text is not taken as a list of one. The well-formed card does not save the read:
    // the whole call throws.
    put("cod", fields({{"name", "App COD"}, {"channelIds", "ch_app"}}));
    EXPECT_THROW(list(), DocumentTypeError);
}

TEST(PaymentMethodsRepositoryRecordTest, ShowsForTheChannelsItIsLimitedTo)
{
    const PaymentMethod everywhere{QStringLiteral("card"), QStringLiteral("Card"), QString(), false, {}};
    const PaymentMethod appOnly{
        QStringLiteral("cod"), QStringLiteral("COD"), QString(), true, {QStringLiteral("ch_app")}};
    struct Case {
        const PaymentMethod& method;
        std::optional<QString> channel;
        bool shows;
    };
    // An empty channel list means no limit, so it shows even without a channel. A limited method
    // needs a channel that is in its list, so neither nullopt nor an empty id will do.
    const Case cases[] = {
        {everywhere, std::nullopt, true},
        {everywhere, QStringLiteral("ch_web"), true},
        {appOnly, QStringLiteral("ch_app"), true},
        {appOnly, QStringLiteral("ch_web"), false},
        {appOnly, std::nullopt, false},
        {appOnly, QString(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.method.showsForChannel(c.channel), c.shows)
            << c.method.id.toStdString() << " for " << c.channel.value_or(QStringLiteral("<none>")).toStdString();
    }
}

TEST(PaymentMethodsRepositoryRecordTest, TheFallbackIsCashInTheDrawer)
{
    const PaymentMethod cash = PaymentMethod::cash();
    EXPECT_EQ(cash.id, QStringLiteral("cash"));
    EXPECT_EQ(cash.displayName(false), QStringLiteral("Cash"));
    EXPECT_EQ(cash.displayName(true), QStringLiteral("نقدي"));
    EXPECT_TRUE(cash.cashLike);
    EXPECT_TRUE(cash.channelIds.isEmpty());
}

TEST_F(PaymentMethodsRepositoryTest, TheProviderOffersCashWhenNoMethodIsListedAndReportsAFailedRead)
{
    // The only document is switched off, so the repository's list is empty and the provider puts
    // the cash method in its place.
    put("voucher", fields({{"name", "Voucher"}, {"active", false}}));
    auto& methods = m_cloud->container().read(paymentMethodsProvider);
    m_cloud->container().read(posSessionProvider).setTenant(QStringLiteral("t1"));
    ASSERT_TRUE(test::waitUntil([&] { return methods.value().isReady(); }));
    EXPECT_EQ(*methods.value().data, QList<PaymentMethod>{PaymentMethod::cash()});

    put("card", fields({{"name", "Card"}}));
    methods.reload();
    ASSERT_TRUE(test::waitUntil([&] { return methods.value().isReady(); }));
    // The fallback is not added to listed methods: one card in the cloud gives exactly one entry.
    EXPECT_EQ(methods.value().data->size(), 1);
    EXPECT_EQ(methods.value().data->at(0).id, QStringLiteral("card"));

    put("cod", fields({{"name", "COD"}, {"channelIds", "ch_app"}}));
    methods.reload();
    ASSERT_TRUE(test::waitUntil([&] { return methods.value().hasFailed(); }));
    // A failed read must stay visible as an error that names the member, and not turn into the
    // cash fallback.
    EXPECT_TRUE(methods.value().error.contains(QStringLiteral("channelIds")));
}

}  // namespace
}  // namespace velbay
