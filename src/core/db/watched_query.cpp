/*
 * Keeps a query's result current by running it again whenever a watched table changes, then
 * signals success or failure. Runs do not pile up: changes arriving during a run only mark it
 * stale, and one further pass covers them all.
 */
#include "core/db/watched_query.h"

namespace velbay {

// Only subscribes; the first run needs a call to refresh().
WatchedQuery::WatchedQuery(AppDatabase& db, const std::vector<const TableInfo*>& tables) : m_db(&db)
{
    for (const auto* table : tables) {
        m_tables << QString::fromStdString(table->name());
    }
    connect(&db, &AppDatabase::tablesChanged, this, [this](const QStringList& changed) {
        for (const auto& table : changed) {
            if (m_tables.contains(table)) {
                refresh();
                return;
            }
        }
    });
}

void WatchedQuery::refresh()
{
    if (m_running) {
        m_stale = true;
        return;
    }
    rerun();
}

QCoro::Task<> WatchedQuery::rerun()
{
    // The watch can be deleted while the query is suspended, so this guard is tested before
    // members are touched again.
    QPointer<WatchedQuery> self(this);
    do {
        m_running = true;
        m_stale = false;
        QString error;
        if (!m_db) {
            error = QStringLiteral("The database is closed");
        } else {
            try {
                co_await runQuery();
            } catch (const std::exception& e) {
                error = QString::fromUtf8(e.what());
            }
        }
        if (!self) {
            co_return;
        }
        m_running = false;
        if (error.isEmpty()) {
            emit changed();
        } else {
            emit failed(error);
        }
        if (!self) {
            co_return;  // a receiver may delete the watch
        }
    } while (m_stale);
}

}  // namespace velbay
