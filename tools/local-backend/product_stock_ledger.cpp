/*
 * Applies each project's product stock movements to the cloud's product levels, one pass at a
 * time. A pass fetches the movements through the numbering's collection-group request and hands
 * those not yet remembered to apply, which books a delta itself and leaves an in-range count to
 * applyCount. Both end in markApplied, which remembers a movement only when its marker is known to
 * exist. The marker document is the real guard against applying twice; the in-memory set merely
 * saves requests. Since the ledger may be gone after a suspension, each coroutine takes a weak
 * reference first and checks it before touching members again.
 */
#include "local-backend/product_stock_ledger.h"

#include "local-backend/project_clock.h"
#include "local-backend/project_stores.h"

#include "core/cloud/cloud_error.h"
#include "core/cloud/tenant_paths.h"

#include <QDebug>

#include <cmath>

namespace velbay::backend {
namespace {

// The most a count finds on a shelf, as a stocktake counts: a level beyond it (or below 0) is no count a
// till makes, and one of 1e308 turns the next increment into Infinity.
constexpr double kLargestShelfLevel = 1.0e9;

}  // namespace

ProductStockLedger::ProductStockLedger(ProjectStores& stores, const ProjectClock& clock, OrderNumbering& walk)
    : m_stores(stores), m_clock(clock), m_walk(walk)
{
}

// Failures are handled per movement, so one that cannot be applied does not hold up the rest. A
// failure of the collection-group request itself goes to the caller.
QCoro::Task<> ProductStockLedger::pass(QString projectId)
{
    const std::weak_ptr<bool> alive = m_alive;
    const QStringList read{QStringLiteral("productId"), QStringLiteral("delta"), QStringLiteral("countedQty")};
    const QList<cloud::DocumentSnapshot> movements =
        co_await m_walk.collectionGroup(projectId, QStringLiteral("stock_movements"), read);
    for (const cloud::DocumentSnapshot& movement : movements) {
        if (alive.expired()) {
            co_return;
        }
        // After a restart this set is empty: each movement is tried once more, its marker is
        // found, and it is remembered again.
        if (m_applied.value(projectId).contains(movement.path.toString())) {
            continue;
        }
        try {
            co_await apply(projectId, movement);
        } catch (const cloud::CloudError& error) {
            qDebug().noquote() << "stock movement" << movement.path.toString() << "not applied yet:" << error.what();
        }
    }
}

// The arguments are taken by value because they must live in the coroutine's frame across
// suspensions.
QCoro::Task<> ProductStockLedger::apply(QString projectId, cloud::DocumentSnapshot movement)
{
    const std::weak_ptr<bool> alive = m_alive;
    const QStringList segments = movement.path.segments();
    const cloud::Value* product = movement.field(QStringLiteral("productId"));
    const std::optional<QString> productId = product ? product->stringValue() : std::nullopt;
    if (segments.size() != 4 || segments[0] != QLatin1String("tenants") || !productId || productId->isEmpty()) {
        co_return;  // an ingredient movement, or one outside a tenant: not a product's
    }
    const cloud::Value* deltaValue = movement.field(QStringLiteral("delta"));
    const std::optional<double> delta = deltaValue ? deltaValue->numberValue() : std::nullopt;
    const cloud::DocumentPath tenant = cloud::tenantDocument(segments[1]);
    // The marker carries the movement's own id, so one movement can have only one marker.
    const cloud::DocumentPath marker = tenant.collection(QStringLiteral("server_stock_ledger")).document(segments[3]);
    // Going through forProject would count as a request and keep the project on the list of
    // recently used ones.
    cloud::DocumentStore& store = m_stores.forBackgroundWork(projectId);
    const cloud::Value* countedValue = movement.field(QStringLiteral("countedQty"));
    const std::optional<double> counted = countedValue ? countedValue->numberValue() : std::nullopt;
    // Both bounds are included, so a count of 0 empties the shelf. A valid count wins over a
    // "delta" in the same movement. NaN fails both comparisons and falls through.
    if (counted && *counted >= 0 && *counted <= kLargestShelfLevel) {
        co_await applyCount(projectId, movement.path, tenant, marker, *productId, *counted);
        co_return;
    }
    // A count out of bounds moves nothing: it gets its marker alone.
    const bool movesStock = countedValue == nullptr && delta && std::isfinite(*delta);

    QList<cloud::Write> writes;
    // Creating the marker is what makes the commit single-use: a delta of -2 takes 10 to 8, and a
    // second try fails on the existing marker, taking the increment down with it.
    writes.append(cloud::Write::create(marker, {{QStringLiteral("productId"), *productId},
                                                {QStringLiteral("delta"), movesStock ? *delta : 0.0},
                                                {QStringLiteral("appliedAt"), m_clock.nowMs(projectId)}}));
    std::optional<cloud::DocumentPath> productPath;
    try {
        productPath = tenant.collection(QStringLiteral("products")).document(*productId);
    } catch (const cloud::CloudError&) {
        // An id that names no document names no product either: the marker alone.
    }
    if (productPath && movesStock) {
        const cloud::DocumentSnapshot stocked = co_await store.get(*productPath);
        if (alive.expired()) {
            co_return;
        }
        if (stocked.exists) {
            cloud::Write increment = cloud::Write::merge(*productPath, {});
            increment.increment({QStringLiteral("stockQty")}, *delta);
            // If the product is deleted between the read and the commit, the whole commit fails,
            // marker included, and a later pass sees the product missing and writes the marker
            // alone.
            increment.mustExist = true;
            writes.append(increment);
        }
    }
    bool committed = true;
    try {
        co_await store.commit(writes);
    } catch (const cloud::CloudError&) {
        // The failure is carried out in a flag because C++ allows no co_await inside a catch
        // block.
        committed = false;
    }
    if (!alive.expired()) {
        co_await markApplied(projectId, movement.path, marker, committed);
    }
}

// A CloudError from reading the marker back is left to pass, which logs it; the movement stays
// unremembered and is tried again.
QCoro::Task<> ProductStockLedger::markApplied(QString projectId, cloud::DocumentPath movement,
                                              cloud::DocumentPath marker, bool committed)
{
    const std::weak_ptr<bool> alive = m_alive;
    if (!committed && !alive.expired()) {
        // The marker may be there already (an earlier run applied it): then it is done; else the next
        // pass tries again.
        const cloud::DocumentSnapshot applied = co_await m_stores.forBackgroundWork(projectId).get(marker);
        committed = applied.exists;
    }
    // Checked again because the read above may have suspended.
    if (committed && !alive.expired()) {
        m_applied[projectId].insert(movement.toString());
    }
}

QCoro::Task<> ProductStockLedger::applyCount(QString projectId, cloud::DocumentPath movement,
                                             cloud::DocumentPath tenant, cloud::DocumentPath marker, QString productId,
                                             double counted)
{
    const std::weak_ptr<bool> alive = m_alive;
    std::optional<cloud::DocumentPath> productPath;
    try {
        productPath = tenant.collection(QStringLiteral("products")).document(productId);
    } catch (const cloud::CloudError&) {
        // Without a usable product path there is no level to read, so the branch below writes a
        // marker with no "delta".
        productPath.reset();
    }
    const std::int64_t now = m_clock.nowMs(projectId);
    cloud::DocumentStore& store = m_stores.forBackgroundWork(projectId);
    bool committed = false;
    try {
        if (productPath) {
            // The level the other movements left, read and set in one transaction: the difference booked
            // is the count's own, however stale the counting till's copy was.
            const cloud::DocumentPath product = *productPath;
            // Works only on the snapshot it is given and on captured copies, never on the ledger's
            // members. With a level of 12 and a count of 9 it books -3 and sets 9.
            const cloud::DocumentStore::TransactionBody decide = [=](const cloud::DocumentSnapshot& stocked) {
                const cloud::Value* level = stocked.exists ? stocked.field(QStringLiteral("stockQty")) : nullptr;
                // A missing product, or a level that is absent or no number, counts as 0, so the
                // whole count is booked as the difference.
                const double before = level ? level->numberValue().value_or(0) : 0;
                QList<cloud::Write> writes;
                writes.append(cloud::Write::create(marker, {{QStringLiteral("productId"), productId},
                                                            {QStringLiteral("delta"), counted - before},
                                                            {QStringLiteral("countedQty"), counted},
                                                            {QStringLiteral("appliedAt"), now}}));
                if (stocked.exists) {
                    cloud::Write level = cloud::Write::merge(product, {{QStringLiteral("stockQty"), counted}});
                    level.mustExist = true;
                    writes.append(level);
                }
                return writes;
            };
            // A false result is treated like a thrown error: markApplied looks for the marker
            // before deciding.
            committed = co_await store.runTransaction(product, decide);
        } else {
            QList<cloud::Write> markerOnly;
            markerOnly.append(cloud::Write::create(marker, {{QStringLiteral("productId"), productId},
                                                            {QStringLiteral("countedQty"), counted},
                                                            {QStringLiteral("appliedAt"), now}}));
            co_await store.commit(markerOnly);
            committed = true;
        }
    } catch (const cloud::CloudError&) {
        committed = false;
    }
    if (!alive.expired()) {
        co_await markApplied(projectId, movement, marker, committed);
    }
}

}  // namespace velbay::backend
