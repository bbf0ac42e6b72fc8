/*
 * Changes product stock in the local database and copies the cloud's ingredient catalogue into the
 * mirror. Adjustments and counts share change(), which does its reading and writing inside one
 * transaction. Catalogue copies enter through syncInventoryItemsFromFirestore(), which takes turns
 * per tenant in m_copies and leaves the work to copyCatalogue(). Both coroutines hold a guard on
 * m_lifetime and test it after waiting, before they use members again.
 */
#include "features/inventory/inventory_repository.h"

#include "core/cloud/tenant_paths.h"
#include "core/db/daos/inventory_catalog_dao.h"
#include "core/db/daos/products_dao.h"
#include "core/db/daos/stock_movements_dao.h"
#include "core/db/daos/sync_queue_dao.h"
#include "core/sync/sync_operation.h"
#include "core/utils/ids.h"

#include <QPointer>

#include <cmath>

namespace velbay {
namespace {

// A count also carries the level it found on the shelf: the cloud books the difference from its own level
// then, not from this till's copy, which may not have seen the other tills' movements yet.
nlohmann::ordered_json movementPayload(const StockMovementRow& movement, std::optional<double> counted)
{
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
                                {"createdAt", movement.createdAtUtcMs}};
    // The key is left out for a plain adjustment, not sent as null.
    if (counted) {
        body["countedQty"] = *counted;
    }
    return nlohmann::ordered_json{{"tenantId", movement.tenantId.toStdString()}, {"movement", std::move(body)}};
}

// The rows a catalogue copy writes, read before anything is written, and the document that stopped it.
struct CatalogueCopy {
    // When failure is set, rows and ids cover only the documents before the unreadable one, so ids
    // then says nothing about which items are missing.
    std::vector<InventoryItemRow> rows;
    std::vector<QString> ids;
    std::optional<std::string> failure;
};

// Gives the document's own time, or nothing when the field is absent, not a number or out of
// range; the caller then falls back to the time of the copy.
std::optional<std::int64_t> catalogueUpdatedAt(const cloud::DocumentSnapshot& document)
{
    const cloud::Value* value = document.field(QStringLiteral("updatedAt"));
    if (value == nullptr) {
        return std::nullopt;
    }
    if (const auto whole = value->intValue()) {
        return whole;
    }
    const std::optional<double> number = value->doubleValue();
    // Converting a double beyond the 64-bit range is undefined, so the limit sits just under the
    // largest value, about 9.22e18. A fraction is dropped: 1500.9 becomes 1500.
    if (number && std::isfinite(*number) && std::fabs(*number) < 9.2e18) {
        return static_cast<std::int64_t>(std::trunc(*number));
    }
    return std::nullopt;
}

}  // namespace

