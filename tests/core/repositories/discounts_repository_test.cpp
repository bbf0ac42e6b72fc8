// The tenant's named discounts and what each takes off a base, read from the emulator.
#include "core/repositories/discounts_repository.h"

#include "core/cloud/cloud_await.h"
#include "core/repositories/document_fields.h"
#include "support/document_fields.h"
#include "support/emulator_test.h"

#include <gtest/gtest.h>

#include <limits>

namespace velbay {
namespace {

using cloud::Null;
using test::fields;

// Reads discount documents from the emulator and checks which of them count, how their members are
// converted, and what amount each takes off a base. put and listActive both work on tenant t1, and
// listActive waits for the repository's answer. The same bad document that makes the repository
// throw is later used to show that the provider turns such a failure into an empty list. The
// amounts are checked on plain records, without the emulator.
class DiscountsRepositoryTest : public test::EmulatorTest {
protected:
    void put(const char* id, const cloud::Map& data)
    {
        m_cloud->put(QStringLiteral("tenants/t1/config/discounts/items/") + QString::fromUtf8(id), data);
    }
    QList<PredefinedDiscount> listActive()
    {
        return test::await(m_cloud->container().read(discountsRepositoryProvider).listActive(QStringLiteral("t1")));
    }
};

TEST_F(DiscountsRepositoryTest, ReadsActiveDiscountsByNameWithoutRegardToCase)
{
    put("staff",
        fields({{"name", "staff"}, {"name_ar", "موظفين"}, {"kind", "percent"}, {"value", 20}, {"active", true}}));
    put("fifty", fields({{"name", "Fifty off"}, {"kind", "fixed"}, {"value", 5000}, {"active", true}}));
    // Only the exact text "fixed" makes a fixed discount, so "Fixed" is read as percent. The value
    // 12.9 is cut to 12, and a null Arabic name becomes empty.
    put("capital",
        fields({{"name", "Anniversary"}, {"kind", "Fixed"}, {"value", 12.9}, {"name_ar", Null{}}, {"active", true}}));
    // A value that is text counts as 0, but the discount stays in the list.
    put("texty", fields({{"name", "birthday"}, {"kind", "fixed"}, {"value", "10"}, {"active", true}}));
    put("old", fields({{"name", "Old"}, {"value", 30}, {"active", false}}));
    // active has to be the boolean true; the text "true" leaves the discount out.
    put("maybe", fields({{"name", "Maybe"}, {"value", 30}, {"active", "true"}}));
    put("nameless", fields({{"name_ar", "بدون"}, {"value", 5}, {"active", true}}));

    // Case is ignored in the order, so "birthday" comes before "Fifty off".
    const QList<PredefinedDiscount> expected{
        {QStringLiteral("capital"), QStringLiteral("Anniversary"), QString(), DiscountKind::percent, 12},
        {QStringLiteral("texty"), QStringLiteral("birthday"), QString(), DiscountKind::fixed, 0},
        {QStringLiteral("fifty"), QStringLiteral("Fifty off"), QString(), DiscountKind::fixed, 5000},
        {QStringLiteral("staff"), QStringLiteral("staff"), QStringLiteral("موظفين"), DiscountKind::percent, 20},
    };
    EXPECT_EQ(listActive(), expected);
}

// One bad document fails the whole read, although "staff" could be read. A null Arabic name, as in
// the test before, is accepted.
TEST_F(DiscountsRepositoryTest, AnArabicNameThatIsNotATextFailsTheRead)
{
    put("staff", fields({{"name", "Staff"}, {"value", 20}, {"active", true}}));
    put("odd", fields({{"name", "Odd"}, {"name_ar", 5}, {"value", 20}, {"active", true}}));
    EXPECT_THROW(listActive(), DocumentTypeError);
}

TEST(DiscountsRepositoryRecordTest, AmountForStaysBetweenNothingAndTheBase)
{
    constexpr Piastres kMost = std::numeric_limits<Piastres>::max();
    struct Case {
        DiscountKind kind;
        std::int64_t value;
        Piastres base;
        Piastres amount;
    };
    // The amount is held between 0 and the base: 150 percent of 1000 would be 1500 and gives 1000,
    // while a negative value or base gives 0. For the largest base, multiplying by 99 first would
    // overflow, so the expected amount takes the whole hundreds and the remainder separately.
    const Case cases[] = {
        {DiscountKind::percent, 10, 999, 99},     // truncated, not rounded
        {DiscountKind::fixed, 5000, 3000, 3000},  // never more than the base
        {DiscountKind::percent, 10, 0, 0},
        {DiscountKind::fixed, 5000, 0, 0},
        {DiscountKind::fixed, 5000, -200, 0},
        {DiscountKind::percent, 150, 1000, 1000},
        {DiscountKind::percent, -10, 1000, 0},
        {DiscountKind::fixed, -500, 1000, 0},
        {DiscountKind::percent, 99, kMost, kMost / 100 * 99 + kMost % 100 * 99 / 100},  // no overflow
        {DiscountKind::percent, 100, kMost, kMost},
    };
    for (const Case& c : cases) {
        const PredefinedDiscount discount{QStringLiteral("d"), QStringLiteral("D"), QString(), c.kind, c.value};
        EXPECT_EQ(discount.amountFor(c.base), c.amount)
            << (c.kind == DiscountKind::fixed ? "fixed " : "percent ") << c.value << " of " << c.base;
    }
}

TEST_F(DiscountsRepositoryTest, TheProviderShowsNoDiscountWithoutATenantOrWhenTheReadFails)
{
    put("staff", fields({{"name", "Staff"}, {"value", 20}, {"active", true}}));
    auto& session = m_cloud->container().read(posSessionProvider);
    auto& discounts = m_cloud->container().read(predefinedDiscountsProvider);
    // Without a tenant the provider still becomes ready, with an empty list, and does not stay
    // loading.
    ASSERT_TRUE(test::waitUntil([&] { return discounts.value().isReady(); }));
    EXPECT_TRUE(discounts.value().data->isEmpty()) << "no tenant";

    session.setTenant(QStringLiteral("t1"));
    ASSERT_TRUE(test::waitUntil([&] { return discounts.value().isReady(); }));
    // One discount has to be there first, so that the empty list at the end can be put down to the
    // failed read.
    ASSERT_EQ(discounts.value().data->size(), 1);

    // The number as Arabic name makes the read throw, and the provider then drops "staff" as well.
    put("odd", fields({{"name", "Odd"}, {"name_ar", 5}, {"value", 20}, {"active", true}}));
    discounts.reload();
    ASSERT_TRUE(test::waitUntil([&] { return discounts.value().isReady(); }));
    EXPECT_TRUE(discounts.value().data->isEmpty()) << "failed read";
}

}  // namespace
}  // namespace velbay
