#pragma once

// Which kitchen printers a new cart line goes to. Decided once, when the line is made: a later change of
// the stations or the printers never moves a line that is already in the cart.
//     line.kitchenPrinterIds = routeKitchenStations(product, optionIds, stations.current().value_or({}),
//                                                   printers.current());
#include "core/db/tables/products_table.h"
#include "core/models/kitchen_station.h"
#include "features/printer/printer_settings.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace velbay {

// The first rule that gives an answer:
//   1. stations that match the line (product, else category, else a chosen option): the union of their
//      printers, stations in list order, duplicates dropped - an empty union included, since a station
//      that takes the item but prints nowhere (a kitchen display only) must not fall back to a printer;
//   2. the product's own kitchen printers;
//   3. the enabled kitchen printers that handle the product or its category;
//   4. every enabled kitchen printer.
// No stations, no product printers and no settings (still loading) give no printers.
QStringList routeKitchenStations(const ProductRow& product, const QStringList& modifierOptionIds,
                                 const QList<KitchenStation>& stations, const std::optional<PrinterSettings>& settings);

// A product's category as a cart line carries it: none for a product without one.
std::optional<QString> lineCategoryId(const ProductRow& product);

}  // namespace velbay
