// An accepted call-centre order as the till's cart.
#include "features/cart/cart_from_incoming.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

using cloud::Array;
using cloud::Map;
using cloud::Value;

// Plays the branch's product lookup: burger is found and any other id, the empty one included, is
// not. The printers are JSON text in the row, as the database keeps them, and must arrive in the
// cart line as a list.
std::optional<ProductRow> knownProduct(const QString& id)
{
    if (id != QStringLiteral("burger")) {
        return std::nullopt;
    }
    ProductRow row;
    row.id = id;
    row.categoryId = QStringLiteral("grill");
    row.kitchenPrinterIdsJson = QStringLiteral(R"(["p-grill", "p-pass"])");
    return row;
}

TEST(CartFromIncomingTest, ADeliveryWithTheCallersDetailsAndOneLinePerItem)
{
    // Fields of right and wrong types are mixed on purpose: a wrongly typed field has to read as
    // missing without spoiling the rest of the order. The fee is a double because a whole number
    // may arrive from the cloud in that form.
    const Map order{
        {QStringLiteral("deliveryFee_piastres"), Value(1500.0)},
        {QStringLiteral("customerName"), Value(QStringLiteral("Mona"))},
        {QStringLiteral("customerPhone"), Value(QStringLiteral("0100"))},
        {QStringLiteral("customerAddress"), Value(42)},  // not a text: none
        {QStringLiteral("channelRef"), Value(QStringLiteral("CC-9"))},
        {QStringLiteral("items"), Value(Array{Value(Map{{QStringLiteral("productId"), Value(QStringLiteral("burger"))},
                                                        {QStringLiteral("name_ar"), Value(QStringLiteral("برجر"))},
                                                        {QStringLiteral("name_en"), Value(QStringLiteral("Burger"))},
                                                        {QStringLiteral("quantity"), Value(2.9)},
                                                        {QStringLiteral("unitPrice_piastres"), Value(4800)}}),
                                              Value(QStringLiteral("not an item")),
                                              Value(Map{{QStringLiteral("productId"), Value(7)},
                                                        {QStringLiteral("name_en"), Value(QStringLiteral("Gone"))},
                                                        {QStringLiteral("quantity"), Value(QStringLiteral("3"))},
                                                        {QStringLiteral("unitPrice_piastres"), Value(250)}})})}};

    const CartState cart = cartFromIncoming(order, knownProduct);

    EXPECT_EQ(cart.orderType, OrderType::delivery);
    EXPECT_EQ(cart.deliveryFeePiastres, 1500);
    EXPECT_EQ(cart.customerName, QStringLiteral("Mona"));
    EXPECT_EQ(cart.customerPhone, QStringLiteral("0100"));
    EXPECT_FALSE(cart.customerAddress);
    EXPECT_EQ(cart.channelRef, QStringLiteral("CC-9"));
    EXPECT_TRUE(cart.appliedPromos.isEmpty());
    EXPECT_EQ(cart.orderDiscountPiastres, 0);
    // Three entries went in; the plain text among them is no item and yields no line.
    ASSERT_EQ(cart.lines.size(), 2);

    const CartLine& burger = cart.lines[0];
    EXPECT_EQ(burger.productId, QStringLiteral("burger"));
    EXPECT_EQ(burger.nameAr, QStringLiteral("برجر"));
    // The fraction is cut off, not rounded: 2.9 becomes 2.
    EXPECT_EQ(burger.quantity, 2);
    EXPECT_EQ(burger.unitPricePiastres, 4800);
    EXPECT_EQ(burger.categoryId, QStringLiteral("grill"));
    EXPECT_EQ(burger.kitchenPrinterIds, (QStringList{QStringLiteral("p-grill"), QStringLiteral("p-pass")}));
    EXPECT_EQ(burger.sentQty, 0);
    EXPECT_TRUE(burger.modifiers.isEmpty());

    // An item whose product cannot be found still becomes a line, with its own name. Its numeric
    // productId reads as empty and its quantity, the text "3", as 0; there is no category and no
    // printer to take over.
    const CartLine& unknown = cart.lines[1];
    EXPECT_EQ(unknown.productId, QString());
    EXPECT_EQ(unknown.nameAr, QString());
    EXPECT_EQ(unknown.nameEn, QStringLiteral("Gone"));
    EXPECT_EQ(unknown.quantity, 0);
    EXPECT_FALSE(unknown.categoryId);
    EXPECT_TRUE(unknown.kitchenPrinterIds.isEmpty());
    // Cart operations address a line by its id, so two lines of one order must not share one.
    EXPECT_NE(unknown.lineId, burger.lineId);
}

TEST(CartFromIncomingTest, AnOrderWithoutItemsIsAnEmptyDelivery)
{
    // A text where the list of items belongs counts as no items, and the cart is still a delivery.
    const CartState cart = cartFromIncoming({{QStringLiteral("items"), Value(QStringLiteral("none"))}}, knownProduct);
    EXPECT_TRUE(cart.isEmpty());
    EXPECT_EQ(cart.orderType, OrderType::delivery);
    EXPECT_FALSE(cart.customerName);
}

TEST(CartFromIncomingTest, AnOrderBeyondTheCartsBoundsIsRefusedNamingTheField)
{
    // Starts from a valid item and replaces one field, so an error can come from that field alone.
    const auto withItem = [](const char* key, double value) {
        Map item{{QStringLiteral("productId"), Value(QStringLiteral("burger"))},
                 {QStringLiteral("quantity"), Value(1)},
                 {QStringLiteral("unitPrice_piastres"), Value(4800)}};
        item[QString::fromLatin1(key)] = Value(value);
        return Map{{QStringLiteral("items"), Value(Array{Value(item)})}};
    };
    // The values sit just past the bounds, such as 10,000 against a limit of 9,999, or far beyond
    // them. 9e18 still fits a signed 64-bit integer, so converting it would not by itself reveal a
    // bad value.
    const struct {
        const char* what;
        Map order;
        // The error names the cart's field and the line's index, not the order's field:
        // unitPrice_piastres is reported as lines[0].unitPricePiastres.
        const char* key;
    } cases[] = {
        {"a quantity of 9e18", withItem("quantity", 9e18), "lines[0].quantity"},
        {"a quantity of 10,000", withItem("quantity", 10'000), "lines[0].quantity"},
        {"a negative quantity", withItem("quantity", -2), "lines[0].quantity"},
        {"a price above 100,000,000.00", withItem("unitPrice_piastres", 1e10 + 1), "lines[0].unitPricePiastres"},
        {"a delivery fee of 9e18", {{QStringLiteral("deliveryFee_piastres"), Value(9e18)}}, "deliveryFeePiastres"},
    };
    for (const auto& c : cases) {
        try {
            cartFromIncoming(c.order, knownProduct);
            // Reached when nothing was thrown. ADD_FAILURE does not leave the loop, so the
            // remaining cases still run.
            ADD_FAILURE() << c.what << ": taken without an error";
        } catch (const CartFormatError& error) {
            EXPECT_EQ(error.key(), c.key) << c.what;
        }
    }
}

}  // namespace
}  // namespace velbay
