/*
 * Covers CartState and CartLine with worked examples: how totals build on each other, how sent
 * units follow the quantity, what copyWith keeps or clears, and which JSON is written, tolerated
 * or refused. The helpers line, promo and fullCart supply the carts. Reading goes through
 * CartState::fromJson, which throws a CartFormatError naming the offending member, while a cart
 * built in code skips that step and is asked through outOfBoundsKey. Totals come from methods that
 * work on the members, so a test sets members first and then reads the totals.
 */
#include "core/models/cart.h"

#include <gtest/gtest.h>

#include <limits>

using namespace velbay;
using nlohmann::json;

namespace {

// The numbers go in as quantity, unit price, line discount and units sent. The product id is
// derived from the line id, l1 giving prod-l1, and the JSON text expected further down relies on
// that and on the two fixed names.
CartLine line(const char* id, std::int64_t quantity, Piastres unitPrice, Piastres itemDiscount = 0,
              std::int64_t sent = 0)
{
    CartLine made;
    made.lineId = QString::fromLatin1(id);
    made.productId = QStringLiteral("prod-") + made.lineId;
    made.nameAr = QStringLiteral("صنف");
    made.nameEn = QStringLiteral("Item");
    made.quantity = quantity;
    made.unitPricePiastres = unitPrice;
    made.itemDiscountPiastres = itemDiscount;
    made.sentQty = sent;
    return made;
}

// Each promotion gets the same id and type, and only the amount differs. The totals work with this
// stored amount, so two promo(500) take off 1000.
AppliedPromo promo(Piastres discount)
{
    return {QStringLiteral("p"), QStringLiteral("ع"), QStringLiteral("Deal"), PromoType::orderFixedOff, discount};
}

// A cart as a stored held cart holds it: everything set that the JSON carries.
CartState fullCart()
{
    CartLine first = line("l1", 2, 3500, 200, 1);
    first.categoryId = QStringLiteral("c1");
    first.variantId = QStringLiteral("v2");
    first.variantNameAr = QStringLiteral("كبير");
    first.variantNameEn = QStringLiteral("Large");
    first.modifiers = {
        {QStringLiteral("g1"), QStringLiteral("o1"), QStringLiteral("جبن"), QStringLiteral("Cheese"), 500}};
    first.kitchenPrinterIds = {QStringLiteral("pr1"), QStringLiteral("pr2")};
    first.notes = QStringLiteral("no onions");
    first.addonPiastres = 1000;
    CartState cart;
    // The second line leaves its optional members unset, so the stored text also shows how nulls
    // and empty lists are written.
    cart.lines = {first, line("l2", 1, 1200)};
    cart.orderDiscountPiastres = 300;
    cart.orderDiscountName = QStringLiteral("Staff");
    cart.tipPiastres = 500;
    cart.deliveryFeePiastres = 1500;
    cart.orderType = OrderType::delivery;
    cart.customerId = QStringLiteral("cu1");
    cart.customerName = QStringLiteral("Mona");
    cart.customerPhone = QStringLiteral("0100");
    cart.customerAddress = QStringLiteral("12 Nile St");
    cart.channelRef = QStringLiteral("TAL-77");
    cart.channelName = QStringLiteral("Talabat");
    cart.notes = QStringLiteral("ring twice");
    cart.fireOrderId = QStringLiteral("o1");
    // The one tax setting that the JSON carries. The others keep their defaults here, which lets
    // this cart compare equal after a round trip.
    cart.vatIncluded = true;
    cart.voidedLines = {line("l0", 1, 900, 0, 1)};
    cart.channelId = QStringLiteral("ch1");
    cart.tableId = QStringLiteral("t4");
    cart.appliedPromos = {promo(250)};
    return cart;
}

}  // namespace

