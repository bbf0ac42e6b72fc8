#pragma once

// Cash that enters or leaves the drawer during a shift other than through sales: money brought in
// ("paid_in") and expenses paid out ("expense"). Each movement is a row of the local cash_movements table,
// which the close of the shift adds up, and a "cashMovement.create" queue row that creates
// tenants/{tenantId}/cash_movements/{id} in the cloud; both are written in one transaction.
//
//     const CashMovementRow row = co_await movements.recordExpense(2'500, categoryId, itemId, note,
//                                                                  session, shift.id);
//
// The amount is stored as given for both types: the type alone says which way the cash went. Neither
// the amount nor the shift is checked here; the callers do that.

#include "core/db/app_database_provider.h"
#include "core/db/tables/cash_movements_table.h"
#include "core/db/tables/sync_queue_table.h"
#include "core/platform/platform_providers.h"
#include "core/session/pos_session.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <optional>

namespace velbay {

class CashMovementsRepository {
public:
    CashMovementsRepository(AppDatabase& db, Clock& clock);

    // Cash brought into the drawer: no category and no item.
    QCoro::Task<CashMovementRow> recordPaidIn(std::int64_t amountPiastres, std::optional<QString> note,
                                              PosSession session, QString shiftId);

    // Cash paid out of the drawer. The expense item is the cloud's to know: it travels in the queued
    // document only, the local row has no place for it.
    QCoro::Task<CashMovementRow> recordExpense(std::int64_t amountPiastres, std::optional<QString> categoryId,
                                               std::optional<QString> itemId, std::optional<QString> note,
                                               PosSession session, QString shiftId);

    // The "cashMovement.create" queue row of a movement, created and due at `nowMs`.
    static SyncQueueRow createOperation(const CashMovementRow& row, const std::optional<QString>& itemId,
                                        std::int64_t nowMs);

private:
    QCoro::Task<CashMovementRow> record(std::int64_t amountPiastres, std::optional<QString> categoryId,
                                        std::optional<QString> itemId, std::optional<QString> note, PosSession session,
                                        QString shiftId, QString type);

    AppDatabase& m_db;
    Clock& m_clock;
};

inline const Provider<CashMovementsRepository> cashMovementsRepositoryProvider{
    "cashMovementsRepositoryProvider", [](Container& c) {
        return std::make_unique<CashMovementsRepository>(c.read(appDatabaseProvider), c.read(clockProvider));
    }};

}  // namespace velbay
