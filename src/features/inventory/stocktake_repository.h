#pragma once

// The non-visual side of a blind count. Products: each counted product is set to its count through the
// inventory repository (the stock stored at that moment is the line's system quantity). Ingredients:
// the counts go to the cloud function "applyStocktake", whose answer gives each line's system quantity.
// Either kind of count, completed, is the branch's last stocktake on this device.
//     const QList<StocktakeLine> lines = co_await stocktake.apply(manager.uid, {{"p_espresso", 180}}, listed);
#include "core/cloud/cloud_providers.h"
#include "core/db/tables/products_table.h"
#include "core/platform/platform_providers.h"
#include "core/state/lifetime.h"
#include "features/inventory/inventory_repository.h"
#include "features/inventory/stocktake_schedule.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <stdexcept>
#include <utility>
#include <vector>

namespace velbay {

// An item's name in each interface language; `ar` empty when the item has none.
struct StocktakeItemName {
    QString en;
    QString ar;
};

struct StocktakeLine {
    QString name;        // in English, or the Arabic name of an item without an English one
    double system = 0;   // what the system held before the count
    double counted = 0;  // what was counted
    QString nameAr;      // empty: `name` in both languages

    double variance() const { return counted - system; }
    // The name to show in Arabic (`arabic`) or English, as the lists do: the other one when it is missing.
    const QString& nameIn(bool arabic) const { return arabic && !nameAr.isEmpty() ? nameAr : name; }
    bool operator==(const StocktakeLine&) const = default;
};

// A stocktake that did not complete; what() is the text to show ("Not signed in.", the server's
// message, "Stocktake failed.", ...).
class StocktakeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The manager's approval an ingredient count carries, which the cloud checks again: the approving user
// and the PIN typed for it. Sent with that count and kept nowhere.
struct StocktakeApproval {
    QString userId;
    QString pin;
};

// One count, in the order the counter entered them: a product or item id and the quantity counted.
using StocktakeCounts = std::vector<std::pair<QString, double>>;

class StocktakeRepository {
public:
    static constexpr std::chrono::milliseconds kCallLimit{30'000};

    // `auth` and `functions` may be null on a till without the cloud: an ingredient count then fails
    // as "Not signed in.".
    StocktakeRepository(PosSessionNotifier& session, InventoryRepository& inventory, Preferences& preferences,
                        Clock& clock, StocktakeLastDoneNotifier& lastDone, cloud::AuthClient* auth,
                        cloud::FunctionsClient* functions, std::chrono::milliseconds callLimit = kCallLimit);

    // Counts of products that are not among `listed` are skipped. A failing adjustment stops the count
    // with the earlier products set; the stocktake is then not marked done.
    QCoro::Task<QList<StocktakeLine>> apply(QString approvingUserId, StocktakeCounts counts,
                                            std::vector<ProductRow> listed);
    // `names`: item id → its names; an item the answer names that is not there shows its id. The count
    // carries an id of its own ("requestId"): the cloud applies it once and answers every copy of the
    // request (Qt sends one again when the connection broke before the answer) with its first answer.
    QCoro::Task<QList<StocktakeLine>> applyIngredients(QString counterName, StocktakeCounts counts,
                                                       QHash<QString, StocktakeItemName> names,
                                                       StocktakeApproval approval);

private:
    QCoro::Task<nlohmann::ordered_json> callApplyStocktake(nlohmann::ordered_json data);
    void markDone(const QString& tenantId, const QString& branchId);

    PosSessionNotifier& m_session;
    InventoryRepository& m_inventory;
    Preferences& m_preferences;
    Clock& m_clock;
    StocktakeLastDoneNotifier& m_lastDone;
    cloud::AuthClient* m_auth;
    cloud::FunctionsClient* m_functions;
    std::chrono::milliseconds m_callLimit;
    Lifetime m_lifetime;  // a count still running when the service goes ends without touching it
};

namespace detail {
template <class T>
T* providedOrNull(Container& container, const Provider<T>& provider)
{
    try {
        return &container.read(provider);
    } catch (const ContainerError&) {
        return nullptr;
    }
}
}  // namespace detail

inline const Provider<StocktakeRepository> stocktakeRepositoryProvider{
    "stocktakeRepositoryProvider", [](Container& c) {
        return std::make_unique<StocktakeRepository>(
            c.read(posSessionProvider), c.read(inventoryRepositoryProvider), c.read(preferencesProvider),
            c.read(clockProvider), c.read(stocktakeLastDoneProvider), detail::providedOrNull(c, authClientProvider),
            detail::providedOrNull(c, functionsClientProvider));
    }};

}  // namespace velbay