TEST(CartTotals, BuildOnEachOther)
{
    struct Case {
        const char* what;
        CartState cart;
        // Expected results in this order: lines after their own discounts, promotions as granted,
        // taxable base, order discount plus promotions, tax, amount due.
        Piastres lines, promotions, base, discount, tax, total;
    };
    const auto cart = [](QList<CartLine> lines, Piastres orderDiscount, QList<AppliedPromo> promos, Piastres tip = 0,
                         Piastres fee = 0) {
        CartState made;
        made.lines = std::move(lines);
        made.orderDiscountPiastres = orderDiscount;
        made.appliedPromos = std::move(promos);
        made.tipPiastres = tip;
        made.deliveryFeePiastres = fee;
        made.voidedLines = {line("void", 5, 100000)};  // never counts
        return made;
    };
    // Line discounts come off inside the lines and not in the discount column: 2 × 1000 - 100 +
    // 500 = 2400, 14 % of it is 336, due 2736. The third case takes 1000 off 10000, then 2 × 500,
    // and taxes the remaining 8000 with 1120. In the fourth 600 is left after the order discount,
    // so the promotion of 700 is cut to 600. In the fifth the order discount is reported as the
    // full 1500 although the lines are 1000, and the base stops at 0.
    const Case cases[] = {
        {"empty: only tip and fee are due", cart({}, 0, {}, 300, 1500), 0, 0, 0, 0, 0, 1800},
        {"line discounts first, then 14 % on top", cart({line("a", 2, 1000, 100), line("b", 1, 500)}, 0, {}), 2400, 0,
         2400, 0, 336, 2736},
        {"order discount, then promotions, then tax", cart({line("a", 1, 10000)}, 1000, {promo(500), promo(500)}),
         10000, 1000, 8000, 2000, 1120, 9120},
        {"promotions capped at what the order discount leaves", cart({line("a", 1, 1000)}, 400, {promo(700)}), 1000,
         600, 0, 1000, 0, 0},
        {"an order discount beyond the lines: no promotion, no base, no tax",
         cart({line("a", 1, 1000)}, 1500, {promo(100)}, 200), 1000, 0, 0, 1500, 0, 200},
        {"tip and fee are never taxed or discounted", cart({line("a", 1, 1000)}, 0, {}, 500, 1000), 1000, 0, 1000, 0,
         140, 2640},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.cart.linesTotalPiastres(), c.lines) << c.what;
        EXPECT_EQ(c.cart.promoDiscountPiastres(), c.promotions) << c.what;
        EXPECT_EQ(c.cart.basePiastres(), c.base) << c.what;
        EXPECT_EQ(c.cart.discountPiastres(), c.discount) << c.what;
        EXPECT_EQ(c.cart.taxPiastres(), c.tax) << c.what;
        EXPECT_EQ(c.cart.totalPiastres(), c.total) << c.what;
        // With the default settings there is one tax line while something is taxable, and none at
        // a base of 0.
        EXPECT_EQ(c.cart.taxLines().size(), c.base > 0 ? 1 : 0) << c.what;
    }
    const CartState empty = CartState::empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.itemCount(), 0);
    EXPECT_EQ(empty.taxOutcome(), TaxOutcome{});
    // Units are summed, not lines: 2 + 3. The five voided units that the helper adds stay out.
    EXPECT_EQ(cart({line("a", 2, 10), line("b", 3, 10)}, 0, {}).itemCount(), 5);

    // The tax settings copied into the cart decide the regime.
    CartState configured = cart({line("a", 1, 1150)}, 0, {});
    // Prices that include 10 % and 5 % make 1150 equal to 115 % of the net amount: 1150 / 1.15 =
    // 1000, with 100 and 50 as the two taxes. The amount due stays 1150, where taxes on top would
    // have raised it.
    configured = configured.copyWith(
        {.taxConfigured = true,
         .taxEnabled = true,
         .taxInclusive = true,
         .taxes = QList<TenantTax>{{QStringLiteral("A"), QString(), 10}, {QStringLiteral("B"), QString(), 5}},
         .taxIsAr = false});
    EXPECT_EQ(configured.subtotalPiastres(), 1000);
    EXPECT_EQ(configured.taxLines(),
              (QList<TaxLineAmount>{{QStringLiteral("A (10%)"), 100}, {QStringLiteral("B (5%)"), 50}}));
    EXPECT_EQ(configured.totalPiastres(), 1150);
}

