// The tenant's expense categories and their items as the cash movement sheet lists them, read from the
// emulator.
#include "core/repositories/expense_categories_repository.h"
#include "core/repositories/expense_items_repository.h"

#include "core/cloud/cloud_await.h"
#include "core/cloud/cloud_error.h"
#include "support/document_fields.h"
#include "support/emulator_test.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

using cloud::Null;
using test::fields;

// Checks how expense categories and the items beneath them are read from the emulator, how a typed
// item name is compared with those already taken, and how the providers hand out one item list for
// each category. Items lie in a collection under their category's document, so the path decides
// which category an item belongs to. The items fixture fills two categories before each test, and
// the tests then ask the repository or set the session's tenant and wait for the providers. A last
// test covers copying a record, without the emulator.
const QString kCategories = QStringLiteral("tenants/t1/config/expenseCategories/items/");

class ExpenseCategoriesRepositoryTest : public test::EmulatorTest {};

// Only the exact text "purchase" counts: "Purchase" and a missing kind both become general.
TEST_F(ExpenseCategoriesRepositoryTest, OnlyAPurchaseKindIsAPurchase)
{
    m_cloud->put(kCategories + QStringLiteral("stock"),
                 fields({{"name", "Stock"}, {"name_ar", "خامات"}, {"kind", "purchase"}, {"active", true}}));
    m_cloud->put(kCategories + QStringLiteral("capital"), fields({{"name", "Capital"}, {"kind", "Purchase"}}));
    // Only the boolean false switches a category off, so the text "no" and a missing active both
    // leave it listed.
    m_cloud->put(kCategories + QStringLiteral("bills"), fields({{"name", "bills"}, {"active", "no"}}));
    m_cloud->put(kCategories + QStringLiteral("old"),
                 fields({{"name", "Old"}, {"kind", "purchase"}, {"active", false}}));
    m_cloud->put(kCategories + QStringLiteral("nameless"), fields({{"kind", "general"}}));

    const QList<ExpenseCategory> categories =
        test::await(m_cloud->container().read(expenseCategoriesRepositoryProvider).list(QStringLiteral("t1")));
    // Upper case sorts before lower case, which puts "Stock" ahead of "bills".
    const QList<ExpenseCategory> expected{
        {QStringLiteral("capital"), QStringLiteral("Capital"), QString(), ExpenseCategory::general},
        {QStringLiteral("stock"), QStringLiteral("Stock"), QStringLiteral("خامات"), ExpenseCategory::purchase},
        {QStringLiteral("bills"), QStringLiteral("bills"), QString(), ExpenseCategory::general},
    };
    EXPECT_EQ(categories, expected);
    EXPECT_EQ(categories[0].displayName(true), QStringLiteral("Capital"));
    EXPECT_EQ(categories[1].displayName(true), QStringLiteral("خامات"));
}

class ExpenseItemsRepositoryTest : public test::EmulatorTest {
protected:
    void SetUp() override
    {
        EmulatorTest::SetUp();
        // A skip in the base SetUp ends only that function, so this one has to stop by itself
        // before it writes to the emulator.
        if (IsSkipped()) {
            return;
        }
        // Only items are written here, not the document of the category itself, and they can be
        // listed without it.
        const QString items = kCategories + QStringLiteral("supplies/expense_items/");
        m_cloud->put(items + QStringLiteral("cleaning"),
                     fields({{"name", "Cleaning"}, {"nameLower", "cleaning"}, {"code", "CL-01"}, {"active", true}}));
        // An empty code is read as no code, and so is the number 12 below.
        m_cloud->put(items + QStringLiteral("gas"), fields({{"name", "Gas"}, {"nameLower", "gas"}, {"code", ""}}));
        m_cloud->put(items + QStringLiteral("bags"),
                     fields({{"name", "Paper bags"}, {"nameLower", "paper bags"}, {"active", false}}));
        m_cloud->put(items + QStringLiteral("coded"),
                     fields({{"name", "bread"}, {"nameLower", "bread"}, {"code", 12}}));
        m_cloud->put(items + QStringLiteral("nameless"), fields({{"nameLower", "nameless"}, {"code", Null{}}}));
        // Lies under another category, so it must not turn up among the supplies.
        m_cloud->put(kCategories + QStringLiteral("utilities/expense_items/water"),
                     fields({{"name", "Water"}, {"nameLower", "water"}}));
    }

    ExpenseItemsRepository& repository() { return m_cloud->container().read(expenseItemsRepositoryProvider); }
};

