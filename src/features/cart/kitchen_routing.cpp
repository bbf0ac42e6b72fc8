/*
 * Chooses the kitchen printer ids for a product by trying sources from the most specific to the
 * most general and returning at the first that decides. The category is worked out once and handed
 * to both the station and the printer matching.
 */
#include "features/cart/kitchen_routing.h"

#include "core/repositories/product_menu_config.h"

namespace velbay {

std::optional<QString> lineCategoryId(const ProductRow& product)
{
    if (product.categoryId.isEmpty()) {
        return std::nullopt;
    }
    return product.categoryId;
}

QStringList routeKitchenStations(const ProductRow& product, const QStringList& modifierOptionIds,
                                 const QList<KitchenStation>& stations, const std::optional<PrinterSettings>& settings)
{
    const std::optional<QString> categoryId = lineCategoryId(product);
    bool anyStationMatched = false;
    QStringList printers;
    for (const KitchenStation& station : stations) {
        if (!station.matchesItem(categoryId, product.id, modifierOptionIds)) {
            continue;
        }
        anyStationMatched = true;
        for (const QString& id : station.printerIds) {
            // Stations printing to p1, p2 and to p2, p3 give p1, p2, p3: the first mention fixes
            // the place.
            if (!printers.contains(id)) {
                printers.append(id);
            }
        }
    }
    if (anyStationMatched) {
        return printers;
    }
    if (QStringList own = kitchenPrinterIds(product); !own.isEmpty()) {
        return own;
    }
    if (!settings) {
        return {};
    }
    const QList<PrinterDevice> kitchenPrinters = settings->enabledByRole(PrinterRole::Kitchen);
    QStringList handling;
    QStringList all;
    for (const PrinterDevice& device : kitchenPrinters) {
        all.append(device.id);
        if (device.handlesItem(categoryId, product.id)) {
            handling.append(device.id);
        }
    }
    // With k1 and k2 enabled and only k2 handling the item, the answer is k2; if neither handles
    // it, both.
    return handling.isEmpty() ? all : handling;
}

}  // namespace velbay