TEST(CartLines, SentUnitsAndTheKitchen)
{
    // Fully sent, 3 of 3, while line b has 1 of 2 sent and is therefore the single unsent line.
    // Neither line was given printer ids and hasRoutedLines still holds, so a line without a
    // printer is not excluded.
    const CartLine sent = line("a", 3, 1000, 0, 3);
    CartState cart;
    cart.lines = {sent, line("b", 2, 500, 0, 1)};
    ASSERT_EQ(cart.unsentRoutedLines().size(), 1);
    EXPECT_EQ(cart.unsentRoutedLines()[0].lineId, QStringLiteral("b"));
    EXPECT_TRUE(cart.hasUnsentKitchenItems());
    EXPECT_TRUE(cart.hasRoutedLines());

    // A raised quantity keeps the units already sent, so 4 - 3 = 1 is new for the kitchen.
    const CartLine raised = sent.copyWith({.quantity = 4});
    EXPECT_EQ(raised.sentQty, 3);
    EXPECT_EQ(raised.unsentQty(), 1);
    EXPECT_EQ(sent.copyWith({.quantity = 1}).sentQty, 1);  // fewer units than were sent
    // Sent units are capped at the quantity from both sides: lowering the quantity to 1 pulled 3
    // down to 1, and asking for 7 on a quantity of 3 gives 3. Without the cap, quantity less sent
    // units could become negative.
    EXPECT_EQ(sent.copyWith({.sentQty = 7}).sentQty, 3);

    cart.lines = {sent};
    EXPECT_FALSE(cart.hasUnsentKitchenItems());
    // Raising the quantity of a fully sent line puts it back among the unsent ones.
    cart.lines = {sent.copyWith({.quantity = 4})};
    EXPECT_EQ(cart.unsentRoutedLines().size(), 1);

    CartLine noted = line("n", 1, 100);
    noted.notes = QStringLiteral("well done");
    // A member not named in the change keeps its value, here the note next to a new price; a named
    // one is replaced.
    EXPECT_EQ(noted.copyWith({.unitPricePiastres = 90}).notes, QStringLiteral("well done"));
    EXPECT_EQ(noted.copyWith({.notes = QStringLiteral("rare")}).notes, QStringLiteral("rare"));
}

TEST(CartLines, ConfigurationSummary)
{
    // The summary puts the variant first, then a middle dot, then the modifiers in list order with
    // commas between them. The argument true chooses the Arabic names, false the English ones.
    CartLine configured = line("a", 1, 100);
    configured.variantId = QStringLiteral("v");
    configured.variantNameAr = QStringLiteral("كبير");
    configured.variantNameEn = QStringLiteral("Large");
    configured.modifiers = {
        {QStringLiteral("g"), QStringLiteral("o1"), QStringLiteral("جبن"), QStringLiteral("Cheese"), 0},
        {QStringLiteral("g"), QStringLiteral("o2"), QStringLiteral("زيتون"), QStringLiteral("Olives"), 0}};
    EXPECT_EQ(configured.configurationSummary(false), QStringLiteral("Large · Cheese, Olives"));
    EXPECT_EQ(configured.configurationSummary(true), QStringLiteral("كبير · جبن, زيتون"));

    // The English variant name is missing and there are no modifiers, so the English summary is
    // nullopt. It does not fall back on the Arabic name, so callers have to handle having no
    // summary.
    CartLine emptyEnglishVariant = line("b", 1, 100);
    emptyEnglishVariant.variantId = QStringLiteral("v");
    emptyEnglishVariant.variantNameAr = QStringLiteral("كبير");
    emptyEnglishVariant.variantNameEn = QString();
    EXPECT_EQ(emptyEnglishVariant.configurationSummary(false), std::nullopt);
    EXPECT_EQ(emptyEnglishVariant.configurationSummary(true), QStringLiteral("كبير"));

    CartLine nameWithoutVariant = line("c", 1, 100);
    nameWithoutVariant.variantNameEn = QStringLiteral("Large");  // no variant id: not shown
    EXPECT_EQ(nameWithoutVariant.configurationSummary(false), std::nullopt);
}

