#pragma once

// What the cash movement sheet holds while the cashier fills it in, and its rules, without a window: how
// a choice in one picker changes the others, when "Record" may be tapped, and what a confirm sends and
// stores. The sheet (ui/cash_movement_sheet.h) shows a form and hands each tap to it.
//     CashMovementForm form{.kind = CashMovementKind::expense};
//     form.amount = 2'500;
//     form.chooseCategory(supplies);
//     form.chooseItem(cleaning);
//     if (form.canRecord()) { const auto plan = planCashMovement(form, actor, session, shiftId); ... }
#include "core/repositories/cash_movements_repository.h"
#include "core/repositories/expense_categories_repository.h"
#include "core/repositories/expense_items_repository.h"
#include "core/session/branch_user.h"
#include "core/session/pos_session.h"
#include "core/utils/money.h"
#include "features/finance/finance_repository.h"

#include <QList>
#include <QString>

#include <optional>

namespace velbay {

// The two sheets: cash brought into the drawer (perhaps from a treasury), and cash paid out of it (an
// expense, perhaps stock bought).
enum class CashMovementKind { paidIn, expense };

namespace finance_permission {
inline const QString treasuryWithdraw = QStringLiteral("finance.treasury.withdraw");
inline const QString purchasesCreate = QStringLiteral("finance.purchases.create");
inline const QString expenseItemCreate = QStringLiteral("finance.expenses.item_create");
}  // namespace finance_permission

// The largest quantity a purchase may name; anything above is a slip of the finger, not stock.
inline constexpr double kMostPurchaseQuantity = 1'000'000;

// A quantity as the stepper and the stored note write it: a whole number without decimals ("3"), any
// other the shortest decimal text that reads back as the same number ("2.5").
QString formatQuantity(double quantity);

// The quantity a typed text stands for, read with a "." whatever the interface language: nothing when
// the text is not a number, is not finite or is above kMostPurchaseQuantity; a negative value gives 0.
std::optional<double> parseQuantity(const QString& text);

// `first`, then " — " and `note` when there is a note.
QString joinedNote(const QString& first, const std::optional<QString>& note);

// The categories offered: purchase categories only to a cashier who may buy stock.
QList<ExpenseCategory> offeredCategories(const QList<ExpenseCategory>& categories, bool allowPurchase);

// A category's items as the list shows them: the cloud's, then the sheet's new items the cloud does not
// list yet, all by name (case-sensitive, as the texts compare).
QList<ExpenseItem> listedItems(const QList<ExpenseItem>& cloudItems, const QList<ExpenseItem>& addedItems);

struct CashMovementForm {
    CashMovementKind kind = CashMovementKind::paidIn;
    Piastres amount = 0;
    std::optional<QString> categoryId;
    std::optional<QString> itemId;
    std::optional<QString> itemName;
    int listedItemCount = 0;           // as the item list last reported it
    QList<ExpenseItem> addedItems;     // created in this sheet, marked new
    bool purchaseMode = false;         // the chosen category is a purchase one
    std::optional<QString> productId;  // the inventory item bought
    double purchaseQuantity = 1;
    QString note;
    bool customExpense = false;
    QString customName;
    std::optional<QString> topUpSourceId;  // the treasury the cash comes from; none for a plain cash in
    std::optional<QString> topUpSourceName;

    // Ticking "Custom expense" drops the category, the stock item and the purchase with it.
    void setCustomExpense(bool custom);
    // A new category drops the item chosen in the old one, and the stock item unless it is a purchase too.
    void chooseCategory(const ExpenseCategory& category);
    // Nothing clears the choice.
    void chooseItem(const std::optional<ExpenseItem>& item);
    // An item made in the sheet's dialog: listed as new and chosen.
    void itemCreated(const ExpenseItem& item);
    void chooseTopUpSource(const std::optional<QString>& treasuryId, const std::optional<QString>& name);
    QList<ExpenseItem> addedItemsOf(const QString& categoryId) const;

    // Whether "Record" may be tapped (the sheet adds that no confirm is running).
    bool canRecord() const;
};

// What one confirm does: the finance call, when there is one, and then the local cash movement.
struct CashMovementPlan {
    std::optional<FinanceRepository::DrawerTopUp> topUp;
    std::optional<FinanceRepository::Purchase> purchase;
    bool expense = false;  // else cash in
    Piastres amount = 0;
    std::optional<QString> categoryId;
    std::optional<QString> itemId;
    std::optional<QString> note;
    // A permission the finance call needs that the actor does not hold at this moment: nothing is done.
    std::optional<QString> missingPermission;
};

// The plan of a confirm of `form`, or nothing when the form names too little to record anything.
std::optional<CashMovementPlan> planCashMovement(const CashMovementForm& form, const BranchUser& actor,
                                                 const PosSession& session, const QString& shiftId);

// Carries out `plan` (whose missingPermission is empty): the finance call first, and only when it succeeded
// the local cash movement of the shift. A failed finance call throws its FinanceException and records
// nothing. It holds nothing of the sheet, so it finishes when the sheet is dismissed meanwhile.
QCoro::Task<CashMovementRow> recordCashMovement(FinanceRepository& finance, CashMovementsRepository& movements,
                                                CashMovementPlan plan, PosSession session, QString shiftId);

}  // namespace velbay
