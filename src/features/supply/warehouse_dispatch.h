#pragma once

// The state the warehouse screen watches and the dispatch it calls, for the signed-in session's tenant.
// Every provider yields its empty value, without a read, while the session has no tenant or the
// warehouse id is empty.
//
// warehousesListProvider: the active warehouses by name. warehouseLevelsProvider(warehouseId): item id
// -> level. consolidatedRequestsProvider(warehouseId): the submitted requests added up, with the requests
// counted (hand them to confirm()). These read again at every change of the session and on reload().
// purchaseOrdersProvider / productionOrdersProvider(warehouseId): the warehouse's orders, newest first,
// live; an order this till dispatched, approved or reported on shows so at once (SupplyChanges), then the
// list is read again.
//
// WarehouseDispatchNotifier::confirm writes the orders with the session's cashier as their creator, and
// answers its outcome (supply_action.h): done with the orders' ids, refused when a counted request
// changed since it was read (or was dispatched by another user), with the requests that did, failed for
// anything else:
//     const ConsolidatedOrderRequests& shown = *consolidated.value().data;
//     const SupplyOutcome<WarehouseDispatchAnswer> made =
//         co_await dispatch.confirm(warehouseId, production, purchase, shown.counted);
#include "core/cloud/cloud_providers.h"
#include "core/session/pos_session_notifier.h"
#include "core/state/container.h"
#include "core/state/loaded_value.h"
#include "core/state/rebuilder.h"
#include "features/supply/supply_action.h"
#include "features/supply/supply_changes.h"
#include "features/supply/supply_repository.h"

#include <functional>
#include <map>

namespace velbay {

// A warehouse's orders of one kind, live; rebuilt at every change of the session.
template <class Order>
class WarehouseOrdersList : public StateHolder<AsyncValue<QList<Order>>> {
public:
    using Delivered = std::function<void(QList<Order>)>;
    using Failed = std::function<void(const QString&)>;
    using Watch = std::function<cloud::ListenerHandle(const QString& tenantId, Delivered, Failed)>;

    WarehouseOrdersList(PosSessionNotifier& session, QString warehouseId, Watch watch)
        : m_session(session),
          m_warehouseId(std::move(warehouseId)),
          m_watch(std::move(watch)),
          m_builds(this, [this](BuildScope& scope) { build(scope); })
    {
        m_builds.dependOn(session);
        m_builds.rebuild();
    }

    const QString& warehouseId() const { return m_warehouseId; }

    // Applies `change` to the orders shown, then reads them again without showing a load; while a read is
    // under way, or after a failed one, only reads again.
    void showChanged(const std::function<void(QList<Order>&)>& change)
    {
        if (this->value().isReady()) {
            QList<Order> orders = *this->value().data;
            change(orders);
            this->setValue(Value::ready(std::move(orders)));
        }
        m_readingAgain = true;
        m_builds.rebuild();
        m_readingAgain = false;
    }

private:
    using Value = AsyncValue<QList<Order>>;

    void build(BuildScope& scope)
    {
        const QString tenantId = m_session.value().tenantId;
        if (tenantId.isEmpty() || m_warehouseId.isEmpty()) {
            this->setValue(Value::ready({}));
            return;
        }
        if (!m_readingAgain || !this->value().isReady()) {
            this->setValue(Value::loading());
        }
        const Guard alive(&scope);
        const Delivered delivered = [this, alive](QList<Order> orders) {
            if (alive) {
                this->setValue(Value::ready(std::move(orders)));
            }
        };
        const Failed failed = [this, alive](const QString& message) {
            if (alive) {
                this->setValue(Value::failed(message));
            }
        };
        try {
            scope.keep(std::make_unique<cloud::ListenerHandle>(m_watch(tenantId, delivered, failed)));
        } catch (const std::exception& error) {
            // No cloud on this till, or an id that cannot name a document.
            this->setValue(Value::failed(QString::fromUtf8(error.what())));
        }
    }