TEST(CartCopy, ChangesClearFlagsAndWhatIsAlwaysKept)
{
    const CartState cart = fullCart();
    // Passes values and clear flags for the same members at once. clearDiscountName and
    // clearChannel beat the new name VIP and the new id ch9. clearCustomerDetails empties name,
    // phone and address but not the id, so cu2 gets through. channelRef has a flag of its own and
    // stays.
    const CartState changed = cart.copyWith({.orderDiscountName = QStringLiteral("VIP"),
                                             .customerId = QStringLiteral("cu2"),
                                             .channelId = QStringLiteral("ch9"),
                                             .clearDiscountName = true,
                                             .clearCustomerDetails = true,
                                             .clearChannel = true});
    EXPECT_EQ(changed.orderDiscountName, std::nullopt);    // the flag wins over the value
    EXPECT_EQ(changed.customerId, QStringLiteral("cu2"));  // clearing the details keeps the record
    EXPECT_EQ(changed.customerName, std::nullopt);
    EXPECT_EQ(changed.customerPhone, std::nullopt);
    EXPECT_EQ(changed.customerAddress, std::nullopt);
    EXPECT_EQ(changed.channelId, std::nullopt);
    EXPECT_EQ(changed.channelName, std::nullopt);
    EXPECT_EQ(changed.channelRef, QStringLiteral("TAL-77"));

    // The counterpart of clearCustomerDetails: clearCustomer drops the id and leaves the name in
    // place, so emptying both takes both flags.
    EXPECT_EQ(cart.copyWith({.clearCustomer = true}).customerName, QStringLiteral("Mona"));
    EXPECT_EQ(cart.copyWith({.clearCustomer = true}).customerId, std::nullopt);
    EXPECT_EQ(cart.copyWith({.clearChannelRef = true}).channelRef, std::nullopt);

    // Customer tags are the exception among the members checked here: copyWith does not carry them
    // over, so code that needs them after a change has to set them again. Tip, notes, fired order
    // and table come along without being named.
    CartState tagged = cart;
    tagged.customerTags = {QStringLiteral("vip")};
    const CartState copied = tagged.copyWith({.orderType = OrderType::takeaway});
    EXPECT_EQ(copied.tipPiastres, 500);
    EXPECT_EQ(copied.notes, QStringLiteral("ring twice"));
    EXPECT_TRUE(copied.customerTags.isEmpty());
    EXPECT_EQ(copied.fireOrderId, QStringLiteral("o1"));
    EXPECT_EQ(copied.tableId, QStringLiteral("t4"));
    EXPECT_EQ(copied.orderType, OrderType::takeaway);
    // Holds for this cart, which has no customer tags to lose.
    EXPECT_EQ(cart.copyWith({}), cart);
}

