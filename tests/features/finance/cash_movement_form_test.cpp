// The cash movement sheet's rules without a window: when "Record" may be tapped, what a confirm sends and
// stores, how the pickers' choices change each other, quantities as text, and the item list's order.
#include "features/finance/cash_movement_form.h"
#include "features/finance/ui/add_expense_item_dialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace velbay {
namespace {

// A general category leads to the list of expense items, whereas kPurchase below is of the
// purchase kind, which makes chooseCategory switch the form into purchaseMode.
const ExpenseCategory kSupplies{
    QStringLiteral("ec_supplies"), QStringLiteral("Supplies"), {}, ExpenseCategory::general};
const ExpenseCategory kPurchase{
    QStringLiteral("ec_purchase"), QStringLiteral("Stock purchase"), {}, ExpenseCategory::purchase};
// Its category id matches kSupplies, so tests choose that category before they choose this item.
const ExpenseItem kGas{QStringLiteral("ei_gas"), QStringLiteral("ec_supplies"), QStringLiteral("Gas cylinder"), {}};

// Fills nothing but the permissions, because these tests vary the actor only by what it may do.
BranchUser actorWith(QStringList permissions)
{
    BranchUser actor;
    actor.permissions = std::move(permissions);
    return actor;
}

PosSession session()
{
    PosSession s;
    s.tenantId = QStringLiteral("demo");
    s.branchId = QStringLiteral("br_downtown");
    s.cashierName = QStringLiteral("Demo Cashier");
    return s;
}

// Sets just the kind and the amount and leaves category, item, treasury and note unset, so each
// test adds exactly the choices it is about.
CashMovementForm formOf(CashMovementKind kind, Piastres amount)
{
    CashMovementForm form;
    form.kind = kind;
    form.amount = amount;
    return form;
}

// Runs fill after the kind and amount are set, which lets a table row build a whole form in one
// expression through the same calls the pickers make.
CashMovementForm expenseOf(Piastres amount, const std::function<void(CashMovementForm&)>& fill)
{
    CashMovementForm form = formOf(CashMovementKind::expense, amount);
    fill(form);
    return form;
}

// The chosen treasury is what separates a top-up from plain cash in: both are paidIn, but a plan
// carries a topUp only when a source was named.
CashMovementForm topUpOf(Piastres amount)
{
    CashMovementForm form = formOf(CashMovementKind::paidIn, amount);
    form.chooseTopUpSource(QStringLiteral("tr_main"), QStringLiteral("Main safe"));
    return form;
}

TEST(CashMovementSheetRules, RecordIsEnabledOnlyWhenTheFormNamesEnough)
{
    const auto noChoice = [](CashMovementForm&) {};
    const auto supplies = [](CashMovementForm& f) { f.chooseCategory(kSupplies); };
    // The count is set by hand after the category, because a change of category puts it back to 0.
    // With 2 items listed and none chosen, the form still lacks a choice.
    const auto listed = [](CashMovementForm& f) {
        f.chooseCategory(kSupplies);
        f.listedItemCount = 2;
    };
    const auto chosen = [](CashMovementForm& f) {
        f.chooseCategory(kSupplies);
        f.listedItemCount = 2;
        f.chooseItem(kGas);
    };
    // Leaves purchaseQuantity at its default, so the row that expects this form to be enabled also
    // pins that the default quantity is one canRecord accepts.
    const auto buying = [](CashMovementForm& f) {
        f.chooseCategory(kPurchase);
        f.productId = QStringLiteral("ii_milk");
    };
    struct Case {
        const char* what;
        CashMovementForm form;
        bool enabled;
    };
    // The amount boundary lies between 0 and 1 piastre. A category with listed items needs one of
    // them chosen, but a count of 0 asks for nothing more, so a list that is empty, still loading
    // or failed does not block the expense.
    const Case cases[] = {
        {"cash in of 0", formOf(CashMovementKind::paidIn, 0), false},
        {"cash in", formOf(CashMovementKind::paidIn, 1), true},
        {"expense of 0 with an item", expenseOf(0, chosen), false},
        {"expense without a category", expenseOf(500, noChoice), false},
        {"items listed, none chosen", expenseOf(500, listed), false},
        {"items listed, one chosen", expenseOf(500, chosen), true},
        {"empty, loading or failed item list", expenseOf(500, supplies), true},
        {"purchase of an item", expenseOf(500, buying), true},
        {"purchase without an item", expenseOf(500, [](CashMovementForm& f) { f.chooseCategory(kPurchase); }), false},
        {"purchase of quantity 0",
         expenseOf(500,
                   [&](CashMovementForm& f) {
                       // Starts from the form of the enabled purchase row, so the quantity alone
                       // accounts for the different result.
                       buying(f);
                       f.purchaseQuantity = 0;
                   }),
         false},
        {"blank custom name",
         expenseOf(500,
                   [](CashMovementForm& f) {
                       // A custom expense has no category, so its name takes over that role. Three
                       // spaces count as no name, while "Ice" in the next row is enough.
                       f.setCustomExpense(true);
                       f.customName = QStringLiteral("   ");
                   }),
         false},
        {"custom name",
         expenseOf(500,
                   [](CashMovementForm& f) {
                       f.setCustomExpense(true);
                       f.customName = QStringLiteral("Ice");
                   }),
         true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.form.canRecord(), c.enabled) << c.what;
    }
}

// The stored note is the subject of the movement, then an em dash and the typed note if there is
// one. The subject is the item's name, the purchase with its quantity, the custom name or the
// treasury the cash came from.
TEST(CashMovementSheetRules, AConfirmStoresTheComposedNoteAfterItsFinanceCall)
{
    // The wildcard covers the permissions of both finance calls, so no row is affected by a
    // missing one.
    const BranchUser everything = actorWith({QStringLiteral("*")});
    struct Case {
        const char* what;
        CashMovementForm form;
        QString note;  // stored locally ("" for none)
        bool topUp;
        bool purchase;
    };
    const Case cases[] = {
        {"an item with a note",
         expenseOf(500,
                   [](CashMovementForm& f) {
                       f.chooseCategory(kSupplies);
                       f.chooseItem(kGas);
                       // The outer spaces are trimmed before the parts are joined; otherwise the
                       // result would end in a space and hold extra ones after the dash.
                       f.note = QStringLiteral("  for the grill ");
                   }),
         QStringLiteral("Gas cylinder — for the grill"), false, false},
        {"an item alone",
         expenseOf(500,
                   [](CashMovementForm& f) {
                       f.chooseCategory(kSupplies);
                       f.chooseItem(kGas);
                   }),
         QStringLiteral("Gas cylinder"), false, false},
        {"a purchase of 2.5 with a note",
         expenseOf(500,
                   [](CashMovementForm& f) {
                       f.chooseCategory(kPurchase);
                       f.productId = QStringLiteral("ii_milk");
                       f.purchaseQuantity = 2.5;
                       f.note = QStringLiteral("note");
                   }),
         QStringLiteral("Purchase x2.5 — note"), false, true},
        {"a purchase of 3",
         expenseOf(500,
                   [](CashMovementForm& f) {
                       f.chooseCategory(kPurchase);
                       f.productId = QStringLiteral("ii_milk");
                       // A whole quantity is written without decimals, so 3 gives "x3" and not
                       // "x3.0", while 2.5 above keeps its fraction.
                       f.purchaseQuantity = 3;
                   }),
         QStringLiteral("Purchase x3"), false, true},
        {"a custom expense",
         expenseOf(500,
                   [](CashMovementForm& f) {
                       f.setCustomExpense(true);
                       f.customName = QStringLiteral(" Ice ");
                       f.note = QStringLiteral("hot day");
                   }),
         QStringLiteral("Ice — hot day"), false, false},
        {"cash from a treasury", topUpOf(500), QStringLiteral("From Main safe"), true, false},
        {"plain cash in", formOf(CashMovementKind::paidIn, 500), QString(), false, false},
    };
    for (const Case& c : cases) {
        // The plan is an optional, empty when the form has nothing to record, so it is asserted
        // before the checks below dereference it.
        const auto plan = planCashMovement(c.form, everything, session(), QStringLiteral("s1"));
        ASSERT_TRUE(plan) << c.what;
        // An absent note and an empty one compare equal here, since value_or turns the first into
        // a null QString, which equals "".
        EXPECT_EQ(plan->note.value_or(QString()), c.note) << c.what;
        EXPECT_EQ(plan->topUp.has_value(), c.topUp) << c.what;
        EXPECT_EQ(plan->purchase.has_value(), c.purchase) << c.what;
        EXPECT_FALSE(plan->missingPermission) << c.what;
        // A purchase sends the same composed note to the finance call as is stored locally, and
        // the movement's 500 piastres become its cost. The bought product is not an expense item,
        // so itemId stays empty while the category is kept.
        if (plan->purchase) {
            EXPECT_EQ(plan->purchase->note, c.note) << c.what;
            EXPECT_EQ(plan->purchase->costPiastres, 500) << c.what;
            EXPECT_EQ(plan->categoryId, kPurchase.id) << c.what;
            EXPECT_FALSE(plan->itemId) << c.what;
        }
        // The top-up carries the composed "From Main safe" as its own note, so the finance call
        // and the local record read alike.
        if (plan->topUp) {
            EXPECT_EQ(plan->topUp->note, std::optional<QString>(c.note)) << c.what;
            EXPECT_EQ(plan->topUp->treasuryId, QStringLiteral("tr_main")) << c.what;
        }
    }
}

// A missing permission does not empty the plan: it is still returned, with missingPermission
// naming what the finance call lacks, so a caller has to look at that member before it goes on.
TEST(CashMovementSheetRules, TheFinanceCallsAskForTheirPermissionAtTheMomentOfTheConfirm)
{
    const CashMovementForm topUp = topUpOf(500);
    const CashMovementForm purchase = expenseOf(500, [](CashMovementForm& f) {
        f.chooseCategory(kPurchase);
        f.productId = QStringLiteral("ii_milk");
    });
    // The right to pay cash in does not extend to the finance calls: a top-up also needs
    // treasuryWithdraw, and a purchase needs purchasesCreate.
    const BranchUser plain = actorWith({QStringLiteral("pos.cash.paid_in")});
    EXPECT_EQ(planCashMovement(topUp, plain, session(), "s1")->missingPermission, finance_permission::treasuryWithdraw);
    EXPECT_EQ(planCashMovement(purchase, plain, session(), "s1")->missingPermission,
              finance_permission::purchasesCreate);
    EXPECT_FALSE(planCashMovement(topUp, actorWith({QStringLiteral("finance.*")}), session(), "s1")->missingPermission);
    // Nothing to record at all.
    EXPECT_FALSE(planCashMovement(formOf(CashMovementKind::expense, 500), plain, session(), "s1"));
}

// Runs one form through a sequence of choices, so each step starts from what the step before left
// behind.
TEST(CashMovementSheetRules, PickerChoicesClearWhatNoLongerFits)
{
    CashMovementForm form = formOf(CashMovementKind::expense, 500);
    form.chooseCategory(kPurchase);
    form.productId = QStringLiteral("ii_milk");
    ASSERT_TRUE(form.purchaseMode);
    form.setCustomExpense(true);  // a purchase category, then custom: a plain custom expense
    EXPECT_FALSE(form.categoryId);
    EXPECT_FALSE(form.productId);
    EXPECT_FALSE(form.purchaseMode);

    // Leaving custom mode does not bring back the earlier category, which was cleared above, so
    // one is chosen again.
    form.setCustomExpense(false);
    form.chooseCategory(kSupplies);
    form.listedItemCount = 2;
    form.chooseItem(kGas);
    form.chooseCategory(kSupplies);  // the same category again changes nothing
    EXPECT_EQ(form.itemId, kGas.id);
    // Gas cylinder belongs to kSupplies, so the new category drops it. The count of 2 described
    // the old list and goes to 0 with it.
    form.chooseCategory(kPurchase);
    EXPECT_FALSE(form.itemId);
    EXPECT_EQ(form.listedItemCount, 0);

    // The count is 0 again at this point, which is why one created item makes it exactly 1 below.
    form.chooseCategory(kSupplies);
    const ExpenseItem mops{QStringLiteral("ei_new"), kSupplies.id, QStringLiteral("Mops"), {}};
    // Creating an item also chooses it, counts it as listed and keeps a copy under its category.
    // That copy must come back marked isNew, though mops does not set the flag here.
    form.itemCreated(mops);
    EXPECT_EQ(form.itemName, QStringLiteral("Mops"));
    EXPECT_EQ(form.listedItemCount, 1);
    ASSERT_EQ(form.addedItemsOf(kSupplies.id).size(), 1);
    EXPECT_TRUE(form.addedItemsOf(kSupplies.id)[0].isNew);
    EXPECT_TRUE(form.addedItemsOf(kPurchase.id).isEmpty());
}

TEST(CashMovementPickersRules, QuantitiesReadAndWrittenInTheCLocale)
{
    // A nullopt means the text is no quantity, which differs from a readable 0. A negative number
    // is raised to 0, but a number above 1000000 is refused rather than lowered to the limit; the
    // limit itself is accepted. The decimal sign is the point whatever the system locale, so "2,5"
    // is refused.
    const std::pair<const char*, std::optional<double>> typed[] = {
        {"2.5", 2.5},
        {"3", 3.0},
        {"2.5.1", std::nullopt},
        {"", std::nullopt},
        {".", std::nullopt},
        {"0", 0.0},
        {"-4", 0.0},
        {"1000000", 1e6},
        {"1000000.5", std::nullopt},
        {"2,5", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
    };
    for (const auto& [text, expected] : typed) {
        EXPECT_EQ(parseQuantity(QString::fromLatin1(text)), expected) << text;
    }
    // A run of digits too long to be finite.
    EXPECT_EQ(parseQuantity(QString(400, QLatin1Char('9'))), std::nullopt);

    // The text is the shortest that gives the same double back: 2.50 loses its zero, 1.0 / 3 needs
    // sixteen digits, and a million is written out instead of as an exponent.
    const std::pair<double, const char*> written[] = {
        {3.0, "3"},
        {2.50, "2.5"},
        {0.1, "0.1"},
        {0, "0"},
        {1e6, "1000000"},
        {2.25, "2.25"},
        {1.0 / 3, "0.3333333333333333"},
    };
    for (const auto& [value, expected] : written) {
        EXPECT_EQ(formatQuantity(value), QString::fromLatin1(expected)) << value;
    }
}

TEST(CashMovementPickersRules, TheItemListAddsNewItemsOnceAndSortsByName)
{
    const ExpenseItem cleaning{QStringLiteral("ei_cleaning"), kSupplies.id, QStringLiteral("Cleaning supplies"), {}};
    const ExpenseItem apron{QStringLiteral("ei_new2"), kSupplies.id, QStringLiteral("apron"), {}, true};
    const ExpenseItem mopsNew{QStringLiteral("ei_new"), kSupplies.id, QStringLiteral("Mops"), {}, true};
    // Shares its id with mopsNew but is not marked new: it stands for the same item once the
    // cloud's list contains it.
    const ExpenseItem mopsCloud{QStringLiteral("ei_new"), kSupplies.id, QStringLiteral("Mops"), {}, false};
    // The first list is the cloud's and the second holds the items added on this till. Five
    // entries become four because ei_new occurs in both. Names are compared by character code,
    // where M (77) comes before a (97), so "apron" ends up last.
    const QList<ExpenseItem> listed = listedItems({kGas, cleaning, mopsCloud}, {mopsNew, apron});
    QStringList names;
    for (const ExpenseItem& item : listed) {
        names << item.name;
    }
    // Upper case before lower case; the cloud's copy of a new item wins.
    EXPECT_EQ(names, (QStringList{"Cleaning supplies", "Gas cylinder", "Mops", "apron"}));
    // Index 2 is Mops in the sorted list, and a cleared flag proves that the cloud's copy was the
    // one kept.
    EXPECT_FALSE(listed[2].isNew);
}

TEST(AddExpenseItemDialogRules, TheStatusLineShowsTheFirstStateThatApplies)
{
    using S = ExpenseItemStatus;
    const std::optional<QString> error = QStringLiteral("Request timed out.");
    struct Case {
        bool checking;
        bool exists;
        std::optional<bool> canCreate;
        std::optional<QString> error;
        S expected;
    };
    // Each of the first rows turns off the state that won in the row before, which fixes the
    // priority: checking, exists, failed, then the permission. An unknown permission gives none,
    // not noPermission, so a refusal is not shown before the answer is known.
    const Case cases[] = {
        {true, true, true, error, S::checking},           {false, true, true, error, S::exists},
        {false, false, true, error, S::failed},           {false, false, false, std::nullopt, S::noPermission},
        {false, false, true, std::nullopt, S::permitted}, {false, false, std::nullopt, std::nullopt, S::none},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(expenseItemStatus(c.checking, c.exists, c.canCreate, c.error), c.expected);
    }
}

}  // namespace
}  // namespace velbay
