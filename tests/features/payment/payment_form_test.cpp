// The payment sheet's offer without a window: which tabs each set of keys gets, which methods each tab lists
// and picks, and when each tab's Confirm may run.
#include "features/payment/payment_form.h"

#include "features/payment/payment_rules.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

using namespace payment;

// Builds payment forms from plain values and compares their answers: a cart, an actor's keys, the
// state of the methods' read and, where it matters, what was prepaid. Small builders supply the
// parts, and each test varies them through a table or a handful of forms, then asks the form for
// its tabs, its lists, its picks or its permissions to confirm. Nothing is waited for, since a
// loading, ready or failed read is just a value handed in. The ready list of methods is shared by
// the tests and read only, so they can run in any order.
const QString kFormTalabat = QStringLiteral("ch-talabat");

// An empty channel list means the method serves every channel, so only the food-app methods pass
// one. The name repeats the id, as the tables compare ids.
PaymentMethod formMethod(const char* id, bool cashLike, QStringList channels = {})
{
    return PaymentMethod{.id = QString::fromLatin1(id),
                         .name = QString::fromLatin1(id),
                         .nameAr = QString(),
                         .cashLike = cashLike,
                         .channelIds = std::move(channels)};
}

// A tenant with a cash and a card method for every channel and one of each for the food app only.
QList<PaymentMethod> formMethods()
{
    // The order counts: the expected lists follow it, and with nothing picked the first fitting
    // method wins, so cash must stand before app_cash and visa before talabat_pay.
    return {formMethod("cash", true), formMethod("app_cash", true, {kFormTalabat}), formMethod("visa", false),
            formMethod("talabat_pay", false, {kFormTalabat})};
}

// `total` is the price of the single line, not necessarily the cart's total, so tests that need
// the real total ask the cart for it. Passing `fired` gives the cart an order id, without which
// the partial tab is not offered.
CartState formCart(Piastres total, std::optional<QString> fired = std::nullopt)
{
    CartLine line;
    line.lineId = QStringLiteral("l1");
    line.productId = QStringLiteral("p1");
    line.nameEn = QStringLiteral("Soup");
    line.quantity = 1;
    line.unitPricePiastres = total;
    CartState cart;
    cart.orderType = OrderType::takeaway;
    cart.lines = {line};
    cart.fireOrderId = std::move(fired);
    return cart;
}

// Only the permissions are set, so whatever a form allows or refuses this actor comes from the
// keys.
BranchUser formActor(QStringList keys)
{
    BranchUser actor;
    actor.permissions = std::move(keys);
    return actor;
}

// Keeps order and duplicates, so a comparison also catches a method listed twice or in the wrong
// place.
QStringList ids(const QList<PaymentMethod>& methods)
{
    QStringList out;
    for (const PaymentMethod& method : methods) {
        out.append(method.id);
    }
    return out;
}

// Asks in one fixed order, cash, other, split, partial. The expected lists must be written in that
// order too, because their first entry is also compared with firstOffered().
QList<PaymentTab> offeredTabs(const PaymentForm& form)
{
    QList<PaymentTab> out;
    for (const PaymentTab tab : {PaymentTab::cash, PaymentTab::other, PaymentTab::split, PaymentTab::partial}) {
        if (form.offers(tab)) {
            out.append(tab);
        }
    }
    return out;
}

// Must stay below kFormTalabat: constants at this level are initialised from top to bottom, and
// formMethods() reads that id while this one is being built.
const auto kFormReady = AsyncValue<QList<PaymentMethod>>::ready(formMethods());

