/*
 * Chooses the action bar's entries from the user's rights and turns a typed tip into piastres,
 * without keeping any state.
 */
#include "features/pos/selling_actions.h"

#include "features/cart/cart_entry.h"

#include <QLocale>

namespace velbay {

QList<SellingAction> sellingActions(const SellingActionRights& rights)
{
    QList<SellingAction> entries;
    if (rights.hasShift) {
        entries << SellingAction::tables << SellingAction::cash;
        if (rights.viewHistory) {
            entries << SellingAction::recentOrders;
        }
    }
    if (rights.onAccount) {
        entries << SellingAction::houseAccounts;
    }
    // Asked again to keep house accounts in the middle: with only that right, it is the sole
    // entry.
    if (rights.hasShift) {
        if (rights.addTip) {
            entries << SellingAction::tip;
        }
        entries << SellingAction::closeShift;
    }
    return entries;
}

std::optional<Piastres> typedTip(const QString& text)
{
    bool ok = false;
    // The field's keypad types a decimal point whatever the language.
    const double pounds = QLocale::c().toDouble(text.trimmed(), &ok);
    // The negated comparison also refuses NaN.
    if (!ok || !(pounds > 0)) {
        return std::nullopt;
    }
    // For example, 0.125 gives 12.5, then 13 piastres.
    return roundTypedHalfAway(pounds * 100);
}

}  // namespace velbay
