/*
 * Supplies one opening of the floor with its tables. FloorWatchMaker builds a FloorPlanState and a
 * ready-orders watch; start() then launches the cloud copy and listens to the local query, whose
 * results and failures both replace the list and emit tablesChanged. The picked section and the
 * arranging flag live only in memory and signal only when they change.
 */
#include "features/tables/floor_plan_state.h"

#include "core/cloud/cloud_providers.h"

namespace velbay {

FloorPlanState::FloorPlanState(TablesRepository& tables, PosSessionNotifier& session, QObject* parent)
    : QObject(parent), m_repository(tables), m_session(session)
{
}

FloorWatchMaker::FloorWatchMaker(TablesRepository& tables, PosSessionNotifier& session, cloud::DocumentStore* store,
                                 std::chrono::milliseconds readyPollInterval)
    : m_tables(tables), m_session(session), m_store(store), m_readyPollInterval(readyPollInterval)
{
}

FloorWatches FloorWatchMaker::make() const
{
    // The plan gets no Qt parent, so the unique_ptr is its only owner.
    return {.plan = std::make_unique<FloorPlanState>(m_tables, m_session),
            .ready = std::make_unique<ReadyOrdersWatch>(m_session, m_store, m_readyPollInterval)};
}

std::unique_ptr<FloorWatchMaker> makeFloorWatchMaker(Container& container)
{
    return std::make_unique<FloorWatchMaker>(container.read(tablesRepositoryProvider),
                                             container.read(posSessionProvider), firestoreIfProvided(container),
                                             container.read(cloudSettingsProvider).pollIntervals.relays);
}

void FloorPlanState::start()
{
    const PosSession& session = m_session.value();
    if (session.branchId.isEmpty()) {
        // Without a branch no query is made that could report later, so the empty list is
        // announced here.
        m_tables = AsyncValue<std::vector<TableRow>>::ready({});
        emit tablesChanged();
        return;
    }
    // A QCoro task starts at once and runs on after its handle is dropped, so nothing here waits
    // for the copy.
    copyCloudTables(m_repository, session.branchId, session.tenantId);
    m_watch = m_repository.watchTables(session.branchId, session.tenantId);
    connect(m_watch.get(), &WatchedQuery::changed, this, [this] {
        m_tables = AsyncValue<std::vector<TableRow>>::ready(m_watch->value());
        emit tablesChanged();
    });
    connect(m_watch.get(), &WatchedQuery::failed, this, [this](const QString& message) {
        m_tables = AsyncValue<std::vector<TableRow>>::failed(message);
        emit tablesChanged();
    });
}

// The ids are taken by value so that the coroutine keeps its own copies when the session changes
// or the floor closes; the repository is only referenced and must outlive the copy.
QCoro::Task<void> FloorPlanState::copyCloudTables(TablesRepository& repository, QString branchId, QString tenantId)
{
    // Touches nothing of this object after the await: the floor may be gone by then.
    try {
        auto copying = repository.syncFromFirestore(branchId, tenantId);
        co_await std::move(copying);
    } catch (const std::exception&) {
        // Offline or refused: the floor shows the tables this till has, and the next opening tries again.
    }
}

void FloorPlanState::selectSection(const QString& key)
{
    // The stored section starts as none, so the first tap signals even on the section already
    // shown by default.
    if (m_section == key) {
        return;
    }
    m_section = key;
    emit sectionChanged();
}

void FloorPlanState::setArranging(bool on)
{
    if (m_arranging == on) {
        return;
    }
    m_arranging = on;
    emit arrangingChanged();
}

}  // namespace velbay