// Split needs the cash and the card key together. Partial needs a fired order, something still due
// and one of those two keys; the on-account key alone opens only the other tab.
TEST(PaymentFormTest, EachSetOfKeysGetsItsTabs)
{
    using enum PaymentTab;
    const QStringList every{kCashKey, kCardKey, kOnAccountKey};
    // The paid-in-full case has to prepay this amount. Prepaying the bare line price of 10'000
    // would leave the tax due, and partial would then be offered.
    const Piastres total = formCart(10'000).totalPiastres();  // with the tax
    const struct {
        const char* what;
        QStringList keys;
        std::optional<QString> fired;
        Piastres prepaid;
        QList<PaymentTab> tabs;
    } cases[] = {
        {"every key, a new cart", every, std::nullopt, 0, {cash, other, split}},
        {"every key, a fired cart with something due",
         every,
         QStringLiteral("o1"),
         3'000,
         {cash, other, split, partial}},
        {"a fired cart paid in full has no partial", every, QStringLiteral("o1"), total, {cash, other, split}},
        {"cash only, fired", {kCashKey}, QStringLiteral("o1"), 0, {cash, partial}},
        {"card only, fired", {kCardKey}, QStringLiteral("o1"), 0, {other, partial}},
        {"on account only: no partial", {kOnAccountKey}, QStringLiteral("o1"), 0, {other}},
        {"cash and card", {kCashKey, kCardKey}, std::nullopt, 0, {cash, other, split}},
        {"no payment key", {QStringLiteral("pos.order.void")}, std::nullopt, 0, {}},
    };
    for (const auto& c : cases) {
        const PaymentForm form(formCart(10'000, c.fired), formActor(c.keys), kFormReady, c.prepaid);
        EXPECT_EQ(offeredTabs(form), c.tabs) << c.what;
        // A form is blocked exactly when it offers no tab, so both are derived from the same
        // expected list.
        EXPECT_EQ(form.blocked(), c.tabs.isEmpty()) << c.what;
        // first() must not be called on an empty list, hence the test for emptiness before it.
        EXPECT_EQ(form.firstOffered(), c.tabs.isEmpty() ? std::nullopt : std::optional(c.tabs.first())) << c.what;
    }
}

// The cash, other and split lists go by the cart's channel. Partial ignores the channel and goes
// by the keys instead: a cart without channel lists cash alone on the cash tab, yet partial also
// takes app_cash and talabat_pay.
TEST(PaymentFormTest, EachTabListsItsMethods)
{
    const QStringList every{kCashKey, kCardKey, kOnAccountKey};
    // A finished read that found nothing. It is not the same state as the `{}` in the loading
    // case, though both must fall back to the one cash method.
    const auto none = AsyncValue<QList<PaymentMethod>>::ready({});
    const struct {
        const char* what;
        std::optional<QString> channel;
        QStringList keys;
        AsyncValue<QList<PaymentMethod>> methods;
        // The lists are compared whether or not the tab is offered. With the cash key alone the
        // split list still holds four methods, although such an actor gets no split tab; the other
        // list, in contrast, is already empty without the card key.
        QStringList cash, other, split, partial;
    } cases[] = {
        {"a cart without channel",
         std::nullopt,
         every,
         kFormReady,
         {"cash"},
         {"visa"},
         {"cash", "visa"},
         {"cash", "app_cash", "visa", "talabat_pay"}},
        {"a food-app cart",
         kFormTalabat,
         every,
         kFormReady,
         {"cash", "app_cash"},
         {"visa", "talabat_pay"},
         {"cash", "app_cash", "visa", "talabat_pay"},
         {"cash", "app_cash", "visa", "talabat_pay"}},
        {"cash key only: no card methods, partial by cash-like only",
         kFormTalabat,
         {kCashKey},
         kFormReady,
         {"cash", "app_cash"},
         {},
         {"cash", "app_cash", "visa", "talabat_pay"},
         {"cash", "app_cash"}},
        {"card key only: partial by the other methods",
         std::nullopt,
         {kCardKey},
         kFormReady,
         {"cash"},
         {"visa"},
         {"cash", "visa"},
         {"visa", "talabat_pay"}},
        {"no methods configured: the one cash method", std::nullopt, every, none, {"cash"}, {}, {}, {"cash"}},
        {"methods still loading", std::nullopt, every, {}, {"cash"}, {}, {}, {"cash"}},
    };
    for (const auto& c : cases) {
        CartState cart = formCart(10'000, QStringLiteral("o1"));
        // Without a channel, methods tied to one drop out of the first three lists.
        cart.channelId = c.channel;
        const PaymentForm form(cart, formActor(c.keys), c.methods);
        EXPECT_EQ(ids(form.cashMethods()), c.cash) << c.what;
        EXPECT_EQ(ids(form.otherMethods()), c.other) << c.what;
        EXPECT_EQ(ids(form.splitMethods()), c.split) << c.what;
        EXPECT_EQ(ids(form.partialMethods()), c.partial) << c.what;
    }
    // The table sees only the id of the fallback method, so its name is checked here.
    EXPECT_EQ(defaultCashMethod().name, QStringLiteral("Cash"));
}

// Each of these calls takes the id picked so far, or an empty one, and returns the id to use. A
// pick that the tab no longer lists is replaced, not kept.
TEST(PaymentFormTest, AMethodStaysPickedWhileListedElseTheTabPicksOne)
{
    CartState cart = formCart(10'000, QStringLiteral("o1"));
    // Built before the channel is set, so this form has a cart without channel while the ones
    // after it have a food-app cart. Moving the assignment above it would make the fallback cases
    // fail.
    const PaymentForm plain(cart, formActor({kCashKey, kCardKey}), kFormReady);
    cart.channelId = kFormTalabat;
    const PaymentForm app(cart, formActor({kCashKey, kCardKey}), kFormReady);
    const PaymentForm bare(cart, formActor({kCashKey, kCardKey}), AsyncValue<QList<PaymentMethod>>::ready({}));
    const PaymentForm oneMethod(cart, formActor({kCashKey, kCardKey}),
                                AsyncValue<QList<PaymentMethod>>::ready({formMethod("app_cash", true)}));
    // Two cash-like methods and no other, so the card side of a split has to take the second of
    // the list to differ from the cash side.
    const PaymentForm cardsFirst(
        cart, formActor({kCashKey, kCardKey}),
        AsyncValue<QList<PaymentMethod>>::ready({formMethod("cash", true), formMethod("app_cash", true)}));
    // Either side of a split accepts any listed method when it was picked, even visa on the cash
    // side. The kind of method only decides what is chosen when nothing was picked.
    const struct {
        const char* what;
        QString got;
        const char* expected;
    } cases[] = {
        {"cash: the pick while listed", app.cashMethodFor(QStringLiteral("app_cash")), "app_cash"},
        {"cash: a pick of another channel falls back", plain.cashMethodFor(QStringLiteral("app_cash")), "cash"},
        {"cash: nothing picked", app.cashMethodFor({}), "cash"},
        {"split cash side: the first cash-like", app.splitCashMethodFor({}), "cash"},
        {"split cash side: the pick", app.splitCashMethodFor(QStringLiteral("visa")), "visa"},
        {"split card side: the first other", app.splitCardMethodFor({}), "visa"},
        {"split card side: a pick no longer listed", plain.splitCardMethodFor(QStringLiteral("talabat_pay")), "visa"},
        {"split card side: no other, the second method", cardsFirst.splitCardMethodFor({}), "app_cash"},
        {"split card side: one method serves both", oneMethod.splitCardMethodFor({}), "app_cash"},
        {"split without methods: cash side", bare.splitCashMethodFor({}), "cash"},
        {"split without methods: card side", bare.splitCardMethodFor({}), "card"},
        {"partial: the pick, even of another channel", plain.partialMethodFor(QStringLiteral("talabat_pay")),
         "talabat_pay"},
        {"partial: never another channel's method unasked", plain.partialMethodFor({}), "cash"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.got, QString::fromLatin1(c.expected)) << c.what;
    }
    // Here app_cash comes first and belongs to the cart's channel, so partial may choose it
    // unasked. For the cart without channel above, the choice was cash.
    const PaymentForm appFirst(cart, formActor({kCashKey}),
                               AsyncValue<QList<PaymentMethod>>::ready(
                                   {formMethod("app_cash", true, {kFormTalabat}), formMethod("cash", true)}));
    EXPECT_EQ(appFirst.partialMethodFor({}), QStringLiteral("app_cash")) << "the cart's channel's method";
}

TEST(PaymentFormTest, WhenConfirmMayRun)
{
    // 100.00 due: the rest of the total after partial payments.
    const CartState fired = formCart(15'000, QStringLiteral("o1"));
    // Worked back from the total, so that exactly 10'000 is due whatever tax the total contains.
    const Piastres prepaid = fired.totalPiastres() - 10'000;
    const PaymentForm known(fired, formActor({kCashKey, kCardKey}), kFormReady, prepaid, true);
    // Differs from `known` only in the last argument, so each refusal below is due to the unread
    // prepaid amount alone.
    const PaymentForm unknown(fired, formActor({kCashKey, kCardKey}), kFormReady, prepaid, false);
    // The table's limits are built around this amount, so the test stops here if it is off.
    ASSERT_EQ(known.due(), 10'000);
    // With something prepaid, the amount to charge replaces the order's own total.
    EXPECT_EQ(known.overrideTotal(), std::optional<Piastres>(10'000));
    EXPECT_EQ(PaymentForm(formCart(15'000), formActor({kCashKey}), kFormReady).overrideTotal(), std::nullopt)
        << "nothing prepaid: the order keeps its own total";
    // Cash needs at least the due, since the excess is change. Split and partial need from 1 to
    // 9'999, because at 10'000 nothing would be left for the second tender or the open balance.
    const struct {
        const char* what;
        Piastres typed;
        bool cash, split, partial;
    } cases[] = {
        {"nothing typed", 0, false, false, false},
        {"one piastre", 1, false, true, true},
        {"one piastre short of the due", 9'999, false, true, true},
        {"exactly the due", 10'000, true, false, false},
        {"above the due", 20'000, true, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(known.mayConfirmCash(c.typed), c.cash) << c.what;
        EXPECT_EQ(known.mayConfirmSplit(c.typed), c.split) << c.what;
        EXPECT_EQ(known.mayConfirmPartial(c.typed), c.partial) << c.what;
        EXPECT_FALSE(unknown.mayConfirmCash(c.typed)) << c.what << ": the prepaid amount is not known yet";
        EXPECT_FALSE(unknown.mayConfirmSplit(c.typed)) << c.what;
        EXPECT_FALSE(unknown.mayConfirmPartial(c.typed)) << c.what;
    }
    // Paying by another method has no typed amount to check, so only the prepaid amount's being
    // known can hold it back here.
    EXPECT_TRUE(known.mayPayOther());
    EXPECT_FALSE(unknown.mayPayOther());

    // With 0 due, a typed 0 already covers it. The flag is left out, and the prepaid amount then
    // counts as known.
    const PaymentForm paid(fired, formActor({kCashKey}), kFormReady, fired.totalPiastres());
    EXPECT_TRUE(paid.mayConfirmCash(0)) << "nothing left to tender";
    // 100 is above zero and below the due, so the refusal can only come from the keys.
    const PaymentForm onAccountOnly(formCart(15'000, QStringLiteral("o1")), formActor({kOnAccountKey}), kFormReady);
    EXPECT_FALSE(onAccountOnly.mayConfirmPartial(100)) << "no method the actor may take part of the bill with";
}

// A notice appears only when the tab has nothing to tap. Loading stays silent and a failed read
// gets its own notice; the house account counts as something to tap, even with no methods
// configured.
TEST(PaymentFormTest, WhatTheOtherTabSaysInsteadOfButtons)
{
    // On account needs both this customer and the on-account key; the table also tries each
    // without the other.
    CartState withCustomer = formCart(10'000);
    withCustomer.customerId = QStringLiteral("c1");
    const auto none = AsyncValue<QList<PaymentMethod>>::ready({});
    const struct {
        const char* what;
        CartState cart;
        QStringList keys;
        // An empty initialiser is the loading state, as opposed to `none`, which has been read.
        AsyncValue<QList<PaymentMethod>> methods;
        bool onAccount;
        OtherTabNotice notice;
    } cases[] = {
        {"methods to tap", formCart(10'000), {kCardKey}, kFormReady, false, OtherTabNotice::none},
        {"still loading", formCart(10'000), {kCardKey}, {}, false, OtherTabNotice::none},
        {"the read failed",
         formCart(10'000),
         {kCardKey},
         AsyncValue<QList<PaymentMethod>>::failed("x"),
         false,
         OtherTabNotice::loadFailed},
        {"no other method", formCart(10'000), {kCardKey}, none, false, OtherTabNotice::noMethods},
        {"on-account key without a customer",
         formCart(10'000),
         {kOnAccountKey},
         kFormReady,
         false,
         OtherTabNotice::noMethods},
        {"the house account of the attached customer", withCustomer, {kOnAccountKey}, none, true, OtherTabNotice::none},
        {"a customer but no on-account key", withCustomer, {kCardKey}, none, false, OtherTabNotice::noMethods},
    };
    for (const auto& c : cases) {
        const PaymentForm form(c.cart, formActor(c.keys), c.methods);
        EXPECT_EQ(form.offersOnAccount(), c.onAccount) << c.what;
        // With only the on-account key and no customer, the answer is noMethods although visa is
        // configured, because other methods need the card key.
        EXPECT_EQ(form.otherNotice(), c.notice) << c.what;
    }
}

}  // namespace
}  // namespace velbay
