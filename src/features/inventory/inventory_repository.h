#pragma once

// The branch's product stock on this till and the tenant's ingredient catalogue.
//
// An adjustment changes the product's local stock quantity, records the stock movement and queues its
// "stock.movement" operation (and, when given, the audit entry that approved it) in one transaction, so
// a crash never keeps one without the others (the argument is named before the co_await: GCC 12
// destroys a braced temporary written inside one twice):
//     const StockAdjustment input{.branchId = ..., .productId = ..., .reason = StockReason::waste,
//                                 .tenantId = ..., .userId = ..., .delta = -3};
//     const double left = co_await inventory.adjustStock(input);
// A count (countStock) sets the product to what was counted inside that same transaction, so a sale
// committed between listing and counting is neither undone nor doubled.
//
// The catalogue is the back office's; syncInventoryItemsFromFirestore copies it into the local mirror
// and the lists read the mirror.
#include "core/cloud/cloud_providers.h"
#include "core/cloud/document_store.h"
#include "core/db/app_database_provider.h"
#include "core/db/tables/products_table.h"
#include "core/db/watched_query.h"
#include "core/platform/platform_providers.h"
#include "core/state/lifetime.h"
#include "core/sync/audit_log_writer.h"
#include "features/inventory/inventory_item_model.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace velbay {

enum class StockReason { adjustment, count, waste, transferIn, transferOut, purchase };

// "adjustment", "count", "waste", "transfer_in", "transfer_out", "purchase".
QString stockReasonWire(StockReason reason);

struct StockAdjustment {
    QString branchId = {};
    QString productId = {};
    StockReason reason = StockReason::adjustment;
    QString tenantId = {};
    QString userId = {};
    double delta = 0;
    std::optional<QString> notes = std::nullopt;
    // The approval of a manual adjustment: queued in the adjustment's transaction, its payload's
    // "new_on_hand" set to the quantity the transaction wrote.
    std::optional<AuditEntry> audit = std::nullopt;
};

// A product's stock around a count: what was stored when the count was applied, and what is now.
struct StockCount {
    double before = 0;
    double after = 0;
};

// The product to adjust is not among the local products; what() is "Unknown product: <id>".
class UnknownProduct : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class InventoryRepository {
public:
    // `store` may be null on a till without the cloud: the catalogue copy then fails.
    InventoryRepository(AppDatabase& db, Clock& clock, cloud::DocumentStore* store = nullptr);

    // Answers the product's new stock quantity.
    QCoro::Task<double> adjustStock(StockAdjustment adjustment);
    // Sets the product to `counted` (its delta ignored): the movement's delta is `counted` minus the
    // quantity stored at that moment; nothing is written when they are equal.
    QCoro::Task<StockCount> countStock(StockAdjustment adjustment, double counted);

    // The branch's products by English name, again after every change of the products table.
    std::unique_ptr<Watched<std::vector<ProductRow>>> watchProducts(const QString& tenantId, const QString& branchId);
    // In their order, the products with a minimum whose stock is at or below it.
    static std::vector<ProductRow> lowStockProducts(const std::vector<ProductRow>& products);

    // Copies the tenant's whole cloud catalogue into the mirror in one transaction, then marks the
    // tenant's items the copy did not return inactive. A document that cannot be read stops the copy
    // after writing the items before it (and marks nothing), then fails. Copies of one tenant run one at
    // a time: a copy asked for while one runs is folded into one more copy after it and returns at once.
    QCoro::Task<void> syncInventoryItemsFromFirestore(QString tenantId);
    // The tenant's mirrored items (active and inactive) by English name, live.
    std::unique_ptr<Watched<std::vector<InventoryItemModel>>> watchInventoryItemsWithConfig(const QString& tenantId);

private:
    QCoro::Task<StockCount> change(StockAdjustment adjustment, std::optional<double> counted);
    QCoro::Task<void> copyCatalogue(QString tenantId);

    struct CopyTurn {
        bool running = false;
        bool again = false;
    };

    AppDatabase& m_db;
    Clock& m_clock;
    cloud::DocumentStore* m_store;
    std::map<QString, CopyTurn> m_copies;  // by tenant
    Lifetime m_lifetime;                   // ends a copy left running when the repository goes
};

inline const Provider<InventoryRepository> inventoryRepositoryProvider{
    "inventoryRepositoryProvider", [](Container& c) {
        return std::make_unique<InventoryRepository>(c.read(appDatabaseProvider), c.read(clockProvider),
                                                     firestoreIfProvided(c));
    }};

}  // namespace velbay
