/*
 * Holds the rules of a cash movement from the first tap to the stored row. The form's methods keep
 * its dependent choices in step, canRecord tells whether it is complete, and planCashMovement
 * turns it into a plan without sending anything. recordCashMovement then carries the plan out, the
 * finance call ahead of the local row. The free functions at the top serve the texts and lists
 * around the form, and the plan uses two of them to word the stored note.
 */
#include "features/finance/cash_movement_form.h"

#include <QLocale>
#include <QMap>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace velbay {
namespace {

std::optional<QString> nonEmpty(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

bool isSet(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

}  // namespace

QString formatQuantity(double quantity)
{
    // Infinity and NaN have no decimal text, so they give an empty one.
    if (!std::isfinite(quantity)) {
        return QString();
    }
    // The shortest fixed-point text that reads back as the same double: 2.5 rather than 2.50000000001.
    std::array<char, 512> buffer{};
    // Fixed notation can be long: the largest double takes 309 digits, which the buffer holds. The
    // branch below covers a conversion that fails all the same.
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), quantity, std::chars_format::fixed);
    if (error != std::errc()) {
        return QString::number(quantity, 'g', 17);
    }
    QString text = QString::fromLatin1(buffer.data(), static_cast<int>(end - buffer.data()));
    // Only text with a point is trimmed, or "100" would shrink to "1".
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0'))) {
            text.chop(1);
        }
        if (text.endsWith(QLatin1Char('.'))) {
            text.chop(1);
        }
    }
    // Negative zero compares equal to zero but is written with its sign, which is taken off here.
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

std::optional<double> parseQuantity(const QString& text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    // The number reader accepts words such as "inf" and "nan", hence the finite test. NaN would
    // also slip through the comparison with the limit and through std::max. 1000000 itself is
    // still accepted, and -3 comes out as 0, which canRecord refuses for a purchase.
    if (!ok || !std::isfinite(value) || value > kMostPurchaseQuantity) {
        return std::nullopt;
    }
    return std::max(value, 0.0);
}

QString joinedNote(const QString& first, const std::optional<QString>& note)
{
    return note && !note->isEmpty() ? first + QStringLiteral(" — ") + *note : first;
}

QList<ExpenseCategory> offeredCategories(const QList<ExpenseCategory>& categories, bool allowPurchase)
{
    QList<ExpenseCategory> offered;
    for (const ExpenseCategory& category : categories) {
        if (allowPurchase || category.kind != ExpenseCategory::purchase) {
            offered.append(category);
        }
    }
    return offered;
}

// Items are gathered by id first, and the cloud's go in before the added ones, so an item that has
// reached the cloud appears once, in the cloud's form. The map gives them back in id order and the
// sort is stable, so two items named "Tea" with ids "b" and "a" are listed with "a" first.
QList<ExpenseItem> listedItems(const QList<ExpenseItem>& cloudItems, const QList<ExpenseItem>& addedItems)
{
    QMap<QString, ExpenseItem> byId;
    for (const ExpenseItem& item : cloudItems) {
        byId.insert(item.id, item);
    }
    for (const ExpenseItem& item : addedItems) {
        if (!byId.contains(item.id)) {
            byId.insert(item.id, item);
        }
    }
    QList<ExpenseItem> items = byId.values();
    std::stable_sort(items.begin(), items.end(),
                     [](const ExpenseItem& a, const ExpenseItem& b) { return a.name < b.name; });
    return items;
}

// The chosen item and its name are left in place: planCashMovement ignores them for a custom
// expense, and the next chooseCategory clears them. Unticking restores nothing, so a category must
// be chosen again.
void CashMovementForm::setCustomExpense(bool custom)
{
    customExpense = custom;
    if (custom) {
        categoryId.reset();
        productId.reset();
        purchaseMode = false;
    }
}

void CashMovementForm::chooseCategory(const ExpenseCategory& category)
{
    // Tapping the chosen category again must not lose the item picked in it. After the category
    // was cleared this is never equal, so a new choice runs in full.
    if (categoryId == category.id) {
        return;
    }
    categoryId = category.id;
    purchaseMode = category.kind == ExpenseCategory::purchase;
    itemId.reset();
    itemName.reset();
    // The old category's count must not make an item compulsory in the new one. It stays 0 until
    // the new list reports its own.
    listedItemCount = 0;
    if (!purchaseMode) {
        productId.reset();
    }
}

void CashMovementForm::chooseItem(const std::optional<ExpenseItem>& item)
{
    // Id and name change together, since the id is stored and the name goes into the note.
    itemId = item ? std::optional<QString>(item->id) : std::nullopt;
    itemName = item ? std::optional<QString>(item->name) : std::nullopt;
}

void CashMovementForm::itemCreated(const ExpenseItem& item)
{
    addedItems.append(item.asNew());
    chooseItem(item);
    // Counts the item before the list reports again. From then on the category needs an item,
    // which the line above has just chosen.
    ++listedItemCount;
}

void CashMovementForm::chooseTopUpSource(const std::optional<QString>& treasuryId, const std::optional<QString>& name)
{
    topUpSourceId = treasuryId;
    // A name without a treasury would mean nothing, so it is dropped with the id.
    topUpSourceName = treasuryId ? name : std::nullopt;
}