TEST_F(ExpenseItemsRepositoryTest, ListsTheCategorysActiveItemsWithTheirCodes)
{
    const QList<ExpenseItem> items = test::await(repository().list(QStringLiteral("supplies"), QStringLiteral("t1")));
    const QString supplies = QStringLiteral("supplies");
    // The item switched off and the one without a name are missing, and "bread" comes last because
    // lower case sorts after upper case.
    const QList<ExpenseItem> expected{
        {QStringLiteral("cleaning"), supplies, QStringLiteral("Cleaning"), QStringLiteral("CL-01"), false},
        {QStringLiteral("gas"), supplies, QStringLiteral("Gas"), std::nullopt, false},
        {QStringLiteral("coded"), supplies, QStringLiteral("bread"), std::nullopt, false},
    };
    EXPECT_EQ(items, expected);
}

TEST_F(ExpenseItemsRepositoryTest, NameExistsIsTrimmedAndCaseBlindAndCountsSwitchedOffItems)
{
    struct Case {
        const char* category;
        const char* typed;
        bool exists;
    };
    // The typed text is trimmed and lowered, so "  CLEANING " matches "cleaning". The whole name
    // has to match: "Clean" is only a beginning and is still free.
    const Case cases[] = {
        {"supplies", "  CLEANING ", true}, {"supplies", "Paper Bags", true},  // switched off, but the name is taken
        {"supplies", "Clean", false},      {"supplies", "Water", false},      // another category's item
        {"utilities", "water\t", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(test::await(repository().nameExists(QString::fromUtf8(c.category), QString::fromUtf8(c.typed),
                                                      QStringLiteral("t1"))),
                  c.exists)
            << c.category << " / '" << c.typed << "'";
    }
}

TEST_F(ExpenseItemsRepositoryTest, ACategoryIdThatCannotNameADocumentFailsBeforeAnyRequest)
{
    // A slash would split the path, an empty id names nothing, and Firestore reserves ids that
    // begin and end with two underscores.
    for (const QString& category : {QStringLiteral("a/b"), QString(), QStringLiteral("__x__")}) {
        try {
            test::await(repository().list(category, QStringLiteral("t1")));
            // Reached only when list does not throw, which would otherwise let the test pass
            // unnoticed.
            ADD_FAILURE() << "listed " << category.toStdString();
        } catch (const cloud::CloudError& error) {
            EXPECT_EQ(error.code(), cloud::codes::InvalidArgument) << category.toStdString();
        }
    }
}

TEST_F(ExpenseItemsRepositoryTest, TheProvidersGiveOneListPerCategory)
{
    // The fixture writes only items, so the category needs a document of its own to appear in the
    // list of categories.
    m_cloud->put(kCategories + QStringLiteral("supplies"), fields({{"name", "Supplies"}}));
    m_cloud->container().read(posSessionProvider).setTenant(QStringLiteral("t1"));
    auto& categories = m_cloud->container().read(expenseCategoriesProvider);
    // The category id is the provider's argument, so the two reads give separate lists that load
    // on their own.
    auto& supplies = m_cloud->container().read(expenseItemsProvider, QStringLiteral("supplies"));
    auto& utilities = m_cloud->container().read(expenseItemsProvider, QStringLiteral("utilities"));
    // All three have to be ready before any data is dereferenced.
    ASSERT_TRUE(test::waitUntil(
        [&] { return categories.value().isReady() && supplies.value().isReady() && utilities.value().isReady(); }));
    EXPECT_EQ(categories.value().data->size(), 1);
    // Cleaning, gas and the item with the numeric code; the other two are left out as above.
    EXPECT_EQ(supplies.value().data->size(), 3);
    ASSERT_EQ(utilities.value().data->size(), 1);
    EXPECT_EQ(utilities.value().data->at(0).categoryId, QStringLiteral("utilities"));
}

TEST(ExpenseItemsRepositoryRecordTest, AsNewMarksACopy)
{
    const ExpenseItem read{QStringLiteral("gas"), QStringLiteral("supplies"), QStringLiteral("Gas"),
                           QStringLiteral("G-1"), false};
    ExpenseItem marked = read.asNew();
    EXPECT_TRUE(marked.isNew);
    EXPECT_FALSE(read.isNew);
    // With the mark taken off again the copy must equal its source, so asNew changed nothing else
    // that the comparison looks at.
    marked.isNew = false;
    EXPECT_EQ(marked, read);
}

}  // namespace
}  // namespace velbay
