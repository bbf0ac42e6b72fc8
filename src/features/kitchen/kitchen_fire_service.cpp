#include "features/kitchen/kitchen_fire_service.h"

#include "core/utils/ids.h"
#include "features/kitchen/kitchen_router.h"
#include "features/kitchen/kitchen_ticket_helpers.h"

#include <QSet>

#include <stdexcept>

namespace velbay {
namespace {

// Thrown to a fire or void still waiting when the service goes away with the till.
class KitchenServiceEnded : public std::runtime_error {
public:
    KitchenServiceEnded() : std::runtime_error("the kitchen service ended") {}
};

// The cart with only the units still to send: lines with at least one unsent unit, each with that many
// units and nothing sent; every other field as it was.
CartState deltaCart(const CartState& cart)
{
    QList<CartLine> lines;
    for (const CartLine& line : cart.lines) {
        if (line.quantity - line.sentQty >= 1) {
            CartLine unsent = line;
            unsent.quantity = line.quantity - line.sentQty;
            unsent.sentQty = 0;
            lines.append(std::move(unsent));
        }
    }
    CartState delta = cart;
    delta.lines = std::move(lines);
    return delta;
}

QStringList destinationsOf(const CartLine& line, const std::optional<QString>& fallbackPrinterId)
{
    if (!line.kitchenPrinterIds.isEmpty()) {
        return line.kitchenPrinterIds;
    }
    return fallbackPrinterId ? QStringList{*fallbackPrinterId} : QStringList{};
}

// The table's label; a missing table or a failed look-up prints no label rather than stopping the send.
QCoro::Task<std::optional<QString>> tableLabelOf(TablesRepository& tables, std::optional<QString> tableId)
{
    if (!tableId) {
        co_return std::nullopt;
    }
    try {
        auto lookup = tables.findById(*tableId);
        const std::optional<TableRow> table = co_await std::move(lookup);
        co_return table ? std::optional<QString>(table->label) : std::nullopt;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

}  // namespace

QCoro::Task<KitchenFireResult> KitchenFireService::fire(FiredCart& cart, bool resendAll)
{
    const Guard alive(&m_lifetime);
    if (m_firing) {
        OwnedWait turn(m_lifetime);
        m_waiting.push_back(&turn);
        co_await turn.untilOver();
        if (!alive) {
            throw KitchenServiceEnded();
        }
        // passTurn() kept m_firing set for this call.
    }
    m_firing = true;
    try {
        auto firing = fireNow(cart, resendAll);
        KitchenFireResult result = co_await std::move(firing);
        if (alive) {
            passTurn();
        }
        co_return result;
    } catch (...) {
        if (alive) {
            passTurn();
        }
        throw;
    }
}

void KitchenFireService::passTurn()
{
    if (m_waiting.empty()) {
        m_firing = false;
        return;
    }
    OwnedWait* next = m_waiting.front();
    m_waiting.pop_front();
    next->wake();
}

QCoro::Task<KitchenFireResult> KitchenFireService::fireNow(FiredCart& cartHolder, bool resendAll)
{
    const Guard alive(&m_lifetime);
    const CartState cart = cartHolder.cartToFire();
    const PosSession session = m_parts.session.value();
    const std::optional<ShiftRow> shift = m_parts.activeShift.value().data.value_or(std::optional<ShiftRow>{});
    const bool arabic = m_parts.config.value().defaultLanguage == QStringLiteral("ar");

    if (cart.isEmpty()) {
        co_return KitchenFireResult{.errorCode = KitchenFireResult::kNoKitchenItems};
    }
    if (!shift) {
        co_return KitchenFireResult{.errorCode = KitchenFireResult::kNoShift};
    }
    const bool fullReprint = resendAll && !cart.hasUnsentKitchenItems();
    const std::optional<PrinterSettings> settings = m_parts.printerSettings.current();
    const std::optional<QString> fallbackPrinterId = fallbackKitchenPrinterId(settings);
    const CartState batch = fullReprint ? cart : deltaCart(cart);
    const QString orderId = cart.fireOrderId.value_or(newId());

    OrdersRepository& orders = m_parts.orders;
    std::optional<std::int64_t> number;
    if (cart.fireOrderId) {
        auto lookup = orders.orderNumberFor(*cart.fireOrderId);
        number = co_await std::move(lookup);
        if (!alive) {
            throw KitchenServiceEnded();
        }
    }
    if (!number) {
        auto next = orders.nextLocalOrderNumber(session.branchId);
        number = co_await std::move(next);
        if (!alive) {
            throw KitchenServiceEnded();
        }
    }

    TablesRepository& tables = m_parts.tables;
    auto labelLookup = tableLabelOf(tables, cart.tableId);
    const std::optional<QString> tableLabel = co_await std::move(labelLookup);
    if (!alive) {
        throw KitchenServiceEnded();
    }

    const auto printerName = [&settings](const QString& printerId) -> std::optional<QString> {
        const std::optional<PrinterDevice> device = settings ? settings->deviceById(printerId) : std::nullopt;
        return device ? std::optional<QString>(device->name) : std::nullopt;
    };
    const QList<RoutedKitchenTicket> tickets =
        KitchenRouter::route(batch, session.cashierName, kitchenClockText(m_parts.clock.nowMs()),
                             arabic ? QStringLiteral("ar") : QStringLiteral("en"),
                             QLatin1Char('#') + QString::number(*number), printerName, fallbackPrinterId, tableLabel);
    auto printing = m_parts.printers.printKitchenTickets(tickets);
    const QMap<QString, PrintResult> results = co_await std::move(printing);
    if (!alive) {
        throw KitchenServiceEnded();
    }

    QSet<QString> answered;
    bool warning = false;
    for (auto it = results.cbegin(); it != results.cend(); ++it) {
        if (it.value().ok) {
            answered.insert(it.key());
        } else {
            warning = true;
        }
    }
    QSet<QString> sentLineIds;
    QSet<QString> printedLineIds;
    for (const CartLine& line : batch.lines) {
        sentLineIds.insert(line.lineId);
        for (const QString& printerId : destinationsOf(line, fallbackPrinterId)) {
            if (answered.contains(printerId)) {
                printedLineIds.insert(line.lineId);
                break;
            }
        }
    }
    const int ticketCount = static_cast<int>(tickets.size());
    if (batch.lines.isEmpty()) {
        co_return KitchenFireResult{
            .ticketCount = ticketCount, .fullReprint = fullReprint, .errorCode = KitchenFireResult::kPrintFailed};
    }

    if (!cart.fireOrderId) {
        auto creating =
            orders.createKitchenOrder(cart, arabic, *number, orderId, printedLineIds, session, shift->id, tableLabel);
        co_await std::move(creating);
        if (!alive) {
            throw KitchenServiceEnded();
        }
        cartHolder.setFireOrderId(orderId);
    } else if (!fullReprint) {
        auto appending =
            orders.appendKitchenItems(cart, arabic, orderId, printedLineIds, session, shift->id, tableLabel);
        co_await std::move(appending);
        if (!alive) {
            throw KitchenServiceEnded();
        }
    }

    if (fullReprint) {
        cartHolder.markAllSent();
    } else {
        cartHolder.markLinesSent(sentLineIds);
    }

    if (cart.tableId) {
        try {
            auto seating = tables.seat(*cart.tableId, orderId);
            co_await std::move(seating);
        } catch (const std::exception&) {
            // The order is recorded and printed; a table that cannot be seated now is seated by hand.
        }
        if (!alive) {
            throw KitchenServiceEnded();
        }
        auto saving = cartHolder.saveTableTab();
        co_await std::move(saving);
        if (!alive) {
            throw KitchenServiceEnded();
        }
    }

    co_return KitchenFireResult{
        .ok = true,
        .ticketCount = ticketCount,
        .fullReprint = fullReprint,
        .warningCode = warning ? std::optional(KitchenFireResult::kPrinterFailed) : std::nullopt};
}

QCoro::Task<void> KitchenFireService::cancelLine(CartState cart, CartLine line, bool arabic, QString reason)
{
    const Guard alive(&m_lifetime);
    const PosSession session = m_parts.session.value();
    const std::optional<PrinterSettings> settings = m_parts.printerSettings.current();
    const QStringList destinations = destinationsOf(line, fallbackKitchenPrinterId(settings));
    if (destinations.isEmpty()) {
        co_return;
    }
    auto labelLookup = tableLabelOf(m_parts.tables, cart.tableId);
    const std::optional<QString> tableLabel = co_await std::move(labelLookup);
    if (!alive) {
        co_return;
    }

    const QString orderLabel = cart.fireOrderId && cart.fireOrderId->size() >= 4
                                   ? QLatin1Char('#') + cart.fireOrderId->right(4).toUpper()
                                   : QString();
    const KitchenTicketContent content{
        .stationName = arabic ? QStringLiteral("*** إلغاء ***") : QStringLiteral("*** VOID ***"),
        .orderLabel = orderLabel,
        .timeLabel = kitchenClockText(m_parts.clock.nowMs()),
        .lines = {KitchenTicketLine{.name = arabic ? line.nameAr : line.nameEn,
                                    .quantity = line.quantity,
                                    .modifiers = line.configurationSummary(arabic),
                                    .notes = reason}},
        .cashierName = session.cashierName,
        .orderType = orderTypeWire(cart.orderType),
        .tableLabel = tableLabel,
        .locale = arabic ? QStringLiteral("ar") : QStringLiteral("en"),
    };
    QList<RoutedKitchenTicket> tickets;
    for (const QString& printerId : destinations) {
        tickets.append(RoutedKitchenTicket{printerId, content});
    }
    auto printing = m_parts.printers.printKitchenTickets(tickets);
    co_await std::move(printing);
}

}  // namespace velbay
