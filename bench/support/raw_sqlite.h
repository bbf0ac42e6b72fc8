#pragma once

// The bound a database benchmark compares the engine with: the sqlite3 C API on the same file, its
// statements prepared once and their values bound by hand.
#include "core/db/table.h"

#include <QString>

#include <sqlite3.h>

#include <stdexcept>
#include <variant>
#include <vector>

namespace velbay::bench {

class RawSqlite {
public:
    explicit RawSqlite(const QString& path)
    {
        check(sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr));
    }
    ~RawSqlite()
    {
        for (sqlite3_stmt* statement : m_statements) {
            sqlite3_finalize(statement);
        }
        sqlite3_close(m_db);
    }
    RawSqlite(const RawSqlite&) = delete;
    RawSqlite& operator=(const RawSqlite&) = delete;

    // Finalized with this object.
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* statement = nullptr;
        check(sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr));
        m_statements.push_back(statement);
        return statement;
    }

    void exec(const char* sql) { check(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr)); }

    // Binds the values in order, steps once and answers the first column of the row (0 without one).
    std::int64_t integer(sqlite3_stmt* statement, const std::vector<SqlValue>& values)
    {
        bind(statement, values);
        const int rc = sqlite3_step(statement);
        check(rc == SQLITE_ROW ? SQLITE_OK : rc);
        const std::int64_t value = rc == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
        sqlite3_reset(statement);
        return value;
    }

    // Binds the values in order, steps once and resets the statement.
    void run(sqlite3_stmt* statement, const std::vector<SqlValue>& values)
    {
        bind(statement, values);
        check(sqlite3_step(statement));
        sqlite3_reset(statement);
    }

private:
    void bind(sqlite3_stmt* statement, const std::vector<SqlValue>& values)
    {
        for (int i = 0; i < static_cast<int>(values.size()); ++i) {
            const auto& value = values[static_cast<std::size_t>(i)];
            if (const auto* text = std::get_if<QString>(&value)) {
                const QByteArray utf8 = text->toUtf8();
                sqlite3_bind_text(statement, i + 1, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
            } else if (const auto* integer = std::get_if<std::int64_t>(&value)) {
                sqlite3_bind_int64(statement, i + 1, *integer);
            } else if (const auto* real = std::get_if<double>(&value)) {
                sqlite3_bind_double(statement, i + 1, *real);
            } else {
                sqlite3_bind_null(statement, i + 1);
            }
        }
    }

    void check(int rc)
    {
        if (rc != SQLITE_OK && rc != SQLITE_DONE) {
            throw std::runtime_error(sqlite3_errmsg(m_db));
        }
    }

    sqlite3* m_db = nullptr;
    std::vector<sqlite3_stmt*> m_statements;
};

// One sale's rows as bound values: the order, its lines, its sync queue rows; and the values of the
// writer's number query, when it has one.
struct RawSaleRows {
    std::vector<SqlValue> numberQuery;
    std::vector<SqlValue> order;
    std::vector<std::vector<SqlValue>> items;
    std::vector<std::vector<SqlValue>> queue;
};

// Writes a sale in one transaction, as the till does (the write lock taken at its start, the file's
// pragmas), with statements prepared once. The order and line inserts name the columns the benchmark
// writes; a queue row has the sync queue's nine columns in the order of `kQueueInsert`. A number query,
// when given, runs first inside the transaction, as the till reads the daily number there.
class RawSaleWriter {
public:
    static constexpr const char* kQueueInsert =
        R"(INSERT INTO "sync_queue" ("id", "operation", "payload", "retries", "max_retries", )"
        R"("status", "created_at_utc_ms", "next_attempt_utc_ms", "target_document") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?))";

    RawSaleWriter(const QString& path, const char* orderInsert, const char* itemInsert,
                  const char* numberQuery = nullptr)
        : m_sqlite(path),
          m_order(m_sqlite.prepare(orderInsert)),
          m_item(m_sqlite.prepare(itemInsert)),
          m_queue(m_sqlite.prepare(kQueueInsert)),
          m_number(numberQuery != nullptr ? m_sqlite.prepare(numberQuery) : nullptr)
    {
        m_sqlite.exec("PRAGMA synchronous = FULL");
    }

    void commit(const RawSaleRows& sale)
    {
        m_sqlite.exec("BEGIN IMMEDIATE");
        if (m_number != nullptr) {
            m_lastNumber = m_sqlite.integer(m_number, sale.numberQuery);
        }
        m_sqlite.run(m_order, sale.order);
        for (const auto& item : sale.items) {
            m_sqlite.run(m_item, item);
        }
        for (const auto& row : sale.queue) {
            m_sqlite.run(m_queue, row);
        }
        m_sqlite.exec("COMMIT");
    }

    // What the number query answered last.
    std::int64_t lastNumber() const { return m_lastNumber; }

private:
    RawSqlite m_sqlite;
    sqlite3_stmt* m_order;
    sqlite3_stmt* m_item;
    sqlite3_stmt* m_queue;
    sqlite3_stmt* m_number;
    std::int64_t m_lastNumber = 0;
};

}  // namespace velbay::bench