QString stockReasonWire(StockReason reason)
{
    // There is no default case, so a compiler can warn when a new reason has no text here.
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

InventoryRepository::InventoryRepository(AppDatabase& db, Clock& clock, cloud::DocumentStore* store)
    : m_db(db), m_clock(clock), m_store(store)
{
}

QCoro::Task<double> InventoryRepository::adjustStock(StockAdjustment adjustment)
{
    // Passing no count makes change() apply the adjustment's delta.
    auto changing = change(std::move(adjustment), std::nullopt);
    const StockCount result = co_await std::move(changing);
    co_return result.after;
}

QCoro::Task<StockCount> InventoryRepository::countStock(StockAdjustment adjustment, double counted)
{
    auto changing = change(std::move(adjustment), counted);
    co_return co_await std::move(changing);
}

QCoro::Task<StockCount> InventoryRepository::change(StockAdjustment adjustment, std::optional<double> counted)
{
    // Read once, so the stock change, the movement and the queued operations carry the same time.
    const std::int64_t now = m_clock.nowMs();
    const StockMovementRow planned{.id = newId(),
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
    // Everything is captured by value and stays constant; the movement and the audit entry are
    // copied inside before they are altered.
    const auto apply = [planned, counted, audit = adjustment.audit, now](Sql& sql) {
        ProductsDao products(sql);
        // Read inside the transaction, so the new level builds on what is stored now and not on
        // what a screen showed earlier. An unknown product throws before anything is written.
        const std::optional<double> before = products.stockOf(planned.productId);
        if (!before) {
            throw UnknownProduct("Unknown product: " + planned.productId.toStdString());
        }
        StockMovementRow movement = planned;
        if (counted) {
            // With 12 stored and 9 counted the delta is -3, and the answer is 12 before and 9
            // after.
            movement.deltaQty = *counted - *before;
            // A count that matches leaves before the writes, so a given audit entry is not queued
            // either. An adjustment with a delta of 0 does not pass here and is still recorded.
            if (movement.deltaQty == 0) {
                return StockCount{*before, *before};
            }
        }
        // A count is stored exactly as given, because adding the rounded difference back could
        // miss it slightly. An adjustment has no floor at zero here: 2 with a delta of -3 gives
        // -1.
        const double stock = counted ? *counted : *before + movement.deltaQty;
        products.setStock(movement.productId, stock, now);
        StockMovementsDao(sql).insertRow(movement);
        SyncQueueDao queue(sql);
        queue.enqueue(syncop::queueRow(syncop::stockMovement, movementPayload(movement, counted), now));
        if (audit) {
            AuditEntry entry = *audit;
            // The level is known only after the read above, so the entry is completed here and not
            // by the caller.
            entry.payload["new_on_hand"] = stock;
            queue.enqueue(AuditLogWriter::queueRowFor(entry, now));
        }
        return StockCount{*before, stock};
    };
    co_return co_await m_db.transaction(apply);
}

std::unique_ptr<Watched<std::vector<ProductRow>>> InventoryRepository::watchProducts(const QString& tenantId,
                                                                                     const QString& branchId)
{
    return ProductsDao::watchForBranch(m_db, tenantId, branchId);
}

std::vector<ProductRow> InventoryRepository::lowStockProducts(const std::vector<ProductRow>& products)
{
    std::vector<ProductRow> low;
    for (const ProductRow& product : products) {
        // A product without a minimum is never low; with a minimum of 5, a stock of 5 is listed
        // and 5.5 is not.
        if (product.stockMinThreshold && product.stockQty <= *product.stockMinThreshold) {
            low.push_back(product);
        }
    }
    return low;
}

QCoro::Task<void> InventoryRepository::syncInventoryItemsFromFirestore(QString tenantId)
{
    CopyTurn& turn = m_copies[tenantId];
    if (turn.running) {
        // The folded caller returns without an outcome; an error of the extra copy reaches the
        // caller whose loop is running.
        turn.again = true;
        co_return;
    }
    turn.running = true;
    const Guard alive(&m_lifetime);
    std::exception_ptr failure;
    while (true) {
        // Cleared before the copy starts, so a request that arrives while it waits is still seen
        // after it.
        m_copies[tenantId].again = false;
        try {
            co_await copyCatalogue(tenantId);
            // Only the last copy's outcome counts: a failure followed by a successful repeat is
            // not reported.
            failure = nullptr;
        } catch (...) {
            failure = std::current_exception();
        }
        // Tested before m_copies is touched again, since the map goes with the repository. The
        // failure is a local and can still be rethrown.
        if (!alive) {
            break;
        }
        // No wait lies between this test and the erase, so a request on the same thread cannot
        // slip in and be lost. The next request finds a fresh entry and starts its own copy.
        if (!m_copies[tenantId].again) {
            m_copies.erase(tenantId);
            break;
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> InventoryRepository::copyCatalogue(QString tenantId)
{
    if (m_store == nullptr) {
        throw std::runtime_error("no cloud store to copy the inventory catalogue from");
    }
    const Guard alive(&m_lifetime);
    const cloud::Query all{
        cloud::tenantDocument(tenantId).collection(QStringLiteral("inventory_items")), {}, std::nullopt};
    const QList<cloud::DocumentSnapshot> documents = co_await m_store->query(all);
    // Throws instead of returning, so the caller does not take an abandoned copy for a finished
    // one, and the database member is not used.
    if (!alive) {
        throw std::runtime_error("the inventory repository ended during the catalogue copy");
    }
    // Shared, so the transaction's function and the check after it use the same rows without
    // copying them.
    auto copy = std::make_shared<CatalogueCopy>();
    const std::int64_t now = m_clock.nowMs();
    for (const cloud::DocumentSnapshot& document : documents) {
        try {
            const InventoryItemModel item = InventoryItemModel::fromFirestore(document.id(), tenantId, document.data);
            copy->rows.push_back(item.toRow(catalogueUpdatedAt(document).value_or(now)));
            copy->ids.push_back(item.id);
        } catch (const InvalidInventoryItem& error) {
            // Reading ends at the first bad document: if the second of three is unreadable, the
            // first is written and the third is not looked at.
            copy->failure = error.what();
            break;
        }
    }
    // One transaction, so a copy of thousands of items wakes each watcher of the list once.
    const auto write = [copy, tenantId](Sql& sql) {
        InventoryCatalogDao catalogue(sql);
        for (const InventoryItemRow& row : copy->rows) {
            catalogue.upsertMirror(row);
        }
        // After a failure the ids are incomplete, and marking by them would switch off items that
        // the cloud still has.
        if (!copy->failure) {
            catalogue.markMissingInactive(tenantId, copy->ids);
        }
    };
    co_await m_db.transaction(write);
    // Thrown only once the transaction has ended, so the items read before the bad document stay
    // written.
    if (copy->failure) {
        throw InvalidInventoryItem(*copy->failure);
    }
}

std::unique_ptr<Watched<std::vector<InventoryItemModel>>> InventoryRepository::watchInventoryItemsWithConfig(
    const QString& tenantId)
{
    // The tenant is captured by value because the reader runs again after this call has returned.
    // The table list decides what triggers a new read, so a reader that used another table would
    // have to name it here too.
    return watch<std::vector<InventoryItemModel>>(m_db, {&InventoryItemRow::table()}, [tenantId](Sql& sql) {
        std::vector<InventoryItemModel> items;
        for (const InventoryItemRow& row : InventoryCatalogDao(sql).listItems(tenantId)) {
            items.push_back(InventoryItemModel::fromRow(row));
        }
        return items;
    });
}

}  // namespace velbay
