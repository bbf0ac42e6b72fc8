// The reference lists, availability and printer settings of the demo restaurant, read and written as
// its till users, so the emulator's security rules apply.
#include "core/repositories/availability_repository.h"
#include "core/repositories/channels_repository.h"
#include "core/repositories/discounts_repository.h"
#include "core/repositories/expense_categories_repository.h"
#include "core/repositories/expense_items_repository.h"
#include "core/repositories/payment_methods_repository.h"
#include "core/repositories/printer_settings_repository.h"

#include "core/cloud/cloud_await.h"
#include "core/cloud/cloud_error.h"
#include "core/platform/clock.h"
#include "support/emulator_container.h"
#include "support/local_backend_fixture.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

// Reads the demo tenant's seeded data through each repository while signed in as a cashier, so a
// passing list also shows that the security rules let a cashier read it. The fixture signs in
// before each test and hands out that user's document store; repositories are built directly on it
// instead of coming from a container. Two tests also write: one marks a product unavailable, the
// other shows that a save refused to the cashier is accepted from a second user.
const QString kDemo = QStringLiteral("demo");

// Keeps the order of the list, so the comparisons check the repository's sorting as well as its
// content. It works for any record type with an id member.
template <class Record>
QStringList demoIdsOf(const QList<Record>& records)
{
    QStringList ids;
    for (const Record& record : records) {
        ids.append(record.id);
    }
    return ids;
}

class ReferenceDataDemoTest : public test::LocalBackendTest {
protected:
    void SetUp() override
    {
        LocalBackendTest::SetUp();
        // A skip raised in the base SetUp does not end this function, so it has to be checked
        // before signing in to a backend that may not be there.
        if (!IsSkipped()) {
            m_cashier = signIn(kDemo, QStringLiteral("222222"));
        }
    }
    // Usable only after SetUp has signed in, as it dereferences the store of m_cashier.
    cloud::DocumentStore& cashier() { return *m_cashier.store; }

    test::SignedInUser m_cashier;
};

using ChannelsRepositoryDemoTest = ReferenceDataDemoTest;
// The alias gives this repository a suite name of its own over the shared fixture; the tests below
// do the same.
TEST_F(ChannelsRepositoryDemoTest, ACashierListsTheChannels)
{
    const auto channels = test::await(ChannelsRepository(cashier()).list(kDemo));
    EXPECT_EQ(demoIdsOf(channels), (QStringList{"ch_app", "ch_phone", "ch_web"}));
    EXPECT_EQ(channels[1].displayName(true), QStringLiteral("طلب تليفون"));
}

using PaymentMethodsRepositoryDemoTest = ReferenceDataDemoTest;
TEST_F(PaymentMethodsRepositoryDemoTest, ACashierListsTheActiveMethods)
{
    const auto methods = test::await(PaymentMethodsRepository(cashier()).list(kDemo));
    EXPECT_EQ(demoIdsOf(methods), (QStringList{"app_cod", "card", "cash", "wallet"}));
    // app_cod is limited to some channels: it shows for ch_app and not for ch_web.
    EXPECT_TRUE(methods[0].showsForChannel(QStringLiteral("ch_app")));
    EXPECT_FALSE(methods[0].showsForChannel(QStringLiteral("ch_web")));
    EXPECT_TRUE(methods[2].cashLike);
}

using DiscountsRepositoryDemoTest = ReferenceDataDemoTest;
TEST_F(DiscountsRepositoryDemoTest, ACashierListsTheActiveDiscounts)
{
    const auto discounts = test::await(DiscountsRepository(cashier()).listActive(kDemo));
    EXPECT_EQ(demoIdsOf(discounts), (QStringList{"d_fifty", "d_loyal", "d_staff"}));
    // On an amount of 3000, d_fifty takes off all 3000, while d_staff takes off 600, a fifth of
    // it.
    EXPECT_EQ(discounts[0].amountFor(3000), 3000);
    EXPECT_EQ(discounts[2].amountFor(3000), 600);
}

