/*
 * Follows the call-centre orders of the session's branch and sends them to the printer one at a
 * time. A session change runs build(), which drops the queue and opens a listener; its snapshots
 * go through arrived() into m_waiting, and drain() empties that queue by awaiting printOne() for
 * each entry. m_draining keeps a single drain running, and m_printedUnmarked remembers orders
 * whose print has started but whose mark is not confirmed. Guards are checked after awaits, since
 * this object may be gone by then.
 */
#include "features/callcenter/incoming_orders_auto_print.h"

#include "features/callcenter/incoming_orders_service.h"
#include "features/callcenter/incoming_ticket.h"

#include <QDateTime>
#include <QPointer>

namespace velbay {
namespace {

bool alreadyPrinted(const cloud::DocumentSnapshot& order)
{
    const cloud::Value* printed = order.field(QStringLiteral("printed"));
    return printed != nullptr && printed->boolValue() == true;
}

}  // namespace

// m_builds is declared last, so the other members exist before build() can run and outlive it on
// destruction.
IncomingOrdersAutoPrint::IncomingOrdersAutoPrint(Parts parts)
    : m_parts(parts), m_builds(this, [this](BuildScope& scope) { build(scope); })
{
    m_builds.dependOn(m_parts.session);
    m_builds.rebuild();
}

void IncomingOrdersAutoPrint::build(BuildScope& scope)
{
    // Orders queued for the previous session are dropped; one already taken out by drain() still
    // finishes.
    m_waiting.clear();
    const PosSession session = m_parts.session.value();
    m_attendedBranchId = session.tenantId.isEmpty() ? QString() : session.branchId;
    if (m_attendedBranchId.isEmpty()) {
        return;
    }
    const Guard alive(&scope);
    const QString tenantId = session.tenantId;
    try {
        const cloud::Query branchOrders = cloud::Query{incomingOrdersCollection(tenantId), {}, std::nullopt}.where(
            QStringLiteral("branchId"), cloud::Value(session.branchId));
        const auto delivered = [this, alive, tenantId](const cloud::QuerySnapshot& snapshot) {
            if (alive) {
                arrived(tenantId, snapshot);
            }
        };
        scope.keep(std::make_unique<cloud::ListenerHandle>(
            m_parts.store.listenQuery(branchOrders, m_parts.pollInterval, delivered)));
    } catch (const std::exception&) {
        // A tenant or branch id that cannot name a document: there is nothing to follow.
    }
}

void IncomingOrdersAutoPrint::arrived(const QString& tenantId, const cloud::QuerySnapshot& snapshot)
{
    for (const cloud::DocumentChange& change : snapshot.changes) {
        // The mark written after a print changes the order without adding it, so it does not queue
        // the order again.
        if (change.kind == cloud::DocumentChange::Kind::Added) {
            m_waiting.append({tenantId, change.document});
        }
    }
    // A running drain() picks up the new entries in its own loop; a second one would print two
    // tickets at once.
    if (!m_draining) {
        drain();
    }
}

QCoro::Task<> IncomingOrdersAutoPrint::drain()
{
    const Guard alive(&m_lifetime);
    m_draining = true;
    while (!m_waiting.isEmpty()) {
        Arrival next = m_waiting.takeFirst();
        auto printing = printOne(std::move(next));
        co_await std::move(printing);
        if (!alive) {
            co_return;
        }
        ++m_handled;
    }
    // Nothing is awaited between the last empty check and this line, so no arrival can slip in and
    // be left without a drain.
    m_draining = false;
}

QCoro::Task<> IncomingOrdersAutoPrint::printOne(Arrival arrival)
{
    const cloud::DocumentSnapshot& order = arrival.order;
    const QString memo = arrival.tenantId + QLatin1Char('/') + order.id();
    if (!order.exists || order.data.empty() || alreadyPrinted(order) || m_printedUnmarked.contains(memo)) {
        co_return;
    }
    const Guard alive(&m_lifetime);
    bool printed = false;
    try {
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(m_parts.clock.nowMs());
        ReceiptContent ticket = buildIncomingTicket(order.data, m_parts.tenantConfig.value(), now);
        m_printedUnmarked.insert(memo);
        auto printing = m_parts.printer.printReceipt(std::move(ticket));
        const PrintResult result = co_await std::move(printing);
        if (!alive) {
            co_return;
        }
        if (!result.ok) {
            m_printedUnmarked.remove(memo);
            co_return;
        }
        // Set before the mark is written, so that the catch can tell a failed mark from a failed
        // print.
        printed = true;
        const cloud::Map mark{{QStringLiteral("printed"), cloud::Value(true)},
                              {QStringLiteral("printedAt"), cloud::Value(m_parts.clock.nowMs())}};
        auto marking = m_parts.store.merge(order.path, mark);
        co_await std::move(marking);
        if (alive) {
            m_printedUnmarked.remove(memo);
        }
    } catch (const std::exception&) {
        // This order's ticket, print or mark failed; the next order is printed all the same. A print that
        // went out keeps its order held, so this till does not print it again while unmarked.
        if (alive && !printed) {
            m_printedUnmarked.remove(memo);
        }
    }
}

}  // namespace velbay
