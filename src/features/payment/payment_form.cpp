/*
 * Decides what the payment sheet may offer and confirm from one snapshot of the cart, the actor's
 * permissions, the loaded methods and the prepaid sum, which no method here changes. The cash,
 * split and partial tabs each pair a list filtered from loaded() with a resolver that turns the
 * cashier's pick into an id. Rules that compare amounts go through due(), so the tabs agree on
 * what is still owed, and confirming waits until the prepaid sum is known.
 */
#include "features/payment/payment_form.h"

#include "features/payment/payment_rules.h"
#include "shared/l10n/texts.h"

#include <algorithm>

namespace velbay::payment {
namespace {

bool listsMethod(const QList<PaymentMethod>& list, const QString& id)
{
    // An empty list gives false, which sends the resolvers on to their defaults.
    return std::any_of(list.cbegin(), list.cend(), [&id](const PaymentMethod& method) { return method.id == id; });
}

// The picked method while it is still listed, else the list's first.
QString pickedOrFirst(const QList<PaymentMethod>& list, const QString& picked)
{
    if (listsMethod(list, picked)) {
        return picked;
    }
    return list.isEmpty() ? QString() : list.first().id;
}

}  // namespace

PaymentMethod defaultCashMethod()
{
    PaymentMethod cash = PaymentMethod::cash();
    cash.name = QString::fromUtf8(texts::paymentCashMethodName.en);
    cash.nameAr = QString::fromUtf8(texts::paymentCashMethodName.ar);
    return cash;
}

PaymentForm::PaymentForm(CartState cart, BranchUser actor, AsyncValue<QList<PaymentMethod>> methods, Piastres prepaid,
                         bool prepaidKnown)
    : m_cart(std::move(cart)),
      m_actor(std::move(actor)),
      m_methods(std::move(methods)),
      m_prepaid(prepaid),
      m_prepaidKnown(prepaidKnown)
{
}

QList<PaymentMethod> PaymentForm::loaded() const
{
    // Methods that have no data yet look like an empty list here; otherNotice() is where loading
    // and failure are told apart from having no methods.
    return m_methods.data.value_or(QList<PaymentMethod>{});
}

bool PaymentForm::blocked() const
{
    return !mayTakeAnyPayment(m_actor);
}

bool PaymentForm::offers(PaymentTab tab) const
{
    const bool cash = m_actor.hasPermission(kCashKey);
    const bool card = m_actor.hasPermission(kCardKey);
    switch (tab) {
    case PaymentTab::cash:
        return cash;
    case PaymentTab::other:
        // Either key is enough, because this tab holds both the card methods and the house
        // account.
        return card || m_actor.hasPermission(kOnAccountKey);
    case PaymentTab::split:
        return cash && card;
    case PaymentTab::partial:
        // Needs an order already fired to the kitchen and at least one piastre still due; either
        // key will do, as partialMethods() then keeps only the methods that key covers.
        return m_cart.fireOrderId.has_value() && due() >= 1 && (cash || card);
    }
    return false;
}

std::optional<PaymentTab> PaymentForm::firstOffered() const
{
    // The order is the preference. The cash key alone yields cash and either other key yields
    // other, so an actor who is not blocked gets a tab.
    for (const PaymentTab tab : {PaymentTab::cash, PaymentTab::other, PaymentTab::split, PaymentTab::partial}) {
        if (offers(tab)) {
            return tab;
        }
    }
    return std::nullopt;
}

Piastres PaymentForm::due() const
{
    return amountDue(m_cart.totalPiastres(), m_prepaid);
}

std::optional<Piastres> PaymentForm::overrideTotal() const
{
    // With nothing prepaid this is none rather than the full amount; CashTab hands it to
    // commitOrder as it is.
    return m_prepaid >= 1 ? std::optional<Piastres>(due()) : std::nullopt;
}

QList<PaymentMethod> PaymentForm::cashMethods() const
{
    QList<PaymentMethod> list;
    for (const PaymentMethod& method : loaded()) {
        if (method.cashLike && method.showsForChannel(m_cart.channelId)) {
            list.append(method);
        }
    }
    // The fallback also covers methods still loading and a channel without a cash-like method, so
    // this list is never empty and cashMethodFor() always has a first entry.
    return list.isEmpty() ? QList<PaymentMethod>{defaultCashMethod()} : list;
}

QString PaymentForm::cashMethodFor(const QString& picked) const
{
    return pickedOrFirst(cashMethods(), picked);
}

bool PaymentForm::mayConfirmCash(Piastres tendered) const
{
    // With 12000 due, 12000 passes and 11999 does not.
    return m_prepaidKnown && tendered >= due();
}

QList<PaymentMethod> PaymentForm::otherMethods() const
{
    QList<PaymentMethod> list;
    // Without the card key the list stays empty even when methods are loaded.
    if (!m_actor.hasPermission(kCardKey)) {
        return list;
    }
    for (const PaymentMethod& method : loaded()) {
        if (!method.cashLike && method.showsForChannel(m_cart.channelId)) {
            list.append(method);
        }
    }
    return list;
}

bool PaymentForm::offersOnAccount() const
{
    return m_cart.customerId && !m_cart.customerId->isEmpty() && m_actor.hasPermission(kOnAccountKey);
}

OtherTabNotice PaymentForm::otherNotice() const
{
    // Failure is tested first. While methods load, the list is empty too, so noMethods has to wait
    // until loading ends or it would show too early.
    if (m_methods.hasFailed()) {
        return OtherTabNotice::loadFailed;
    }
    if (!m_methods.isLoading() && otherMethods().isEmpty() && !offersOnAccount()) {
        return OtherTabNotice::noMethods;
    }
    return OtherTabNotice::none;
}

bool PaymentForm::mayPayOther() const
{
    // Takes no amount, unlike the other confirm rules, so a known prepaid sum is the only
    // condition.
    return m_prepaidKnown;
}

QList<PaymentMethod> PaymentForm::splitMethods() const
{
    QList<PaymentMethod> list;
    for (const PaymentMethod& method : loaded()) {
        if (method.showsForChannel(m_cart.channelId)) {
            list.append(method);
        }
    }
    return list;
}

QString PaymentForm::splitCashMethodFor(const QString& picked) const
{
    const QList<PaymentMethod> list = splitMethods();
    if (listsMethod(list, picked)) {
        return picked;
    }
    // The first cash-like method is preferred; if the channel has none, its first method stands
    // in.
    for (const PaymentMethod& method : list) {
        if (method.cashLike) {
            return method.id;
        }
    }
    return list.isEmpty() ? QStringLiteral("cash") : list.first().id;
}

QString PaymentForm::splitCardMethodFor(const QString& picked) const
{
    const QList<PaymentMethod> list = splitMethods();
    if (listsMethod(list, picked)) {
        return picked;
    }
    for (const PaymentMethod& method : list) {
        if (!method.cashLike) {
            return method.id;
        }
    }
    // Every method is cash-like here, so the cash side defaults to the first and the second keeps
    // the two sides apart.
    if (list.size() >= 2) {
        return list[1].id;
    }
    return list.size() == 1 ? list.first().id : QStringLiteral("card");
}

bool PaymentForm::mayConfirmSplit(Piastres cashPart) const
{
    // With 1000 due, a cash part from 1 to 999 passes; 0 or 1000 would leave one side empty.
    return m_prepaidKnown && cashPart >= 1 && due() - cashPart >= 1;
}

QList<PaymentMethod> PaymentForm::partialMethods() const
{
    QList<PaymentMethod> configured = loaded();
    // Substituted before the permission filter, so the built-in method is also subject to the
    // actor's keys.
    if (configured.isEmpty()) {
        configured = {defaultCashMethod()};
    }
    QList<PaymentMethod> list;
    for (const PaymentMethod& method : configured) {
        if (mayPay(m_actor, PaymentKind::partial, method.cashLike || method.id == QLatin1String("cash"))) {
            list.append(method);
        }
    }
    return list;
}

QString PaymentForm::partialMethodFor(const QString& picked) const
{
    const QList<PaymentMethod> list = partialMethods();
    if (listsMethod(list, picked)) {
        return picked;
    }
    // Methods of other channels are offered, but not chosen for the cashier: a dine-in table's partial
    // payment is not the food app's cash.
    for (const PaymentMethod& method : list) {
        if (method.showsForChannel(m_cart.channelId)) {
            return method.id;
        }
    }
    // Reached when no permitted method shows for the channel. The empty id means nothing is
    // permitted, which mayConfirmPartial() refuses.
    return list.isEmpty() ? QString() : list.first().id;
}

bool PaymentForm::mayConfirmPartial(Piastres amount) const
{
    // With 500 due, 1 to 499 passes; paying all of it is not a partial payment.
    return m_prepaidKnown && amount > 0 && amount < due() && !partialMethods().isEmpty();
}

}  // namespace velbay::payment
