#include "features/inventory/inventory_repository.h"

#include "core/db/daos/products_dao.h"
#include "core/db/daos/stock_movements_dao.h"
#include "core/db/daos/sync_queue_dao.h"
#include "core/sync/sync_operation.h"
#include "core/utils/ids.h"

namespace velbay {

QString stockReasonWire(StockReason reason)
{
    switch (reason) {
    case StockReason::adjustment:
        return QStringLiteral("adjustment");
    case StockReason::count:
        return QStringLiteral("count");
    case StockReason::waste:
        return QStringLiteral("waste");
    case StockReason::transferIn:
        return QStringLiteral("transfer_in");
    case StockReason::transferOut:
        return QStringLiteral("transfer_out");
    case StockReason::purchase:
        return QStringLiteral("purchase");
    }
    return {};
}

QCoro::Task<double> InventoryRepository::adjustStock(StockAdjustment adjustment)
{
    const std::int64_t now = m_clock.nowMs();
    const StockMovementRow movement{.id = newId(),
                                    .tenantId = adjustment.tenantId,
                                    .branchId = adjustment.branchId,
                                    .productId = adjustment.productId,
                                    .deltaQty = adjustment.delta,
                                    .reason = stockReasonWire(adjustment.reason),
                                    .refType = QStringLiteral("manual"),
                                    .refId = std::nullopt,
                                    .userId = adjustment.userId,
                                    .notes = adjustment.notes,
                                    .createdAtUtcMs = now};
    nlohmann::ordered_json body{{"id", movement.id.toStdString()},
                                {"tenantId", movement.tenantId.toStdString()},
                                {"branchId", movement.branchId.toStdString()},
                                {"productId", movement.productId.toStdString()},
                                {"delta", movement.deltaQty},
                                {"reason", movement.reason.toStdString()},
                                {"refType", movement.refType.toStdString()},
                                {"refId", nullptr},
                                {"userId", movement.userId.toStdString()},
                                {"notes", movement.notes ? nlohmann::ordered_json(movement.notes->toStdString())
                                                         : nlohmann::ordered_json(nullptr)},
                                {"createdAt", now}};
    const SyncQueueRow queued = syncop::queueRow(
        syncop::stockMovement,
        nlohmann::ordered_json{{"tenantId", movement.tenantId.toStdString()}, {"movement", std::move(body)}}, now);
    const auto adjust = [movement, queued, now](Sql& sql) {
        ProductsDao products(sql);
        const std::optional<ProductRow> product = products.findById(movement.productId);
        if (!product) {
            throw UnknownProduct("Unknown product: " + movement.productId.toStdString());
        }
        const double stock = product->stockQty + movement.deltaQty;
        products.setStock(movement.productId, stock, now);
        StockMovementsDao(sql).insertRow(movement);
        SyncQueueDao(sql).enqueue(queued);
        return stock;
    };
    co_return co_await m_db.transaction(adjust);
}

}  // namespace velbay
