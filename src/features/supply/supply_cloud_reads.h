#pragma once

// Pieces the cloud operations of SupplyRepository share: reads that run together and are all
// waited for before the first error is raised, and the forgiving reading of stock level documents.
#include "core/cloud/document_store.h"
#include "features/supply/purchase_order_model.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>

namespace velbay::supply_reads {

// tenants/{tenantId}/{name}; a tenant id that cannot name a document throws CloudError.
cloud::CollectionPath tenantCollection(const QString& tenantId, const char* name);

// The level documents of one location (a branch, a warehouse or the factory).
cloud::Query levelsAt(const QString& tenantId, const QString& locationId);

// A read that has finished, with its answer or its error.
template <class T>
struct SettledRead {
    std::optional<T> value;
    std::exception_ptr error;
};

template <class T>
QCoro::Task<SettledRead<T>> settleRead(QCoro::Task<T> read)
{
    SettledRead<T> settled;
    try {
        settled.value = co_await std::move(read);
    } catch (...) {
        settled.error = std::current_exception();
    }
    co_return settled;
}

// Raises the first of the errors, in the order given.
void rethrowFirst(std::initializer_list<std::exception_ptr> errors);

// Per item: its level documents' "onHand" and "minLevel" (0 when not a number). Documents without a
// text "itemId" are skipped; a later document of one item replaces an earlier one.
std::map<QString, WarehouseLevel> levelsByItem(const QList<cloud::DocumentSnapshot>& levels);
std::map<QString, double> onHandByItem(const QList<cloud::DocumentSnapshot>& levels);

// A live query whose every delivery is read record by record and handed on newest first (by
// "createdAtMs"); a document that `read` refuses with `Refusal` reports an error instead of a list.
template <class T, class Refusal, class Read>
cloud::ListenerHandle watchNewestFirst(cloud::DocumentStore& store, const cloud::Query& query,
                                       std::chrono::milliseconds pollInterval, Read read,
                                       std::function<void(QList<T>)> onList,
                                       std::function<void(const QString&)> onError)
{
    const auto delivered = [read, onList, onError](const cloud::QuerySnapshot& snapshot) {
        QList<T> records;
        try {
            for (const cloud::DocumentSnapshot& document : snapshot.documents) {
                records.append(read(document));
            }
        } catch (const Refusal& error) {
            onError(QString::fromUtf8(error.what()));
            return;
        }
        std::stable_sort(records.begin(), records.end(),
                         [](const T& a, const T& b) { return a.createdAtMs > b.createdAtMs; });
        onList(std::move(records));
    };
    const auto failed = [onError](const cloud::CloudError& error) { onError(QString::fromUtf8(error.what())); };
    return store.listenQuery(query, pollInterval, delivered, failed);
}

}  // namespace velbay::supply_reads
