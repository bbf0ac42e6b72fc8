/*
 * Holds the payment rules as functions without state: the answer depends on the arguments alone.
 * Permission checks start from the keys a way of paying requires, and the tender functions match
 * payments to configured methods by id, treating the id "cash" specially when nothing is
 * configured. Amounts are in piastres, 100 to the pound, and only quickCash() works in whole
 * pounds in between.
 */
#include "features/payment/payment_rules.h"

#include "core/utils/money_entry.h"
#include "shared/l10n/texts.h"

#include <QSet>

#include <algorithm>

namespace velbay::payment {

QStringList requiredKeys(PaymentKind kind, bool methodCashLike)
{
    switch (kind) {
    case PaymentKind::cash:
        return {kCashKey};
    case PaymentKind::other:
        return {kCardKey};
    case PaymentKind::split:
        return {kCashKey, kCardKey};
    case PaymentKind::partial:
        // The one kind whose key depends on the method; the others ignore the flag.
        return {methodCashLike ? kCashKey : kCardKey};
    case PaymentKind::onAccount:
        return {kOnAccountKey};
    }
    return {};
}

bool mayPay(const BranchUser& actor, PaymentKind kind, bool methodCashLike)
{
    const QStringList keys = requiredKeys(kind, methodCashLike);
    // Every key must be held, so a split is refused to an actor with only one of its two.
    return std::all_of(keys.cbegin(), keys.cend(), [&actor](const QString& key) { return actor.hasPermission(key); });
}

bool mayTakeAnyPayment(const BranchUser& actor)
{
    return actor.hasPermission(kCashKey) || actor.hasPermission(kCardKey) || actor.hasPermission(kOnAccountKey);
}

bool isCashLikeMethod(const QString& methodId, const QList<PaymentMethod>& methods)
{
    if (methodId == QLatin1String("cash")) {
        return true;
    }
    // If an id is configured twice, one cash-like entry is enough.
    return std::any_of(methods.cbegin(), methods.cend(),
                       [&methodId](const PaymentMethod& method) { return method.id == methodId && method.cashLike; });
}

QList<Piastres> quickCash(Piastres due)
{
    if (due < 1) {
        return {};
    }
    // Rounds up to whole pounds: 12345 piastres become 124 pounds.
    const Piastres pounds = (due + 99) / 100;
    const auto upTo = [pounds](Piastres step) { return (pounds + step - 1) / step * step; };
    QList<Piastres> suggestions;
    // For 124 pounds the candidates are 125, 130, 150, 200 and 200; the repeated 200 is dropped
    // below.
    for (const Piastres candidate : {upTo(5), upTo(10), upTo(50), upTo(100), Piastres{200}}) {
        const Piastres piastres = candidate * 100;
        // Strictly above due: for exactly 100 pounds the four rounded candidates equal it and fall
        // out, leaving only 200.
        if (piastres > due && !suggestions.contains(piastres)) {
            suggestions.append(piastres);
        }
    }
    std::sort(suggestions.begin(), suggestions.end());
    // Five can survive: 12 pounds gives 15, 20, 50, 100 and 200, and the 200 is cut.
    return suggestions.mid(0, 4);
}

Piastres typed(Piastres amount, const QString& key)
{
    // The key is applied first and the result tested, so a key that goes too far is dropped whole
    // instead of being cut to the limit; exactly kMostTyped still passes.
    const Piastres next = MoneyEntry::apply(amount, key);
    return next > kMostTyped ? amount : next;
}

QList<PaymentInput> snapshotCashLike(const QList<PaymentInput>& payments,
                                     const std::optional<QList<PaymentMethod>>& methods)
{
    // Seeded with "cash" so that cash tenders are marked correctly even while the methods are
    // unknown.
    QSet<QString> cashLike{QStringLiteral("cash")};
    for (const PaymentMethod& method : methods.value_or(QList<PaymentMethod>{})) {
        if (method.cashLike) {
            cashLike.insert(method.id);
        }
    }
    QList<PaymentInput> marked;
    for (const PaymentInput& payment : payments) {
        marked.append(PaymentInput{.method = payment.method,
                                   .amountPiastres = payment.amountPiastres,
                                   .changePiastres = payment.changePiastres,
                                   .providerRef = std::nullopt,
                                   .cashLike = cashLike.contains(payment.method)});
    }
    return marked;
}

bool opensDrawer(const QList<PaymentInput>& tenders, const std::optional<QList<PaymentMethod>>& methods)
{
    const QList<PaymentMethod> configured = methods.value_or(QList<PaymentMethod>{});
    return std::any_of(tenders.cbegin(), tenders.cend(), [&configured](const PaymentInput& tender) {
        const auto method = std::find_if(configured.cbegin(), configured.cend(),
                                         [&tender](const PaymentMethod& m) { return m.id == tender.method; });
        // The configured flag wins over the id here, unlike in snapshotCashLike(): a configured
        // "cash" that is not cash-like does not open the drawer.
        return method != configured.cend() ? method->cashLike : tender.method == QLatin1String("cash");
    });
}

QString kitchenOrderLabel(std::optional<std::int64_t> number, bool tenantIsArabic)
{
    // Tests whether a number exists, not its value, so 0 would give "#0".
    if (number) {
        return QLatin1Char('#') + QString::number(*number);
    }
    return QString::fromUtf8(tenantIsArabic ? texts::paymentPendingNumber.ar : texts::paymentPendingNumber.en);
}

}  // namespace velbay::payment