TEST(CartJson, WritesEveryStoredFieldInOrderAndReadsItBack)
{
    const CartState cart = fullCart();
    // The expected text is not alphabetical, as a plain nlohmann::json would be, so toJson has to
    // return a kind that keeps insertion order. Unset members are written as null and not left
    // out. Modifiers mix naming styles, priceDelta_piastres next to groupId, and the spellings
    // have to stay as they are for carts already stored to be read.
    const std::string text = cart.toJson().dump();
    EXPECT_EQ(
        text,
        R"({"lines":[{"lineId":"l1","productId":"prod-l1","categoryId":"c1","variantId":"v2","variantNameAr":"كبير",)"
        R"("variantNameEn":"Large","nameAr":"صنف","nameEn":"Item","quantity":2,"unitPricePiastres":3500,)"
        R"("itemDiscountPiastres":200,"modifiers":[{"groupId":"g1","optionId":"o1","name_snapshot_ar":"جبن",)"
        R"("name_snapshot_en":"Cheese","priceDelta_piastres":500}],"kitchenPrinterIds":["pr1","pr2"],)"
        R"("notes":"no onions","sentQty":1,"addonPiastres":1000},{"lineId":"l2","productId":"prod-l2",)"
        R"("categoryId":null,"variantId":null,"variantNameAr":null,"variantNameEn":null,"nameAr":"صنف",)"
        R"("nameEn":"Item","quantity":1,"unitPricePiastres":1200,"itemDiscountPiastres":0,"modifiers":[],)"
        R"("kitchenPrinterIds":[],"notes":null,"sentQty":0,"addonPiastres":0}],"orderDiscountPiastres":300,)"
        R"("orderDiscountName":"Staff","tipPiastres":500,"deliveryFeePiastres":1500,"orderType":"delivery",)"
        R"("customerId":"cu1","customerName":"Mona","customerPhone":"0100","customerAddress":"12 Nile St",)"
        R"("channelRef":"TAL-77","channelName":"Talabat","notes":"ring twice","appliedPromos":[{"promoId":"p",)"
        R"("name_ar":"ع","name_en":"Deal","type":"order_fixed_off","discount_piastres":250}],"fireOrderId":"o1",)"
        R"("vatIncluded":true,"channelId":"ch1","tableId":"t4","voidedLines":[{"lineId":"l0","productId":"prod-l0",)"
        R"("categoryId":null,"variantId":null,"variantNameAr":null,"variantNameEn":null,"nameAr":"صنف",)"
        R"("nameEn":"Item","quantity":1,"unitPricePiastres":900,"itemDiscountPiastres":0,"modifiers":[],)"
        R"("kitchenPrinterIds":[],"notes":null,"sentQty":1,"addonPiastres":0}]})");
    // Parses into plain json, which sorts its keys, so fromJson cannot depend on the order of the
    // members.
    EXPECT_EQ(CartState::fromJson(json::parse(text)), cart);

    // The tax settings and customer tags are not stored: they come back as a new cart's.
    CartState taxed = cart.copyWith({.taxConfigured = true,
                                     .taxEnabled = true,
                                     .taxInclusive = true,
                                     .taxes = QList<TenantTax>{{QStringLiteral("VAT"), QString(), 14}},
                                     .taxIsAr = false});
    taxed.customerTags = {QStringLiteral("vip")};
    const CartState back = CartState::fromJson(json::parse(taxed.toJson().dump()));
    EXPECT_FALSE(back.taxConfigured);
    EXPECT_FALSE(back.taxEnabled);
    EXPECT_FALSE(back.taxInclusive);
    EXPECT_TRUE(back.taxes.isEmpty());
    // True is what a new cart has. The cart that was written had false, so this shows that the
    // setting did not come from the text.
    EXPECT_TRUE(back.taxIsAr);
    EXPECT_TRUE(back.customerTags.isEmpty());
    // Equal again, because vatIncluded is stored and the taxes and tags added on top are gone.
    EXPECT_EQ(back, cart);
}

TEST(CartJson, LenientWhereTheFormatAllowsIt)
{
    // lines is the one member a stored cart has to have; an empty list is enough and gives the
    // empty cart.
    const json minimal = {{"lines", json::array()}};
    EXPECT_EQ(CartState::fromJson(minimal), CartState::empty);
    // An unknown word, a null and a known word in capitals each end as dineIn, so the match is
    // case-sensitive. An order type that is a number is not tolerated, as the damaged carts below
    // show.
    for (const json& orderType : {json("eat_in"), json(nullptr), json("DELIVERY")}) {
        json stored = minimal;
        stored["orderType"] = orderType;
        EXPECT_EQ(CartState::fromJson(stored).orderType, OrderType::dineIn) << orderType.dump();
    }
    // Mixes good and bad entries to show what is repaired and what is dropped. 2.0 is a valid
    // quantity because it is whole. Modifier names are read in both spellings, a price of 250.7 is
    // cut to 250 and a missing one becomes 0. The modifier without an English name, the plain
    // string and the one priced 1e300 fall out, as do printer ids that are not strings, the
    // promotions given as 5 or with just one name, and voided entries that are not objects. The
    // cart still loads.
    const json stored = {
        {"lines",
         {{{"lineId", "l1"},
           {"productId", "p1"},
           {"nameAr", "ا"},
           {"nameEn", "a"},
           {"quantity", 2.0},
           {"unitPricePiastres", 1000},
           {"modifiers",
            {{{"groupId", "g"},
              {"optionId", "o1"},
              {"nameSnapshotAr", "جبن"},
              {"nameSnapshotEn", "Cheese"},
              {"priceDelta_piastres", 250.7}},
             {{"groupId", "g"}, {"optionId", "o2"}, {"name_snapshot_ar", "بصل"}},  // no English name: dropped
             "not an object",
             {{"groupId", "g"},
              {"optionId", "o3"},
              {"name_snapshot_ar", "ا"},
              {"name_snapshot_en", "Big"},
              {"priceDelta_piastres", 1e300}},
             {{"groupId", "g"}, {"optionId", "o4"}, {"name_snapshot_ar", "زيتون"}, {"name_snapshot_en", "Olives"}}}},
           {"kitchenPrinterIds", {"pr1", 2, nullptr}}}}},
        {"appliedPromos",
         {{{"promoId", "p"}, {"name_ar", "ا"}, {"name_en", "a"}, {"discount_piastres", 100}}, 5, {{"name_ar", "ا"}}}},
        {"voidedLines", {"skipped", nullptr}},
        {"tipPiastres", nullptr},
    };
    const CartState cart = CartState::fromJson(stored);
    ASSERT_EQ(cart.lines.size(), 1);
    const CartLine& read = cart.lines[0];
    EXPECT_EQ(read.quantity, 2);
    const QList<ModifierSelection> modifiers = {
        {QStringLiteral("g"), QStringLiteral("o1"), QStringLiteral("جبن"), QStringLiteral("Cheese"), 250},
        {QStringLiteral("g"), QStringLiteral("o4"), QStringLiteral("زيتون"), QStringLiteral("Olives"), 0}};
    EXPECT_EQ(read.modifiers, modifiers);
    EXPECT_EQ(read.kitchenPrinterIds, QStringList{QStringLiteral("pr1")});
    ASSERT_EQ(cart.appliedPromos.size(), 1);
    // The stored promotion has no type, so this value is the fallback.
    EXPECT_EQ(cart.appliedPromos[0].type, PromoType::orderPercentOff);
    EXPECT_TRUE(cart.voidedLines.isEmpty());
    EXPECT_EQ(cart.tipPiastres, 0);
}

