#pragma once

// The payment sheet's rules as plain functions: which payment keys each way of paying needs, what is still
// due after partial payments, the quick-cash suggestions, which tenders are stored cash-like and which open
// the cash drawer. The sheet and the commits only call them.
#include "core/repositories/order_document.h"
#include "core/repositories/payment_methods_repository.h"
#include "core/session/branch_user.h"
#include "core/utils/money.h"
#include "features/cart/amount_due.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace velbay::payment {

inline const QString kCashKey = QStringLiteral("pos.payment.cash");
inline const QString kCardKey = QStringLiteral("pos.payment.card");
inline const QString kOnAccountKey = QStringLiteral("pos.payment.on_account");

// The largest amount a keypad of the sheet takes: a digit that would go above it is ignored.
inline constexpr Piastres kMostTyped = 10'000'000'000;

enum class PaymentKind { cash, other, split, partial, onAccount };

// The keys a payment needs, each of them: cash and cash-like methods need the cash key, other methods the
// card key, a split both (it always has a cash part and a card part), a charge to the house account the
// on-account key. `methodCashLike` matters for a partial payment only.
QStringList requiredKeys(PaymentKind kind, bool methodCashLike = false);
bool mayPay(const BranchUser& actor, PaymentKind kind, bool methodCashLike = false);
// Whether the actor holds any payment key at all; without one the sheet shows only its refusal.
bool mayTakeAnyPayment(const BranchUser& actor);

// Whether the configured method with that id is cash-like; "cash" always is, an unknown id never.
bool isCashLikeMethod(const QString& methodId, const QList<PaymentMethod>& methods);

// Up to four tendered amounts above `due`, ascending: the due amount in whole pounds rounded up to 5, 10,
// 50 and 100 pounds, and 200 pounds; none below 1 piastre.
QList<Piastres> quickCash(Piastres due);
// The typed amount after a keypad key; a digit that would pass kMostTyped is ignored.
Piastres typed(Piastres amount, const QString& key);

// The tenders as they are stored: cash-like when their method is "cash" or a configured cash-like method
// (`methods` none while they load), never carrying a provider reference.
QList<PaymentInput> snapshotCashLike(const QList<PaymentInput>& payments,
                                     const std::optional<QList<PaymentMethod>>& methods);
// Whether a receipt of these tenders opens the drawer: a tender's first configured method with its id
// decides; a method nobody configured opens it only when its id is "cash".
bool opensDrawer(const QList<PaymentInput>& tenders, const std::optional<QList<PaymentMethod>>& methods);

// The order label of the kitchen tickets of a takeaway paid at the till: "#" and its number, or "Pending #"
// ("رقم مؤقت" for an Arabic tenant) while it has none.
QString kitchenOrderLabel(std::optional<std::int64_t> number, bool tenantIsArabic);

}  // namespace velbay::payment
