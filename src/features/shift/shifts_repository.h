#pragma once

#include "core/cloud/cloud_providers.h"
#include "core/db/app_database_provider.h"
#include "core/db/tables/shifts_table.h"
#include "core/db/watched_query.h"
#include "core/state/async_value.h"
#include "core/state/rebuilder.h"
#include "core/state/state_holder.h"
#include "features/pos/pos_session_notifier.h"

#include <QList>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace velbay {

// The till's shifts: the local shifts table is the till's own record, the tenant's "shifts" documents
// the cloud's view of every till.
class ShiftsRepository {
public:
    // How long the cloud may take to list a cashier's shifts before the till's own record answers.
    static constexpr std::chrono::milliseconds kCloudReadLimit{6'000};

    ShiftsRepository(AppDatabase& db, cloud::DocumentStore& store) : m_db(db), m_store(store) {}

    // The cashier's open shifts at every branch of the tenant: the cloud's, or - when the cloud cannot
    // be read in time or answers something unreadable - the till's own open rows. Fails only when the
    // local read fails.
    QCoro::Task<std::vector<ShiftRow>> openShiftsForCashier(QString cashierId, QString tenantId);

    // The cashier's open shift at the branch, again after every change of the shifts table.
    std::unique_ptr<Watched<std::optional<ShiftRow>>> watchActive(const QString& branchId, const QString& cashierId,
                                                                  const QString& tenantId);

private:
    QCoro::Task<std::vector<ShiftRow>> cloudOpenShifts(QString cashierId, QString tenantId);

    AppDatabase& m_db;
    cloud::DocumentStore& m_store;
};

inline const Provider<ShiftsRepository> shiftsRepositoryProvider{
    "shiftsRepositoryProvider", [](Container& c) {
        return std::make_unique<ShiftsRepository>(c.read(appDatabaseProvider), c.read(firestoreProvider));
    }};

// The signed-in cashier's open shift at the session's branch, or nothing. Loading until the first read of
// each session has answered, so a caller can wait for the current value (whenReady); a signed-out
// session, or one without a branch, has no active shift. A failed read keeps the last value.
class ActiveShiftNotifier : public StateHolder<AsyncValue<std::optional<ShiftRow>>> {
    Q_OBJECT
public:
    ActiveShiftNotifier(PosSessionNotifier& session, ShiftsRepository& shifts);

private:
    void build(BuildScope& scope);

    PosSessionNotifier& m_session;
    ShiftsRepository& m_shifts;
    Rebuilder m_builds;
};

inline const Provider<ActiveShiftNotifier> activeShiftProvider{
    "activeShiftProvider", [](Container& c) {
        return std::make_unique<ActiveShiftNotifier>(c.read(posSessionProvider), c.read(shiftsRepositoryProvider));
    }};

}  // namespace velbay
