#pragma once

// What the payment sheet offers, as a value the sheet only renders: the tabs the actor gets, the methods
// each tab lists and which of them is chosen, and when each tab's Confirm may run. Built afresh from what
// the sheet watches on every change:
//     const PaymentForm form(cart, actor, methods, prepaid, prepaidKnown);
//     if (form.blocked()) showRefusal();
//     for (PaymentTab tab : allTabs) setTabVisible(tab, form.offers(tab));
//     confirm->setEnabled(!busy && form.mayConfirmCash(tendered));
// Whether a commit is under way is the sheet's own state: every confirm rule here is "and not busy".
#include "core/models/cart.h"
#include "core/repositories/payment_methods_repository.h"
#include "core/session/branch_user.h"
#include "core/state/async_value.h"
#include "core/utils/money.h"

#include <QList>
#include <QString>

#include <optional>

namespace velbay::payment {

enum class PaymentTab { cash, other, split, partial };

// What the Card / Other tab says instead of its buttons.
enum class OtherTabNotice { none, loadFailed, noMethods };

class PaymentForm {
public:
    // `prepaid` is what partial payments took on the cart's fired order, `prepaidKnown` false while it is
    // (re)read; a cart that never went to the kitchen has nothing prepaid.
    PaymentForm(CartState cart, BranchUser actor, AsyncValue<QList<PaymentMethod>> methods, Piastres prepaid = 0,
                bool prepaidKnown = true);

    const CartState& cart() const { return m_cart; }
    const BranchUser& actor() const { return m_actor; }
    const AsyncValue<QList<PaymentMethod>>& methods() const { return m_methods; }

    // Without any payment key the sheet shows only its refusal.
    bool blocked() const;
    bool offers(PaymentTab tab) const;
    // The first tab offered, for a sheet whose current tab is no longer offered; none when blocked.
    std::optional<PaymentTab> firstOffered() const;

    Piastres prepaid() const { return m_prepaid; }
    // A fired cart's payment waits until its partial payments are known.
    bool prepaidKnown() const { return m_prepaidKnown; }
    Piastres due() const;
    // The total an order is stored with when partial payments were taken: what is still due.
    std::optional<Piastres> overrideTotal() const;

    // Cash: the cash-like methods of the cart's channel, else the one cash method. Chips only from two up.
    QList<PaymentMethod> cashMethods() const;
    QString cashMethodFor(const QString& picked) const;
    bool mayConfirmCash(Piastres tendered) const;

    // Card / Other: the other methods of the cart's channel for a holder of the card key; the house account
    // for a holder of the on-account key once a customer is attached.
    QList<PaymentMethod> otherMethods() const;
    bool offersOnAccount() const;
    OtherTabNotice otherNotice() const;
    bool mayPayOther() const;

    // Split: every method of the cart's channel on both sides; the cash side picks a cash-like one, the card
    // side another one, "cash" and "card" without methods.
    QList<PaymentMethod> splitMethods() const;
    QString splitCashMethodFor(const QString& picked) const;
    QString splitCardMethodFor(const QString& picked) const;
    // Both parts at least one piastre.
    bool mayConfirmSplit(Piastres cashPart) const;

    // Partial: every method the actor may take a partial payment with, whatever its channel; chips from one up.
    QList<PaymentMethod> partialMethods() const;
    QString partialMethodFor(const QString& picked) const;
    // Something, and less than what is due.
    bool mayConfirmPartial(Piastres amount) const;

private:
    QList<PaymentMethod> loaded() const;

    CartState m_cart;
    BranchUser m_actor;
    AsyncValue<QList<PaymentMethod>> m_methods;
    Piastres m_prepaid;
    bool m_prepaidKnown;
};

// The cash method of a tenant that configured none, with its name in both languages.
PaymentMethod defaultCashMethod();

}  // namespace velbay::payment
