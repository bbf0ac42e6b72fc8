#pragma once

// What one opening of the floor plan holds: the branch's tables as they change, the section the cashier
// picked and whether the floor is being arranged. The screen owns it, so every opening starts on the first
// section, not arranging, with a fresh copy of the branch's cloud tables on its way. Whoever opens a floor
// (src/app, the table picker) has floorWatchesProvider make it, with the floor's watch of ready orders:
//     new TablesScreen(container, pickMode, container.read(floorWatchesProvider).make());
#include "core/repositories/tables_repository.h"
#include "core/session/pos_session_notifier.h"
#include "core/state/async_value.h"
#include "features/tables/ready_orders_watch.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace velbay {

class FloorPlanState : public QObject {
    Q_OBJECT
public:
    FloorPlanState(TablesRepository& tables, PosSessionNotifier& session, QObject* parent = nullptr);

    // Starts the one-off cloud copy (not awaited: the local tables show meanwhile) and the watch of the
    // branch's local tables; without a branch the list is empty at once.
    void start();

    const AsyncValue<std::vector<TableRow>>& tables() const { return m_tables; }
    // The tables of the latest list; none before the first.
    int tableCount() const { return m_tables.data ? static_cast<int>(m_tables.data->size()) : 0; }

    // The section the cashier tapped; none until then.
    const std::optional<QString>& storedSection() const { return m_section; }
    void selectSection(const QString& key);

    bool arranging() const { return m_arranging; }
    void setArranging(bool on);

signals:
    void tablesChanged();
    void sectionChanged();
    void arrangingChanged();

private:
    static QCoro::Task<void> copyCloudTables(TablesRepository& repository, QString branchId, QString tenantId);

    TablesRepository& m_repository;
    PosSessionNotifier& m_session;
    std::unique_ptr<Watched<std::vector<TableRow>>> m_watch;
    AsyncValue<std::vector<TableRow>> m_tables;
    std::optional<QString> m_section;
    bool m_arranging = false;
};

// What one opening of the floor watches, not started: the branch's tables and the tables whose order is
// ready. The screen that is handed them owns them.
struct FloorWatches {
    std::unique_ptr<FloorPlanState> plan;
    std::unique_ptr<ReadyOrdersWatch> ready;
};

// Makes the watches of each floor opened, from the parts they read.
class FloorWatchMaker {
public:
    // `store` may be null (no cloud client): no table is ever ready then.
    FloorWatchMaker(TablesRepository& tables, PosSessionNotifier& session, cloud::DocumentStore* store,
                    std::chrono::milliseconds readyPollInterval);

    FloorWatches make() const;

private:
    TablesRepository& m_tables;
    PosSessionNotifier& m_session;
    cloud::DocumentStore* m_store;
    std::chrono::milliseconds m_readyPollInterval;
};

// The maker of the container's floors: its tables, its session, its document store if it has one and the
// relays' poll interval. Made in floor_plan_state.cpp so that this header reads no cloud provider.
std::unique_ptr<FloorWatchMaker> makeFloorWatchMaker(Container& container);
inline const Provider<FloorWatchMaker> floorWatchesProvider{"floorWatchesProvider", makeFloorWatchMaker};

}  // namespace velbay
