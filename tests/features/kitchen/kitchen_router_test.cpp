// The kitchen router as a table of carts and the tickets they make, written as one line per ticket:
// "printer[station] qty name (modifiers) !notes; ..." plus the customer fields where a ticket has them.
#include "features/kitchen/kitchen_router.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

// Feeds small carts to the router and compares the tickets it returns as text. The builders make a
// line, add a modifier and wrap lines in a cart; a lookup function stands for the printer
// settings, and one formatter turns the ticket list into the string each table row expects. Since
// that string keeps the order of tickets and lines, a single comparison checks grouping, order,
// quantities and names. The formatter leaves out the order label, time, cashier and channel, so a
// second test checks those field by field.
CartLine routedLine(const QString& name, std::int64_t quantity, QStringList printers = {})
{
    CartLine made;
    made.lineId = name;
    made.productId = name;
    made.nameEn = name;
    // The suffix makes the Arabic name differ from the English one, so a ticket in the wrong
    // language shows up in the comparison.
    made.nameAr = name + QStringLiteral(" ع");
    made.quantity = quantity;
    made.kitchenPrinterIds = std::move(printers);
    return made;
}

CartLine withModifier(CartLine made, const QString& en, const QString& ar)
{
    // The fields are filled by position, with the Arabic name before the English one, the reverse
    // of this function's parameters; swapping them would still compile.
    made.modifiers.append({QStringLiteral("g"), QStringLiteral("o"), ar, en, 0});
    return made;
}

CartState routedCartOf(QList<CartLine> lines)
{
    CartState cart;
    cart.lines = std::move(lines);
    return cart;
}

// Two tickets come out as "B[Bar] 2 Tea !no sugar; A[Grill] 1 Kofta, 1 Rice", in the order of the
// list. No tickets give an empty string, which is what the row with nothing routable expects.
QString describe(const QList<RoutedKitchenTicket>& tickets)
{
    QStringList out;
    for (const RoutedKitchenTicket& ticket : tickets) {
        QStringList lines;
        for (const KitchenTicketLine& l : ticket.content.lines) {
            QString text = QString::number(l.quantity) + u' ' + l.name;
            // Tests whether the field is set, not whether it has text: a set but empty summary
            // would print as " ()". The row with an empty summary expects "1 Soup" alone, so the
            // router has to leave the field unset.
            if (l.modifiers) {
                text += QStringLiteral(" (") + *l.modifiers + u')';
            }
            if (l.notes) {
                text += QStringLiteral(" !") + *l.notes;
            }
            lines.append(text);
        }
        QString described = ticket.printerId + u'[' + ticket.content.stationName + QStringLiteral("] ") +
                            lines.join(QStringLiteral(", "));
        const KitchenTicketContent& c = ticket.content;
        // One set field is enough to print all three, with "-" for the missing ones. A ticket
        // described without "customer=" therefore has none of them.
        if (c.customerName || c.customerPhone || c.customerAddress) {
            described += QStringLiteral(" customer=") + c.customerName.value_or(QStringLiteral("-")) + u'/' +
                         c.customerPhone.value_or(QStringLiteral("-")) + u'/' +
                         c.customerAddress.value_or(QStringLiteral("-"));
        }
        out.append(described);
    }
    return out.join(QStringLiteral("; "));
}

// Covers the three answers a lookup can give: a name for A and B, an empty name for E, and no
// value for an unknown id such as "gone".
std::optional<QString> printerNames(const QString& id)
{
    if (id == QStringLiteral("A")) {
        return QStringLiteral("Grill");
    }
    if (id == QStringLiteral("B")) {
        return QStringLiteral("Bar");
    }
    if (id == QStringLiteral("E")) {
        // A set optional holding an empty string, which is not the same as nullopt; the router
        // must give both the kitchen title.
        return QString();
    }
    return std::nullopt;
}

