/*
 * Turns each delivery of a branch's open bill requests into receipt prints and writes the result
 * back to the order. act() picks what to do per order: printBill() for a new request, or
 * markPrinted() alone for one already printed here whose mark has not shown. Both run on as
 * coroutines after act() returns, and share the in-flight set and the printed requests with it.
 */
#include "features/kitchen/bill_relay_controller.h"

#include "core/cloud/tenant_paths.h"
#include "features/printer/receipt_content_json.h"

#include <QPointer>

namespace velbay {
namespace {

// Tells one request of an order from a later one.
QString requestKeyOf(const cloud::DocumentSnapshot& order)
{
    // Without the field the key is empty, so two such requests of one order compare as equal.
    const cloud::Value* requestedAt = order.field(QStringLiteral("billRequestedAt"));
    return requestedAt == nullptr ? QString() : QString::fromStdString(cloud::valueToJson(*requestedAt).dump());
}

}  // namespace

BillRelayController::BillRelayController(Parts parts, QObject* parent)
    : PrintingRelay(parts, PrinterRole::Receipt, parent)
{
    setObjectName(QStringLiteral("BillRelayController"));
    // Started here and not in the base constructor, where virtual calls would not yet reach this
    // class's watchedOrders() and act().
    start();
}

cloud::Query BillRelayController::watchedOrders(const cloud::CollectionPath& orders, const QString& branchId) const
{
    return cloud::Query{orders, {}, std::nullopt}
        .where(QStringLiteral("branchId"), branchId)
        .where(QStringLiteral("billPrintRequested"), true)
        .where(QStringLiteral("billPrinted"), false);
}

void BillRelayController::act(const QString& tenantId, const QList<cloud::DocumentSnapshot>& orders)
{
    QSet<QString> inView;
    for (const cloud::DocumentSnapshot& order : orders) {
        const QString orderId = order.id();
        const cloud::Value* printed = order.field(QStringLiteral("billPrinted"));
        const cloud::Value* request = order.field(QStringLiteral("billRequest"));
        if (m_inFlight.contains(orderId) || (printed != nullptr && printed->boolValue() == true) ||
            request == nullptr || request->mapValue() == nullptr) {
            continue;
        }
        inView.insert(orderId);
        const QString key = requestKeyOf(order);
        // Entered before the coroutine starts: it may finish without suspending, and its removal
        // must find the id already there.
        m_inFlight.insert(orderId);
        // If a bill with time 1000 printed but its merge failed, 1000 is only marked again, while
        // 2000 prints.
        if (m_printedUnseen.contains(orderId) && m_printedUnseen.value(orderId) == key) {
            markPrinted(tenantId, orderId);
        } else {
            printBill(tenantId, orderId, *request->mapValue(), key);
        }
    }
    for (auto it = m_printedUnseen.begin(); it != m_printedUnseen.end();) {
        // Orders in flight were skipped above before reaching inView, so they are checked
        // separately to keep their entry.
        it = inView.contains(it.key()) || m_inFlight.contains(it.key()) ? std::next(it) : m_printedUnseen.erase(it);
    }
}

QCoro::Task<> BillRelayController::printBill(QString tenantId, QString orderId, cloud::Map request, QString requestKey)
{
    QPointer<BillRelayController> self(this);
    bool printed = false;
    try {
        PrinterService& printer = parts().printer;
        ReceiptContent bill = receiptContentFromCloud(request);
        const PrintResult result = co_await printer.printReceipt(std::move(bill));
        if (!self) {
            co_return;
        }
        printed = result.ok;
    } catch (...) {
        // A request that cannot be read, or a print that threw: nothing is printed or marked.
        if (!self) {
            co_return;
        }
    }
    // With no key remembered, the next delivery that shows the request prints it again.
    if (!printed) {
        m_inFlight.remove(orderId);
        co_return;
    }
    // Remembered before the merge, so that a failed merge leads to another mark and not another
    // print.
    m_printedUnseen.insert(orderId, requestKey);
    co_await markPrinted(tenantId, orderId);
}

QCoro::Task<> BillRelayController::markPrinted(QString tenantId, QString orderId)
{
    QPointer<BillRelayController> self(this);
    try {
        const cloud::DocumentPath path =
            cloud::tenantDocument(tenantId).collection(QStringLiteral("orders")).document(orderId);
        cloud::DocumentStore& store = parts().store;
        const cloud::Map change{{QStringLiteral("billPrinted"), cloud::Value(true)}};
        co_await store.merge(path, change);
    } catch (...) {
        // Not shown: the mark is merged again at the next delivery that still shows the request.
    }
    if (self) {
        m_inFlight.remove(orderId);
    }
}

}  // namespace velbay
