#pragma once

// The till's local database: one SQLite file ("velbay.sqlite" in the Documents folder), opened on the
// first statement (healed, created or upgraded), owned by one background worker thread that runs the
// statements one at a time in the order they were issued. Code on the Qt event loop co_awaits them. A
// file SQLite finds corrupt or not a database, at its header or while opening or upgrading, is moved
// aside and a new one begins; a file locked by another program is waited for and, when the lock stays,
// opened again in the background (see unavailableReason()). A damaged page met later by any statement
// fails that statement; once an integrity check confirms the damage, the file is moved aside the same
// way and what can still be read of its tables is copied into the new one (see healed()).
//
// How a table is described (once; DDL, column map, reading and integrity check are derived):
//
//   // src/core/db/tables/shifts_table.h
//   struct ShiftRow {
//       QString id;
//       QString tenantId;
//       std::optional<std::int64_t> closedAtUtcMs;     // NULL column  <=> std::optional
//       std::int64_t openingCashPiastres = 0;           // INTEGER; bool -> INTEGER + CHECK (0, 1); double -> REAL
//       bool operator==(const ShiftRow&) const = default;
//       static const Table<ShiftRow>& table();
//   };
//   using ShiftsCompanion = Partial<ShiftRow>;          // only where a table is written column by column
//
//   // src/core/db/tables/shifts_table.cpp
//   const Table<ShiftRow>& ShiftRow::table()
//   {
//       static const Table<ShiftRow> table{"shifts", "ShiftRow", "ShiftsCompanion", {
//           column("id", &ShiftRow::id),
//           column("tenant_id", &ShiftRow::tenantId),
//           column("closed_at_utc_ms", &ShiftRow::closedAtUtcMs),
//           column("opening_cash_piastres", &ShiftRow::openingCashPiastres, {.defaultSql = "0"}),
//       }};
//       return table;
//   }
//   ...and add &ShiftRow::table() to allSchemaEntities() (and any upgrade step) in schema.cpp.
//
// How a data-access object is written: a class over the worker's Sql&, so the same call works on its
// own and inside a caller's transaction (see daos/sync_queue_dao.h):
//
//   class ShiftsDao {
//   public:
//       explicit ShiftsDao(Sql& sql) : m_sql(sql) {}
//       void upsert(const ShiftRow& row) { m_sql.upsert(row); }
//       std::vector<ShiftRow> openFor(const QString& tenant) {
//           return m_sql.select<ShiftRow>("WHERE \"tenant_id\" = ? AND \"status\" = 'open'", tenant);
//       }
//   private:
//       Sql& m_sql;
//   };
//
// Calling from a coroutine on the event loop. A closure is named before the co_await, never written
// inside it: GCC 12 destroys a closure made inside a co_await statement twice (heap corruption in the
// optimised build; tests/source_rules checks every file for it).
//
//   co_await db.run(&ShiftsDao::upsert, row);                          // one DAO call
//   const auto openFor = [=](Sql& sql) { return ShiftsDao(sql).openFor(t); };
//   auto rows = co_await db.run(openFor);
//   const auto commitOrder = [=](Sql& sql) {                           // all or nothing
//       OrdersDao(sql).insertOrderWithItems(order, items);
//       SyncQueueDao(sql).enqueue(queueRow);                           // queued in the same transaction
//   };
//   co_await db.transaction(commitOrder);
//   auto count = watch<std::int64_t>(db, {&SyncQueueRow::table()}, [](Sql& sql) { ... });  // watched_query.h

#include "core/db/file_rescue.h"
#include "core/db/sql.h"
#include "core/platform/documents_folder.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QStringList>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace velbay {

// Raised for every statement issued after close().
class DatabaseClosedError : public std::runtime_error {
public:
    DatabaseClosedError() : std::runtime_error("The database is closed") {}
};

// A damaged file moved aside during the run, and what of it reached the new file.
struct DatabaseHealing {
    QString movedTo;
    RescuedRecords rescued;
};

class AppDatabase : public QObject {
    Q_OBJECT

public:
    static constexpr const char* fileName = "velbay.sqlite";

