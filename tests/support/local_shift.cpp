/*
 * Gives a test an open shift without the back end: the active shift provider is made to watch the
 * local shifts table, and a row written there then appears through it. Call the override first,
 * since openLocalShift waits on that provider.
 */
#include "support/local_shift.h"

#include "core/cloud/cloud_await.h"
#include "core/db/daos/shifts_dao.h"
#include "core/repositories/shifts_repository.h"
#include "core/session/pos_session_notifier.h"
#include "support/emulator_container.h"

namespace velbay::test {

void useLocalActiveShift(Container& container)
{
    container.overrideProvider(activeShiftProvider, [](Container& c) {
        AppDatabase& db = c.read(appDatabaseProvider);
        return std::make_unique<ActiveShiftNotifier>(
            c.read(posSessionProvider),
            [&db](const PosSession& session) {
                // The watch is keyed by the same three session ids that openLocalShift writes into
                // its row.
                return ShiftsDao::watchActive(db, session.tenantId, session.cashierId, session.branchId);
            },
            std::nullopt);
    });
}

bool openLocalShift(Container& container, std::int64_t openedAtMs, const QString& shiftId)
{
    const PosSession session = container.read(posSessionProvider).value();
    ShiftRow shift;
    shift.id = shiftId;
    shift.tenantId = session.tenantId;
    shift.branchId = session.branchId;
    shift.cashierId = session.cashierId;
    shift.openedAtUtcMs = openedAtMs;
    shift.status = ShiftStatus::open;
    await(container.read(appDatabaseProvider).run([shift](Sql& sql) { ShiftsDao(sql).upsert(shift); }));
    auto& active = container.read(activeShiftProvider);
    // The outer check means the watch has answered, the inner one that it found a shift; an answer
    // of "no shift" keeps waiting.
    return waitUntil([&active] { return active.value().data && active.value().data->has_value(); });
}

}  // namespace velbay::test
