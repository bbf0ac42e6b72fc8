#pragma once

// The bill relay's work: while the till runs, it follows the session branch's bill requests - bills that
// another till could not print itself and left in the order's document ("billPrintRequested" true,
// "billPrinted" false, the receipt JSON as "billRequest") - and prints them on this till's receipt
// printer, then merges {"billPrinted": true}. Whether this till prints is the designated printing device
// rule (PrintingRelay) for receipt printers. A bill read from a request never opens the cash drawer.
//
// Only requests not yet printed are followed, so the poll does not carry every bill the branch ever asked
// for. An order stays "in flight" until its mark is merged, and a printed request (told apart by its
// "billRequestedAt") is remembered until it leaves the view, its mark merged again while it does not: no
// bill prints twice on one till. A later request for the same order prints again.
#include "features/kitchen/printing_relay.h"

#include <QHash>
#include <QSet>

namespace velbay {

class BillRelayController : public PrintingRelay {
    Q_OBJECT
public:
    explicit BillRelayController(Parts parts, QObject* parent = nullptr);

    const QSet<QString>& inFlight() const { return m_inFlight; }

protected:
    cloud::Query watchedOrders(const cloud::CollectionPath& orders, const QString& branchId) const override;
    void act(const QString& tenantId, const QList<cloud::DocumentSnapshot>& orders) override;

private:
    QCoro::Task<> printBill(QString tenantId, QString orderId, cloud::Map request, QString requestKey);
    QCoro::Task<> markPrinted(QString tenantId, QString orderId);

    QSet<QString> m_inFlight;
    // Per order, the request this till printed whose mark no delivery has shown yet.
    QHash<QString, QString> m_printedUnseen;
};

}  // namespace velbay
