/*
 * Turns each delivery of watched orders into kitchen tickets and then into marks on the order
 * documents. act receives the delivery and hands each order to consider, which works out the items
 * still to print and starts printOrder if there is something to print or to mark. printOrder
 * routes the items, prints them and merges the marks. m_inFlight and m_printedUnseen link one
 * delivery to the next: the first holds back an order still being worked on, the second remembers
 * printed ids until a delivery shows them. Both change across suspensions, so the order of steps
 * matters.
 */
#include "features/kitchen/kitchen_relay_controller.h"

#include "core/cloud/tenant_paths.h"
#include "core/platform/haptics.h"
#include "core/utils/lenient_number.h"
#include "features/kitchen/kitchen_ticket_helpers.h"
#include "shared/l10n/app_localizations.h"
#include "shared/l10n/texts.h"

#include <QPointer>

#include <stdexcept>

namespace velbay {
namespace {

using cloud::Map;
using cloud::Value;

// A missing key and a value that is not text both come back as nullopt, so callers handle one
// case.
std::optional<QString> textOf(const Map& map, const QString& key)
{
    const auto it = map.find(key);
    return it == map.end() ? std::nullopt : it->second.stringValue();
}

std::optional<std::int64_t> wholeNumberOf(const Map& map, const QString& key)
{
    const auto it = map.find(key);
    if (it == map.end()) {
        return std::nullopt;
    }
    const std::optional<double> number = it->second.numberValue();
    if (!number) {
        return std::nullopt;
    }
    // An integer is taken as stored, because a double cannot hold every whole number above 2^53.
    // Only a value without an integer form goes through the truncation.
    return it->second.intValue() ? *it->second.intValue() : saturatingTruncate(*number);
}

// Only a stored boolean true counts; a missing key, false or a value of another type all read as
// not set.
bool isTrue(const Map& map, const QString& key)
{
    const auto it = map.find(key);
    return it != map.end() && it->second.boolValue() == true;
}

// "items" of an order: none when absent; a document whose "items" is something else cannot be read.
const cloud::Array* itemsOf(const Map& order)
{
    const auto it = order.find(QStringLiteral("items"));
    if (it == order.end() || it->second.isNull()) {
        return nullptr;
    }
    if (const cloud::Array* items = it->second.arrayValue()) {
        return items;
    }
    throw std::runtime_error("\"items\" is not a list");
}

// Absent and null both mean that no relay has marked anything. Another type throws instead of
// returning nullptr, because reading it as "no marks" would print items again that a relay has
// already taken. act catches the throw for that one order.
const Map* relayPrintedOf(const Map& order)
{
    const auto it = order.find(QStringLiteral("relayPrinted"));
    if (it == order.end() || it->second.isNull()) {
        return nullptr;
    }
    if (const Map* marks = it->second.mapValue()) {
        return marks;
    }
    throw std::runtime_error("\"relayPrinted\" is not an object");
}

// The items no printer has taken: objects with an id, not kitchen-printed, not marked by a relay.
QSet<QString> unprintedIds(const Map& order)
{
    QSet<QString> ids;
    const cloud::Array* items = itemsOf(order);
    const Map* marks = relayPrintedOf(order);
    if (items == nullptr) {
        return ids;
    }
    for (const Value& entry : *items) {
        const Map* item = entry.mapValue();
        if (item == nullptr || isTrue(*item, QStringLiteral("kitchenPrinted"))) {
            continue;
        }
        // An item without an id is left out, since a mark is stored under the item's id. With
        // items a (kitchenPrinted), b (true in relayPrinted) and c (neither), the result is {c}.
        const QString id = textOf(*item, QStringLiteral("id")).value_or(QString());
        if (id.isEmpty() || (marks != nullptr && isTrue(*marks, id))) {
            continue;
        }
        ids.insert(id);
    }
    return ids;
}

// What the order shows as taken: its items marked kitchen-printed or by a relay.
QSet<QString> recordedIds(const Map& order)
{
    QSet<QString> ids;
    if (const Map* marks = relayPrintedOf(order)) {
        for (const auto& [id, mark] : *marks) {
            if (mark.boolValue() == true) {
                ids.insert(id);
            }
        }
    }
    if (const cloud::Array* items = itemsOf(order)) {
        for (const Value& entry : *items) {
            const Map* item = entry.mapValue();
            if (item != nullptr && isTrue(*item, QStringLiteral("kitchenPrinted"))) {
                ids.insert(textOf(*item, QStringLiteral("id")).value_or(QString()));
            }
        }
    }
    return ids;
}

// A name in the ticket's language from the first of `keys` that holds a non-empty text, else in the other
// language from `otherKeys`.
QString nameIn(const Map& map, std::initializer_list<const char*> keys, std::initializer_list<const char*> otherKeys)
{
    for (const auto& chain : {keys, otherKeys}) {
        for (const char* key : chain) {
            const std::optional<QString> name = textOf(map, QString::fromLatin1(key));
            if (name && !name->isEmpty()) {
                return *name;
            }
        }
    }
    return {};
}

// A "modifiers" value that is not a list gives nullopt instead of throwing, so the item still
// prints, just without them. Entries with no usable name are skipped. On an Arabic ticket a
// modifier that has only "name_en" appears under that English name.
std::optional<QString> modifierSummary(const Map& item, bool arabic)
{
    const auto it = item.find(QStringLiteral("modifiers"));
    const cloud::Array* modifiers = it == item.end() ? nullptr : it->second.arrayValue();
    if (modifiers == nullptr) {
        return std::nullopt;
    }
    const std::initializer_list<const char*> ar = {"name_snapshot_ar", "nameSnapshotAr", "name_ar"};
    const std::initializer_list<const char*> en = {"name_snapshot_en", "nameSnapshotEn", "name_en"};
    QStringList names;
    for (const Value& entry : *modifiers) {
        if (const Map* modifier = entry.mapValue()) {
            const QString name = arabic ? nameIn(*modifier, ar, en) : nameIn(*modifier, en, ar);
            if (!name.isEmpty()) {
                names.append(name);
            }
        }
    }
    const QString joined = names.join(QStringLiteral(", "));
    return joined.isEmpty() ? std::nullopt : std::optional(joined);
}

// Tries the order number, then the local one, then the end of the "id" field. An orderNumber of 42
// gives "#42"; with neither number, an id of "ab12cd9f" gives "#CD9F". An id shorter than four
// characters is used whole, and with nothing to show the label is empty, not a lone "#".
QString orderLabel(const Map& order)
{
    QString number;
    if (auto orderNumber = wholeNumberOf(order, QStringLiteral("orderNumber"))) {
        number = QString::number(*orderNumber);
    } else if (auto localNumber = wholeNumberOf(order, QStringLiteral("localOrderNumber"))) {
        number = QString::number(*localNumber);
    } else {
        const QString id = textOf(order, QStringLiteral("id")).value_or(QString());
        number = (id.size() >= 4 ? id.right(4) : id).toUpper();
    }
    return number.isEmpty() ? QString() : QStringLiteral("#") + number;
}

// Falls back from "createdAt" to "localCreatedAt", then to an empty label. The catch keeps a bad
// time from costing the ticket: thrown further, it would reach the handler in printOrder and the
// whole order would go unprinted in that try.
QString timeLabel(const Map& order)
{
    std::optional<std::int64_t> created = wholeNumberOf(order, QStringLiteral("createdAt"));
    if (!created) {
        created = wholeNumberOf(order, QStringLiteral("localCreatedAt"));
    }
    if (!created) {
        return {};
    }
    try {
        return kitchenClockText(*created);
    } catch (const std::exception&) {
        return {};  // an instant no calendar holds
    }
}

}  // namespace

KitchenRelayController::KitchenRelayController(Parts parts, QObject* parent)
    : PrintingRelay(parts, PrinterRole::Kitchen, parent)
{
    setObjectName(QStringLiteral("KitchenRelayController"));
    // Called from this constructor's body because a virtual call made while the base constructor
    // runs would not reach the watchedOrders and act of this class. The members below are
    // initialized by now as well.
    start();
}

cloud::Query KitchenRelayController::watchedOrders(const cloud::CollectionPath& orders, const QString& branchId) const
{
    return cloud::Query{orders, {}, std::nullopt}
        .where(QStringLiteral("branchId"), branchId)
        .where(QStringLiteral("status"), QStringLiteral("sent_to_kitchen"));
}

void KitchenRelayController::printMarksOf(std::function<KitchenFireService&()> sends)
{
    m_sends = std::move(sends);
}

QCoro::Task<> KitchenRelayController::printMarks()
{
    // Does nothing until printMarksOf has supplied the service. A delivery that arrives while
    // marks are printing is not queued here; a later delivery starts the next print.
    if (!m_sends || m_printingMarks) {
        co_return;
    }
    QPointer<KitchenRelayController> self(this);
    m_printingMarks = true;
    try {
        auto printing = m_sends().printMarked();
        co_await std::move(printing);
    } catch (...) {
        // What did not print stays marked for the next delivery, send or start.
    }
    // Reached after success and after failure, since the handler above swallows the exception.
    // Left set, the flag would turn every later call into a no-op.
    if (self) {
        m_printingMarks = false;
    }
}

void KitchenRelayController::act(const QString& tenantId, const QList<cloud::DocumentSnapshot>& orders)
{
    // Not awaited, so the orders below are considered without waiting for the marked tickets to
    // finish.
    printMarks();
    QSet<QString> inView;
    for (const cloud::DocumentSnapshot& order : orders) {
        inView.insert(order.id());
        try {
            consider(tenantId, order);
        } catch (const std::exception&) {
            // A document that cannot be read waits for a readable version; the others go on.
        }
    }
    // An order that left the view (paid, voided) needs no more marks from this till.
    for (auto it = m_printedUnseen.begin(); it != m_printedUnseen.end();) {
        // Entries with nothing left to remember go too: consider creates one for each order it
        // looks at, even when nothing was printed. If an order leaves the view during its print,
        // printOrder creates the entry again and the next delivery removes it here.
        it = inView.contains(it.key()) && !it.value().isEmpty() ? std::next(it) : m_printedUnseen.erase(it);
    }
}

void KitchenRelayController::consider(const QString& tenantId, const cloud::DocumentSnapshot& order)
{
    const QString orderId = order.id();
    // This delivery may predate the marks being written, so acting on it could print the same
    // items twice. The order is looked at again when a later delivery brings it.
    if (m_inFlight.contains(orderId)) {
        return;
    }
    // Computed before m_printedUnseen is touched, so a document that throws here adds no entry.
    QSet<QString> unprinted = unprintedIds(order.data);
    QSet<QString>& unseen = m_printedUnseen[orderId];
    // Ids the document now shows are forgotten first, and the rest are then held back from
    // printing. Say this till printed a and b, and the delivery shows only a marked among items a,
    // b and c. unprinted starts as {b, c}, unseen shrinks to {b}, and unprinted becomes {c}. Only
    // c prints, but both b and c are merged as marks.
    unseen.subtract(recordedIds(order.data));
    unprinted.subtract(unseen);
    // A flag on the order itself covers all its items. Remembered ids are kept, so marks not yet
    // seen are still merged.
    if (isTrue(order.data, QStringLiteral("kitchenPrinted"))) {
        unprinted.clear();
    }
    // With nothing to print but ids still unseen, the order goes on to printOrder, which then only
    // repeats the merge.
    if (unprinted.isEmpty() && unseen.isEmpty()) {
        return;
    }
    // Must come before the call: the coroutine runs at once up to its first suspension and may
    // even finish inside it. Inserted afterwards, the id would never be removed and the order
    // would be skipped from then on.
    m_inFlight.insert(orderId);
    printOrder(tenantId, order, std::move(unprinted));
}

// The arguments are taken by value because the coroutine outlives the call from consider, and the
// delivery's list may be gone when it resumes. The item pointers used below point into this copy
// of the order.
QCoro::Task<> KitchenRelayController::printOrder(QString tenantId, cloud::DocumentSnapshot order,
                                                 QSet<QString> unprinted)
{
    QPointer<KitchenRelayController> self(this);
    const QString orderId = order.id();
    try {
        QSet<QString> printed;
        const std::optional<PrinterSettings> settings = parts().printerSettings.current();
        // Without loaded settings nothing prints and nothing new is recorded, so the items come up
        // again at a later delivery. Marks remembered from before are still merged below.
        if (settings && !unprinted.isEmpty()) {
            // Anything but "en", a missing language included, prints in Arabic.
            const bool arabic = textOf(order.data, QStringLiteral("receiptLanguage")) != QStringLiteral("en");
            const std::optional<QString> fallback = fallbackKitchenPrinterId(settings);
            QList<RelayItem> routable;
            // itemsOf cannot return null here, because a non-empty `unprinted` was taken from this
            // same list.
            for (const Value& entry : *itemsOf(order.data)) {
                const Map* item = entry.mapValue();
                const QString id =
                    item != nullptr ? textOf(*item, QStringLiteral("id")).value_or(QString()) : QString();
                if (item == nullptr || !unprinted.contains(id)) {
                    continue;
                }
                QStringList destinations;
                const auto listed = item->find(QStringLiteral("kitchenPrinterIds"));
                if (listed != item->end() && listed->second.arrayValue() != nullptr) {
                    for (const Value& printerId : *listed->second.arrayValue()) {
                        if (auto text = printerId.stringValue()) {
                            destinations.append(*text);
                        }
                    }
                }
                // The fallback applies only when the item names no printer in readable form.
                // Entries that are not text were dropped above, so a list holding nothing else
                // counts as empty.
                if (destinations.isEmpty() && fallback) {
                    destinations.append(*fallback);
                }
                if (destinations.isEmpty()) {
                    printed.insert(id);  // nobody can print it here: recorded so it stops coming up
                    continue;
                }
                // A missing or non-numeric quantity prints as 1.
                const std::optional<std::int64_t> quantity = wholeNumberOf(*item, QStringLiteral("quantity"));
                const KitchenTicketLine line{.name = arabic ? nameIn(*item, {"name_snapshot_ar"}, {"name_snapshot_en"})
                                                            : nameIn(*item, {"name_snapshot_en"}, {"name_snapshot_ar"}),
                                             .quantity = quantity.value_or(1),
                                             .modifiers = modifierSummary(*item, arabic),
                                             .notes = textOf(*item, QStringLiteral("notes"))};
                routable.append({id, destinations, line});
            }
            if (!routable.isEmpty()) {
                PrinterService& printer = parts().printer;
                QList<RoutedKitchenTicket> batch = tickets(order.data, routable, *settings);
                const QMap<QString, PrintResult> results = co_await printer.printKitchenTickets(std::move(batch));
                if (!self) {
                    co_return;
                }
                QSet<QString> answered;
                for (auto it = results.begin(); it != results.end(); ++it) {
                    if (it.value().ok) {
                        answered.insert(it.key());
                    }
                }
                // The clear also drops items recorded above for having no destination, so after a
                // batch that failed everywhere the whole set is considered again.
                if (answered.isEmpty()) {
                    printed.clear();  // nothing reached paper: all of it comes up again at a later delivery
                } else {
                    lightHapticFeedback();
                    // One printer that took the ticket is enough for an item to count as printed.
                    // If x goes to p1 and p2, y goes to p2 alone, and only p1 answers, x is
                    // recorded and y comes up again.
                    for (const RelayItem& item : routable) {
                        for (const QString& destination : item.kitchenPrinterIds) {
                            if (answered.contains(destination)) {
                                printed.insert(item.id);
                                break;
                            }
                        }
                    }
                }
            }
        }
        // Looked up only now, after the wait for the printers: deliveries handled meanwhile may
        // have erased the entry or made the hash grow, and a reference taken earlier would dangle.
        // The ids are stored before the merge so that a failed merge cannot lose them.
        QSet<QString>& unseen = m_printedUnseen[orderId];
        unseen.unite(printed);
        if (!unseen.isEmpty()) {
            Map marks;
            // Writes all remembered ids, not just those of this print, so marks from an earlier
            // failed merge go along. Setting a mark to true again changes nothing.
            for (const QString& id : unseen) {
                marks.emplace(id, Value(true));
            }
            const cloud::DocumentPath path =
                cloud::tenantDocument(tenantId).collection(QStringLiteral("orders")).document(orderId);
            cloud::DocumentStore& store = parts().store;
            const Map change{{QStringLiteral("relayPrinted"), Value(std::move(marks))}};
            co_await store.merge(path, change);
            if (!self) {
                co_return;
            }
        }
    } catch (...) {
        // A failed print or merge is not shown: what was printed stays remembered and is marked again at
        // the next delivery that does not show it.
        if (!self) {
            co_return;
        }
    }
    // Reached after failures as well; otherwise the order would stay in flight and consider would
    // keep passing it over. The ids remain in m_printedUnseen until a delivery shows them.
    m_inFlight.remove(orderId);
}

QList<RoutedKitchenTicket> KitchenRelayController::tickets(const Map& order, const QList<RelayItem>& items,
                                                           const PrinterSettings& settings) const
{
    const bool arabic = textOf(order, QStringLiteral("receiptLanguage")) != QStringLiteral("en");
    // Keeps printer ids in the order they are first met, which the hash does not. Items x for p1
    // and p2, then y for p2, give a ticket for p1 with x and one for p2 with x and y.
    QStringList printerOrder;
    QHash<QString, QList<KitchenTicketLine>> groups;
    for (const RelayItem& item : items) {
        for (const QString& printerId : item.kitchenPrinterIds) {
            if (!groups.contains(printerId)) {
                printerOrder.append(printerId);
            }
            groups[printerId].append(item.line);
        }
    }
    const AppLocalizations& words = AppLocalizations::of(arabic ? AppLanguage::Arabic : AppLanguage::English);
    QList<RoutedKitchenTicket> tickets;
    for (const QString& printerId : printerOrder) {
        // A printer id missing from the settings still gets its ticket, under the general kitchen
        // title.
        const std::optional<PrinterDevice> device = settings.deviceById(printerId);
        const QString stationName =
            device && !device->name.isEmpty() ? device->name : words(texts::printedKitchenTitle);
        tickets.append(RoutedKitchenTicket{
            printerId, KitchenTicketContent{.stationName = stationName,
                                            .orderLabel = orderLabel(order),
                                            .timeLabel = timeLabel(order),
                                            .lines = groups.value(printerId),
                                            .cashierName = textOf(order, QStringLiteral("cashierName")),
                                            .orderType = textOf(order, QStringLiteral("type")),
                                            .tableLabel = textOf(order, QStringLiteral("tableLabel")),
                                            .channelRef = textOf(order, QStringLiteral("channelRef")),
                                            .channelName = textOf(order, QStringLiteral("channelName")),
                                            .customerName = textOf(order, QStringLiteral("customerName")),
                                            .customerPhone = textOf(order, QStringLiteral("customerPhone")),
                                            .customerAddress = textOf(order, QStringLiteral("customerAddress")),
                                            .locale = arabic ? QStringLiteral("ar") : QStringLiteral("en")}});
    }
    return tickets;
}

}  // namespace velbay
