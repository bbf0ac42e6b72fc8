#pragma once

// What the cashier is warned about before a shift is closed: the branch's orders still open and unpaid
// (whatever their shift or cashier), then its tables still holding guests. The prompt asks about each in
// turn and only renders the counts:
//     const std::int64_t open = co_await checks.countOpenOrders();   // throws: the prompt stops
//     const std::int64_t busy = co_await checks.countBusyTables(screen->lifetime());
#include "core/db/app_database_provider.h"
#include "core/repositories/tables_repository.h"
#include "core/session/pos_session_notifier.h"
#include "core/state/container.h"
#include "core/state/lifetime.h"

#include <QCoro/QCoroTask>

#include <cstdint>

namespace velbay {

class CloseShiftChecks {
public:
    CloseShiftChecks(AppDatabase& db, TablesRepository& tables, PosSessionNotifier& session)
        : m_db(db), m_tables(tables), m_session(session)
    {
    }

    // The session branch's open and unpaid orders. Fails when they cannot be counted: closing blind to
    // them would hide unpaid sales.
    QCoro::Task<std::int64_t> countOpenOrders();

    // The session branch's tables that still hold guests, from the first list the till holds; 0 when that
    // list cannot be read or `owner` ends first.
    QCoro::Task<std::int64_t> countBusyTables(const Lifetime& owner);

    // A table still holds guests while it is "occupied" or "bill_requested".
    static bool holdsGuests(const TableRow& table);

private:
    AppDatabase& m_db;
    TablesRepository& m_tables;
    PosSessionNotifier& m_session;
};

inline const Provider<CloseShiftChecks> closeShiftChecksProvider{
    "closeShiftChecksProvider", [](Container& c) {
        return std::make_unique<CloseShiftChecks>(c.read(appDatabaseProvider), c.read(tablesRepositoryProvider),
                                                  c.read(posSessionProvider));
    }};

}  // namespace velbay
