#pragma once

// Splits a cart into one kitchen ticket per destination printer. Each line already carries the printers
// that prepare it (chosen when it was added); the router only groups, labels and fills the tickets:
//     const QList<RoutedKitchenTicket> tickets = KitchenRouter::route(
//         batch, session.cashierName, QStringLiteral("12:05"), QStringLiteral("en"), QStringLiteral("#42"),
//         [&settings](const QString& id) -> std::optional<QString> { ... the device's name ... }, fallbackId);
//
// A line goes, with its quantity as it stands in the cart given (a caller sending only the unsent units
// passes a cart of those), to each of its printer ids in order, else to `fallbackStationId` (a printer id)
// when one is given, else nowhere. Tickets come out in the order their printer ids are first met. Customer
// details travel only on a cart without a sales channel: a channel's order carries its own reference.
#include "core/models/cart.h"
#include "features/printer/print_content.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace velbay {

class KitchenRouter {
public:
    using PrinterNameOf = std::function<std::optional<QString>(const QString& printerId)>;

    // `language` is "ar" or "en": it picks the names and is copied into every ticket. A printer whose
    // name function gives nothing or "" is titled "Kitchen" / "المطبخ".
    static QList<RoutedKitchenTicket> route(const CartState& cart, QString cashierName, QString timeLabel,
                                            QString language, QString orderLabel, const PrinterNameOf& nameOf,
                                            std::optional<QString> fallbackStationId = {},
                                            std::optional<QString> tableLabel = {});
};

}  // namespace velbay
