// The cart holder on a real database file, with its reference data (channels, promotions, kitchen
// stations, tenant configuration) and the tables' cloud orders in this run's Firestore emulator.
#include "features/cart/cart_notifier.h"
#include "core/cloud/cloud_await.h"
#include "core/cloud/firestore_store.h"
#include "core/db/daos/held_carts_dao.h"
#include "core/db/daos/orders_dao.h"
#include "core/db/daos/products_dao.h"
#include "core/db/daos/tables_dao.h"
#include "core/services/promotions_engine.h"
#include "features/cart/held_carts_notifier.h"
#include "support/branch_session.h"
#include "support/damaged_file.h"
#include "support/emulator_test.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace velbay {
namespace {

using cloud::Array;
using cloud::Map;
using cloud::Value;

// The defaults describe a product without branch prices, channel prices or printers of its own, so
// each product below states just what sets it apart. Branch and tenant match the session that
// SetUp signs in.
ProductRow product(const char* id, Piastres price, const char* category, const char* branchPrices = "{}",
                   const char* channelPrices = "{}", const char* printers = "[]")
{
    ProductRow row;
    row.id = QString::fromLatin1(id);
    row.tenantId = QStringLiteral("t1");
    row.branchId = QStringLiteral("br1");
    row.nameAr = QStringLiteral("صنف ") + row.id;
    row.nameEn = row.id;
    row.pricePiastres = price;
    row.categoryId = QString::fromLatin1(category);
    row.branchPricesJson = QString::fromLatin1(branchPrices);
    row.channelPricesJson = QString::fromLatin1(channelPrices);
    row.kitchenPrinterIdsJson = QString::fromLatin1(printers);
    return row;
}

// Tea has a branch price and a price on one channel; the burger a channel price and its own printer; the
// cake neither.
ProductRow tea()
{
    // Three prices tell the sources apart: 1,000 is the base, 1,200 applies at br1, and 900
    // applies on talabat. A test that sees 1,000 has missed the branch price.
    return product("tea", 1000, "drinks", R"({"br1": 1200})", R"({"talabat": 900})");
}
ProductRow burger()
{
    return product("burger", 5000, "grill", "{}", R"({"talabat": 4500})", R"(["p-grill"])");
}
ProductRow cake()
{
    return product("cake", 3000, "sweets");
}

// Large adds 700 and cheese 250, together 950. A large burger with cheese therefore costs 5,000 +
// 950 = 5,950 in the branch and 4,500 + 950 = 5,450 on talabat.
const ProductVariant kLarge{QStringLiteral("large"), QStringLiteral("كبير"), QStringLiteral("Large"), 700, 0};
const ModifierSelection kCheese{QStringLiteral("extras"), QStringLiteral("cheese"), QStringLiteral("جبن"),
                                QStringLiteral("Cheese"), 250};

// The message of what `task` threw, or "" when it did not throw.
template <class T>
std::string failureOf(QCoro::Task<T>&& task)
{
    // Awaiting rethrows what the coroutine threw. Anything not derived from std::exception passes
    // through and fails the calling test.
    try {
        test::await(std::move(task));
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

// Each test starts with a session at branch br1 and the three products in the database. The
// products have to be stored as well as handed to addProduct, because a channel change and an
// incoming order look them up there by id.
class CartTest : public test::EmulatorTest {
protected:
    void SetUp() override
    {
        EmulatorTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        test::signInAtBranch(container(), QStringLiteral("t1"), QStringLiteral("br1"));
        const auto storeProducts = [](Sql& sql) {
            ProductsDao products(sql);
            for (const ProductRow& row : {tea(), burger(), cake()}) {
                products.upsertMirror(row);
            }
        };
        // Awaited, so the products are stored before a test body can ask for a price.
        test::await(db().run(storeProducts));
    }

    Container& container() { return m_cloud->container(); }
    AppDatabase& db() { return container().read(appDatabaseProvider); }
    CartNotifier& cart() { return container().read(cartProvider); }
    // Refers to the cart as it is now. A test that compares against an earlier cart has to copy it
    // into a CartState first, as the ones with `before` do.
    const CartState& state() { return cart().value(); }
    // The index must exist, which is why tests assert the number of lines where it could be wrong.
    // Ids that are needed after a change are copied out, since the line itself may be replaced.
    const CartLine& line(qsizetype index) { return state().lines.at(index); }

    // talabat has an Arabic name and prices on tea and burger; noprice has neither. The ASSERT at
    // the end leaves this helper and not the calling test, which runs on after a failure.
    void putChannels()
    {
        m_cloud->put(QStringLiteral("tenants/t1/config/channels/items/talabat"),
                     {{QStringLiteral("name"), Value(QStringLiteral("Talabat"))},
                      {QStringLiteral("name_ar"), Value(QStringLiteral("طلبات"))}});
        m_cloud->put(QStringLiteral("tenants/t1/config/channels/items/noprice"),
                     {{QStringLiteral("name"), Value(QStringLiteral("Phone"))}});
        auto& channels = container().read(channelsProvider);
        // The documents were put straight into the emulator. The list is reloaded and awaited so
        // that a channel chosen next finds its name.
        channels.reload();
        ASSERT_TRUE(test::waitUntil([&channels] { return channels.value().isReady(); }));
    }

    // A held cart row of this branch holding the text as its cart JSON.
    void storeHeld(const QString& id, const QString& cartJson)
    {
        // The text is stored unchecked, which lets tests plant carts that cannot be parsed. The
        // status keeps the row's default, under which the row counts as held.
        HeldCartRow row;
        row.id = id;
        row.tenantId = QStringLiteral("t1");
        row.branchId = QStringLiteral("br1");
        row.cashierId = QStringLiteral("u_cashier");
        row.label = id;
        row.cartJson = cartJson;
        test::await(db().run(&HeldCartsDao::insert, row));
    }

    // A table's tab is an ordinary held cart whose id is derived from the table's id, so finding,
    // replacing and deleting it need no separate link.
    void storeTab(const QString& tableId, const CartState& tab)
    {
        storeHeld(tableTabId(tableId), QString::fromStdString(tab.toJson().dump()));
    }

    // Without currentOrderId the table has no running order. With one, opening the table has to
    // look for that order, first on this till and then in the cloud.
    void storeTable(const QString& id, const QString& label, std::optional<QString> currentOrderId = std::nullopt)
    {
        TableRow table;
        table.id = id;
        table.tenantId = QStringLiteral("t1");
        table.branchId = QStringLiteral("br1");
        table.label = label;
        table.currentOrderId = std::move(currentOrderId);
        test::await(db().run(&TablesDao::upsert, table));
    }

    std::optional<HeldCartRow> heldRow(const QString& id) { return test::await(db().run(&HeldCartsDao::findById, id)); }
};

TEST_F(CartTest, AddsMergeIntoThePlainLineOnly)
{
    // Two taps: one line of 2. A tap after the kitchen send: 3, one of them unsent.
    cart().addProduct(tea());
    cart().addProduct(tea());
    ASSERT_EQ(state().lines.size(), 1);
    EXPECT_EQ(line(0).quantity, 2);
    // Marks both units as sent. The next tap merges into the same line all the same, and the
    // unsent part is the difference, 3 - 2 = 1.
    cart().markAllSent();
    cart().addProduct(tea());
    EXPECT_EQ(line(0).quantity, 3);
    EXPECT_EQ(line(0).unsentQty(), 1);

    // A configured line never takes the unit of a plain tap.
    cart().clearCart();
    cart().addConfigured(burger(), {kLarge, {kCheese}});
    cart().addProduct(burger());
    cart().addProduct(burger());
    ASSERT_EQ(state().lines.size(), 2);
    EXPECT_EQ(line(0).quantity, 1);
    EXPECT_EQ(line(0).variantId, QStringLiteral("large"));
    EXPECT_EQ(line(0).unitPricePiastres, 5950);
    // The 950 for variant and cheese is also kept apart from the unit price of 5,950, so the
    // product's own share stays known: 5,950 - 950 = 5,000.
    EXPECT_EQ(line(0).addonPiastres, 950);
    EXPECT_EQ(line(1).quantity, 2);
    EXPECT_FALSE(line(1).variantId);
    EXPECT_EQ(line(1).unitPricePiastres, 5000);

    // The same configuration twice: two lines.
    cart().clearCart();
    cart().addConfigured(burger(), {kLarge, {}});
    cart().addConfigured(burger(), {kLarge, {}});
    ASSERT_EQ(state().lines.size(), 2);
    // Equal products need separate ids, because quantity, price, discount and note changes find
    // their line by id.
    EXPECT_NE(line(0).lineId, line(1).lineId);
    EXPECT_EQ(line(1).quantity, 1);
}

TEST_F(CartTest, PricesFollowTheChannelAndTheBranch)
{
    putChannels();
    cart().addProduct(tea());
    cart().addConfigured(burger(), {kLarge, {kCheese}});
    // Copied once and used through all steps, so the test also relies on a line keeping its id
    // when it is repriced.
    const QString teaLine = line(0).lineId;
    // The steps run on one cart and build on each other: "the same channel again" makes sense only
    // after talabat was chosen, and the custom price of 500 must survive there but not in a real
    // change of channel. Reordering them changes the expected prices.
    const struct {
        const char* name;
        std::function<void()> step;
        Piastres tea;
        Piastres burger;
    } steps[] = {
        {"added without a channel: the branch's price, else the base price", [] {}, 1200, 5950},
        {"a channel with its own price; variant and modifiers stay on top",
         [&] { test::await(cart().setChannel(QStringLiteral("talabat"))); }, 900, 5450},
        {"the same channel again changes nothing, a custom price included",
         [&] {
             cart().setLineUnitPrice(teaLine, 500);
             test::await(cart().setChannel(QStringLiteral("talabat")));
         },
         500, 5450},
        {"a channel without a price for the product: what a new line would cost",
         [&] { test::await(cart().setChannel(QStringLiteral("noprice"))); }, 1200, 5950},
        {"a custom price is replaced by a channel change",
         [&] {
             cart().setLineUnitPrice(teaLine, 500);
             test::await(cart().setChannel(QStringLiteral("talabat")));
         },
         900, 5450},
        {"clearing the channel gives the branch price back", [&] { test::await(cart().setChannel(std::nullopt)); },
         1200, 5950},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        s.step();
        EXPECT_EQ(line(0).unitPricePiastres, s.tea);
        EXPECT_EQ(line(1).unitPricePiastres, s.burger);
    }
}

TEST_F(CartTest, AChannelIsNamedAndTakesThePlaceOfTypedCustomerDetails)
{
    putChannels();
    cart().setOrderType(OrderType::delivery);
    // The fee and the three customer details are set together but fare differently: choosing a
    // channel removes name, phone and address, and the fee of 1,500 stays.
    cart().setDelivery(1500, QStringLiteral("Mona"), QStringLiteral("0100"), QStringLiteral("Nile St."));
    // The blanks around the reference are expected to be trimmed, and the reference has to outlive
    // the choice of talabat below.
    cart().setChannelRef(QStringLiteral("  T-77 "));

    test::await(cart().setChannel(QStringLiteral("talabat")));
    EXPECT_EQ(state().channelName, QStringLiteral("طلبات"));  // the tenant's language is Arabic
    EXPECT_FALSE(state().customerName);
    EXPECT_FALSE(state().customerPhone);
    EXPECT_FALSE(state().customerAddress);
    EXPECT_EQ(state().channelRef, QStringLiteral("T-77"));
    EXPECT_EQ(state().deliveryFeePiastres, 1500);

    // A channel missing from the list is still accepted by its id. The name has to go, or the cart
    // would show talabat's name beside another channel's id.
    test::await(cart().setChannel(QStringLiteral("retired")));
    EXPECT_EQ(state().channelId, QStringLiteral("retired"));
    EXPECT_FALSE(state().channelName);

    // Clearing the channel also removes the reference, which belongs to the channel's order and
    // means nothing without it.
    test::await(cart().setChannel(std::nullopt));
    EXPECT_FALSE(state().channelId);
    EXPECT_FALSE(state().channelName);
    EXPECT_FALSE(state().channelRef);
}

TEST_F(CartTest, AChannelRepricesTheCartOfTheMomentTheProductsArrive)
{
    cart().addProduct(tea());
    // Deliberately not awaited: a QCoro task runs at once up to its first suspension. The changes
    // below therefore reach the cart while the selection is still under way.
    auto selecting = cart().setChannel(QStringLiteral("talabat"));  // the products are being read
    cart().addProduct(cake());
    cart().updateQtyByLineId(line(0).lineId, 4);
    test::await(std::move(selecting));
    // Had the selection written back the cart it started with, the cake and the quantity of 4
    // would be gone. It has to reprice the lines present when the products arrive: tea drops to
    // 900, and cake, without a channel price, stays at 3,000.
    ASSERT_EQ(state().lines.size(), 2);
    EXPECT_EQ(line(0).quantity, 4);
    EXPECT_EQ(line(0).unitPricePiastres, 900);
    EXPECT_EQ(line(1).productId, QStringLiteral("cake"));
    EXPECT_EQ(line(1).unitPricePiastres, 3000);
    EXPECT_EQ(state().channelId, QStringLiteral("talabat"));
}

TEST_F(CartTest, OperationsThatChangeWhatIsSoldOrHowRerunThePromotions)
{
    // 10 % off, for takeaway orders alone, so the order type switches the offer on and off without
    // touching the lines.
    Promotion takeaway;
    takeaway.id = QStringLiteral("p-takeaway");
    takeaway.nameAr = QStringLiteral("تيك أواي");
    takeaway.nameEn = QStringLiteral("Takeaway");
    takeaway.type = PromoType::orderPercentOff;
    takeaway.percentOff = 10;
    takeaway.orderTypes = {QStringLiteral("takeaway")};
    Map document = cloud::mapFromJson(nlohmann::json(takeaway.toJson()));
    document[QStringLiteral("active")] = Value(true);
    m_cloud->put(QStringLiteral("tenants/t1/promotions/p-takeaway"), document);
    auto& promotions = container().read(activePromotionsProvider);
    // Until the offer has arrived there is nothing to evaluate, and the first steps would find no
    // discount for the wrong reason.
    ASSERT_TRUE(test::waitUntil([&promotions] { return !promotions.value().isEmpty(); }));

    cart().addProduct(tea());
    // The cart does not start as takeaway, so a matching product is not enough.
    EXPECT_TRUE(state().appliedPromos.isEmpty());
    const auto discount = [this] { return state().promoDiscountPiastres(); };
    // Evaluated when a step runs and not when the table of steps is built; at that point the
    // burger's line does not exist yet.
    const auto lineId = [this](qsizetype index) { return line(index).lineId; };
    const struct {
        const char* name;
        std::function<void()> step;
        Piastres discount;  // 10 % of the lines while the cart is takeaway
    } steps[] = {
        {"setOrderType", [&] { cart().setOrderType(OrderType::takeaway); }, 120},
        {"addProduct", [&] { cart().addProduct(tea()); }, 240},
        {"updateQtyByLineId", [&] { cart().updateQtyByLineId(lineId(0), 3); }, 360},
        {"addConfigured",
         [&] {
             cart().addConfigured(burger(), {kLarge, {}});
         },
         360 + 570},
        {"applyItemDiscount", [&] { cart().applyItemDiscount(lineId(0), 600); }, 300 + 570},
        {"setLineUnitPrice", [&] { cart().setLineUnitPrice(lineId(1), 5000); }, 300 + 500},
        {"voidLine", [&] { cart().voidLine(lineId(1)); }, 300},
        {"addLineNote", [&] { cart().addLineNote(lineId(0), QStringLiteral("hot")); }, 300},
        {"attachCustomer", [&] { cart().attachCustomer(QStringLiteral("c1")); }, 300},
        {"applyOrderDiscount", [&] { cart().applyOrderDiscount(100, QStringLiteral("Staff")); }, 300},
        {"assignTable makes it dine-in: the takeaway offer goes", [&] { cart().assignTable(QStringLiteral("T1")); }, 0},
        {"setOrderType back to takeaway", [&] { cart().setOrderType(OrderType::takeaway); }, 300},
        {"removeLine", [&] { cart().removeLine(lineId(0)); }, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        s.step();
        EXPECT_EQ(discount(), s.discount);
        // The cart is given the test clock, so evaluating at the same moment must produce the same
        // list.
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(m_cloud->clock().nowMs());
        // Compares the whole list and not just its sum, which also covers the steps whose discount
        // stays at 300.
        EXPECT_EQ(state().appliedPromos,
                  PromotionsEngine::evaluate(QStringLiteral("br1"), state(), now, orderTypeWire(state().orderType),
                                             promotions.value()));
    }
}

TEST_F(CartTest, NewLinesAreRoutedWithTheStationsOfTheMoment)
{
    // The station claims whatever carries the cheese modifier. While it exists, a burger with
    // cheese goes to p-extras instead of the burger's own p-grill, and a plain burger is not
    // affected.
    auto& stations = container().read(kitchenStationsProvider);
    KitchenStation extras;
    extras.id = QStringLiteral("extras");
    extras.modifierIds = {QStringLiteral("cheese")};
    extras.printerIds = {QStringLiteral("p-extras")};
    test::await(stations.upsert(extras));

    cart().addConfigured(burger(), {std::nullopt, {kCheese}});
    cart().addProduct(burger());
    EXPECT_EQ(line(0).kitchenPrinterIds, QStringList{QStringLiteral("p-extras")});
    EXPECT_EQ(line(1).kitchenPrinterIds, QStringList{QStringLiteral("p-grill")});  // the product's own

    // A later change of the stations leaves the lines where they were sent.
    test::await(stations.remove(QStringLiteral("extras")));
    cart().addConfigured(burger(), {std::nullopt, {kCheese}});
    EXPECT_EQ(line(0).kitchenPrinterIds, QStringList{QStringLiteral("p-extras")});
    EXPECT_EQ(line(2).kitchenPrinterIds, QStringList{QStringLiteral("p-grill")});
}

TEST_F(CartTest, RefusesLineValuesThatWouldOverflowOrMeanNothing)
{
    cart().addProduct(tea());
    const QString id = line(0).lineId;
    cart().updateQtyByLineId(id, 3);
    // A copy, not a reference: each refused step is compared with the cart as it was before any of
    // them.
    const CartState before = state();
    // Refusal is silent: the steps throw nothing and must leave the whole cart equal. Half the
    // largest 64-bit value times a quantity of 3 no longer fits. The gross amount is 3 × 1,200 =
    // 3,600, so a discount of 3,601 is one too many. A quantity of 0 removes a line, so the
    // unknown id is tried with 0 to show that no other line is hit.
    const struct {
        const char* name;
        std::function<void()> step;
    } refused[] = {
        {"a quantity above 9,999", [&] { cart().updateQtyByLineId(id, 10'000); }},
        {"a negative unit price", [&] { cart().setLineUnitPrice(id, -1); }},
        {"a unit price whose line amount no 64 bits hold",
         [&] { cart().setLineUnitPrice(id, std::numeric_limits<Piastres>::max() / 2); }},
        {"a negative line discount", [&] { cart().applyItemDiscount(id, -1); }},
        {"a line discount above the line's gross amount", [&] { cart().applyItemDiscount(id, 3 * 1200 + 1); }},
        {"a line that is not there", [&] { cart().updateQtyByLineId(QStringLiteral("nope"), 0); }},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        r.step();
        EXPECT_EQ(state(), before);
    }

    // A discount equal to the gross amount is still allowed and brings the line to exactly 0.
    cart().applyItemDiscount(id, 3 * 1200);
    EXPECT_EQ(line(0).amountPiastres(), 0);
    cart().updateQtyByLineId(id, 9'999);
    cart().addProduct(tea());  // the merge respects the bound too
    EXPECT_EQ(line(0).quantity, 9'999);
    // Setting the quantity to 0 takes the line out instead of keeping it empty, so the cart ends
    // up empty as well.
    cart().updateQtyByLineId(id, 0);
    EXPECT_TRUE(state().isEmpty());
}

TEST_F(CartTest, AKitchenNoteCanBeRemoved)
{
    cart().addProduct(tea());
    const QString id = line(0).lineId;
    cart().addLineNote(id, QStringLiteral("no sugar"));
    // No value means "leave the note as it is". Removing a note takes a blank text, as in the next
    // call.
    cart().addLineNote(id, std::nullopt);
    EXPECT_EQ(line(0).notes, QStringLiteral("no sugar"));
    cart().addLineNote(id, QStringLiteral(" "));
    EXPECT_FALSE(line(0).notes);
}

TEST_F(CartTest, LeavingDineInLeavesTheTableUnlessTheOrderWasFired)
{
    cart().assignTable(QStringLiteral("T1"));
    EXPECT_EQ(state().orderType, OrderType::dineIn);
    // Nothing has gone to the kitchen yet, so leaving dine-in can let go of the table.
    cart().setOrderType(OrderType::takeaway);
    EXPECT_FALSE(state().tableId);

    cart().assignTable(QStringLiteral("T1"));
    cart().setFireOrderId(QStringLiteral("o1"));
    // Passing no id does not clear the one already set. The cart still counts as fired, and so the
    // change to delivery below keeps the table its kitchen order belongs to.
    cart().setFireOrderId(std::nullopt);
    cart().setOrderType(OrderType::delivery);
    EXPECT_EQ(state().fireOrderId, QStringLiteral("o1"));
    EXPECT_EQ(state().tableId, QStringLiteral("T1"));
}

TEST_F(CartTest, HoldingAndRecalling)
{
    auto& held = container().read(heldCartsProvider);
    // A list that has not loaded gives no ids, just like an empty one. Checks for emptiness
    // therefore also wait for isReady.
    const auto heldIds = [&held] {
        QStringList ids;
        for (const HeldCartRow& row : held.value().data.value_or(std::vector<HeldCartRow>{})) {
            ids.append(row.id);
        }
        return ids;
    };

    EXPECT_EQ(failureOf(cart().holdCart(QStringLiteral("Nothing"))), "Cannot hold an empty cart");
    // Waits for the loaded list, to show that the refused hold stored no row.
    ASSERT_TRUE(test::waitUntil([&held] { return held.value().isReady(); }));
    EXPECT_TRUE(heldIds().isEmpty());

    cart().addProduct(tea());
    // holdCart returns the id of the stored row and empties the cart, so the next customer's lines
    // do not join the held ones.
    const QString window = test::await(cart().holdCart(QStringLiteral("Window")));
    EXPECT_TRUE(state().isEmpty());
    // Moves the clock on by a second so that the two rows differ in time: the list is expected
    // newest first, Door before Window.
    m_cloud->clock().advance(1'000);
    cart().addProduct(cake());
    const QString door = test::await(cart().holdCart(QStringLiteral("Door")));
    ASSERT_TRUE(test::waitUntil([&] { return heldIds() == QStringList{door, window}; }));
    EXPECT_EQ(heldRow(door)->label, QStringLiteral("Door"));
    EXPECT_EQ(heldRow(door)->cashierId, QStringLiteral("u_cashier"));

    // Recalled twice: the row stays, marked recalled, and loads again over whatever the cart held.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A cake is put in the cart before each recall. One line of tea afterwards proves that
        // recalling replaces the cart and does not merge into it.
        cart().addProduct(cake());
        test::await(cart().recallCart(window));
        ASSERT_EQ(state().lines.size(), 1);
        EXPECT_EQ(line(0).productId, QStringLiteral("tea"));
        EXPECT_EQ(heldRow(window)->status, HeldCartStatus::recalled);
    }
    // Its row still exists, but a recalled cart is no longer listed.
    EXPECT_TRUE(test::waitUntil([&] { return heldIds() == QStringList{door}; }));

    // A missing row and a damaged one fail and leave the cart as it is.
    storeHeld(QStringLiteral("not-json"), QStringLiteral("{\"lines\": ["));
    // This one parses as JSON but has a number where the lines belong; both kinds of damage have
    // to surface as the same CartFormatError.
    storeHeld(QStringLiteral("wrong-type"), QStringLiteral("{\"lines\": 5}"));
    // A number no double holds stopped the reader with the parser's own error, which no caller expects.
    storeHeld(QStringLiteral("no-double"), QStringLiteral("{\"lines\": [], \"tipPiastres\": 1e400}"));
    const CartState before = state();
    // A missing row is reported with its id in the message, unlike damaged content, which has an
    // error type of its own.
    EXPECT_EQ(failureOf(cart().recallCart(QStringLiteral("gone"))), "Held cart gone not found");
    EXPECT_THROW(test::await(cart().recallCart(QStringLiteral("not-json"))), CartFormatError);
    EXPECT_THROW(test::await(cart().recallCart(QStringLiteral("wrong-type"))), CartFormatError);
    EXPECT_THROW(test::await(cart().recallCart(QStringLiteral("no-double"))), CartFormatError);
    EXPECT_EQ(state(), before);

    // The list is the session's branch's.
    test::signInAtBranch(container(), QStringLiteral("t1"), QStringLiteral("br2"));
    // isReady is part of the condition because the list may be reloading after the change of
    // branch, and an unloaded list would look empty too.
    ASSERT_TRUE(test::waitUntil([&] { return held.value().isReady() && heldIds().isEmpty(); }));
    test::signInAtBranch(container(), QStringLiteral("t1"), QStringLiteral("br1"));
    // Asks for Door alone and not for an exact list: the three damaged rows stored above belong to
    // this branch and are held as well.
    EXPECT_TRUE(test::waitUntil([&] { return heldIds().contains(door); }));
}

TEST_F(CartTest, ATabIsLabelledWithItsTable)
{
    storeTable(QStringLiteral("T5"), QStringLiteral("Terrace 5"));
    // A label of nothing but blanks counts as no label, so the tab falls back to the table's id.
    storeTable(QStringLiteral("T6"), QStringLiteral("   "));
    const struct {
        const char* tableId;
        const char* label;
    } cases[] = {
        {"T5", "Terrace 5"},
        {"T6", "table:T6"},      // a blank label
        {"T404", "table:T404"},  // no such table here
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tableId);
        cart().clearCart();
        cart().assignTable(QString::fromLatin1(c.tableId));
        cart().addProduct(tea());
        test::await(cart().saveTableTab());
        // Looked up by the id derived from the table, the same way opening the table finds its
        // tab.
        const auto tab = heldRow(tableTabId(QString::fromLatin1(c.tableId)));
        ASSERT_TRUE(tab);
        EXPECT_EQ(tab->label, QString::fromLatin1(c.label));
        EXPECT_EQ(tab->status, HeldCartStatus::held);
        // Reads the stored text back through the cart's own reader, so saving a tab is checked for
        // losing nothing from its lines.
        EXPECT_EQ(CartState::fromJson(nlohmann::json::parse(tab->cartJson.toStdString())).lines, state().lines);
    }

    // A cart without a table has no tab; closing a table deletes its tab and empties the cart.
    cart().clearCart();
    cart().addProduct(tea());
    test::await(cart().saveTableTab());
    // The three tabs are those of T5, T6 and T404; saving the cart without a table added no
    // fourth.
    EXPECT_EQ(test::await(db().run(&HeldCartsDao::listHeld, QStringLiteral("br1"), QStringLiteral("t1"))).size(), 3);
    // The cart being edited is not on T5 here, yet it is emptied along with the deletion of T5's
    // tab.
    test::await(cart().closeTable(QStringLiteral("T5")));
    EXPECT_FALSE(heldRow(tableTabId(QStringLiteral("T5"))));
    EXPECT_TRUE(state().isEmpty());
}

TEST_F(CartTest, OpeningATable)
{
    // This till's orders: one paid, so a tab that still points to it is left over.
    const auto storeOrders = [](Sql& sql) {
        OrdersDao(sql).insertOrderWithItems(
            newOrderInsert(QStringLiteral("o-paid"), QStringLiteral("t1"), QStringLiteral("br1"), OrderStatus::paid,
                           QStringLiteral("u_cashier"), QStringLiteral("s1"), 1, 1),
            {});
    };
    test::await(db().run(storeOrders));
    // The cloud's orders of the tables.
    const Map burgers{
        {QStringLiteral("id"), Value(QStringLiteral("i2"))},
        {QStringLiteral("productId"), Value(QStringLiteral("burger"))},
        {QStringLiteral("name_snapshot_ar"), Value(QStringLiteral("برجر"))},
        {QStringLiteral("name_snapshot_en"), Value(QStringLiteral("Burger"))},
        {QStringLiteral("quantity"), Value(2)},
        {QStringLiteral("unitPrice_piastres"), Value(5000.0)},
        {QStringLiteral("kitchenPrinterIds"), Value(Array{Value(QStringLiteral("p1")), Value(3)})},
        {QStringLiteral("modifiers"), Value(Array{cloud::mapFromJson(nlohmann::json(kCheese.toJson()))})}};
    // Nothing of this item is left to serve; it must not appear as a line when the order is
    // opened.
    const Map untouched{{QStringLiteral("id"), Value(QStringLiteral("i0"))},
                        {QStringLiteral("productId"), Value(QStringLiteral("tea"))},
                        {QStringLiteral("quantity"), Value(0)}};
    m_cloud->put(QStringLiteral("tenants/t1/orders/c-paid"), {{QStringLiteral("status"), Value(QStringLiteral("paid"))},
                                                              {QStringLiteral("tableId"), Value(QStringLiteral("T1"))},
                                                              {QStringLiteral("items"), Value(Array{Value(burgers)})}});
    m_cloud->put(QStringLiteral("tenants/t1/orders/c-open"),
                 {{QStringLiteral("status"), Value(QStringLiteral("sent_to_kitchen"))},
                  {QStringLiteral("type"), Value(QStringLiteral("dine_in"))},
                  {QStringLiteral("tableId"), Value(QStringLiteral("T3"))},
                  {QStringLiteral("customerId"), Value(QStringLiteral("cust-1"))},
                  {QStringLiteral("items"), Value(Array{Value(untouched), Value(burgers)})}});
    m_cloud->put(QStringLiteral("tenants/t1/orders/c-no-table"),
                 {{QStringLiteral("status"), Value(QStringLiteral("sent_to_kitchen"))},
                  {QStringLiteral("items"), Value(Array{Value(burgers)})}});
    // tableId is a number here. Opening the table must not build a cart from an order it cannot
    // read correctly.
    m_cloud->put(QStringLiteral("tenants/t1/orders/c-damaged"),
                 {{QStringLiteral("status"), Value(QStringLiteral("sent_to_kitchen"))},
                  {QStringLiteral("tableId"), Value(7)},
                  {QStringLiteral("items"), Value(Array{Value(burgers)})}});
    // Same item with a quantity far above the cart's limit of 9,999; the order is rejected as a
    // whole instead of being cut down to the limit.
    Map hugeBurgers = burgers;
    hugeBurgers[QStringLiteral("quantity")] = Value(9e18);
    m_cloud->put(QStringLiteral("tenants/t1/orders/c-huge"),
                 {{QStringLiteral("status"), Value(QStringLiteral("sent_to_kitchen"))},
                  {QStringLiteral("tableId"), Value(QStringLiteral("T6"))},
                  {QStringLiteral("items"), Value(Array{Value(hugeBurgers)})}});
    storeTable(QStringLiteral("T1"), QStringLiteral("1"), QStringLiteral("c-paid"));
    storeTable(QStringLiteral("T6"), QStringLiteral("6"), QStringLiteral("c-huge"));
    storeTable(QStringLiteral("T2"), QStringLiteral("2"));
    storeTable(QStringLiteral("T3"), QStringLiteral("3"), QStringLiteral("c-open"));
    storeTable(QStringLiteral("T4"), QStringLiteral("4"), QStringLiteral("c-no-table"));
    storeTable(QStringLiteral("T7"), QStringLiteral("7"), QStringLiteral("c-damaged"));
    // The slash makes this more than one path segment. Used as it stands it could lead to a
    // document other than the one under orders/, so no cart may come from it.
    storeTable(QStringLiteral("T8"), QStringLiteral("8"), QStringLiteral("../c-open"));
    // This tab points to o-paid, which was paid on this till. Its cake must not return when the
    // table is opened for the next guests.
    CartState paidTab;
    CartLine cakeLine;
    cakeLine.lineId = QStringLiteral("l1");
    cakeLine.productId = QStringLiteral("cake");
    cakeLine.quantity = 1;
    paidTab.lines = {cakeLine};
    paidTab.tableId = QStringLiteral("T1");
    paidTab.fireOrderId = QStringLiteral("o-paid");
    storeTab(QStringLiteral("T1"), paidTab);
    // Here the fired order is unknown on this till and T2 has no current order, so nothing
    // supports the tab any more.
    CartState foreignTab = paidTab;
    foreignTab.tableId = QStringLiteral("T2");
    foreignTab.fireOrderId = QStringLiteral("fired-on-another-till");
    storeTab(QStringLiteral("T2"), foreignTab);
    // The counterpart: tab and table name the same order, so the tab is used. That order is stored
    // neither on this till nor in the cloud, and the tab has to be enough.
    CartState runningTab = paidTab;
    runningTab.tableId = QStringLiteral("T10");
    runningTab.fireOrderId = QStringLiteral("fired-here");
    storeTable(QStringLiteral("T10"), QStringLiteral("10"), QStringLiteral("fired-here"));
    storeTab(QStringLiteral("T10"), runningTab);

    // What a table opens with when there is nothing to carry over: an empty cart that already
    // knows its table.
    const auto newCartFor = [](const char* tableId) {
        CartState cart = CartState::empty;
        cart.tableId = QString::fromLatin1(tableId);
        return cart;
    };
    const struct {
        const char* name;
        const char* tableId;
        std::optional<CartState> expected;  // none: the cloud order's cart, checked below
        bool tabRemains;
    } cases[] = {
        {"a tab whose order was paid here is deleted; the table's cloud order is paid too: a new cart", "T1",
         newCartFor("T1"), false},
        {"a tab whose fired order is no longer the table's is deleted: a new cart", "T2", newCartFor("T2"), false},
        {"a tab whose fired order is still the table's current order is used", "T10", runningTab, true},
        {"the table's cloud order: fully sent lines of a quantity of at least 1", "T3", std::nullopt, false},
        {"a cloud order without a table gives a cart without one", "T4", std::nullopt, false},
        {"a cloud order with a wrongly typed field: a new cart", "T7", newCartFor("T7"), false},
        {"a cloud order with a quantity of 9e18: a new cart", "T6", newCartFor("T6"), false},
        {"an order id that is no single path segment: a new cart", "T8", newCartFor("T8"), false},
        {"no tab, no table: a new cart", "T9", newCartFor("T9"), false},
    };
    // Tea is put in the cart each time, so opening has to replace the old cart and cannot pass by
    // leaving it alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cart().clearCart();
        cart().addProduct(tea());
        test::await(cart().openTable(QString::fromLatin1(c.tableId)));
        // For T3 to T9 no tab was stored, so this also checks that opening a table does not create
        // one.
        EXPECT_EQ(heldRow(tableTabId(QString::fromLatin1(c.tableId))).has_value(), c.tabRemains);
        if (c.expected) {
            EXPECT_EQ(state().lines, c.expected->lines);
            EXPECT_EQ(state().tableId, c.expected->tableId);
            EXPECT_EQ(state().fireOrderId, c.expected->fireOrderId);
            EXPECT_EQ(state().orderType, OrderType::dineIn);
        }
    }

    // The order has two items, and the one with quantity 0 is dropped. The other keeps the cloud
    // item's id as its line id, which lets later sends and catch-ups recognise it.
    test::await(cart().openTable(QStringLiteral("T3")));
    ASSERT_EQ(state().lines.size(), 1);
    EXPECT_EQ(line(0).lineId, QStringLiteral("i2"));
    EXPECT_EQ(line(0).quantity, 2);
    // What comes from the cloud order has been to the kitchen, so all of it counts as sent;
    // otherwise the next send would have it cooked again.
    EXPECT_EQ(line(0).unsentQty(), 0);
    EXPECT_EQ(line(0).unitPricePiastres, 5000);
    // The order's list also holds the number 3, which is no printer id and is left out.
    EXPECT_EQ(line(0).kitchenPrinterIds, QStringList{QStringLiteral("p1")});
    EXPECT_EQ(line(0).modifiers, QList<ModifierSelection>{kCheese});
    EXPECT_FALSE(state().hasUnsentKitchenItems());
    EXPECT_EQ(state().fireOrderId, QStringLiteral("c-open"));
    EXPECT_EQ(state().tableId, QStringLiteral("T3"));
    EXPECT_EQ(state().customerId, QStringLiteral("cust-1"));
    // The table is taken from the order and not from the id that was opened, so this cart has an
    // order but no table.
    test::await(cart().openTable(QStringLiteral("T4")));
    EXPECT_EQ(state().fireOrderId, QStringLiteral("c-no-table"));
    EXPECT_FALSE(state().tableId);

    // A tab that cannot be read fails, and the cart stays.
    storeHeld(tableTabId(QStringLiteral("T2")), QStringLiteral("[]"));
    const CartState before = state();
    // Valid JSON, but a list and not a cart. The error is passed on instead of starting a new
    // cart, which could hide a table's unpaid lines. The insert works because the loop above
    // already deleted T2's old tab.
    EXPECT_THROW(test::await(cart().openTable(QStringLiteral("T2"))), CartFormatError);
    EXPECT_EQ(state(), before);
}

// The order this till's sends recorded for table T5 - two kofta and a tea sent, a soup voided - while its
// tab is missing or was saved before the send that added the tea, and the cloud has no copy to read.
TEST_F(CartTest, ATableIsBroughtLevelWithTheOrderItsSendsRecordedHere)
{
    // The items' ids are Kofta, Tea and Soup, and they come back as line ids. That is how a saved
    // line and a recorded item are matched.
    const auto storeSentOrder = [](Sql& sql) {
        const auto item = [](const char* id, std::int64_t qty, const char* status) {
            return newOrderItemInsert(QString::fromLatin1(id), QStringLiteral("o-sent"), QStringLiteral("p-") + id, qty,
                                      1'000)
                .set(&OrderItemRow::itemStatus, QString::fromLatin1(status))
                .set(&OrderItemRow::nameSnapshotEn, std::optional<QString>(QString::fromLatin1(id)))
                .set(&OrderItemRow::kitchenPrinterIdsJson, QStringLiteral("[\"grill\"]"));
        };
        OrdersDao(sql).insertOrderWithItems(
            newOrderInsert(QStringLiteral("o-sent"), QStringLiteral("t1"), QStringLiteral("br1"),
                           OrderStatus::sentToKitchen, QStringLiteral("u_cashier"), QStringLiteral("s1"), 1, 1)
                .set(&OrderRow::tableId, std::optional<QString>(QStringLiteral("T5"))),
            {item("Kofta", 2, "pending"), item("Tea", 1, "pending"), item("Soup", 1, "voided")});
    };
    test::await(db().run(storeSentOrder));
    // The table must name the order as its current one, since the saved tab has no fireOrderId to
    // lead there.
    storeTable(QStringLiteral("T5"), QStringLiteral("5"), QStringLiteral("o-sent"));

    // Older than the order: the tab knows of one sent kofta where the order recorded two. Opening
    // has to raise sentQty to 2, or the second kofta would go to the kitchen again.
    CartLine kofta;
    kofta.lineId = QStringLiteral("Kofta");
    kofta.productId = QStringLiteral("p-Kofta");
    kofta.quantity = 2;
    kofta.sentQty = 1;
    kofta.unitPricePiastres = 1'000;
    CartState savedBefore;
    savedBefore.tableId = QStringLiteral("T5");
    savedBefore.lines = {kofta};

    // The order of the rounds matters: the first stores a tab, and closeTable at its end deletes
    // it, so the second really starts without one.
    for (const bool tabSaved : {true, false}) {
        SCOPED_TRACE(tabSaved ? "a tab saved before the send" : "no tab");
        if (tabSaved) {
            storeTab(QStringLiteral("T5"), savedBefore);
        }
        cart().clearCart();
        test::await(cart().openTable(QStringLiteral("T5")));
        EXPECT_EQ(state().fireOrderId, QStringLiteral("o-sent"));
        // Kofta and tea remain; the voided soup must not come back as something to be paid.
        ASSERT_EQ(state().lines.size(), 2);
        EXPECT_EQ(line(0).lineId, QStringLiteral("Kofta"));
        EXPECT_EQ(line(0).quantity, 2);
        EXPECT_EQ(line(1).lineId, QStringLiteral("Tea"));
        EXPECT_EQ(line(1).nameEn, QStringLiteral("Tea"));
        EXPECT_EQ(line(1).kitchenPrinterIds, QStringList{QStringLiteral("grill")});
        EXPECT_FALSE(state().hasUnsentKitchenItems()) << "nothing the kitchen has goes again";
        test::await(cart().closeTable(QStringLiteral("T5")));
    }
}

// Another till sent a burger on table T11's order after this till's tab was saved: this till's next send,
// bill or payment must carry it, as sent, and nothing it already holds twice.
TEST_F(CartTest, ACartCatchesUpWithTheLinesOtherTillsAddedToItsFiredOrder)
{
    const auto item = [](const char* id, const char* productId, int quantity) {
        return Value(Map{{QStringLiteral("id"), Value(QString::fromLatin1(id))},
                         {QStringLiteral("productId"), Value(QString::fromLatin1(productId))},
                         {QStringLiteral("quantity"), Value(quantity)},
                         {QStringLiteral("unitPrice_piastres"), Value(1000)}});
    };
    // Writes the same document each time, so the test can change what the other tills see while
    // this cart is open.
    const auto putOrder = [this](const char* status, Array items) {
        m_cloud->put(QStringLiteral("tenants/t1/orders/c-shared"),
                     {{QStringLiteral("status"), Value(QString::fromLatin1(status))},
                      {QStringLiteral("tableId"), Value(QStringLiteral("T11"))},
                      {QStringLiteral("items"), Value(std::move(items))}});
    };
    putOrder("sent_to_kitchen", {item("i1", "tea", 1), item("i2", "burger", 2)});
    storeTable(QStringLiteral("T11"), QStringLiteral("11"), QStringLiteral("c-shared"));
    CartLine teas;
    teas.lineId = QStringLiteral("i1");
    teas.productId = QStringLiteral("tea");
    teas.quantity = 3;  // one more than the cloud order holds, not sent yet
    teas.sentQty = 1;
    teas.unitPricePiastres = 1000;
    CartState tab;
    tab.tableId = QStringLiteral("T11");
    tab.fireOrderId = QStringLiteral("c-shared");
    tab.lines = {teas};
    storeTab(QStringLiteral("T11"), tab);
    test::await(cart().openTable(QStringLiteral("T11")));
    // Opening uses the tab as it was saved; the burger added elsewhere joins with the catch-up
    // that follows.
    ASSERT_EQ(state().lines.size(), 1);

    const auto lineIds = [this] {
        QStringList ids;
        for (const CartLine& l : state().lines) {
            ids << l.lineId;
        }
        return ids;
    };
    // Items are matched by line id, so i1 and i2 are recognised in the second round and not
    // appended again.
    for (int round = 0; round < 2; ++round) {  // the second finds nothing more to add
        test::await(cart().catchUpWithFiredOrder());
        EXPECT_EQ(lineIds(), (QStringList{QStringLiteral("i1"), QStringLiteral("i2")}));
        EXPECT_EQ(line(0).quantity, 3);
        // The cart's 3 teas are not lowered to the order's 1. One was sent, so 3 - 1 = 2 are still
        // to go, while the burgers arrive fully sent.
        EXPECT_EQ(line(0).unsentQty(), 2);
        EXPECT_EQ(line(1).quantity, 2);
        EXPECT_EQ(line(1).unsentQty(), 0);
    }

    // A settled cloud order adds nothing, nor does a cart that never went to the kitchen.
    putOrder("paid", {item("i1", "tea", 1), item("i2", "burger", 2), item("i3", "cake", 1)});
    // i3 exists in the order, but a paid order is closed, so the cake must not enter a cart that
    // is still being worked on.
    test::await(cart().catchUpWithFiredOrder());
    EXPECT_EQ(lineIds(), (QStringList{QStringLiteral("i1"), QStringLiteral("i2")}));
    putOrder("sent_to_kitchen", {item("i3", "cake", 1)});
    // A cleared cart has no fired order to follow, so the cake in the reopened document has no way
    // into it.
    cart().clearCart();
    cart().addProduct(tea());
    test::await(cart().catchUpWithFiredOrder());
    EXPECT_EQ(state().lines.size(), 1);
    EXPECT_EQ(line(0).productId, QStringLiteral("tea"));
}

// With the cloud out of reach a table's running order cannot be read: opening the table fails and the cart
// stays, so that no second cart runs beside that order; catching up leaves a fired cart as this till holds it.
TEST_F(CartTest, ATableWhoseOrderCannotBeReadOpensNothing)
{
    // The emulator's settings with one change, the address, so every request to Firestore fails
    // while the rest of the session works normally.
    cloud::CloudSettings unreachable = m_cloud->settings();
    unreachable.firestoreOrigin = QStringLiteral("http://127.0.0.1:9");  // nothing listens there
    QNetworkAccessManager network;
    cloud::FixedBearer owner(QStringLiteral("owner"));
    cloud::FirestoreDocumentStore store(unreachable, &network, &owner);
    // The notifier keeps working with the store through a pointer. Network, token and store are
    // therefore declared before it, so that they are destroyed after it.
    CartSources sources = cartSourcesOf(container());
    sources.store = &store;
    CartNotifier offline(sources);
    // This order is not on this till either, so the cloud is the one place that could tell what is
    // on the table.
    storeTable(QStringLiteral("T12"), QStringLiteral("12"), QStringLiteral("c-elsewhere"));
    offline.addProduct(tea());
    const CartState before = offline.value();
    // An unreadable order is not the same as no order: a new cart here could end in a second bill
    // beside the running one.
    EXPECT_THROW(test::await(offline.openTable(QStringLiteral("T12"))), CartOperationError);
    EXPECT_EQ(offline.value(), before);

    offline.setFireOrderId(QStringLiteral("c-elsewhere"));
    const CartState fired = offline.value();
    // Unlike openTable this does not throw. The cart already holds this till's lines, and an
    // unreachable cloud is no reason to stop a send or a payment.
    test::await(offline.catchUpWithFiredOrder());
    EXPECT_EQ(offline.value(), fired);
}

// A till whose file was healed after its tab page was damaged: the table's order and lines, its own, are in
// the new file, the tab is not. Offline, the table opens with those lines, as sent, instead of refusing
// because the cloud copy cannot be read.
class OfflineAndBackTableTabTest : public CartTest {};

TEST_F(OfflineAndBackTableTabTest, ATableWhoseTabWasLostInAHealOpensOfflineWithItsOrdersLines)
{
    QTemporaryDir folder;
    {
        // Lives in its own block and is closed before the page is damaged, so nothing still held
        // by this connection can be written over the damage.
        AppDatabase before(folder.path());
        const auto storeTableAtWork = [](Sql& sql) {
            const auto item = [](const char* id, std::int64_t qty) {
                return newOrderItemInsert(QString::fromLatin1(id), QStringLiteral("o-own"), QStringLiteral("p-") + id,
                                          qty, 1'000)
                    .set(&OrderItemRow::nameSnapshotEn, std::optional<QString>(QString::fromLatin1(id)));
            };
            OrdersDao(sql).insertOrderWithItems(
                newOrderInsert(QStringLiteral("o-own"), QStringLiteral("t1"), QStringLiteral("br1"),
                               OrderStatus::sentToKitchen, QStringLiteral("u_cashier"), QStringLiteral("s1"), 1, 1)
                    .set(&OrderRow::tableId, std::optional<QString>(QStringLiteral("T7"))),
                {item("Kofta", 2), item("Tea", 1)});
            TableRow table;
            table.id = QStringLiteral("T7");
            table.tenantId = QStringLiteral("t1");
            table.branchId = QStringLiteral("br1");
            table.label = QStringLiteral("7");
            table.status = QStringLiteral("occupied");
            // The link the recovery depends on: the table names the order, and the order's items
            // hold what was served.
            table.currentOrderId = QStringLiteral("o-own");
            TablesDao(sql).upsert(table);
            HeldCartRow tab;
            tab.id = tableTabId(QStringLiteral("T7"));
            tab.tenantId = QStringLiteral("t1");
            tab.branchId = QStringLiteral("br1");
            tab.cashierId = QStringLiteral("u_cashier");
            tab.label = QStringLiteral("7");
            // The row gives held_carts a page with content to lose. It has no lines, so the two
            // found at the end cannot have come from this tab.
            tab.cartJson = QStringLiteral(R"({"tableId":"T7","fireOrderId":"o-own","lines":[]})");
            HeldCartsDao(sql).insert(tab);
        };
        test::await(before.run(storeTableAtWork));
        before.close();
        // Damages the first page of held_carts alone, leaving the orders, their items and the
        // tables readable for the rescue.
        test::damagePage(before.filePath(), test::rootPageOf(before.filePath(), "held_carts"));
    }
    AppDatabase healed(folder.path());
    bool rescued = false;
    QObject::connect(&healed, &AppDatabase::healed, [&rescued](const DatabaseHealing&) { rescued = true; });
    // Asking for the length of cart_json makes SQLite read the table itself, so it has to come
    // across the damaged page.
    const auto readTabs = [](Sql& sql) {
        return sql.scalar<std::int64_t>(R"(SELECT sum(length("cart_json")) FROM "held_carts")", 0);
    };
    // The read fails and sets off the healing, which is reported separately; the signal has to be
    // awaited before the new file is used.
    EXPECT_ANY_THROW(test::await(healed.run(readTabs)));
    ASSERT_TRUE(test::waitUntil([&rescued] { return rescued; }));
    // A precondition of the test: if the tab had survived, the table would open from it and the
    // path through the order would go untested.
    ASSERT_FALSE(test::await(healed.run(&HeldCartsDao::findById, tableTabId(QStringLiteral("T7")))))
        << "the tab went with its page";

    cloud::CloudSettings unreachable = m_cloud->settings();
    unreachable.firestoreOrigin = QStringLiteral("http://127.0.0.1:9");  // nothing listens there
    QNetworkAccessManager network;
    cloud::FixedBearer owner(QStringLiteral("owner"));
    cloud::FirestoreDocumentStore store(unreachable, &network, &owner);
    // Works on the healed file. The container's repository would look for T7 in the container's
    // own database, where it was not stored.
    TablesRepository tables(healed, container().read(clockProvider), &store);
    const CartSources shared = cartSourcesOf(container());
    // Session and settings are shared with the container, but database, tables and store are
    // replaced together. Mixing them would read the table from one file and its order from
    // another.
    CartNotifier offline(CartSources{.session = shared.session,
                                     .tenantConfig = shared.tenantConfig,
                                     .promotions = shared.promotions,
                                     .channels = shared.channels,
                                     .kitchenStations = shared.kitchenStations,
                                     .printerSettings = shared.printerSettings,
                                     .db = healed,
                                     .tables = tables,
                                     .store = &store,
                                     .clock = shared.clock});
    // The cloud is just as unreachable as in the test before, but here the till has the order
    // itself, so opening succeeds.
    test::await(offline.openTable(QStringLiteral("T7")));
    const CartState& cart = offline.value();
    EXPECT_EQ(cart.tableId, QStringLiteral("T7"));
    EXPECT_EQ(cart.fireOrderId, QStringLiteral("o-own"));
    ASSERT_EQ(cart.lines.size(), 2);
    EXPECT_EQ(cart.lines[0].lineId, QStringLiteral("Kofta"));
    EXPECT_EQ(cart.lines[0].quantity, 2);
    EXPECT_EQ(cart.lines[1].lineId, QStringLiteral("Tea"));
    EXPECT_FALSE(cart.hasUnsentKitchenItems()) << "nothing the kitchen has goes again";
}

TEST_F(CartTest, ACallCentreOrderBecomesTheCartWithTheBranchsProducts)
{
    // The second item names a product the branch does not have. It stays in the cart at the
    // order's price, without category or printers.
    const Map order{
        {QStringLiteral("deliveryFee_piastres"), Value(1500)},
        {QStringLiteral("customerName"), Value(QStringLiteral("Mona"))},
        {QStringLiteral("items"), Value(Array{Value(Map{{QStringLiteral("productId"), Value(QStringLiteral("burger"))},
                                                        {QStringLiteral("quantity"), Value(2)},
                                                        {QStringLiteral("unitPrice_piastres"), Value(4800)}}),
                                              Value(Map{{QStringLiteral("productId"), Value(QStringLiteral("gone"))},
                                                        {QStringLiteral("quantity"), Value(1)},
                                                        {QStringLiteral("unitPrice_piastres"), Value(100)}})})}};
    test::await(cart().loadFromIncoming(order));
    ASSERT_EQ(state().lines.size(), 2);
    EXPECT_EQ(line(0).categoryId, QStringLiteral("grill"));
    EXPECT_EQ(line(0).kitchenPrinterIds, QStringList{QStringLiteral("p-grill")});
    // The price agreed in the order counts, not the branch's 5,000: 2 × 4,800 = 9,600.
    EXPECT_EQ(line(0).amountPiastres(), 9600);
    EXPECT_FALSE(line(1).categoryId);
    EXPECT_TRUE(line(1).kitchenPrinterIds.isEmpty());
    EXPECT_EQ(state().orderType, OrderType::delivery);
    // 9,600 + 100 = 9,700; the delivery fee is kept apart and is no part of the lines' total.
    EXPECT_EQ(state().linesTotalPiastres(), 9700);
    EXPECT_EQ(state().deliveryFeePiastres, 1500);
}

TEST_F(CartTest, EveryCartFromOutsideTakesTheTenantsTaxSettings)
{
    cart().addProduct(tea());
    EXPECT_TRUE(state().taxIsAr);
    m_cloud->put(QStringLiteral("tenants/t1/config/receipt"),
                 {{QStringLiteral("receiptLanguage"), Value(QStringLiteral("en"))},
                  {QStringLiteral("pricesIncludeVat"), Value(true)}});
    auto& config = container().read(tenantConfigProvider);
    const auto english = [&config] { return config.value().defaultLanguage == QLatin1String("en"); };
    // The configuration is polled, so the helper gets the test clock and the polling interval to
    // work with instead of waiting in real time.
    ASSERT_TRUE(test::pollUntil(m_cloud->clock(),
                                container().read(cloudSettingsProvider).pollIntervals.configDocument.count(), english));
    // The cart being built takes the new settings at once; the stored form carries no language.
    EXPECT_FALSE(state().taxIsAr);
    EXPECT_TRUE(state().vatIncluded);

    // Held after the change. As the stored form has no language, recalling this cart shows whether
    // the setting is applied again on loading.
    const QString held = test::await(cart().holdCart(QStringLiteral("Later")));
    // Each of these replaces the whole cart, and a replaced cart that kept its defaults would go
    // back to Arabic and to prices without VAT. The last one loads an order without a single
    // field.
    const struct {
        const char* name;
        std::function<void()> load;
    } loads[] = {
        {"empty", [&] { cart().clearCart(); }},
        {"recalled", [&] { test::await(cart().recallCart(held)); }},
        {"a new table", [&] { test::await(cart().openTable(QStringLiteral("T9"))); }},
        {"a call-centre order", [&] { test::await(cart().loadFromIncoming({})); }},
    };
    for (const auto& l : loads) {
        SCOPED_TRACE(l.name);
        cart().addProduct(cake());
        l.load();
        EXPECT_FALSE(state().taxIsAr);
        EXPECT_TRUE(state().vatIncluded);
    }
}

}  // namespace
}  // namespace velbay
