#pragma once

// The connection as the database worker sees it. Every function here runs synchronously on the worker
// thread, inside whatever AppDatabase::run or AppDatabase::transaction called it; data-access objects
// are thin classes over a Sql&, so the same call works alone or inside a caller's transaction.

#include "core/db/table.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace velbay {

class Sql {
public:
    explicit Sql(SQLite::Database& database);
    ~Sql();
    Sql(const Sql&) = delete;
    Sql& operator=(const Sql&) = delete;

    // ---- writes through the table descriptions: checked, and watched queries of the table re-run ----

    // Plain insert of the row's non-null fields; returns the new row number.
    template <DescribedRow Row>
    std::int64_t insert(const Row& row)
    {
        return insertMap(Row::table(), Row::table().columnMap(row), false, [&] { return toText(row); });
    }
    template <DescribedRow Row>
    std::int64_t insert(const Partial<Row>& row)
    {
        return insertMap(Row::table(), row.columnMap(), false, [&] { return row.text(); });
    }

    // Insert, or on a conflicting id update the same columns: null fields of a whole row never clear a value.
    template <DescribedRow Row>
    void upsert(const Row& row)
    {
        insertMap(Row::table(), Row::table().columnMap(row), true, [&] { return toText(row); });
    }
    template <DescribedRow Row>
    void upsert(const Partial<Row>& row)
    {
        insertMap(Row::table(), row.columnMap(), true, [&] { return row.text(); });
    }

    // Insert, or nothing when a row with the same id is stored. Answers whether the row went in.
    template <DescribedRow Row>
    bool insertIfMissing(const Partial<Row>& row)
    {
        return insertMapOnConflict(Row::table(), row.columnMap(), false, {}, [&] { return row.text(); }) > 0;
    }

    // Insert, or on a conflicting id update the same columns only where `condition` holds: SQL over the
    // stored row (named by its table) and the offered one (named "excluded"). Answers whether a row was
    // written; watchers of the table hear of it only then.
    template <DescribedRow Row>
    bool upsertWhere(const Partial<Row>& row, std::string_view condition)
    {
        return insertMapOnConflict(Row::table(), row.columnMap(), true, condition, [&] { return row.text(); }) > 0;
    }

    // The row into a table of the same columns under another name (a copy being filled before it
    // replaces rows of Row's table), checked as a row of Row's table. Watchers are not told.
    template <DescribedRow Row>
    void insertInto(const std::string& quotedTable, const Partial<Row>& row)
    {
        const ColumnMap values = row.columnMap();
        if (needsRefusal(Row::table(), values, true)) {
            checkIntegrity(Row::table(), values, true, row.text());
        }
        writeInsertInto(quotedTable, values);
    }

    // UPDATE of the present columns; `where` is the SQL after WHERE. Returns the number of rows changed.
    template <DescribedRow Row, class... Args>
    int update(const Partial<Row>& changes, std::string_view where, const Args&... args)
    {
        return updateMap(Row::table(), changes.columnMap(), [&] { return changes.text(); }, where,
                         {toSqlValue(args)...});
    }

    template <DescribedRow Row, class... Args>
    int remove(std::string_view where, const Args&... args)
    {
        return removeWhere(Row::table(), where, {toSqlValue(args)...});
    }

    // The two above with the arguments in a list, for IN lists whose length is known only at run time.
    template <DescribedRow Row>
    int updateWithList(const Partial<Row>& changes, std::string_view where, const std::vector<SqlValue>& args)
    {
        return updateMap(
            Row::table(), changes.columnMap(), [&] { return changes.text(); }, where, args);
    }
    template <DescribedRow Row>
    int removeWithList(std::string_view where, const std::vector<SqlValue>& args)
    {
        return removeWhere(Row::table(), where, args);
    }

    // ---- reads ----

    // SELECT every column of Row's table followed by `tail` ("WHERE ... ORDER BY ... LIMIT ...").
    template <DescribedRow Row, class... Args>
    std::vector<Row> select(std::string_view tail, const Args&... args)
    {
        std::vector<Row> rows;
        query(selectSql(Row::table(), tail), {toSqlValue(args)...}, [&](const SQLite::Statement& s) {
            rows.push_back(Row::table().read(s));
            return true;
        });
        return rows;
    }

    template <DescribedRow Row, class... Args>
    std::optional<Row> selectOne(std::string_view tail, const Args&... args)
    {
        std::optional<Row> row;
        query(selectSql(Row::table(), tail), {toSqlValue(args)...}, [&](const SQLite::Statement& s) {
            row = Row::table().read(s);
            return false;
        });
        return row;
    }

    // Any query; `onRow` gets each result row and returns whether it wants the next one.
    void query(std::string_view sql, const std::vector<SqlValue>& args,
               const std::function<bool(const SQLite::Statement&)>& onRow);