    struct Timing {
        // How long a statement waits for another program's lock on the file before it fails.
        std::chrono::milliseconds busyTimeout{5'000};
        // How soon a failed opening is tried again (the file may be locked only for a while).
        std::chrono::milliseconds reopenInterval{5'000};
    };

    // `folder` holds the file; the application passes documentsFolder(), tests a temporary folder.
    explicit AppDatabase(QString folder = documentsFolder(), QObject* parent = nullptr);
    AppDatabase(QString folder, Timing timing, QObject* parent = nullptr);
    ~AppDatabase() override;

    QString filePath() const;

    // Why the file cannot be opened now, for the screen that needs it; nothing while it opens or is open.
    // Statements fail with that reason until an opening succeeds; the openings go on in the background.
    const std::optional<QString>& unavailableReason() const { return m_unavailableReason; }

    // Runs `body(Sql&)` on the worker as one unit (no other statement interleaves) and resumes the caller
    // on its event loop with the result or the exception. A failed opening fails every call with its error.
    template <class F>
    auto run(F body) -> QCoro::Task<std::invoke_result_t<F&, Sql&>>
    {
        using R = std::invoke_result_t<F&, Sql&>;
        // The result waits in `slot` and is moved out, not kept in the future: a future hands its result out
        // as a copy, and a copy of a long list (20,000 products) would be made on the event loop.
        using Slot = std::conditional_t<std::is_void_v<R>, std::monostate, std::optional<R>>;
        auto slot = std::make_shared<Slot>();
        auto promise = std::make_shared<QPromise<void>>();
        QFuture<void> future = promise->future();
        promise->start();
        submit([this, promise, slot, body = std::move(body)](Sql* sql, const std::exception_ptr& error) mutable {
            try {
                if (sql == nullptr) {
                    std::rethrow_exception(error);
                }
                if constexpr (std::is_void_v<R>) {
                    body(*sql);
                } else {
                    slot->emplace(body(*sql));
                }
                publishChanges(*sql);
            } catch (...) {
                if (sql != nullptr) {
                    publishChanges(*sql);  // statements that committed before the failure did change tables
                    // May replace the connection: `sql` is not touched after it.
                    healIfDamaged(std::current_exception());
                }
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        co_await future;  // rethrows the body's exception
        if constexpr (!std::is_void_v<R>) {
            co_return std::move(**slot);
        }
    }

    // One data-access call: co_await db.run(&SyncQueueDao::markDone, id).
    template <class Dao, class R, class... Params, class... Args>
    QCoro::Task<R> run(R (Dao::*operation)(Params...), Args... args)
    {
        return run([operation, ... args = std::move(args)](Sql& sql) mutable -> R {
            Dao dao(sql);
            return (dao.*operation)(args...);
        });
    }

    // Like run, inside BEGIN/COMMIT: an exception rolls everything back, and watchers hear only of commits.
    template <class F>
    auto transaction(F body) -> QCoro::Task<std::invoke_result_t<F&, Sql&>>
    {
        return run([body = std::move(body)](Sql& sql) mutable { return sql.transaction(body); });
    }

    // Lets queued statements finish, closes the file and stops the worker. Later statements fail.
    void close();

signals:
    // Tables written through the table descriptions, after the write committed (never after a rollback).
    // After a failed opening finally succeeds, every table, so that watchers read again.
    void tablesChanged(const QStringList& tables);
    // unavailableReason() changed.
    void availabilityChanged();
    // The file was found damaged and replaced: what was rescued, and whether anything could not be.
    void healed(const velbay::DatabaseHealing& healing);

private:
    using Job = std::function<void(Sql* sql, const std::exception_ptr& error)>;
    void submit(Job job);
    void publishChanges(Sql& sql);
    // On the worker, after a statement failed: a damaged file is confirmed, moved aside and replaced.
    void healIfDamaged(const std::exception_ptr& error);

    class Worker;
    std::unique_ptr<Worker> m_worker;
    std::optional<QString> m_unavailableReason;
};

}  // namespace velbay
