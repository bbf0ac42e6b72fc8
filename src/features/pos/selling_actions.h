#pragma once

// The rules of the selling screen's header: which entries its action bar holds, and what a typed tip is
// worth.
//     const QList<SellingAction> entries = sellingActions({.hasShift = shift.has_value(), ...});
//     if (const auto piastres = typedTip(field->text())) { co_await finance.addTip(...); }
#include "core/utils/money.h"

#include <QList>
#include <QString>

#include <optional>

namespace velbay {

enum class SellingAction { tables, cash, recentOrders, houseAccounts, tip, closeShift };

struct SellingActionRights {
    bool hasShift = false;
    bool onAccount = false;    // "pos.payment.on_account"
    bool viewHistory = false;  // "pos.order.view_history" or "pos.order.view_open_orders"
    bool addTip = false;       // "pos.tips.add"
};

// The entries in bar order; empty when the bar is not shown at all (no shift and no on-account right).
QList<SellingAction> sellingActions(const SellingActionRights& rights);

// A tip typed in pounds: trimmed, read as a decimal number and rounded to piastres, halves away from zero.
// Empty text, text that is not a number, an amount not above 0, and one not finite or above
// 100,000,000.00 EGP are no tip at all.
std::optional<Piastres> typedTip(const QString& text);

}  // namespace velbay
