#include "core/db/watched_query.h"

namespace velbay {

WatchedQuery::WatchedQuery(AppDatabase& db, const std::vector<const TableInfo*>& tables) : db_(&db)
{
    for (const auto* table : tables) {
        tables_ << QString::fromStdString(table->name());
    }
    connect(&db, &AppDatabase::tablesChanged, this, [this](const QStringList& changed) {
        for (const auto& table : changed) {
            if (tables_.contains(table)) {
                refresh();
                return;
            }
        }
    });
}

void WatchedQuery::refresh()
{
    if (running_) {
        stale_ = true;
        return;
    }
    rerun();
}

QCoro::Task<> WatchedQuery::rerun()
{
    QPointer<WatchedQuery> self(this);
    do {
        running_ = true;
        stale_ = false;
        QString error;
        if (!db_) {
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
        running_ = false;
        if (error.isEmpty()) {
            emit changed();
        } else {
            emit failed(error);
        }
        if (!self) {
            co_return;  // a receiver may delete the watch
        }
    } while (stale_);
}

}  // namespace velbay
