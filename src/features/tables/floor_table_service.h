#pragma once

// What the floor plan's table sheet and its dialogs start, without a window: seating, reserving, closing a
// bill, freeing, moving an order to another table and adding a table. Each answers one outcome the screen
// turns into words:
//     const FloorTableOutcome outcome = co_await service.run(TableAction::free, table);
//     if (outcome.kind == FloorTableOutcome::Kind::refused) showSnackBar(this, outcome.message);
#include "core/cloud/cloud_providers.h"
#include "core/cloud/document_store.h"
#include "core/db/app_database.h"
#include "core/platform/clock.h"
#include "core/repositories/tables_repository.h"
#include "core/session/pos_session_notifier.h"
#include "core/state/container.h"
#include "features/tables/floor_plan.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace velbay {

struct FloorTableOutcome {
    enum class Kind {
        done,
        // The table's status does not allow the change: `message` is the table rules' own.
        refused,
        // Closing or freeing a table whose current order still runs, here or on another till.
        liveOrder,
        // Closing or freeing a table whose order this till does not know, while the cloud cannot tell
        // whether it still runs: refused rather than lose another till's order.
        orderUnchecked,
        // A transfer with no other free table.
        noFreeTable,
        // A blank label: nothing added.
        nothingAdded,
        // Anything else went wrong (the database, the session).
        failed,
    };
    Kind kind = Kind::done;
    QString message = {};
    // The table the change left: the source's destination for a transfer, the new table when added.
    std::optional<TableRow> table = std::nullopt;
};

// Told once an order has moved from one table to another, so that whatever holds the source's order (the
// till's cart, which lives above the floor) follows it.
using OrderMovedCallback = std::function<void(const QString& fromTableId, const QString& toTableId)>;

class FloorTableService {
public:
    // How long a close or free waits for the cloud to tell whether another till's order still runs.
    static constexpr std::int64_t kCloudCheckWaitMs = 5'000;

    FloorTableService(TablesRepository& tables, AppDatabase& db, cloud::DocumentStore& store,
                      PosSessionNotifier& session, Clock& clock, OrderMovedCallback orderMoved = {});

    // From now on `orderMoved` is told of every order moved, in place of whoever was told before: the app
    // has the till's cart follow the floor's moves.
    void followMovedOrdersWith(OrderMovedCallback orderMoved) { m_orderMoved = std::move(orderMoved); }

    // Seats, reserves, closes the bill of (cleaning) or frees `table`; openOrder and transfer are the
    // screen's own flows and answer failed here.
    QCoro::Task<FloorTableOutcome> run(TableAction action, TableRow table);

    // The tables an order of `source` may move to: every other free table of the branch, any section.
    static std::vector<TableRow> transferCandidates(const std::vector<TableRow>& tables, const TableRow& source);

    // Moves the source's order to `destination`: the tables, the order and its tab; then tells whoever follows
    // moved orders.
    QCoro::Task<FloorTableOutcome> transfer(TableRow source, TableRow destination);

    // Saves where a table was dragged on the floor: done, or failed when it could not be stored (the
    // floor then keeps the dragged place and says so).
    QCoro::Task<FloorTableOutcome> saveLayout(QString tableId, TableLayout layout);

    // The most characters of a table's label or section the till writes; the cloud's rules refuse more.
    static constexpr qsizetype kMostTextChars = 200;

    // Adds a free table labelled `label` (trimmed, cut to kMostTextChars; blank adds nothing) in `section`
    // (none when blank) with the seats typed, placed and listed after the `shown` tables of the branch.
    QCoro::Task<FloorTableOutcome> addTable(QString label, QString section, QString seatsText,
                                            std::vector<TableRow> shown);

private:
    // Whether the table's current order still runs: this till's copy when it has one, else the cloud's;
    // nothing when the cloud could not be asked.
    QCoro::Task<std::optional<bool>> hasLiveOrder(TableRow table);

    TablesRepository& m_tables;
    AppDatabase& m_db;
    cloud::DocumentStore& m_store;
    PosSessionNotifier& m_session;
    Clock& m_clock;
    OrderMovedCallback m_orderMoved;
};

inline FloorTableService floorTableServiceOf(Container& c, OrderMovedCallback orderMoved = {})
{
    return FloorTableService(c.read(tablesRepositoryProvider), c.read(appDatabaseProvider), c.read(firestoreProvider),
                             c.read(posSessionProvider), c.read(clockProvider), std::move(orderMoved));
}

// The floor's service for every floor screen; a change it has started finishes when its screen goes.
inline const Provider<FloorTableService> floorTableServiceProvider{
    "floorTableServiceProvider",
    [](Container& c) { return std::make_unique<FloorTableService>(floorTableServiceOf(c)); }};

}  // namespace velbay
