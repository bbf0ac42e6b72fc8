#pragma once

// The branch's product stock on this till. An adjustment changes the product's local stock quantity,
// records the stock movement and queues its "stock.movement" operation in one transaction, so a crash
// never keeps one without the others:
//     const double left = co_await inventory.adjustStock({.branchId = ..., .productId = ..., .reason =
//     StockReason::waste,
//                                                         .tenantId = ..., .userId = ..., .delta = -3});
#include "core/db/app_database_provider.h"
#include "core/platform/platform_providers.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <stdexcept>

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
};

// The product to adjust is not among the local products; what() is "Unknown product: <id>".
class UnknownProduct : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class InventoryRepository {
public:
    InventoryRepository(AppDatabase& db, Clock& clock) : m_db(db), m_clock(clock) {}

    // Answers the product's new stock quantity.
    QCoro::Task<double> adjustStock(StockAdjustment adjustment);

private:
    AppDatabase& m_db;
    Clock& m_clock;
};

inline const Provider<InventoryRepository> inventoryRepositoryProvider{
    "inventoryRepositoryProvider", [](Container& c) {
        return std::make_unique<InventoryRepository>(c.read(appDatabaseProvider), c.read(clockProvider));
    }};

}  // namespace velbay
