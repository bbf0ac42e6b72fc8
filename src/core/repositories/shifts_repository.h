#pragma once

#include "core/cloud/cloud_providers.h"
#include "core/cloud/shift_remote.h"
#include "core/db/app_database_provider.h"
#include "core/db/tables/shifts_table.h"
#include "core/db/tables/sync_queue_table.h"
#include "core/db/watched_query.h"
#include "core/platform/platform_providers.h"
#include "core/session/pos_session_notifier.h"
#include "core/session/session_watched_value.h"
#include "core/state/async_value.h"
#include "core/state/rebuilder.h"
#include "core/state/state_holder.h"

#include <QList>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace velbay {

// A cloud shift document as the open shift row `openShiftsForCashier` lists: members missing or null take
// their defaults, a member of another type throws std::invalid_argument.
ShiftRow openShiftRowFromDocument(const cloud::DocumentSnapshot& shift, const QString& cashierId,
                                  const QString& tenantId);

// The till's shifts: the local shifts table is the till's own record, the tenant's "shifts" documents
// the cloud's view of every till. A change of the local record and the queue row that brings it to the
// cloud are written in one transaction, so neither is ever stored without the other.
class ShiftsRepository {
public:
    // How long the cloud may take to list a cashier's shifts before the till's own record answers.
    static constexpr std::chrono::milliseconds kCloudReadLimit{6'000};
    // How long, on the till's clock, the cashier's open shifts wait for the cloud before the till's own
    // record answers.
    static constexpr std::int64_t kOpenShiftsWaitMs = 1'500;
    // How long a close waits for the cloud to take it directly; the queued close follows anyway.
    static constexpr std::int64_t kCloudCloseLimitMs = 6'000;

    ShiftsRepository(AppDatabase& db, cloud::DocumentStore& store, ShiftRemote& remote, Clock& clock)
        : m_db(db), m_store(store), m_remote(remote), m_clock(clock)
    {
    }

    // Opens a shift of the session's cashier at the session's branch. The "openShift" cloud function
    // registers it and gives its opening time. When the cloud cannot be reached or nobody is signed in to
    // it (ShiftOpenException "offline" or "unauthenticated"), the shift opens on the till at this moment
    // and its registration is queued ("shift.register"). Any other failure, the server's refusal among
    // them, reaches the caller unchanged and nothing is stored.
    QCoro::Task<ShiftRow> openShift(QString deviceId, std::int64_t openingFloatPiastres, PosSession session);

    // Closes the shift now with the counted cash: the closed row and its queued "shift.upsert" (whose
    // envelope names `tenantId`) first, then up to kCloudCloseLimitMs for the cloud document to take the
    // close directly. Fails only when the local write fails.
    QCoro::Task<ShiftRow> closeShift(ShiftRow shift, std::int64_t closingCashPiastres, QString tenantId);

    // The cashier's open shifts at every branch of the tenant: the cloud's, or - when the cloud cannot
    // be read in time or answers something unreadable - the till's own open rows. Fails only when the
    // local read fails.
    QCoro::Task<std::vector<ShiftRow>> openShiftsForCashier(QString cashierId, QString tenantId);

    // Whether the till holds the shift closed. Fails only when the local read fails.
    static QCoro::Task<bool> closedOnTill(AppDatabase& db, QString shiftId);

    // The cashier's open shift at the branch, again after every change of the shifts table.
    std::unique_ptr<Watched<std::optional<ShiftRow>>> watchActive(const QString& branchId, const QString& cashierId,
                                                                  const QString& tenantId);

private:
    QCoro::Task<std::vector<ShiftRow>> cloudOpenShifts(QString cashierId, QString tenantId);
    static SyncQueueRow registerOperation(const ShiftRow& row, const QString& deviceId, const QString& cashierName,
                                          std::int64_t nowMs);
    static SyncQueueRow upsertOperation(const ShiftRow& row, const QString& tenantId, std::int64_t nowMs);

    AppDatabase& m_db;
    cloud::DocumentStore& m_store;
    ShiftRemote& m_remote;
    Clock& m_clock;
};

inline const Provider<ShiftsRepository> shiftsRepositoryProvider{
    "shiftsRepositoryProvider", [](Container& c) {
        return std::make_unique<ShiftsRepository>(c.read(appDatabaseProvider), c.read(firestoreProvider),
                                                  c.read(shiftRemoteProvider), c.read(clockProvider));
    }};

// The signed-in cashier's open shift at the session's branch, or nothing (also outside a session).
using ActiveShiftNotifier = SessionWatchedValue<std::optional<ShiftRow>>;

inline const Provider<ActiveShiftNotifier> activeShiftProvider{
    "activeShiftProvider", [](Container& c) {
        ShiftsRepository& shifts = c.read(shiftsRepositoryProvider);
        return std::make_unique<ActiveShiftNotifier>(
            c.read(posSessionProvider),
            [&shifts](const PosSession& session) {
                return shifts.watchActive(session.branchId, session.cashierId, session.tenantId);
            },
            std::nullopt);
    }};

}  // namespace velbay