TEST(KitchenRouterTest, GroupsLinesByPrinterInOrderOfFirstMention)
{
    CartState delivery = routedCartOf({routedLine(QStringLiteral("Kofta"), 1, {QStringLiteral("A")})});
    delivery.orderType = OrderType::delivery;
    delivery.customerName = QStringLiteral("Mona");
    delivery.customerPhone = QStringLiteral("0100");
    delivery.customerAddress = QStringLiteral("Nile St");
    // Copied from the delivery cart with its customer kept, so only the channel fields differ.
    // When the customer is missing from the ticket, the channel must be the cause.
    CartState onChannel = delivery;
    onChannel.channelId = QStringLiteral("talabat");
    onChannel.channelName = QStringLiteral("Talabat");
    onChannel.channelRef = QStringLiteral("T-77");
    CartLine noted = routedLine(QStringLiteral("Tea"), 2, {QStringLiteral("B")});
    noted.notes = QStringLiteral("no sugar");

    // In the row with B first, Tea names B and opens its ticket, Kofta opens A's, and Rice joins
    // A's instead of opening a third: two tickets, in order of first mention. The fallback row
    // works the same way: Bread names no printer, takes the fallback A and lands after Kofta on
    // the ticket already open.
    const struct {
        const char* what;
        CartState cart;
        const char* language;
        std::optional<QString> fallback;
        const char* expected;
    } cases[] = {
        {"a line without printers and no fallback goes nowhere",
         routedCartOf(
             {routedLine(QStringLiteral("Bread"), 1), routedLine(QStringLiteral("Kofta"), 1, {QStringLiteral("A")})}),
         "en", std::nullopt, "A[Grill] 1 Kofta"},
        {"with a fallback it joins the fallback's ticket",
         routedCartOf(
             {routedLine(QStringLiteral("Kofta"), 1, {QStringLiteral("A")}), routedLine(QStringLiteral("Bread"), 3)}),
         "en", QStringLiteral("A"), "A[Grill] 1 Kofta, 3 Bread"},
        {"a line on two printers is on both tickets with the same quantity",
         routedCartOf({routedLine(QStringLiteral("Mix"), 4, {QStringLiteral("A"), QStringLiteral("B")})}), "en",
         std::nullopt, "A[Grill] 4 Mix; B[Bar] 4 Mix"},
        {"B then A, and a third line for A: two tickets, B first",
         routedCartOf({noted, routedLine(QStringLiteral("Kofta"), 1, {QStringLiteral("A")}),
                       routedLine(QStringLiteral("Rice"), 1, {QStringLiteral("A")})}),
         "en", std::nullopt, "B[Bar] 2 Tea !no sugar; A[Grill] 1 Kofta, 1 Rice"},
        {"a printer without a name, or with an empty one, is the kitchen",
         routedCartOf({routedLine(QStringLiteral("Soup"), 1, {QStringLiteral("gone"), QStringLiteral("E")})}), "en",
         std::nullopt, "gone[Kitchen] 1 Soup; E[Kitchen] 1 Soup"},
        {"in Arabic: Arabic names and the Arabic kitchen title",
         routedCartOf({withModifier(routedLine(QStringLiteral("Soup"), 1, {QStringLiteral("gone")}),
                                    QStringLiteral("Hot"), QStringLiteral("حار"))}),
         "ar", std::nullopt, "gone[المطبخ] 1 Soup ع (حار)"},
        {"an empty configuration summary leaves the modifiers out",
         routedCartOf({withModifier(routedLine(QStringLiteral("Soup"), 1, {QStringLiteral("A")}), QString(),
                                    QStringLiteral("حار"))}),
         "en", std::nullopt, "A[Grill] 1 Soup"},
        {"a cart without a channel carries its customer", delivery, "en", std::nullopt,
         "A[Grill] 1 Kofta customer=Mona/0100/Nile St"},
        {"a channel's order carries no customer fields", onChannel, "en", std::nullopt, "A[Grill] 1 Kofta"},
        {"nothing routable: no tickets", routedCartOf({routedLine(QStringLiteral("Bread"), 1)}), "en", std::nullopt,
         ""},
    };
    for (const auto& c : cases) {
        const QList<RoutedKitchenTicket> tickets = KitchenRouter::route(
            c.cart, QStringLiteral("Mona"), QStringLiteral("12:05"), QString::fromLatin1(c.language),
            QStringLiteral("#42"), printerNames, c.fallback, QStringLiteral("T4"));
        // The expected text is read as UTF-8 because the Arabic row holds letters outside Latin-1;
        // the language codes above are plain ASCII.
        EXPECT_EQ(describe(tickets), QString::fromUtf8(c.expected)) << c.what;
    }
}

TEST(KitchenRouterTest, EveryTicketCarriesTheOrderDetails)
{
    // One line on two printers makes two tickets, so the loop below also shows that the details
    // are not put on the first ticket alone.
    CartState cart = routedCartOf({routedLine(QStringLiteral("Kofta"), 1, {QStringLiteral("A"), QStringLiteral("B")})});
    cart.orderType = OrderType::takeaway;
    cart.channelId = QStringLiteral("talabat");
    cart.channelName = QStringLiteral("Talabat");
    cart.channelRef = QStringLiteral("T-77");
    cart.customerName = QStringLiteral("Mona");
    // The last two arguments of the other test, the fallback and "T4", are left to their defaults
    // here, which is why the table label is expected to be unset.
    const QList<RoutedKitchenTicket> tickets =
        KitchenRouter::route(cart, QStringLiteral("Sara"), QStringLiteral("07:05"), QStringLiteral("en"),
                             QStringLiteral("#42"), printerNames);
    // Stops the test on a wrong count: with an empty list the loop would check nothing and pass.
    ASSERT_EQ(tickets.size(), 2);
    for (const RoutedKitchenTicket& ticket : tickets) {
        EXPECT_EQ(ticket.content.orderLabel, QStringLiteral("#42"));
        EXPECT_EQ(ticket.content.timeLabel, QStringLiteral("07:05"));
        EXPECT_EQ(ticket.content.cashierName, QStringLiteral("Sara"));
        EXPECT_EQ(ticket.content.orderType, QStringLiteral("takeaway"));
        EXPECT_EQ(ticket.content.tableLabel, std::nullopt);
        EXPECT_EQ(ticket.content.channelName, QStringLiteral("Talabat"));
        EXPECT_EQ(ticket.content.channelRef, QStringLiteral("T-77"));
        EXPECT_EQ(ticket.content.locale, QStringLiteral("en"));
    }
}

}  // namespace
}  // namespace velbay