QList<ExpenseItem> CashMovementForm::addedItemsOf(const QString& category) const
{
    QList<ExpenseItem> items;
    for (const ExpenseItem& item : addedItems) {
        if (item.categoryId == category) {
            items.append(item);
        }
    }
    return items;
}

// Example for an expense of 2500 in an ordinary category: with three listed items and none chosen
// the answer is false, with no listed items it is true. A purchase asks for a stock item and a
// quantity instead.
bool CashMovementForm::canRecord() const
{
    if (amount <= 0) {
        return false;
    }
    if (kind == CashMovementKind::expense) {
        if (customExpense) {
            if (customName.trimmed().isEmpty()) {
                return false;
            }
        } else {
            if (!isSet(categoryId)) {
                return false;
            }
            // A category without listed items (none yet, still loading, or unreadable) needs no item.
            if (!purchaseMode && listedItemCount > 0 && !isSet(itemId)) {
                return false;
            }
        }
    }
    // Written as "not greater than 0" so that NaN is refused along with zero and negative
    // quantities.
    if (purchaseMode && (!productId || !(purchaseQuantity > 0))) {
        return false;
    }
    return true;
}

// Checks the form again by itself, though without asking for an item as canRecord does. A missing
// permission does not stop the plan: it comes back filled in, and the caller must look at
// missingPermission before carrying it out, because recordCashMovement does not.
std::optional<CashMovementPlan> planCashMovement(const CashMovementForm& form, const BranchUser& actor,
                                                 const PosSession& session, const QString& shiftId)
{
    if (form.amount <= 0) {
        return std::nullopt;
    }
    const bool expense = form.kind == CashMovementKind::expense;
    const QString customName = form.customExpense ? form.customName.trimmed() : QString();
    if (expense && (form.customExpense ? customName.isEmpty() : !form.categoryId)) {
        return std::nullopt;
    }
    if (expense && form.purchaseMode && (!form.productId || !(form.purchaseQuantity > 0))) {
        return std::nullopt;
    }

    CashMovementPlan plan;
    plan.expense = expense;
    plan.amount = form.amount;
    // The note grows from the inside out, each step putting its text in front. A typed "urgent"
    // with a purchase of 2.5 becomes "Purchase x2.5 — urgent"; a custom expense "Taxi" with
    // "night" becomes "Taxi — night".
    std::optional<QString> note = nonEmpty(form.note.trimmed());
    if (expense) {
        if (!form.customExpense && form.itemName && !form.itemName->isEmpty()) {
            note = joinedNote(*form.itemName, note);
        }
        if (form.purchaseMode && form.productId) {
            note = joinedNote(QStringLiteral("Purchase x") + formatQuantity(form.purchaseQuantity), note);
            if (!actor.hasPermission(finance_permission::purchasesCreate)) {
                plan.missingPermission = finance_permission::purchasesCreate;
            }
            // Takes the note as it stands here, so the quantity must already be in it.
            plan.purchase = FinanceRepository::Purchase{.branchId = session.branchId,
                                                        .byName = session.cashierName,
                                                        .costPiastres = form.amount,
                                                        .inventoryItemId = *form.productId,
                                                        .note = note.value_or(QString()),
                                                        .qty = form.purchaseQuantity,
                                                        .shiftId = shiftId};
        }
        if (form.customExpense) {
            note = joinedNote(customName, note);
        } else {
            plan.categoryId = form.categoryId;
            plan.itemId = form.itemId;
        }
    } else if (form.topUpSourceId) {
        if (form.topUpSourceName && !form.topUpSourceName->isEmpty()) {
            note = joinedNote(QStringLiteral("From ") + *form.topUpSourceName, note);
        }
        if (!actor.hasPermission(finance_permission::treasuryWithdraw)) {
            plan.missingPermission = finance_permission::treasuryWithdraw;
        }
        plan.topUp = FinanceRepository::DrawerTopUp{.amountPiastres = form.amount,
                                                    .branchId = session.branchId,
                                                    .byName = session.cashierName,
                                                    .note = note,
                                                    .shiftId = shiftId,
                                                    .treasuryId = *form.topUpSourceId};
    }
    plan.note = note;
    return plan;
}

// Plan, session and shift id are taken by value because the coroutine suspends and the caller's
// own may be gone by then. The two repositories are references and must outlive it. An exception
// from either finance call leaves before a local row is written.
QCoro::Task<CashMovementRow> recordCashMovement(FinanceRepository& finance, CashMovementsRepository& movements,
                                                CashMovementPlan plan, PosSession session, QString shiftId)
{
    if (plan.topUp) {
        co_await finance.recordDrawerTopUp(*plan.topUp);
    }
    if (plan.purchase) {
        co_await finance.recordPurchase(*plan.purchase);
    }
    if (plan.expense) {
        co_return co_await movements.recordExpense(plan.amount, plan.categoryId, plan.itemId, plan.note,
                                                   std::move(session), std::move(shiftId));
    }
    co_return co_await movements.recordPaidIn(plan.amount, plan.note, std::move(session), std::move(shiftId));
}

}  // namespace velbay
