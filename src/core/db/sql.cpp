/*
 * Turns column maps and SQL text into prepared SQLite statements and runs them on one borrowed
 * connection. The write functions assemble text with ? marks, collect the values in the same order
 * and pass both to prepare(), which returns a Lease on a statement cached by its text. Writes that
 * take a TableInfo note its name in m_changed for takeChangedTables(); raw statements and writes
 * into a named copy do not. begin(), commit() and rollback() keep snapshots of that set in
 * m_savedChanges, whose depth also decides between a transaction and a savepoint.
 */
#include "core/db/sql.h"

#include <sqlite3.h>

namespace velbay {
namespace {

// Names the same columns as the insert, so a column absent from the map keeps its stored value.
// The new values come from SQLite's "excluded" row, the one offered for insert, so the clause adds
// no arguments to bind.
std::string updateFromExcluded(const ColumnMap& values)
{
    std::string sql = " ON CONFLICT(\"id\") DO UPDATE SET ";
    bool first = true;
    for (const auto& entry : values) {
        sql += (first ? "" : ", ") + entry.first->quotedName() + " = excluded." + entry.first->quotedName();
        first = false;
    }
    return sql;
}

}  // namespace

Sql::Sql(SQLite::Database& database) : m_database(database) {}

Sql::~Sql() = default;

// A cheap yes or no by the same rules as checkIntegrity(), which builds the message. The two must
// agree: a row passed here never reaches that check.
bool Sql::needsRefusal(const TableInfo& table, const ColumnMap& values, bool isInsert)
{
    for (const auto& [column, value] : values) {
        if (!column->nullable && std::holds_alternative<std::nullptr_t>(value)) {
            return true;
        }
    }
    if (!isInsert) {
        return false;
    }
    for (const auto& column : table.columns()) {
        if (column.requiredOnInsert()) {
            bool present = false;
            for (const auto& entry : values) {
                // Columns are matched by address, so the map's keys must point into this table's
                // own column list, not at copies.
                present = present || entry.first == &column;
            }
            if (!present) {
                return true;
            }
        }
    }
    return false;
}

Sql::Lease::Lease(CachedStatement* cached, std::unique_ptr<SQLite::Statement> own)
    : m_cached(cached), m_own(std::move(own))
{
}

// tryReset() returns an error code instead of throwing, as a destructor must not throw. The slot
// is marked free only after the reset, so the next user finds it ready to bind.
Sql::Lease::~Lease()
{
    if (m_cached == nullptr && !m_own) {
        return;  // moved from
    }
    statement().tryReset();  // releases any read it still holds
    if (m_cached != nullptr) {
        m_cached->busy = false;
    }
}

SQLite::Statement& Sql::Lease::statement()
{
    return m_cached != nullptr ? *m_cached->statement : *m_own;
}

Sql::Lease Sql::prepare(std::string_view sql, const std::vector<SqlValue>& args)
{
    // Rehashing an unordered_map does not move its elements, so a lease's pointer to its slot
    // stays valid while nested queries add others.
    auto& slot = m_statements[std::string(sql)];
    // A statement still stepping (the same query issued from inside its own row callback) gets a twin.
    std::optional<Lease> lease;
    if (!slot.statement) {
        slot.statement = std::make_unique<SQLite::Statement>(m_database, std::string(sql));
    }
    if (slot.busy) {
        lease.emplace(nullptr, std::make_unique<SQLite::Statement>(m_database, std::string(sql)));
    } else {
        slot.busy = true;
        lease.emplace(&slot, nullptr);
    }
    auto& statement = lease->statement();
    // SQLite keeps bindings across a reset, so the values of the previous use are cleared first.
    statement.clearBindings();
    for (std::size_t i = 0; i < args.size(); ++i) {
        // SQLite numbers parameters from 1: args[0] goes to the first ? mark.
        bindValue(statement, static_cast<int>(i) + 1, args[i]);
    }
    // The move empties the local lease, so its destructor does nothing and the slot stays busy
    // until the caller's lease ends.
    return std::move(*lease);
}

std::string Sql::insertSql(const std::string& quotedTable, const ColumnMap& values, std::vector<SqlValue>& args)
{
    std::string sql = "INSERT INTO " + quotedTable;
    args.reserve(values.size());
    if (values.empty()) {
        return sql + " DEFAULT VALUES";
    }
    std::string names;
    std::string marks;
    // Names, marks and arguments grow in one pass, which keeps the nth mark, name and value
    // together.
    for (const auto& [column, value] : values) {
        names += (names.empty() ? "" : ", ") + column->quotedName();
        marks += marks.empty() ? "?" : ", ?";
        args.push_back(value);
    }
    return sql + " (" + names + ") VALUES (" + marks + ")";
}

std::int64_t Sql::writeInsert(const TableInfo& table, const ColumnMap& values, bool upsert)
{
    std::vector<SqlValue> args;
    std::string sql = insertSql(table.quotedName(), values, args);
    // SQLite's DEFAULT VALUES form takes no ON CONFLICT clause, so an empty map stays a plain
    // insert.
    if (upsert && !values.empty()) {
        sql += updateFromExcluded(values);
    }
    auto lease = prepare(sql, args);
    auto& statement = lease.statement();
    statement.exec();
    markChanged(table);
    return m_database.getLastInsertRowid();
}

void Sql::writeInsertInto(const std::string& quotedTable, const ColumnMap& values)
{
    std::vector<SqlValue> args;
    // args is passed by reference and insertSql() fills it before prepare() starts, so the values
    // are there to bind.
    auto lease = prepare(insertSql(quotedTable, values, args), args);
    lease.statement().exec();
}

int Sql::writeInsertOnConflict(const TableInfo& table, const ColumnMap& values, bool update, std::string_view condition)
{
    std::vector<SqlValue> args;
    std::string sql = insertSql(table.quotedName(), values, args);
    if (update && !values.empty()) {
        sql += updateFromExcluded(values);
        if (!condition.empty()) {
            sql += " WHERE ";
            sql += condition;
        }
    } else {
        sql += " ON CONFLICT(\"id\") DO NOTHING";
    }
    auto lease = prepare(sql, args);
    const int changes = lease.statement().exec();
    if (changes > 0) {
        markChanged(table);
    }
    return changes;
}

int Sql::writeUpdate(const TableInfo& table, const ColumnMap& values, std::string_view where,
                     const std::vector<SqlValue>& whereArgs)
{
    if (values.empty()) {
        return 0;
    }
    std::string sql = "UPDATE " + table.quotedName() + " SET ";
    std::vector<SqlValue> args;
    args.reserve(values.size() + whereArgs.size());
    for (const auto& [column, value] : values) {
        // args doubles as the first-column test, so the WHERE arguments may join it only after
        // this loop.
        sql += (args.empty() ? "" : ", ") + column->quotedName() + " = ?";
        args.push_back(value);
    }
    if (!where.empty()) {
        sql += " WHERE ";
        sql += where;
    }
    // Marks are bound by position: with two set columns and one WHERE argument, the latter is the
    // third. The condition must use its marks in the order of whereArgs.
    args.insert(args.end(), whereArgs.begin(), whereArgs.end());
    auto lease = prepare(sql, args);
    auto& statement = lease.statement();
    const int changes = statement.exec();
    markChanged(table);
    return changes;
}

int Sql::removeWhere(const TableInfo& table, std::string_view where, const std::vector<SqlValue>& args)
{
    std::string sql = "DELETE FROM " + table.quotedName();
    // An empty condition deletes every row of the table.
    if (!where.empty()) {
        sql += " WHERE ";
        sql += where;
    }
    auto lease = prepare(sql, args);
    auto& statement = lease.statement();
    const int changes = statement.exec();
    markChanged(table);
    return changes;
}

int Sql::executeRaw(std::string_view sql, const std::vector<SqlValue>& args)
{
    auto lease = prepare(sql, args);
    auto& statement = lease.statement();
    return statement.exec();
}

void Sql::query(std::string_view sql, const std::vector<SqlValue>& args,
                const std::function<bool(const SQLite::Statement&)>& onRow)
{
    auto lease = prepare(sql, args);
    auto& statement = lease.statement();
    // Stopping early or an exception from onRow leaves the statement mid-read; the lease's
    // destructor resets it either way.
    while (statement.executeStep()) {
        if (!onRow(statement)) {
            break;
        }
    }
}

std::string Sql::selectSql(const TableInfo& table, std::string_view tail)
{
    std::string sql = "SELECT " + table.selectList() + " FROM " + table.quotedName();
    if (!tail.empty()) {
        sql += ' ';
        sql += tail;
    }
    return sql;
}

void Sql::markChanged(const TableInfo& table)
{
    m_changed.insert(table.name());
}

std::set<std::string> Sql::takeChangedTables()
{
    return std::exchange(m_changed, {});
}

void Sql::begin()
{
    const auto depth = m_savedChanges.size();
    // IMMEDIATE takes the write lock at once, where the busy timeout waits for another program's lock. A
    // deferred transaction that read first could not wait: SQLite refuses the later upgrade at once.
    m_database.exec(depth == 0 ? std::string("BEGIN IMMEDIATE") : "SAVEPOINT level" + std::to_string(depth));
    // Saved only once the statement has succeeded: transaction() calls begin() outside its try
    // block, so a failed begin must leave no level behind.
    m_savedChanges.push_back(m_changed);
}

void Sql::commit()
{
    // The level being closed is one below the stack's size, which gives the name begin() used:
    // with two levels open this is 1, hence level1.
    const auto depth = m_savedChanges.size() - 1;
    m_database.exec(depth == 0 ? std::string("COMMIT") : "RELEASE level" + std::to_string(depth));
    // Popped after the statement, so that a failed COMMIT still leaves the entry rollback() needs.
    // m_changed is kept, so an inner level's changes pass to the outer one.
    m_savedChanges.pop_back();
}

void Sql::rollback()
{
    const auto depth = m_savedChanges.size() - 1;
    try {
        if (depth == 0) {
            // A failed COMMIT may already have ended the transaction; ROLLBACK then has nothing to do.
            if (sqlite3_get_autocommit(m_database.getHandle()) == 0) {
                m_database.exec("ROLLBACK");
            }
        } else {
            const std::string name = "level" + std::to_string(depth);
            // ROLLBACK TO undoes the writes but leaves the savepoint open; RELEASE then removes
            // it.
            m_database.exec("ROLLBACK TO " + name);
            m_database.exec("RELEASE " + name);
        }
    } catch (const SQLite::Exception&) {
        // The body's own error is the one the caller needs to see.
    }
    // Forgets the tables noted since this level began, while those noted by outer levels remain.
    m_changed = std::move(m_savedChanges.back());
    m_savedChanges.pop_back();
}

}  // namespace velbay
