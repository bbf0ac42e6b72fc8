// The cloud forms of an order: key order and values of the full form, the partial-payment form, the
// payment document and the tender list text.
#include "core/repositories/order_document.h"

#include "order_test_data.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

using Json = nlohmann::ordered_json;

// The json type here is ordered_json, whose items() runs in insertion order. Comparing this list
// with an expected one therefore checks the order of the keys as well as their presence, and an
// extra key fails too.
QStringList keysOf(const Json& object)
{
    QStringList keys;
    for (const auto& [key, value] : object.items()) {
        keys << QString::fromStdString(key);
    }
    return keys;
}

using test::line;
using test::session;

// The 2'000 of change is there to be told apart from the order's own change, which both order
// forms write as 0.
const PaymentInput kDocumentCash{QStringLiteral("cash"), 10'000, 2'000, std::nullopt, true};
const PaymentInput kDocumentCard{QStringLiteral("visa"), 4'000, 0, std::nullopt, false};

// The daily number 7, the time, the id "o1" and shift "s1" are fixed, so the tests can expect them
// as constants. The paid amount is the cart's total whatever the tenders add up to, and the method
// summary comes from the same tenders that are listed.
Json build(const CartState& cart, const QString& status, const OrderDocOptions& options = {},
           const QList<PaymentInput>& tenders = {kDocumentCash})
{
    return orderDoc(cart, 7, 1'700'000'000'000, QStringLiteral("o1"), cart.totalPiastres(), summariseMethod(tenders),
                    tenders, session(), QStringLiteral("s1"), status, options);
}

TEST(OrderDocumentTenders, ListTextAndSummary)
{
    // The whole text is compared, so the order of the keys and the absence of spaces are part of
    // what is checked.
    EXPECT_EQ(encodePayments({kDocumentCash}),
              QStringLiteral(R"([{"method":"cash","amount_piastres":10000,"change_piastres":2000,"cashLike":true}])"));
    EXPECT_EQ(encodePayments({}), QStringLiteral("[]"));
    const PaymentInput withReference{QStringLiteral("visa"), 1, 0, QStringLiteral("ref-9"), false};
    EXPECT_EQ(encodePayments({withReference}),
              QStringLiteral(R"([{"method":"visa","amount_piastres":1,"change_piastres":0,"cashLike":false}])"))
        << "the provider's reference is not stored";
    // Read back for a reprint as they were given; what is not a tender is left out.
    EXPECT_EQ(storedTenders(encodePayments({kDocumentCash, kDocumentCard})),
              (QList<PaymentInput>{kDocumentCash, kDocumentCard}));
    // Of the four elements, the first has no amount, the second no method and the third is a bare
    // number; only the fourth is kept. Its missing change reads as 0 and its missing cashLike as
    // false.
    EXPECT_EQ(storedTenders(QStringLiteral(R"([{"method":"cash"},{"amount_piastres":5},7,)"
                                           R"({"method":"visa","amount_piastres":5}])")),
              (QList<PaymentInput>{{QStringLiteral("visa"), 5, 0, std::nullopt, false}}));
    // Text that is not complete JSON gives an empty list and no exception, so a reprint can go on
    // without tenders.
    EXPECT_TRUE(storedTenders(QStringLiteral("{")).isEmpty());
    EXPECT_TRUE(storedTenders(QString()).isEmpty());

    // The number of tenders decides, not whether their methods differ: one tender gives its own
    // method, two of cash are still "split", and so is an empty list.
    const struct {
        QList<PaymentInput> tenders;
        const char* summary;
    } cases[] = {
        {{kDocumentCash}, "cash"},
        {{kDocumentCard}, "visa"},
        {{kDocumentCash, kDocumentCard}, "split"},
        {{kDocumentCash, kDocumentCash}, "split"},
        {{}, "split"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(summariseMethod(c.tenders), QString::fromLatin1(c.summary)) << c.summary;
    }
}

TEST(OrderDocumentFullForm, KeysInOrderAndValuesFromTheCart)
{
    CartLine first = line("l1", 2, 3'500, {QStringLiteral("pr1")});
    first.categoryId = QStringLiteral("c1");
    first.variantId = QStringLiteral("v1");
    first.variantNameAr = QStringLiteral("كبير");
    first.variantNameEn = QStringLiteral("Large");
    first.modifiers = {
        {QStringLiteral("g1"), QStringLiteral("m1"), QStringLiteral("جبن"), QStringLiteral("Cheese"), 500}};
    first.itemDiscountPiastres = 200;
    first.notes = QStringLiteral("no onions");
    CartState cart;
    cart.lines = {first, line("l2", 1, 1'200)};
    // A voided line sits in a list of its own in the cart. It is added here so that the count of
    // two items further down shows that it stays out of the document.
    cart.voidedLines = {line("l0", 1, 900)};
    cart.orderDiscountPiastres = 300;
    cart.orderDiscountName = QStringLiteral("Staff");
    cart.appliedPromos = {
        {QStringLiteral("pr"), QStringLiteral("عرض"), QStringLiteral("Deal"), PromoType::buyXGetYFree, 250}};
    cart.tipPiastres = 500;
    cart.deliveryFeePiastres = 1'500;
    cart.orderType = OrderType::delivery;
    cart.customerId = QStringLiteral("cu1");
    cart.channelId = QStringLiteral("ch1");
    cart.channelName = QStringLiteral("Talabat");
    cart.tableId = QStringLiteral("t4");

    // The default options carry no server number, and two tenders are passed so that the summary
    // becomes "split" and the payments array has a second element to look at.
    const Json doc = build(cart, QStringLiteral("paid"), {}, {kDocumentCash, kDocumentCard});
    EXPECT_EQ(
        keysOf(doc),
        QStringLiteral("id localOrderNumber branchId tableId kitchenPrinted type channelId channelRef channelName "
                       "status cashierId cashierName tableLabel receiptLanguage shiftId customerId customerName "
                       "customerPhone customerAddress deliveryFee_piastres items subtotal_piastres "
                       "discount_piastres discountReason discountName discountApprovedByUserId "
                       "promoDiscount_piastres appliedPromos serviceCharge_piastres tax_piastres tip_piastres "
                       "total_piastres paid_piastres change_piastres payments voidedByUserId voidReason notes "
                       "localCreatedAt serverCommittedAt syncStatus clientVersion tenantId createdAt updatedAt "
                       "deletedAt paymentMethodSummary")
            .split(QLatin1Char(' ')))
        << "no server number: no \"orderNumber\" key at all";

    EXPECT_EQ(doc["localOrderNumber"], 7);
    EXPECT_EQ(doc["type"], "delivery");
    EXPECT_EQ(doc["receiptLanguage"], "ar");
    EXPECT_EQ(doc["tableLabel"], nullptr);
    EXPECT_EQ(doc["subtotal_piastres"], cart.linesTotalPiastres());
    // The cart has three reductions: 300 on the order, 200 on the first line and 250 from the
    // promotion. The last two are written in fields of their own, so adding them here would count
    // them twice.
    EXPECT_EQ(doc["discount_piastres"], 300) << "the order discount alone";
    EXPECT_EQ(doc["promoDiscount_piastres"], 250);
    // The cart holds one discount name, and it fills both the reason and the name.
    EXPECT_EQ(doc["discountReason"], "Staff");
    EXPECT_EQ(doc["discountName"], "Staff");
    EXPECT_EQ(doc["tax_piastres"], cart.taxPiastres());
    EXPECT_EQ(doc["total_piastres"], cart.totalPiastres());
    EXPECT_EQ(doc["change_piastres"], 0) << "each tender carries its own change";
    EXPECT_EQ(doc["payments"][0]["change_piastres"], 2'000);
    EXPECT_EQ(doc["paymentMethodSummary"], "split");
    EXPECT_EQ(doc["syncStatus"], "pending");
    EXPECT_EQ(doc["clientVersion"], 1);
    EXPECT_EQ(doc["createdAt"], 1'700'000'000'000);
    EXPECT_EQ(doc["updatedAt"], doc["localCreatedAt"]);

    ASSERT_EQ(doc["items"].size(), 2U) << "voided lines are not written";
    const Json& item = doc["items"][0];
    EXPECT_EQ(keysOf(item),
              QStringLiteral("id productId categoryId variantId variantName_snapshot_ar variantName_snapshot_en "
                             "name_snapshot_ar name_snapshot_en quantity unitPrice_piastres modifiers "
                             "itemDiscount_piastres itemDiscountReason notes kitchenPrinterIds kitchenPrinted status "
                             "voidedByUserId lineTotal_piastres")
                  .split(QLatin1Char(' ')));
    // 7'000 less 200 gives 6'800. The modifier's price delta of 500 is not added, so the unit
    // price is taken as it stands in the cart line.
    EXPECT_EQ(item["lineTotal_piastres"], 2 * 3'500 - 200);
    EXPECT_EQ(item["kitchenPrinterIds"], Json::array({"pr1"}));
    EXPECT_EQ(keysOf(item["modifiers"][0]),
              QStringLiteral("groupId optionId name_snapshot_ar name_snapshot_en priceDelta_piastres")
                  .split(QLatin1Char(' ')));
    // A line without a category still has the key, with null as its value.
    EXPECT_EQ(doc["items"][1]["categoryId"], nullptr);
    EXPECT_EQ(keysOf(doc["appliedPromos"][0]),
              QStringLiteral("promoId name_ar name_en type discount_piastres").split(QLatin1Char(' ')));
    EXPECT_EQ(doc["appliedPromos"][0]["type"], "buy_x_get_y_free");
    EXPECT_EQ(keysOf(doc["payments"][1]),
              QStringLiteral("method amount_piastres change_piastres cashLike").split(QLatin1Char(' ')));
}

TEST(OrderDocumentFullForm, OptionalInputs)
{
    CartState cart;
    // The two lines differ in their printers alone, which is what the starting status of an item
    // depends on in the cases below.
    cart.lines = {line("a", 1, 1'000, {QStringLiteral("pr1")}), line("b", 1, 1'000)};

    OrderDocOptions numbered;
    numbered.serverOrderNumber = 112;
    numbered.isAr = false;
    numbered.overrideTotalPiastres = 7'000;
    numbered.tableLabel = QStringLiteral("T4");
    const Json doc = build(cart, QStringLiteral("paid"), numbered);
    // A server number adds one key, placed between the id and the local number. That makes 48 keys
    // against the 47 of the form without it.
    EXPECT_EQ(keysOf(doc).mid(0, 3), QStringLiteral("id orderNumber localOrderNumber").split(QLatin1Char(' ')));
    EXPECT_EQ(doc["orderNumber"], 112);
    EXPECT_EQ(keysOf(doc).size(), 48);
    EXPECT_EQ(doc["receiptLanguage"], "en");
    // The override replaces the total outright: the two lines come to 2'000, yet 7'000 is written.
    EXPECT_EQ(doc["total_piastres"], 7'000);
    EXPECT_EQ(doc["tableLabel"], "T4");

    // Line "b" goes to no kitchen: ready once paid, pending in a kitchen order; and the order is printed
    // only when every line is.
    const struct {
        // The second and third cases expect the same result, though one leaves "b" out of the map
        // and the other maps it to false: a line that is not in the map counts as not printed.
        const char* what;
        const char* status;
        QHash<QString, bool> printed;
        const char* itemStatusA;
        const char* itemStatusB;
        bool printedA, printedB, orderPrinted;
    } cases[] = {
        {"paid, nothing printed", "paid", {}, "pending", "ready", false, false, false},
        {"kitchen order, one printed",
         "sent_to_kitchen",
         {{QStringLiteral("a"), true}},
         "pending",
         "pending",
         true,
         false,
         false},
        {"kitchen order, marked not printed",
         "sent_to_kitchen",
         {{QStringLiteral("a"), true}, {QStringLiteral("b"), false}},
         "pending",
         "pending",
         true,
         false,
         false},
        {"kitchen order, all printed",
         "sent_to_kitchen",
         {{QStringLiteral("a"), true}, {QStringLiteral("b"), true}},
         "pending",
         "pending",
         true,
         true,
         true},
    };
    for (const auto& c : cases) {
        OrderDocOptions options;
        options.printedByLineId = c.printed;
        const Json kitchen = build(cart, QString::fromLatin1(c.status), options);
        EXPECT_EQ(kitchen["items"][0]["status"], c.itemStatusA) << c.what;
        EXPECT_EQ(kitchen["items"][1]["status"], c.itemStatusB) << c.what;
        EXPECT_EQ(kitchen["items"][0]["kitchenPrinted"], c.printedA) << c.what;
        EXPECT_EQ(kitchen["items"][1]["kitchenPrinted"], c.printedB) << c.what;
        EXPECT_EQ(kitchen["kitchenPrinted"], c.orderPrinted) << c.what;
    }
    // The map names a line "x" that the cart does not have. A bare test that every line is printed
    // would hold for a cart with no lines, so the empty cart needs an answer of its own.
    OrderDocOptions everything;
    everything.printedByLineId = {{QStringLiteral("x"), true}};
    EXPECT_EQ(build(CartState{}, QStringLiteral("sent_to_kitchen"), everything)["kitchenPrinted"], false)
        << "a cart without lines is never printed";
}

TEST(OrderDocumentFullForm, LineDiscountBeyondThePriceGivesANegativeLineTotal)
{
    CartLine generous = line("a", 2, 1'000);
    generous.itemDiscountPiastres = 2'500;
    CartState cart;
    cart.lines = {generous};
    // 2 x 1'000 less 2'500 is -500. The line total is not held at zero, so a reader of these
    // documents has to accept a negative amount.
    EXPECT_EQ(build(cart, QStringLiteral("paid"))["items"][0]["lineTotal_piastres"], -500);
}

TEST(OrderDocumentPartialForm, NoNumberNoLinesAndTheAmountEverywhere)
{
    // The amount, 5'000, differs on purpose from the tender's 10'000: the money fields of the
    // child order have to follow the amount argument and not the sum of the tenders.
    const Json doc = partialPaymentDoc(QStringLiteral("child"), 5'000, QStringLiteral("parent"), {kDocumentCash},
                                       session(), QStringLiteral("s1"), QStringLiteral("t4"), 42);
    // Without "orderNumber": a retry of this write after the server numbered the child keeps that number.
    EXPECT_EQ(keysOf(doc),
              QStringLiteral("id branchId tableId parentOrderId type status cashierId shiftId items subtotal_piastres "
                             "discount_piastres tax_piastres tip_piastres total_piastres paid_piastres change_piastres "
                             "payments notes localCreatedAt serverCommittedAt syncStatus clientVersion tenantId")
                  .split(QLatin1Char(' ')));
    EXPECT_EQ(doc["type"], "dine_in");
    EXPECT_EQ(doc["status"], "paid");
    EXPECT_EQ(doc["items"], Json::array());
    for (const char* key : {"subtotal_piastres", "total_piastres", "paid_piastres"}) {
        EXPECT_EQ(doc[key], 5'000) << key;
    }
    // The order's change stays 0 even though the cash tender passed in carries 2'000 of change.
    for (const char* key : {"discount_piastres", "tax_piastres", "tip_piastres", "change_piastres"}) {
        EXPECT_EQ(doc[key], 0) << key;
    }
    EXPECT_EQ(doc["notes"], "Partial payment");
    EXPECT_EQ(doc["tableId"], "t4");
    // A payment taken away from a table keeps the key with null. The empty tender list shows that
    // the form can be built without one.
    EXPECT_EQ(partialPaymentDoc(QStringLiteral("c"), 1, QStringLiteral("p"), {}, session(), QStringLiteral("s1"),
                                std::nullopt, 42)["tableId"],
              nullptr);
}

TEST(OrderDocumentPayment, OneDocumentPerTender)
{
    const Json doc = paymentDoc(QStringLiteral("pay1"), QStringLiteral("o1"), QStringLiteral("b1"),
                                QStringLiteral("s1"), QStringLiteral("u1"), kDocumentCash, 42, QStringLiteral("t1"));
    // Objects of ordered_json compare their entries in sequence, so this equality fails on a
    // changed key order as well as on a changed value. The tender's reference is unset and is
    // written as null.
    EXPECT_EQ(doc, Json::parse(R"({"id":"pay1","orderId":"o1","branchId":"b1","shiftId":"s1","cashierId":"u1",
        "method":"cash","amount_piastres":10000,"change_piastres":2000,"cashLike":true,"status":"approved",
        "providerRef":null,"localCreatedAt":42,"serverCommittedAt":null,"syncStatus":"pending","tenantId":"t1"})"));
}

}  // namespace
}  // namespace velbay
