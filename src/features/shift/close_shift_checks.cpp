/*
 * Counts open orders through a direct database read, and busy tables through a watched query that
 * is dropped after its first answer.
 */
#include "features/shift/close_shift_checks.h"

#include "core/db/daos/orders_dao.h"
#include "core/state/owned_wait.h"

namespace velbay {

// The session is copied into the query, so a change of session during the read does not alter what
// is counted.
QCoro::Task<std::int64_t> CloseShiftChecks::countOpenOrders()
{
    const PosSession session = m_session.value();
    const auto countOpen = [session](Sql& sql) {
        return OrdersDao(sql).countOpenOrders(session.tenantId, session.branchId);
    };
    auto counting = m_db.run(countOpen);
    co_return co_await std::move(counting);
}

bool CloseShiftChecks::holdsGuests(const TableRow& table)
{
    return table.status == QLatin1String("occupied") || table.status == QLatin1String("bill_requested");
}

QCoro::Task<std::int64_t> CloseShiftChecks::countBusyTables(const Lifetime& owner)
{
    try {
        const PosSession session = m_session.value();
        const std::unique_ptr<Watched<std::vector<TableRow>>> tables =
            m_tables.watchTables(session.branchId, session.tenantId);
        OwnedWait wait(owner);
        // Declared after `wait` and so destroyed before it, which cuts both connections while the
        // object their lambdas use still exists.
        QObject context;
        QObject::connect(tables.get(), &WatchedQuery::changed, &context, [&wait] { wait.wake(); });
        // A failed query must wake the wait too; it then has no value and counts as 0.
        QObject::connect(tables.get(), &WatchedQuery::failed, &context, [&wait] { wait.wake(); });
        co_await wait.untilOver();
        if (wait.ownerEnded() || !tables->hasValue()) {
            co_return 0;
        }
        std::int64_t busy = 0;
        for (const TableRow& table : tables->value()) {
            if (holdsGuests(table)) {
                ++busy;
            }
        }
        co_return busy;
    } catch (const std::exception&) {
        co_return 0;
    }
}

}  // namespace velbay
