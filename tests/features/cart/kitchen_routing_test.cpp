// Where a new cart line's kitchen tickets go, decided from the stations, the product and the printers.
#include "features/cart/kitchen_routing.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

// The product's own printers arrive as JSON array text, and the default "[]" names none, which
// lets a case fall through to the rules behind them. The id burger and the category grill are what
// the stations and printers in the cases match on.
ProductRow routedBurger(const char* ownPrinters = "[]")
{
    ProductRow product;
    product.id = QStringLiteral("burger");
    product.categoryId = QStringLiteral("grill");
    product.kitchenPrinterIdsJson = QString::fromLatin1(ownPrinters);
    return product;
}

// A station can match through a product id, a category id or a modifier option id. The cases fill
// one of these lists at a time, so a match can be traced to one cause. The order of `printers`
// matters, because the expected lists keep it.
KitchenStation station(const char* id, QStringList printers, QStringList productIds, QStringList categoryIds = {},
                       QStringList modifierIds = {})
{
    KitchenStation station;
    station.id = QString::fromLatin1(id);
    station.printerIds = std::move(printers);
    station.productIds = std::move(productIds);
    station.categoryIds = std::move(categoryIds);
    station.modifierIds = std::move(modifierIds);
    return station;
}

// With both id lists left empty the printer is a catch-all. A filled list narrows it to those
// categories or products.
PrinterDevice kitchenPrinter(const char* id, QStringList categoryIds = {}, QStringList productIds = {},
                             bool enabled = true)
{
    PrinterDevice device;
    device.id = QString::fromLatin1(id);
    device.role = PrinterRole::Kitchen;
    device.categoryIds = std::move(categoryIds);
    device.productIds = std::move(productIds);
    device.enabled = enabled;
    return device;
}

PrinterSettings printers(QList<PrinterDevice> devices)
{
    PrinterSettings settings;
    settings.devices = std::move(devices);
    return settings;
}

TEST(KitchenRoutingTest, ANewLineGoesToTheFirstRuleThatAnswers)
{
    // Built without categories or products, it would count as a catch-all if its role were
    // ignored. Its absence from the expected lists shows that the role is checked.
    PrinterDevice receipt = kitchenPrinter("receipt");
    receipt.role = PrinterRole::Receipt;
    const struct {
        const char* name;
        ProductRow product;
        QStringList optionIds;
        QList<KitchenStation> stations;
        // No value means the settings are not loaded yet, which differs from loaded settings
        // without a kitchen printer. Both end in an empty list here.
        std::optional<PrinterSettings> settings;
        QStringList expected;
    } cases[] = {
        {"a matching station without printers sends it nowhere, the product's printers notwithstanding",
         routedBurger(R"(["own"])"),
         {},
         {station("display", {}, {"burger"})},
         printers({kitchenPrinter("k1")}),
         {}},
        {"matching stations: their printers in station order, each once",
         routedBurger(),
         {"cheese"},
         {station("grill", {"p2", "p1"}, {}, {"grill"}), station("other", {"p9"}, {"fries"}),
          station("extras", {"p1", "p3"}, {}, {}, {"cheese"})},
         std::nullopt,
         {"p2", "p1", "p3"}},
        {"a modifier option alone makes a station match",
         routedBurger(),
         {"cheese"},
         {station("extras", {"p3"}, {}, {}, {"cheese"})},
         std::nullopt,
         {"p3"}},
        {"no station matches: the product's own printers",
         routedBurger(R"(["own", "own2"])"),
         {},
         {station("bar", {"p9"}, {"cola"})},
         printers({kitchenPrinter("k1")}),
         {"own", "own2"}},
        {"then the enabled kitchen printers that handle the product or its category",
         routedBurger(),
         {},
         {},
         printers({kitchenPrinter("drinks", {"drinks"}), kitchenPrinter("grill", {"grill"}), receipt,
                   kitchenPrinter("off", {"grill"}, {}, false), kitchenPrinter("named", {}, {"burger"})}),
         {"grill", "named"}},
        {"a catch-all kitchen printer handles everything",
         routedBurger(),
         {},
         {},
         printers({kitchenPrinter("drinks", {"drinks"}), kitchenPrinter("all")}),
         {"all"}},
        {"none handles it: every enabled kitchen printer",
         routedBurger(),
         {},
         {},
         printers({kitchenPrinter("drinks", {"drinks"}), kitchenPrinter("bar", {}, {"cola"}), receipt}),
         {"drinks", "bar"}},
        {"no kitchen printer at all", routedBurger(), {}, {}, printers({receipt}), {}},
        {"nothing loaded yet", routedBurger(), {}, {}, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The comparison includes order. In the second case "grill" gives p2 and p1, "other" does
        // not match, and "extras" gives p1 again and p3, so the answer is p2, p1, p3.
        EXPECT_EQ(routeKitchenStations(c.product, c.optionIds, c.stations, c.settings), c.expected);
    }
}

}  // namespace
}  // namespace velbay
