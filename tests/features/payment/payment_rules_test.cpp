// The payment sheet's rules as plain functions: the keys each way of paying needs, the amount due, quick
// cash, the keypad's cap, the stored cash-like flag and the drawer test, each a table of cases.
#include "features/payment/payment_rules.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

using namespace payment;

// Feeds hand-made actors, amounts, methods and tenders to free functions and compares their
// answers, with no cart or form in between. Two builders make the methods and tenders, and each
// test stands alone. The two tests on cash-like methods use the same configured list but expect
// different answers for configured cash whose flag is off: the stored flag counts it as cash-like,
// while the drawer stays shut. A change to one of these rules must not be carried over to the
// other.
PaymentMethod method(const char* id, bool cashLike)
{
    return PaymentMethod{.id = QString::fromLatin1(id),
                         .name = QString::fromLatin1(id),
                         .nameAr = QString(),
                         .cashLike = cashLike,
                         .channelIds = {}};
}

// The amount is fixed at 10.00 because the functions tested with it decide by the method id.
PaymentInput tender(const char* id)
{
    return PaymentInput{.method = QString::fromLatin1(id), .amountPiastres = 1'000, .providerRef = std::nullopt};
}

// Split is allowed only with both the cash and the card key. A key ending in `.*` grants all the
// keys under its prefix, on account included.
TEST(PaymentRulesTest, EachWayOfPayingNeedsItsOwnKey)
{
    const struct {
        const char* what;
        QStringList held;
        bool any, cash, other, split, partialCash, partialCard, onAccount;
    } cases[] = {
        {"none of the three", {QStringLiteral("pos.order.void")}, false, false, false, false, false, false, false},
        {"cash only", {kCashKey}, true, true, false, false, true, false, false},
        {"card only", {kCardKey}, true, false, true, false, false, true, false},
        {"both", {kCashKey, kCardKey}, true, true, true, true, true, true, false},
        {"on account only", {kOnAccountKey}, true, false, false, false, false, false, true},
        {"every payment key by prefix", {QStringLiteral("pos.payment.*")}, true, true, true, true, true, true, true},
    };
    for (const auto& c : cases) {
        BranchUser actor;
        actor.permissions = c.held;
        EXPECT_EQ(mayTakeAnyPayment(actor), c.any) << c.what;
        EXPECT_EQ(mayPay(actor, PaymentKind::cash), c.cash) << c.what;
        EXPECT_EQ(mayPay(actor, PaymentKind::other), c.other) << c.what;
        EXPECT_EQ(mayPay(actor, PaymentKind::split), c.split) << c.what;
        // The last argument says whether the partial payment's method is cash-like, and so which
        // of the two keys it needs.
        EXPECT_EQ(mayPay(actor, PaymentKind::partial, true), c.partialCash) << c.what;
        EXPECT_EQ(mayPay(actor, PaymentKind::partial, false), c.partialCard) << c.what;
        EXPECT_EQ(mayPay(actor, PaymentKind::onAccount), c.onAccount) << c.what;
    }
}

// The due is held between 0 and the total: 10'000 less 12'000 would be -2'000 and becomes 0, and a
// prepaid -500 would give 10'500 and becomes 10'000.
TEST(PaymentRulesTest, AmountDueAndQuickCash)
{
    EXPECT_EQ(amountDue(10'000, 3'000), 7'000);
    EXPECT_EQ(amountDue(10'000, 10'000), 0);
    EXPECT_EQ(amountDue(10'000, 12'000), 0) << "never below 0";
    EXPECT_EQ(amountDue(10'000, -500), 10'000) << "never above the total";

    // Suggestions rise, do not repeat and lie above the due. For 1'234 they are the next multiples
    // of 500, 1'000, 5'000 and 10'000. A due of 0 or less has none.
    const struct {
        Piastres due;
        QList<Piastres> expected;
    } cases[] = {
        {1'234, {1'500, 2'000, 5'000, 10'000}},
        {5'000, {10'000, 20'000}},  // the exact amount is the amount-due card's
        {25'000, {30'000}},
        {1, {500, 1'000, 5'000, 10'000}},
        {0, {}},
        {-100, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quickCash(c.due), c.expected) << c.due;
    }
}

TEST(PaymentRulesTest, KeypadTypesPiastresUpToItsCap)
{
    Piastres amount = 0;
    for (const char* key : {"1", "2", "3", "4"}) {
        // Each digit moves the amount one place to the left and is added at the end: 123 and the
        // key 4 give 123 x 10 + 4 = 1'234.
        amount = typed(amount, QString::fromLatin1(key));
    }
    EXPECT_EQ(amount, 1'234);
    // Taking back a digit divides by ten and drops the remainder, so 1'234 becomes 123.
    EXPECT_EQ(typed(amount, QStringLiteral("⌫")), 123);
    EXPECT_EQ(typed(amount, QStringLiteral("C")), 0);
    EXPECT_EQ(typed(0, QStringLiteral("0")), 0);
    // A result equal to the cap is still accepted; only a larger one leaves the amount as it was.
    EXPECT_EQ(typed(1'000'000'000, QStringLiteral("0")), kMostTyped) << "exactly the cap";
    EXPECT_EQ(typed(kMostTyped, QStringLiteral("0")), kMostTyped) << "a digit past the cap is ignored";
    // Ten times this is 10 above the cap, so the amount stays whole and is not cut down to the
    // cap.
    EXPECT_EQ(typed(1'000'000'001, QStringLiteral("0")), 1'000'000'001);
    EXPECT_EQ(typed(kMostTyped, QStringLiteral("⌫")), kMostTyped / 10);
}

TEST(PaymentRulesTest, StoredCashLikeFlag)
{
    // Cash has its flag off here on purpose, to show that its id alone makes it cash-like.
    const QList<PaymentMethod> configured = {method("cash", false), method("visa", false), method("wallet", true)};
    const struct {
        const char* what;
        const char* method;
        std::optional<QList<PaymentMethod>> methods;
        bool cashLike;
    } cases[] = {
        {"cash with no method loaded", "cash", std::nullopt, true},
        {"configured cash with cashLike off", "cash", configured, true},
        {"a card", "visa", configured, false},
        {"a configured cash-like wallet", "wallet", configured, true},
        {"an id no method has", "bank_transfer", configured, false},
    };
    for (const auto& c : cases) {
        PaymentInput typedTender = tender(c.method);
        // The change must come through untouched, whereas the provider reference set next must be
        // gone from the result.
        typedTender.changePiastres = 250;
        typedTender.providerRef = QStringLiteral("ref");
        const QList<PaymentInput> marked = snapshotCashLike({typedTender}, c.methods);
        // Indexing the first element below needs the list to hold one.
        ASSERT_EQ(marked.size(), 1);
        // Compares the whole tender, so a field lost or altered on the way fails as well as a
        // wrong flag.
        EXPECT_EQ(marked[0], (PaymentInput{.method = QString::fromLatin1(c.method),
                                           .amountPiastres = 1'000,
                                           .changePiastres = 250,
                                           .providerRef = std::nullopt,
                                           .cashLike = c.cashLike}))
            << c.what;
    }
}

// One cash-like tender among several is enough. A configured method goes by its flag, so cash with
// the flag off keeps the drawer shut; an id that is not configured opens it only if it is cash.
TEST(PaymentRulesTest, DrawerOpensForACashLikeTender)
{
    const QList<PaymentMethod> configured = {method("cash", false), method("visa", false), method("wallet", true)};
    const QList<PaymentMethod> cardOnly = {method("visa", false)};
    const struct {
        const char* what;
        QList<PaymentInput> tenders;
        std::optional<QList<PaymentMethod>> methods;
        bool opens;
    } cases[] = {
        {"cash with no method configured", {tender("cash")}, std::nullopt, true},
        {"a card", {tender("visa")}, cardOnly, false},
        {"cash, which nobody configured", {tender("cash")}, cardOnly, true},
        {"an unconfigured id other than cash", {tender("bank_transfer")}, cardOnly, false},
        {"configured cash with cashLike off", {tender("cash")}, configured, false},
        {"a card and a cash-like wallet", {tender("visa"), tender("wallet")}, configured, true},
        {"on account: no tenders", {}, configured, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(opensDrawer(c.tenders, c.methods), c.opens) << c.what;
    }
}

// A known number reads the same in both languages; only the placeholder for a missing one is
// translated.
TEST(PaymentRulesTest, TakeawayTicketLabel)
{
    EXPECT_EQ(kitchenOrderLabel(7, false), QStringLiteral("#7"));
    EXPECT_EQ(kitchenOrderLabel(7, true), QStringLiteral("#7"));
    EXPECT_EQ(kitchenOrderLabel(std::nullopt, false), QStringLiteral("Pending #"));
    EXPECT_EQ(kitchenOrderLabel(std::nullopt, true), QStringLiteral("رقم مؤقت"));
}

}  // namespace
}  // namespace velbay