    // First column of the first row (a count, a sum); a missing row or a NULL gives `fallback`.
    template <class T, class... Args>
    T scalar(std::string_view sql, T fallback, const Args&... args)
    {
        T out = fallback;
        query(sql, {toSqlValue(args)...}, [&](const SQLite::Statement& s) {
            if (!s.getColumn(0).isNull()) {
                out = FieldTraits<T>::fromSql(s.getColumn(0));
            }
            return false;
        });
        return out;
    }

    // ---- raw statements: watched queries are NOT told (use for writes that must not wake them) ----
    template <class... Args>
    int execute(std::string_view sql, const Args&... args)
    {
        return executeRaw(sql, {toSqlValue(args)...});
    }

    // Runs `body` atomically: BEGIN/COMMIT at the outside, a SAVEPOINT when nested. Any exception rolls
    // back what the body wrote and propagates; the body's table changes then wake no watcher.
    template <class F>
    auto transaction(F&& body) -> std::invoke_result_t<F, Sql&>
    {
        begin();
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<F, Sql&>>) {
                body(*this);
                commit();
            } else {
                auto result = body(*this);
                commit();
                return result;
            }
        } catch (...) {
            rollback();
            throw;
        }
    }

    // Runs `body` all or nothing like transaction() when no transaction is open; inside one it joins it,
    // and the caller's rollback undoes it. For bodies whose failure ends the caller's transaction too: a
    // savepoint would copy every page the body touches into a side journal, and a sale pays for that.
    template <class F>
    auto atomically(F&& body) -> std::invoke_result_t<F, Sql&>
    {
        if (inTransaction()) {
            return body(*this);
        }
        return transaction(std::forward<F>(body));
    }

    bool inTransaction() const { return !m_savedChanges.empty(); }

    // Tells the watchers of a table that it changed (done by every mapped write above).
    void markChanged(const TableInfo& table);
    // The tables changed since the last call; called by the worker when nothing is left to roll back.
    std::set<std::string> takeChangedTables();

    SQLite::Database& database() { return m_database; }

private:
    // The row's text form is built only when there is something to refuse.
    template <class TextOf>
    std::int64_t insertMap(const TableInfo& table, const ColumnMap& values, bool upsert, TextOf textOf)
    {
        if (needsRefusal(table, values, true)) {
            checkIntegrity(table, values, true, textOf());
        }
        return writeInsert(table, values, upsert);
    }
    template <class TextOf>
    int updateMap(const TableInfo& table, const ColumnMap& values, TextOf textOf, std::string_view where,
                  const std::vector<SqlValue>& args)
    {
        if (needsRefusal(table, values, false)) {
            checkIntegrity(table, values, false, textOf());
        }
        return writeUpdate(table, values, where, args);
    }
    template <class TextOf>
    int insertMapOnConflict(const TableInfo& table, const ColumnMap& values, bool update, std::string_view condition,
                            TextOf textOf)
    {
        if (needsRefusal(table, values, true)) {
            checkIntegrity(table, values, true, textOf());
        }
        return writeInsertOnConflict(table, values, update, condition);
    }
    static bool needsRefusal(const TableInfo& table, const ColumnMap& values, bool isInsert);
    static std::string insertSql(const std::string& quotedTable, const ColumnMap& values, std::vector<SqlValue>& args);

    std::int64_t writeInsert(const TableInfo& table, const ColumnMap& values, bool upsert);
    void writeInsertInto(const std::string& quotedTable, const ColumnMap& values);
    // The number of rows written: 0 when the stored row stayed.
    int writeInsertOnConflict(const TableInfo& table, const ColumnMap& values, bool update, std::string_view condition);
    int writeUpdate(const TableInfo& table, const ColumnMap& values, std::string_view where,
                    const std::vector<SqlValue>& args);
    int removeWhere(const TableInfo& table, std::string_view where, const std::vector<SqlValue>& args);
    int executeRaw(std::string_view sql, const std::vector<SqlValue>& args);
    static std::string selectSql(const TableInfo& table, std::string_view tail);

    // Statements are prepared once per distinct text and reused: the same few run on every sale.
    struct CachedStatement {
        std::unique_ptr<SQLite::Statement> statement;
        bool busy = false;
    };
    // The use of one statement, bound and ready; resets it when done.
    class Lease {
    public:
        Lease(CachedStatement* cached, std::unique_ptr<SQLite::Statement> own);
        Lease(Lease&& other) noexcept : m_cached(std::exchange(other.m_cached, nullptr)), m_own(std::move(other.m_own))
        {
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Lease& operator=(Lease&&) = delete;
        ~Lease();
        SQLite::Statement& statement();

    private:
        CachedStatement* m_cached;
        std::unique_ptr<SQLite::Statement> m_own;
    };
    Lease prepare(std::string_view sql, const std::vector<SqlValue>& args);

    void begin();
    void commit();
    void rollback();

    SQLite::Database& m_database;
    std::unordered_map<std::string, CachedStatement> m_statements;
    std::set<std::string> m_changed;
    std::vector<std::set<std::string>> m_savedChanges;  // one per open transaction level
};

}  // namespace velbay