using ExpenseItemsRepositoryDemoTest = ReferenceDataDemoTest;
TEST_F(ExpenseItemsRepositoryDemoTest, ACashierListsTheCatalogueAndChecksNames)
{
    const auto categories = test::await(ExpenseCategoriesRepository(cashier()).list(kDemo));
    EXPECT_EQ(demoIdsOf(categories), (QStringList{"ec_purchase", "ec_supplies", "ec_utilities"}));
    EXPECT_EQ(categories[0].kind, ExpenseCategory::purchase);

    ExpenseItemsRepository items(cashier());
    const auto supplies = test::await(items.list(QStringLiteral("ec_supplies"), kDemo));
    EXPECT_EQ(demoIdsOf(supplies), (QStringList{"ei_cleaning", "ei_gas"}));
    EXPECT_EQ(supplies[0].code, QStringLiteral("CL-01"));
    // An item without a code gives nullopt, not an empty text.
    EXPECT_EQ(supplies[1].code, std::nullopt);
    // The name is found despite the outer spaces and the mixed case, so the check does not compare
    // the raw texts.
    EXPECT_TRUE(test::await(items.nameExists(QStringLiteral("ec_supplies"), QStringLiteral(" Paper BAGS "), kDemo)));
}

using AvailabilityRepositoryDemoTest = ReferenceDataDemoTest;
TEST_F(AvailabilityRepositoryDemoTest, ACashierMarksAProductUnavailable)
{
    SystemClock clock;
    AvailabilityRepository availability(cashier(), clock);
    test::await(availability.setAvailable(false, QStringLiteral("br_downtown"), QStringLiteral("u_manager"),
                                          QStringLiteral("p_cola"), kDemo));
    QSet<QString> unavailable;
    // Tells a first delivery with an empty set apart from no delivery at all.
    bool delivered = false;
    // Declared after the two variables that the callback writes to, so the handle is destroyed
    // before them.
    const cloud::ListenerHandle listener = availability.watchUnavailable(
        QStringLiteral("br_downtown"), kDemo, std::chrono::seconds(1), [&](const QSet<QString>& ids) {
            unavailable = ids;
            delivered = true;
        });
    ASSERT_TRUE(test::waitUntil([&] { return delivered; }));
    // The product was marked before the watch began, so the first delivery must already contain
    // it.
    EXPECT_EQ(unavailable, QSet<QString>{QStringLiteral("p_cola")});
}

using PrinterSettingsRepositoryDemoTest = ReferenceDataDemoTest;
TEST_F(PrinterSettingsRepositoryDemoTest, OnlyAUserWithThePrinterPermissionSaves)
{
    // The cashier may load the settings, so the refusal further down concerns saving alone.
    const auto seeded = test::await(PrinterSettingsRepository(cashier()).load(QStringLiteral("br_downtown"), kDemo));
    ASSERT_TRUE(seeded.has_value());
    EXPECT_EQ(seeded->at("devices").size(), 3u);

    try {
        // The settings were loaded from the backend a moment ago and are well-formed, which leaves
        // the permission as the reason to refuse them.
        test::await(PrinterSettingsRepository(cashier()).save(QStringLiteral("br_mall"), *seeded, kDemo));
        // Reached only if the save did not throw.
        ADD_FAILURE() << "a cashier saved the printer settings";
    } catch (const cloud::CloudError& error) {
        EXPECT_EQ(error.code(), cloud::codes::PermissionDenied);
    }
    const test::SignedInUser manager = signIn(kDemo, QStringLiteral("111111"));
    PrinterSettingsRepository asManager(*manager.store);
    // The same branch and the same settings as in the refused save; only the signed-in user
    // differs.
    test::await(asManager.save(QStringLiteral("br_mall"), *seeded, kDemo));
    EXPECT_EQ(test::await(asManager.load(QStringLiteral("br_mall"), kDemo)), seeded);
}

}  // namespace
}  // namespace velbay
