#pragma once

// What the warehouse's branch-requests tab holds while the user works on a consolidation: the quantity typed
// for each item, together with the total requested it was typed against, and whether a dispatch is running.
// A field outlives a reload only while its item's total stays as it was: a new total (requests dispatched
// or withdrawn meanwhile, another warehouse) and a dispatch made start the fields again from the totals now
// requested. It reads the figures a card shows and builds the lines a dispatch writes; the tab only shows
// them.
//     WarehouseRequestsForm form;
//     form.setQuantityText(item, typed);
//     const ConsolidatedItemFigures shown = form.figures(item, levels);   // remaining, below minimum
//     const SupplyOutcome<WarehouseDispatchAnswer> outcome =
//         co_await form.confirm(dispatch, warehouseId, consolidation, levels);
//     const QStringList changed = changedRequestNames(outcome.payload.changed);   // refused: whose requests
#include "core/state/lifetime.h"
#include "features/supply/production_order_model.h"
#include "features/supply/purchase_order_model.h"
#include "features/supply/supply_action.h"

#include <QCoro/QCoroTask>

#include <map>

namespace velbay {

class WarehouseDispatchNotifier;

// What a refusal names of the requests that changed: their branches, each once, by name (a request without
// a branch by its id).
QStringList changedRequestNames(const QList<CountedRequest>& changed);

// One card's figures for the quantity as typed (0 when the text is no number).
struct ConsolidatedItemFigures {
    double quantity = 0;
    double remaining = 0;   // on hand less the quantity, rounded to hundredths
    bool belowMin = false;  // remaining is below the warehouse's minimum of the item (0 without a level)

    bool operator==(const ConsolidatedItemFigures&) const = default;
};

struct WarehouseDispatchLines {
    QList<ProductionOrderLineModel> production;  // manufactured items
    QList<PurchaseOrderLineModel> purchase;      // everything else
};

class WarehouseRequestsForm {
public:
    // The item's field as typed for its present total; a field never typed in, or typed for another
    // total, holds the total requested.
    QString quantityText(const ConsolidatedRequestItemModel& item);
    void setQuantityText(const ConsolidatedRequestItemModel& item, const QString& text);

    ConsolidatedItemFigures figures(const ConsolidatedRequestItemModel& item,
                                    const std::map<QString, WarehouseLevel>& levels);
    // A line for every item whose quantity is above 0, in the consolidation's order.
    WarehouseDispatchLines linesToDispatch(const QList<ConsolidatedRequestItemModel>& items,
                                           const std::map<QString, WarehouseLevel>& levels);

    bool busy() const { return m_busy; }

    // Writes the orders of `shown` (the consolidation on screen, with the requests it counted), busy
    // meanwhile. A refused or failed dispatch keeps every typed quantity whose total stays; a dispatch
    // made forgets them all.
    QCoro::Task<SupplyOutcome<WarehouseDispatchAnswer>> confirm(WarehouseDispatchNotifier& dispatch,
                                                                QString warehouseId, ConsolidatedOrderRequests shown,
                                                                std::map<QString, WarehouseLevel> levels);

private:
    struct TypedQuantity {
        QString text;
        double forTotal = 0;  // the total requested the field showed when it was typed
    };
    std::map<QString, TypedQuantity> m_texts;
    bool m_busy = false;
    Lifetime m_lifetime;
};

}  // namespace velbay
