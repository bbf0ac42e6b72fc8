#include "features/kitchen/kitchen_fire_service.h"

#include "core/db/daos/kitchen_print_marks_dao.h"
#include "core/utils/ids.h"
#include "features/kitchen/kitchen_router.h"
#include "features/kitchen/kitchen_ticket_helpers.h"
#include "features/kitchen/kitchen_ticket_record.h"

#include <QSet>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <vector>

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

// The cart as a send leaves it: the order's id and the lines of the batch sent.
CartState sentCartOf(CartState cart, const QString& orderId, const QSet<QString>& sentLineIds, bool allSent)
{
    cart.fireOrderId = orderId;
    for (CartLine& line : cart.lines) {
        if (allSent || sentLineIds.contains(line.lineId)) {
            line.sentQty = line.quantity;
        }
    }
    return cart;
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

// What a kitchen ticket shows of its order: "#" and the order's number.
QString sendOrderLabel(std::int64_t orderNumber)
{
    return QLatin1Char('#') + QString::number(orderNumber);
}

QCoro::Task<void> clearPrintMark(AppDatabase& db, QString markId)
{
    const auto removeMark = [markId](Sql& sql) { KitchenPrintMarksDao(sql).deleteByIds({markId}); };
    co_await db.run(removeMark);
}

// The marks cleared as their printers were handed their tickets, waited for; one whose write failed stays
// for the record that follows it or for the next printMarked.
QCoro::Task<void> finishClearing(std::vector<QCoro::Task<void>> clearings)
{
    for (QCoro::Task<void>& clearing : clearings) {
        try {
            co_await std::move(clearing);
        } catch (const std::exception&) {
        }
    }
}

QList<RoutedKitchenTicket> numberedKitchenTickets(QList<RoutedKitchenTicket> tickets, std::int64_t orderNumber)
{
    for (RoutedKitchenTicket& ticket : tickets) {
        ticket.content.orderLabel = sendOrderLabel(orderNumber);
    }
    return tickets;
}

}  // namespace

QCoro::Task<void> KitchenFireService::takeTurn()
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
}

