/*
 * Works in two passes over data passed in, keeping no state between calls. The first pass turns
 * cart lines into ticket lines and gathers them per printer; the second wraps each printer's lines
 * in a ticket with the shared order details.
 */
#include "features/kitchen/kitchen_router.h"

#include "shared/l10n/app_localizations.h"
#include "shared/l10n/texts.h"

#include <QHash>
#include <QStringList>

namespace velbay {

QList<RoutedKitchenTicket> KitchenRouter::route(const CartState& cart, QString cashierName, QString timeLabel,
                                                QString language, QString orderLabel, const PrinterNameOf& nameOf,
                                                std::optional<QString> fallbackStationId,
                                                std::optional<QString> tableLabel)
{
    // Any value other than "ar" selects English names and titles, while the ticket's locale
    // carries the text exactly as passed.
    const bool arabic = language == QStringLiteral("ar");
    // The hash has no dependable order, so this list fixes the order of the tickets. If line A
    // goes to p2 and p1, and line B to p1, the p2 ticket comes first with A, then p1 with A and B.
    QStringList printerOrder;
    QHash<QString, QList<KitchenTicketLine>> linesOf;
    for (const CartLine& line : cart.lines) {
        QStringList destinations = line.kitchenPrinterIds;
        if (destinations.isEmpty() && fallbackStationId) {
            destinations.append(*fallbackStationId);
        }
        // The line appears on no ticket and nothing reports it; a cart made up of such lines
        // returns an empty list.
        if (destinations.isEmpty()) {
            continue;
        }
        // An empty summary becomes nullopt, so "no modifiers" has a single form on the ticket.
        std::optional<QString> modifiers = line.configurationSummary(arabic);
        if (modifiers && modifiers->isEmpty()) {
            modifiers.reset();
        }
        const KitchenTicketLine ticketLine{.name = arabic ? line.nameAr : line.nameEn,
                                           .quantity = line.quantity,
                                           .modifiers = modifiers,
                                           .notes = line.notes};
        for (const QString& printerId : destinations) {
            if (!linesOf.contains(printerId)) {
                printerOrder.append(printerId);
            }
            linesOf[printerId].append(ticketLine);
        }
    }

    const AppLocalizations& words = AppLocalizations::of(arabic ? AppLanguage::Arabic : AppLanguage::English);
    const bool withCustomer = !cart.channelId.has_value();
    QList<RoutedKitchenTicket> tickets;
    for (const QString& printerId : printerOrder) {
        // An empty std::function throws when called, so a caller that passes none gets the general
        // title instead.
        const std::optional<QString> name = nameOf ? nameOf(printerId) : std::nullopt;
        tickets.append(RoutedKitchenTicket{
            printerId, KitchenTicketContent{
                           .stationName = name && !name->isEmpty() ? *name : words(texts::printedKitchenTitle),
                           .orderLabel = orderLabel,
                           .timeLabel = timeLabel,
                           .lines = linesOf.value(printerId),
                           .cashierName = cashierName,
                           .orderType = orderTypeWire(cart.orderType),
                           .tableLabel = tableLabel,
                           .channelRef = cart.channelRef,
                           .channelName = cart.channelName,
                           .customerName = withCustomer ? cart.customerName : std::nullopt,
                           .customerPhone = withCustomer ? cart.customerPhone : std::nullopt,
                           .customerAddress = withCustomer ? cart.customerAddress : std::nullopt,
                           .locale = language,
                       }});
    }
    return tickets;
}

}  // namespace velbay