    PosSessionNotifier& m_session;
    QString m_warehouseId;
    Watch m_watch;
    bool m_readingAgain = false;
    Rebuilder m_builds;
};

// Reads the warehouse's list of orders again when this till dispatched for it.
template <class Order>
std::unique_ptr<WarehouseOrdersList<Order>> followingDispatches(std::unique_ptr<WarehouseOrdersList<Order>> list,
                                                                SupplyChanges& changes)
{
    WarehouseOrdersList<Order>* shown = list.get();
    QObject::connect(&changes, &SupplyChanges::warehouseDispatched, shown, [shown](const QString& warehouseId) {
        if (warehouseId == shown->warehouseId()) {
            shown->showChanged([](QList<Order>&) {});
        }
    });
    return list;
}

// The reads behind the providers below, empty without a tenant.
QCoro::Task<QList<WarehouseRecord>> readWarehouses(SupplyRepository& supply, QString tenantId);
QCoro::Task<std::map<QString, WarehouseLevel>> readWarehouseLevels(SupplyRepository& supply, QString tenantId,
                                                                   QString warehouseId);
QCoro::Task<ConsolidatedOrderRequests> readConsolidation(SupplyRepository& supply, QString tenantId,
                                                         QString warehouseId);

inline const Provider<LoadedValue<QList<WarehouseRecord>>> warehousesListProvider{
    "warehousesListProvider", [](Container& c) {
        auto& session = c.read(posSessionProvider);
        auto& supply = c.read(supplyRepositoryProvider);
        return std::make_unique<LoadedValue<QList<WarehouseRecord>>>(
            [&session, &supply] { return readWarehouses(supply, session.value().tenantId); }, session);
    }};

inline const FamilyProvider<LoadedValue<std::map<QString, WarehouseLevel>>, QString> warehouseLevelsProvider{
    "warehouseLevelsProvider", [](Container& c, const QString& warehouseId) {
        auto& session = c.read(posSessionProvider);
        auto& supply = c.read(supplyRepositoryProvider);
        return std::make_unique<LoadedValue<std::map<QString, WarehouseLevel>>>(
            [&session, &supply, warehouseId] {
                return readWarehouseLevels(supply, session.value().tenantId, warehouseId);
            },
            session);
    }};

inline const FamilyProvider<LoadedValue<ConsolidatedOrderRequests>, QString> consolidatedRequestsProvider{
    "consolidatedRequestsProvider", [](Container& c, const QString& warehouseId) {
        auto& session = c.read(posSessionProvider);
        auto& supply = c.read(supplyRepositoryProvider);
        return std::make_unique<LoadedValue<ConsolidatedOrderRequests>>(
            [&session, &supply, warehouseId] {
                return readConsolidation(supply, session.value().tenantId, warehouseId);
            },
            session);
    }};

inline const FamilyProvider<WarehouseOrdersList<PurchaseOrderModel>, QString> purchaseOrdersProvider{
    "purchaseOrdersProvider", [](Container& c, const QString& warehouseId) {
        auto& supply = c.read(supplyRepositoryProvider);
        const auto interval = c.read(cloudSettingsProvider).pollIntervals.standard;
        return followingDispatches(
            std::make_unique<WarehouseOrdersList<PurchaseOrderModel>>(
                c.read(posSessionProvider), warehouseId,
                [&supply, warehouseId, interval](const QString& tenantId, auto onList, auto onError) {
                    return supply.watchPurchaseOrders(tenantId, warehouseId, interval, std::move(onList),
                                                      std::move(onError));
                }),
            c.read(supplyChangesProvider));
    }};

inline const FamilyProvider<WarehouseOrdersList<ProductionOrderModel>, QString> productionOrdersProvider{
    "productionOrdersProvider", [](Container& c, const QString& warehouseId) {
        auto& supply = c.read(supplyRepositoryProvider);
        const auto interval = c.read(cloudSettingsProvider).pollIntervals.standard;
        SupplyChanges& changes = c.read(supplyChangesProvider);
        auto list = followingDispatches(
            std::make_unique<WarehouseOrdersList<ProductionOrderModel>>(
                c.read(posSessionProvider), warehouseId,
                [&supply, warehouseId, interval](const QString& tenantId, auto onList, auto onError) {
                    return supply.watchProductionOrders(tenantId, warehouseId, interval, std::move(onList),
                                                        std::move(onError));
                }),
            changes);
        WarehouseOrdersList<ProductionOrderModel>* shown = list.get();
        QObject::connect(&changes, &SupplyChanges::productionOrderMoved, shown,
                         [shown](const QString& orderId, ProductionOrderStatus status) {
                             shown->showChanged([&orderId, status](QList<ProductionOrderModel>& orders) {
                                 for (ProductionOrderModel& order : orders) {
                                     if (order.id == orderId) {
                                         order.status = status;
                                     }
                                 }
                             });
                         });
        return list;
    }};

class WarehouseDispatchNotifier : public SupplyActionState {
public:
    WarehouseDispatchNotifier(PosSessionNotifier& session, SupplyRepository& supply, SupplyChanges& changes);

    // `sourceRequests`: the requests the shown consolidation counted (ConsolidatedOrderRequests::counted).
    // A refused dispatch reads the requests again to say which of them changed.
    QCoro::Task<SupplyOutcome<WarehouseDispatchAnswer>> confirm(QString warehouseId,
                                                                QList<ProductionOrderLineModel> productionLines,
                                                                QList<PurchaseOrderLineModel> purchaseLines,
                                                                QList<CountedRequest> sourceRequests);

private:
    PosSessionNotifier& m_session;
    SupplyRepository& m_supply;
    SupplyChanges& m_changes;
};

inline const Provider<WarehouseDispatchNotifier> warehouseDispatchNotifierProvider{
    "warehouseDispatchNotifierProvider", [](Container& c) {
        return std::make_unique<WarehouseDispatchNotifier>(c.read(posSessionProvider), c.read(supplyRepositoryProvider),
                                                           c.read(supplyChangesProvider));
    }};

}  // namespace velbay