TEST(CartJson, ADamagedStoredCartFailsNamingTheMember)
{
    const json goodLine = {{"lineId", "l1"}, {"productId", "p1"}, {"nameAr", "ا"},
                           {"nameEn", "a"},  {"quantity", 1},     {"unitPricePiastres", 100}};
    // Copies the good line, replaces or removes one member and puts the result second. The
    // expected keys therefore start with lines[1], which shows that the index counts from 0 and
    // points at the damaged line, not at its intact neighbour.
    const auto withLine = [&](const char* key, json value) {
        json lineJson = goodLine;
        if (value.is_discarded()) {
            lineJson.erase(key);
        } else {
            lineJson[key] = std::move(value);
        }
        return json{{"lines", {goodLine, lineJson}}};
    };
    // A discarded value stands for "remove the member". Null could not do that job, because null
    // is itself a value that can be stored.
    const json missing(json::value_t::discarded);
    struct Case {
        const char* what;
        json stored;
        const char* key;
    };
    // The earlier cases break the type or shape of a member, the later ones its bounds. 9e18 still
    // fits in 64 bits, whose top is about 9.22e18, so only the bound can refuse it, while 1e300
    // does not fit at all. Modifiers differ by the same line: one priced 1e300 is dropped in the
    // lenient test above, whereas 4e15 fits, exceeds the bound and refuses the whole cart.
    const Case cases[] = {
        {"not an object", json::array(), "cart"},
        {"no lines", json::object(), "lines"},
        {"lines that are not a list", {{"lines", "none"}}, "lines"},
        {"a line that is not an object", {{"lines", {goodLine, 3}}}, "lines[1]"},
        {"a line without its id", withLine("lineId", missing), "lines[1].lineId"},
        {"a line without a quantity", withLine("quantity", missing), "lines[1].quantity"},
        {"a quantity with a fraction", withLine("quantity", 1.5), "lines[1].quantity"},
        {"a price as text", withLine("unitPricePiastres", "100"), "lines[1].unitPricePiastres"},
        {"a price beyond 64 bits", withLine("unitPricePiastres", 1e300), "lines[1].unitPricePiastres"},
        {"a name that is a number", withLine("nameEn", 5), "lines[1].nameEn"},
        {"a note that is a list", withLine("notes", json::array()), "lines[1].notes"},
        {"sent units with a fraction", withLine("sentQty", 0.5), "lines[1].sentQty"},
        {"modifiers that are not a list", withLine("modifiers", json::object()), "lines[1].modifiers"},
        {"an order discount as text",
         {{"lines", json::array()}, {"orderDiscountPiastres", "5"}},
         "orderDiscountPiastres"},
        {"a tip with a fraction", {{"lines", json::array()}, {"tipPiastres", 10.25}}, "tipPiastres"},
        {"a customer id that is a number", {{"lines", json::array()}, {"customerId", 7}}, "customerId"},
        {"an order type that is a number", {{"lines", json::array()}, {"orderType", 1}}, "orderType"},
        {"vatIncluded as text", {{"lines", json::array()}, {"vatIncluded", "true"}}, "vatIncluded"},
        {"promotions that are not a list", {{"lines", json::array()}, {"appliedPromos", 5}}, "appliedPromos"},
        // Beyond what a cashier could type: refused rather than totalled into a wrapped amount.
        {"a quantity of 9e18", withLine("quantity", 9e18), "lines[1].quantity"},
        {"a quantity above 9,999", withLine("quantity", 10'000), "lines[1].quantity"},
        {"a negative quantity", withLine("quantity", -1), "lines[1].quantity"},
        {"sent units above 9,999", withLine("sentQty", 10'000), "lines[1].sentQty"},
        {"a price above 100,000,000.00", withLine("unitPricePiastres", kCartMaxPiastres + 1),
         "lines[1].unitPricePiastres"},
        {"a line discount below -100,000,000.00", withLine("itemDiscountPiastres", -kCartMaxPiastres - 1),
         "lines[1].itemDiscountPiastres"},
        {"an add-on above the bound", withLine("addonPiastres", kCartMaxPiastres + 1), "lines[1].addonPiastres"},
        {"a modifier's price beyond the bound",
         withLine("modifiers", {{{"groupId", "g"},
                                 {"optionId", "o"},
                                 {"name_snapshot_ar", "ا"},
                                 {"name_snapshot_en", "a"},
                                 {"priceDelta_piastres", 4e15}}}),
         "lines[1].modifiers[0].priceDelta_piastres"},
        {"a tip beyond the bound", {{"lines", json::array()}, {"tipPiastres", 9e18}}, "tipPiastres"},
        {"a delivery fee beyond the bound",
         {{"lines", json::array()}, {"deliveryFeePiastres", kCartMaxPiastres + 1}},
         "deliveryFeePiastres"},
        {"an order discount beyond the bound",
         {{"lines", json::array()}, {"orderDiscountPiastres", -9e18}},
         "orderDiscountPiastres"},
        {"a promotion beyond the bound",
         {{"lines", json::array()},
          {"appliedPromos", {{{"promoId", "p"}, {"name_ar", "ع"}, {"name_en", "Deal"}, {"discount_piastres", 9e18}}}}},
         "appliedPromos[0].discount_piastres"},
        {"a voided line without a price",
         {{"lines", json::array()},
          {"voidedLines", {{{"lineId", "v"}, {"productId", "p"}, {"nameAr", "ا"}, {"nameEn", "a"}, {"quantity", 1}}}}},
         "voidedLines[0].unitPricePiastres"},
    };
    for (const auto& c : cases) {
        try {
            CartState::fromJson(c.stored);
            // ADD_FAILURE lets the loop go on with the remaining cases. An exception of another
            // type would leave the loop and fail the whole test.
            ADD_FAILURE() << c.what << ": read without an error";
        } catch (const CartFormatError& error) {
            // The key is compared exactly, as a path with indexes such as
            // lines[1].modifiers[0].priceDelta_piastres; the wording of what() is only printed.
            EXPECT_EQ(error.key(), c.key) << c.what << ": " << error.what();
        }
    }
}

namespace {

// Carts built in code are not checked on the way in: their totals must still never wrap (the sanitizer
// build would stop, the optimised one show a total of 0).
TEST(CartTotals, StopAtTheEndOfTheRangeInsteadOfWrapping)
{
    constexpr auto most = std::numeric_limits<std::int64_t>::max();
    constexpr auto least = std::numeric_limits<std::int64_t>::min();
    struct Case {
        const char* what;
        CartState cart;
        Piastres linesTotal;
        Piastres total;
    };
    CartState twoHuge;
    // Each line comes to 9e18, below the 64-bit top of about 9.22e18, but their sum of 1.8e19 lies
    // above it, so the total stops at most. hugeProduct reaches the same number inside one line,
    // as 9e18 times 2.
    twoHuge.lines = {line("a", 9'000'000'000'000'000'000, 1), line("b", 9'000'000'000'000'000'000, 1)};
    CartState hugeProduct;
    hugeProduct.lines = {line("a", 9'000'000'000'000'000'000, 2)};
    CartState hugeDiscount;
    // -9e18 less a discount of 9e18 would be -1.8e19, so the lines stop at least. The amount due
    // is still 0, because the base does not go below zero.
    hugeDiscount.lines = {line("a", 1, -9'000'000'000'000'000'000, 9'000'000'000'000'000'000)};
    CartState hugeExtras;
    hugeExtras.lines = {line("a", 1, 100)};
    // The tip alone already brings the sum to the top of the range, and adding the fee must leave
    // it there without wrapping.
    hugeExtras.tipPiastres = most;
    hugeExtras.deliveryFeePiastres = most;
    CartState hugeOrderDiscount;
    hugeOrderDiscount.lines = {line("a", 1, 100)};
    hugeOrderDiscount.orderDiscountPiastres = least;
    hugeOrderDiscount.appliedPromos = {promo(most), promo(most)};
    const Case cases[] = {
        {"two lines whose sum passes the range", twoHuge, most, most},
        {"a price times a quantity past the range", hugeProduct, most, most},
        {"a discount taking a line below the range", hugeDiscount, least, 0},
        {"a tip and a fee past the range", hugeExtras, 100, most},
        {"an order discount and promotions past the range", hugeOrderDiscount, 100, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.cart.linesTotalPiastres(), c.linesTotal) << c.what;
        CartState untaxed = c.cart;
        // Configured but not enabled means no tax, so the expected totals show the sums alone,
        // without the default 14 %.
        untaxed.taxConfigured = true;
        EXPECT_EQ(untaxed.totalPiastres(), c.total) << c.what;
        // A sum stopped at the end of the range is a number but not a real amount, so each of
        // these carts also has to be reported as out of bounds.
        EXPECT_TRUE(c.cart.outOfBoundsKey().has_value()) << c.what;
    }
}

// Thousands of lines each within their bounds, and four 100 % taxes on top, came to totals stuck at the
// end of the 64-bit range: no order holds such a cart, and it is refused as any cart beyond the bounds is.
TEST(CartTotals, PastTheMoneyBoundTheCartIsRefused)
{
    // Each line sits exactly on the limits for quantity and price and passes the checks of its own
    // members. The refusal therefore has to come from the sum, and its key names a total and not a
    // line.
    json stored = {{"lines", json::array()}};
    for (int i = 0; i < 20'000; ++i) {
        stored["lines"].push_back({{"lineId", "l" + std::to_string(i)},
                                   {"productId", "p1"},
                                   {"nameAr", "ا"},
                                   {"nameEn", "a"},
                                   {"quantity", kCartMaxQuantity},
                                   {"unitPricePiastres", kCartMaxPiastres}});
    }
    try {
        CartState::fromJson(stored);
        ADD_FAILURE() << "20,000 of the largest lines were read";
    } catch (const CartFormatError& error) {
        EXPECT_EQ(error.key(), "linesTotalPiastres");
    }

    CartState taxed;
    // With nothing configured the default 14 % goes on top, so this cart comes to 1.14 times
    // kCartMaxPiastres and is still accepted. The limit on the amount due is thus wider than the
    // one on a single price.
    taxed.lines = {line("a", 1, kCartMaxPiastres)};
    EXPECT_EQ(taxed.outOfBoundsKey(), std::nullopt);  // the bound itself is an order a till takes
    taxed.taxConfigured = true;
    taxed.taxEnabled = true;
    // Four taxes of 100 % on top bring the amount due to five times the price. That is past the
    // limit, and the key names the total because the line itself has not changed.
    for (const char* name : {"A", "B", "C", "D"}) {
        taxed.taxes.append({QString::fromLatin1(name), QString(), 100.0});
    }
    EXPECT_EQ(taxed.outOfBoundsKey(), "totalPiastres");
    taxed.taxInclusive = true;  // within the prices, the taxes take nothing past the bound
    EXPECT_EQ(taxed.outOfBoundsKey(), std::nullopt);
}

}  // namespace
