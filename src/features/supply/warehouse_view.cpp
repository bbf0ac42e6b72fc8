/*
 * Turns a consolidation of branch requests into the figures on each item's card and the order
 * lines a dispatch writes. Card and dispatch both take their numbers from figures(), which reads
 * the text held in m_texts, so what is written matches what was on screen. confirm() builds the
 * lines, hands them over with the counted requests and waits for the answer. Typed text is dropped
 * only when that answer says the dispatch was made.
 */
#include "features/supply/warehouse_view.h"

#include "features/inventory/quantity_format.h"
#include "features/supply/order_request_form.h"
#include "features/supply/order_request_model.h"
#include "features/supply/warehouse_dispatch.h"

namespace velbay {
namespace {

// An item without a level gets a minimum of 0, so it counts as below minimum only when the
// remainder is negative.
double minimumOf(const std::map<QString, WarehouseLevel>& levels, const QString& itemId)
{
    const auto level = levels.find(itemId);
    return level != levels.end() ? level->second.minLevel : 0.0;
}

// A purchase and a production line carry the same figures of a confirmed item.
template <class Line>
Line dispatchLine(const ConsolidatedRequestItemModel& item, const ConsolidatedItemFigures& shown)
{
    Line line;
    line.itemId = item.itemId;
    line.itemName = item.itemName;
    line.unit = item.unit;
    line.requestedQty = item.totalRequested;
    line.confirmedQty = shown.quantity;
    line.warehouseOnHand = item.warehouseOnHand;
    line.remainingAfter = shown.remaining;
    line.belowMin = shown.belowMin;
    return line;
}

}  // namespace

// Two changed requests of one branch collapse into one name. The sort is case-sensitive, so
// capitals come before small letters.
QStringList changedRequestNames(const QList<CountedRequest>& changed)
{
    QStringList names;
    for (const CountedRequest& request : changed) {
        names.append(request.branchName.isEmpty() ? request.id : request.branchName);
    }
    names.sort(Qt::CaseSensitive);
    names.removeDuplicates();
    return names;
}

// Looking a field up may also rewrite it. If "5" was typed against a total of 8 and the total is
// now 6, the entry is replaced by the formatted 6.
QString WarehouseRequestsForm::quantityText(const ConsolidatedRequestItemModel& item)
{
    auto at = m_texts.find(item.itemId);
    if (at == m_texts.end() || at->second.forTotal != item.totalRequested) {
        at = m_texts
                 .insert_or_assign(item.itemId,
                                   TypedQuantity{formatStockQuantity(item.totalRequested), item.totalRequested})
                 .first;
    }
    return at->second.text;
}

void WarehouseRequestsForm::setQuantityText(const ConsolidatedRequestItemModel& item, const QString& text)
{
    m_texts.insert_or_assign(item.itemId, TypedQuantity{text, item.totalRequested});
}

// With 10 on hand, 7.5 typed and a minimum of 3, remaining is 2.5 and belowMin is true.
ConsolidatedItemFigures WarehouseRequestsForm::figures(const ConsolidatedRequestItemModel& item,
                                                       const std::map<QString, WarehouseLevel>& levels)
{
    const double quantity = parseOrderQuantity(quantityText(item));
    const double remaining = roundQuantity(item.warehouseOnHand - quantity);
    return {.quantity = quantity, .remaining = remaining, .belowMin = remaining < minimumOf(levels, item.itemId)};
}

WarehouseDispatchLines WarehouseRequestsForm::linesToDispatch(const QList<ConsolidatedRequestItemModel>& items,
                                                              const std::map<QString, WarehouseLevel>& levels)
{
    WarehouseDispatchLines lines;
    for (const ConsolidatedRequestItemModel& item : items) {
        const ConsolidatedItemFigures shown = figures(item, levels);
        // Written as a negation so that a quantity that is not a number is skipped as well.
        if (!(shown.quantity > 0)) {
            continue;
        }
        if (item.source == ItemSource::manufactured) {
            lines.production.append(dispatchLine<ProductionOrderLineModel>(item, shown));
        } else {
            lines.purchase.append(dispatchLine<PurchaseOrderLineModel>(item, shown));
        }
    }
    return lines;
}

// The values are taken by copy because they must live in the coroutine across the wait; dispatch
// is a reference and has to outlive the call.
QCoro::Task<SupplyOutcome<WarehouseDispatchAnswer>> WarehouseRequestsForm::confirm(
    WarehouseDispatchNotifier& dispatch, QString warehouseId, ConsolidatedOrderRequests shown,
    std::map<QString, WarehouseLevel> levels)
{
    m_busy = true;
    const Guard alive(&m_lifetime);
    WarehouseDispatchLines lines = linesToDispatch(shown.items, levels);
    auto writing = dispatch.confirm(std::move(warehouseId), std::move(lines.production), std::move(lines.purchase),
                                    std::move(shown.counted));
    SupplyOutcome<WarehouseDispatchAnswer> outcome = co_await std::move(writing);
    // The form may be destroyed while the write runs, so its members are touched only after this
    // check; the outcome is returned either way.
    if (alive) {
        m_busy = false;
        if (outcome.done()) {
            m_texts.clear();  // the requests they were typed for are dispatched
        }
    }
    co_return outcome;
}

}  // namespace velbay