template <class R, class... Params, class... Args>
QCoro::Task<R> KitchenFireService::inTurn(QCoro::Task<R> (KitchenFireService::*work)(Params...), Args&&... args)
{
    const Guard alive(&m_lifetime);
    auto turn = takeTurn();
    co_await std::move(turn);
    if (!alive) {
        throw KitchenServiceEnded();
    }
    try {
        auto working = (this->*work)(std::forward<Args>(args)...);
        R result = co_await std::move(working);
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

QCoro::Task<KitchenFireResult> KitchenFireService::fire(FiredCart& cart, bool resendAll)
{
    auto firing = inTurn(&KitchenFireService::fireNow, cart, resendAll);
    co_return co_await std::move(firing);
}

QCoro::Task<int> KitchenFireService::printMarked()
{
    auto printing = inTurn(&KitchenFireService::printMarkedNow);
    co_return co_await std::move(printing);
}

QCoro::Task<int> KitchenFireService::printMarkedNow()
{
    const Guard alive(&m_lifetime);
    AppDatabase& db = m_parts.db;
    const std::vector<KitchenPrintMarkRow> marks = co_await db.run(&KitchenPrintMarksDao::all);
    if (!alive) {
        throw KitchenServiceEnded();
    }
    int printed = 0;
    for (const KitchenPrintMarkRow& mark : marks) {
        QList<RoutedKitchenTicket> ticket;
        try {
            ticket.append(RoutedKitchenTicket{mark.printerId, kitchenTicketFromRecord(mark.ticketJson)});
        } catch (const std::exception&) {
            // A mark no send of this till wrote cannot be printed; it would only stand in the way.
        }
        bool taken = ticket.isEmpty();
        if (!taken) {
            std::vector<QCoro::Task<void>> clearing;
            const std::function<void(qsizetype)> clearOnHandOver = [&db, &clearing, alive,
                                                                    markId = mark.id](qsizetype) {
                if (alive) {
                    clearing.push_back(clearPrintMark(db, markId));
                }
            };
            auto printing = m_parts.printers.printKitchenTickets(ticket, clearOnHandOver);
            const QMap<QString, PrintResult> results = co_await std::move(printing);
            auto cleared = finishClearing(std::move(clearing));
            co_await std::move(cleared);
            if (!alive) {
                throw KitchenServiceEnded();
            }
            taken = results.value(mark.printerId).ok;
            printed += taken ? 1 : 0;
        }
        // Each mark goes as soon as its ticket is out, so that a stop in between repeats one ticket at most.
        if (taken) {
            auto clearing = clearPrintMark(db, mark.id);
            co_await std::move(clearing);
            if (!alive) {
                throw KitchenServiceEnded();
            }
        }
    }
    co_return printed;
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
    try {
        auto marked = printMarkedNow();
        co_await std::move(marked);
    } catch (const KitchenServiceEnded&) {
        throw;
    } catch (const std::exception&) {
        // Marks that cannot be printed now stay for the next time; this send goes on.
    }
    if (!alive) {
        throw KitchenServiceEnded();
    }
    // Another till may have sent lines of this order since this cart read it: they stay out of this
    // send's tickets, and its tab and bill must hold them.
    auto catchingUp = cartHolder.catchUpWithFiredOrder();
    co_await std::move(catchingUp);
    if (!alive) {
        throw KitchenServiceEnded();
    }
    const CartState cart = cartHolder.cartToFire();
    const PosSession session = m_parts.session.value();
    const std::optional<ShiftRow> shift = m_parts.activeShift.value().data.value_or(std::optional<ShiftRow>{});
    const bool arabic = m_parts.config.value().defaultLanguage == QStringLiteral("ar");

    if (cart.isEmpty()) {
        co_return KitchenFireResult{.kind = KitchenFireResult::Kind::noKitchenItems};
    }
    if (!shift) {
        co_return KitchenFireResult{.kind = KitchenFireResult::Kind::noShift};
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
    // A first send takes its number in the write that stores its order; its tickets get the number there.
    if (!number && cart.fireOrderId) {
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
    QList<RoutedKitchenTicket> tickets =
        KitchenRouter::route(batch, session.cashierName, kitchenClockText(m_parts.clock.nowMs()),
                             arabic ? QStringLiteral("ar") : QStringLiteral("en"),
                             number ? sendOrderLabel(*number) : QString(), printerName, fallbackPrinterId, tableLabel);
    const int ticketCount = static_cast<int>(tickets.size());
    if (batch.lines.isEmpty()) {
        co_return KitchenFireResult{
            .kind = KitchenFireResult::Kind::printFailed, .ticketCount = ticketCount, .fullReprint = fullReprint};
    }

    QSet<QString> sentLineIds;
    QSet<QString> routedLineIds;  // lines some ticket carries: printed here, unless their printers fail
    QSet<QString> ticketPrinters;
    for (const RoutedKitchenTicket& ticket : tickets) {
        ticketPrinters.insert(ticket.printerId);
    }
    for (const CartLine& line : batch.lines) {
        sentLineIds.insert(line.lineId);
        const QStringList destinations = destinationsOf(line, fallbackPrinterId);
        if (std::any_of(destinations.cbegin(), destinations.cend(),
                        [&ticketPrinters](const QString& id) { return ticketPrinters.contains(id); })) {
            routedLineIds.insert(line.lineId);
        }
    }

    const bool records = !cart.fireOrderId || !fullReprint;
    QStringList markIds;
    if (records) {
        const CartState sent = sentCartOf(cart, orderId, sentLineIds, fullReprint);
        std::optional<HeldCartRow> tab;
        if (cart.tableId) {
            tab = cartHolder.tableTabOf(sent, tableLabel);
        }
        for (qsizetype i = 0; i < tickets.size(); ++i) {
            markIds.append(newId());
        }
        const KitchenSendRecordMaker recordOf = [tab, tickets, markIds, orderId,
                                                 now = m_parts.clock.nowMs()](std::int64_t orderNumber) {
            KitchenSendRecord record{.tab = tab};
            const QList<RoutedKitchenTicket> numbered = numberedKitchenTickets(tickets, orderNumber);
            for (qsizetype i = 0; i < numbered.size(); ++i) {
                record.marks.push_back(KitchenPrintMarkRow{.id = markIds.at(i),
                                                           .orderId = orderId,
                                                           .printerId = numbered.at(i).printerId,
                                                           .ticketJson = kitchenTicketRecord(numbered.at(i).content),
                                                           .createdAtUtcMs = now});
            }
            return record;
        };
        if (!cart.fireOrderId) {
            auto creating = orders.createKitchenOrder(cart, arabic, orderId, routedLineIds, session, shift->id,
                                                      tableLabel, recordOf);
            number = co_await std::move(creating);
            tickets = numberedKitchenTickets(tickets, *number);
        } else {
            auto appending = orders.appendKitchenItems(cart, arabic, orderId, routedLineIds, session, shift->id,
                                                       tableLabel, recordOf(*number));
            co_await std::move(appending);
        }
        if (!alive) {
            throw KitchenServiceEnded();
        }
        cartHolder.setFireOrderId(orderId);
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
                // The order and its tab are recorded; a table that cannot be seated now is seated by hand.
            }
            if (!alive) {
                throw KitchenServiceEnded();
            }
        }
    }

    // A ticket's mark goes as soon as its printer holds the whole ticket, before the printer's answer: a
    // till stopped while it waits for that answer must not print the ticket again at its next start.
    std::vector<QCoro::Task<void>> clearing;
    AppDatabase& db = m_parts.db;
    const std::function<void(qsizetype)> clearOnHandOver = [&db, &clearing, &markIds, alive](qsizetype ticket) {
        if (alive && ticket < markIds.size()) {
            clearing.push_back(clearPrintMark(db, markIds.at(ticket)));
        }
    };
    auto printing = m_parts.printers.printKitchenTickets(tickets, clearOnHandOver);
    const QMap<QString, PrintResult> results = co_await std::move(printing);
    auto cleared = finishClearing(std::move(clearing));
    co_await std::move(cleared);
    if (!alive) {
        throw KitchenServiceEnded();
    }
    QSet<QString> answered;
    for (auto it = results.cbegin(); it != results.cend(); ++it) {
        if (it.value().ok) {
            answered.insert(it.key());
        }
    }
    const bool warning = answered.size() < results.size();

    if (records) {
        QSet<QString> unprintedLineIds;
        for (const CartLine& line : batch.lines) {
            const QStringList destinations = destinationsOf(line, fallbackPrinterId);
            if (routedLineIds.contains(line.lineId) &&
                std::none_of(destinations.cbegin(), destinations.cend(),
                             [&answered](const QString& id) { return answered.contains(id); })) {
                unprintedLineIds.insert(line.lineId);
            }
        }
        auto settling =
            orders.settleKitchenPrint(cart, arabic, orderId, markIds, unprintedLineIds, session, shift->id, tableLabel);
        co_await std::move(settling);
        if (!alive) {
            throw KitchenServiceEnded();
        }
    }

    co_return KitchenFireResult{
        .kind = warning ? KitchenFireResult::Kind::sentPrinterFailed : KitchenFireResult::Kind::sent,
        .ticketCount = ticketCount,
        .fullReprint = fullReprint};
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

    // The kitchen knows the order by the number its fire tickets printed; the end of its id names it only
    // while this till knows no number for it (sent from another till, or a failed read).
    std::optional<std::int64_t> number;
    if (cart.fireOrderId) {
        try {
            auto numberRead = m_parts.orders.orderNumberFor(*cart.fireOrderId);
            number = co_await std::move(numberRead);
        } catch (const std::exception&) {
            number = std::nullopt;
        }
        if (!alive) {
            co_return;
        }
    }
    const QString orderLabel = number ? sendOrderLabel(*number)
                               : cart.fireOrderId && cart.fireOrderId->size() >= 4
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
