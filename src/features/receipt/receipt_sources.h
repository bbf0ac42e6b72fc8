#pragma once

// What the receipt screen shows of a stored order, one instance per order id, kept as long as the
// container so that going back to a receipt shows it at once:
//     auto& order = container.read(storedOrderProvider, orderId);       // live: the server's number arrives
//     auto& items = container.read(storedOrderItemsProvider, orderId);  // again when the order changes
//     auto& names = container.read(receiptNamesProvider, orderId);      // again when config or session change
// Names are empty until the items have loaded; a failed read leaves the screen at its fallbacks.
#include "core/db/app_database_provider.h"
#include "core/db/tables/order_items_table.h"
#include "core/db/tables/orders_table.h"
#include "core/db/watched_query.h"
#include "core/repositories/orders_repository.h"
#include "core/session/pos_session_notifier.h"
#include "core/session/tenant_config_notifier.h"
#include "core/state/async_value.h"
#include "core/state/container.h"
#include "core/state/loaded_value.h"
#include "core/state/state_holder.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace velbay {

// The stored order with that id (or none), again after every change of it.
class StoredOrder : public StateHolder<AsyncValue<std::optional<OrderRow>>> {
public:
    StoredOrder(OrdersRepository& orders, const QString& orderId);

private:
    std::unique_ptr<Watched<std::optional<OrderRow>>> m_watched;
};

using ReceiptNames = QHash<QString, QString>;

// What the receipt screen says of the order above its receipt: "paid" for a paid order only; an order in the
// kitchen, ready or charged to an account is still open. Unknown while the order is not (yet) stored.
enum class ReceiptStanding { unknown, paid, open, voided, refunded, partiallyRefunded };
ReceiptStanding receiptStandingOf(const std::optional<OrderRow>& order);

// Whether a receipt of this configuration speaks Arabic.
bool isArabicReceipt(const TenantConfig& config);

// The product names of the items in the receipt's language; none while the items load or when they failed.
QCoro::Task<ReceiptNames> receiptNamesOf(AsyncValue<std::vector<OrderItemRow>> items, TenantConfig config,
                                         AppDatabase& db, PosSessionNotifier& session);

inline const FamilyProvider<StoredOrder, QString> storedOrderProvider{
    "storedOrderProvider", [](Container& c, const QString& orderId) {
        return std::make_unique<StoredOrder>(c.read(ordersRepositoryProvider), orderId);
    }};

inline const FamilyProvider<LoadedValue<std::vector<OrderItemRow>>, QString> storedOrderItemsProvider{
    "storedOrderItemsProvider", [](Container& c, const QString& orderId) {
        auto& orders = c.read(ordersRepositoryProvider);
        // Lines are added to an open order on this till or another one; the order row changes with them.
        auto& order = c.read(storedOrderProvider, orderId);
        return std::make_unique<LoadedValue<std::vector<OrderItemRow>>>(
            [&orders, orderId] { return orders.itemsFor(orderId); }, order);
    }};

inline const FamilyProvider<LoadedValue<ReceiptNames>, QString> receiptNamesProvider{
    "receiptNamesProvider", [](Container& c, const QString& orderId) {
        auto& items = c.read(storedOrderItemsProvider, orderId);
        auto& config = c.read(tenantConfigProvider);
        auto& session = c.read(posSessionProvider);
        auto& db = c.read(appDatabaseProvider);
        return std::make_unique<LoadedValue<ReceiptNames>>(
            [&items, &config, &db, &session] { return receiptNamesOf(items.value(), config.value(), db, session); },
            items, config, session);
    }};

}  // namespace velbay
