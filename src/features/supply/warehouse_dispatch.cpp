/*
 * Reads a warehouse's data and sends its dispatch through the supply repository. The three read
 * functions answer empty without calling the repository when an id they need is empty. The
 * dispatch takes the tenant and cashier from the session and the requests the caller counted, then
 * passes on the repository's outcome. Success is announced through the shared change notifier; a
 * refusal leads to a second read, compared with the counted requests to find those that differ.
 */
#include "features/supply/warehouse_dispatch.h"

#include <algorithm>

namespace velbay {
namespace {

// The requests of `counted` that `now` no longer holds as they were: changed, withdrawn or reviewed since.
QList<CountedRequest> changedSince(const QList<CountedRequest>& counted, const QList<CountedRequest>& now)
{
    QList<CountedRequest> changed;
    for (const CountedRequest& request : counted) {
        // A request stands only if both id and update time match: with A at 1 and B at 1 counted,
        // and A at 1 and B at 2 read now, only B is returned. Requests found only in `now` are not
        // reported.
        const bool stands = std::any_of(now.begin(), now.end(), [&request](const CountedRequest& read) {
            return read.id == request.id && read.updateTime == request.updateTime;
        });
        // A request without an id is left out even when nothing matches it.
        if (!stands && !request.id.isEmpty()) {
            changed.append(request);
        }
    }
    return changed;
}

}  // namespace

QCoro::Task<QList<WarehouseRecord>> readWarehouses(SupplyRepository& supply, QString tenantId)
{
    if (tenantId.isEmpty()) {
        co_return QList<WarehouseRecord>{};
    }
    co_return co_await supply.listWarehouses(std::move(tenantId));
}

QCoro::Task<std::map<QString, WarehouseLevel>> readWarehouseLevels(SupplyRepository& supply, QString tenantId,
                                                                   QString warehouseId)
{
    if (tenantId.isEmpty() || warehouseId.isEmpty()) {
        co_return std::map<QString, WarehouseLevel>{};
    }
    co_return co_await supply.getWarehouseLevels(std::move(tenantId), std::move(warehouseId));
}

QCoro::Task<ConsolidatedOrderRequests> readConsolidation(SupplyRepository& supply, QString tenantId,
                                                         QString warehouseId)
{
    if (tenantId.isEmpty() || warehouseId.isEmpty()) {
        co_return ConsolidatedOrderRequests{};
    }
    co_return co_await supply.getConsolidatedOrderRequests(std::move(tenantId), std::move(warehouseId));
}

WarehouseDispatchNotifier::WarehouseDispatchNotifier(PosSessionNotifier& session, SupplyRepository& supply,
                                                     SupplyChanges& changes)
    : m_session(session), m_supply(supply), m_changes(changes)
{
}

QCoro::Task<SupplyOutcome<WarehouseDispatchAnswer>> WarehouseDispatchNotifier::confirm(
    QString warehouseId, QList<ProductionOrderLineModel> productionLines, QList<PurchaseOrderLineModel> purchaseLines,
    QList<CountedRequest> sourceRequests)
{
    // Copied before the first suspension, so the second read below uses the same tenant as the
    // dispatch even if the session changes meanwhile.
    const PosSession session = m_session.value();
    // Kept because `sourceRequests` is moved into the dispatch, while a refusal still needs the
    // list for comparison.
    const QList<CountedRequest> counted = sourceRequests;
    auto dispatching =
        m_supply.confirmWarehouseDispatch(session.tenantId, warehouseId, session.cashierId, std::move(purchaseLines),
                                          std::move(productionLines), std::move(sourceRequests));
    SupplyOutcome<WarehouseDispatchResult> made = co_await track(std::move(dispatching));
    SupplyOutcome<WarehouseDispatchAnswer> answer{
        .kind = made.kind, .payload = {.orders = std::move(made.payload), .changed = {}}, .error = made.error};
    if (made.done()) {
        emit m_changes.warehouseDispatched(warehouseId);
    } else if (made.kind == SupplyOutcomeKind::refused) {
        // `changed` stays empty if this read throws or finds every counted request as it was.
        try {
            auto reading = m_supply.getConsolidatedOrderRequests(session.tenantId, warehouseId);
            const ConsolidatedOrderRequests now = co_await std::move(reading);
            answer.payload.changed = changedSince(counted, now.counted);
        } catch (const std::exception&) {
            // Refused all the same; the screen says so without naming the requests.
        }
    }
    co_return answer;
}

}  // namespace velbay
