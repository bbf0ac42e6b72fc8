#pragma once

// The kitchen relay's work: while the till runs, it follows the session branch's orders that were sent to
// the kitchen ("status" == "sent_to_kitchen") and prints, on this till's kitchen printers, the items no
// printer has taken yet - those the firing till recorded as not kitchen-printed and no relay has marked in
// "relayPrinted". Whether this till prints is the designated printing device rule (PrintingRelay) for
// kitchen printers. What it prints it marks in the order document, merging {"relayPrinted": {item id:
// true}} so that the marks of every till accumulate.
//
// The cloud's answers do not show this till's own writes until they have landed, so an order stays "in
// flight" until its marks are merged, and the ids this till printed are remembered until a delivery shows
// them marked (and merged again while it does not): no item prints twice on one till. A document that
// cannot be read ("items" not a list, "relayPrinted" not an object) is passed over; the others are handled.
#include "features/kitchen/kitchen_fire_service.h"
#include "features/kitchen/printing_relay.h"
#include "features/printer/print_content.h"

#include <QHash>
#include <QSet>

#include <functional>

namespace velbay {

class KitchenRelayController : public PrintingRelay {
    Q_OBJECT
public:
    explicit KitchenRelayController(Parts parts, QObject* parent = nullptr);

    // Orders whose print or marking is running now.
    const QSet<QString>& inFlight() const { return m_inFlight; }
    // From now on each delivery acted on also prints the tickets this till's sends left marked
    // (KitchenFireService::printMarked, which waits for a send in progress and so never prints a ticket that
    // send still holds). The service is asked for at the first delivery: by then the session it reads is set.
    void printMarksOf(std::function<KitchenFireService&()> sends);

protected:
    cloud::Query watchedOrders(const cloud::CollectionPath& orders, const QString& branchId) const override;
    void act(const QString& tenantId, const QList<cloud::DocumentSnapshot>& orders) override;

private:
    struct RelayItem {
        QString id;
        QStringList kitchenPrinterIds;
        KitchenTicketLine line;
    };

    void consider(const QString& tenantId, const cloud::DocumentSnapshot& order);
    QCoro::Task<> printOrder(QString tenantId, cloud::DocumentSnapshot order, QSet<QString> unprinted);
    QList<RoutedKitchenTicket> tickets(const cloud::Map& order, const QList<RelayItem>& items,
                                       const PrinterSettings& settings) const;

    QCoro::Task<> printMarks();

    std::function<KitchenFireService&()> m_sends;
    bool m_printingMarks = false;
    QSet<QString> m_inFlight;
    // Per order, the item ids this till printed that no delivery has shown marked yet.
    QHash<QString, QSet<QString>> m_printedUnseen;
};

}  // namespace velbay
