#pragma once

// A query that runs on subscription and again after every committed write that touches one of its tables.
//
//   auto pending = watch<std::int64_t>(db, {&SyncQueueRow::table()},
//                                      [](Sql& sql) { return SyncQueueDao(sql).pendingCount(); });
//   connect(pending.get(), &WatchedQuery::changed, this, [p = pending.get()] { show(p->value()); });
//
// Results arrive on the event loop of the database object. Writes that land while the query is running
// cause one more run afterwards, so the last value always reflects the last commit.

#include "core/db/app_database.h"
#include "core/state/shared_list.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velbay {

class WatchedQuery : public QObject {
    Q_OBJECT

public:
    WatchedQuery(AppDatabase& db, const std::vector<const TableInfo*>& tables);

signals:
    // value() holds a new result.
    void changed();
    // The query failed (a failed opening, a closed database, an SQL error); the last value stays.
    void failed(const QString& message);

protected:
    void refresh();
    virtual QCoro::Task<> runQuery() = 0;
    QPointer<AppDatabase> m_db;

private:
    QCoro::Task<> rerun();

    QStringList m_tables;
    bool m_running = false;
    bool m_stale = false;
};

template <class T>
class Watched final : public WatchedQuery {
public:
    Watched(AppDatabase& db, const std::vector<const TableInfo*>& tables, std::function<T(Sql&)> query)
        : WatchedQuery(db, tables), m_query(std::move(query))
    {
        // The first run starts from the event loop: a worker that answers at once (or a closed database)
        // would otherwise report before the caller has connected to changed() or failed().
        QMetaObject::invokeMethod(
            this, [this] { refresh(); }, Qt::QueuedConnection);
    }

    bool hasValue() const { return m_value.has_value(); }
    const T& value() const { return *m_value; }
    // Hands the result over to its one reader, leaving no value: a long list then lives once, not twice.
    T takeValue()
    {
        T taken = std::move(*m_value);
        m_value.reset();
        return taken;
    }

private:
    QCoro::Task<> runQuery() override
    {
        QPointer<Watched> self(this);
        auto result = co_await m_db->run(m_query);
        if (self) {
            m_value = std::move(result);
        }
    }

    std::function<T(Sql&)> m_query;
    std::optional<T> m_value;
};

template <class T>
std::unique_ptr<Watched<T>> watch(AppDatabase& db, const std::vector<const TableInfo*>& tables,
                                  std::function<T(Sql&)> query)
{
    return std::make_unique<Watched<T>>(db, tables, std::move(query));
}

// A watched list handed out as one shared list (shared_list.h). The database's thread compares each new
// result with the list it handed out last and hands that one out again when they are equal, so a write
// that leaves the list as it was costs its readers nothing, and no comparison of long lists runs on the
// event loop.
template <class Row>
std::unique_ptr<Watched<SharedList<Row>>> watchShared(AppDatabase& db, const std::vector<const TableInfo*>& tables,
                                                      std::function<std::vector<Row>(Sql&)> query)
{
    // Read and written by the runs of the query alone, which take turns on the database's thread.
    auto last = std::make_shared<SharedList<Row>>();
    return watch<SharedList<Row>>(db, tables, [last, query = std::move(query)](Sql& sql) {
        std::vector<Row> rows = query(sql);
        if (rows != last->rows()) {
            *last = SharedList<Row>(std::move(rows));
        }
        return *last;
    });
}

}  // namespace velbay
