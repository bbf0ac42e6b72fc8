#include "core/db/file_rescue.h"

#include "core/db/schema.h"
#include "core/db/tables/order_items_table.h"
#include "core/db/tables/orders_table.h"
#include "core/db/tables/sync_queue_table.h"

#include <SQLiteCpp/Database.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <limits>
#include <unordered_set>

namespace velbay {
namespace {

using RescueValues = std::vector<SqlValue>;

SqlValue rescueValueOf(const SQLite::Column& column)
{
    switch (column.getType()) {
    case SQLITE_INTEGER:
        return column.getInt64();
    case SQLITE_FLOAT:
        return column.getDouble();
    case SQLITE_NULL:
        return nullptr;
    default:
        return QString::fromUtf8(static_cast<const char*>(column.getBlob()), column.getBytes());
    }
}

std::vector<std::string> rescueColumnsOf(SQLite::Database& file, const std::string& table)
{
    std::vector<std::string> columns;
    SQLite::Statement statement(file, "SELECT name FROM pragma_table_info(?) ORDER BY cid");
    statement.bind(1, table);
    while (statement.executeStep()) {
        columns.push_back(statement.getColumn(0).getString());
    }
    return columns;
}

std::string rescueQuoted(const std::string& name)
{
    return '"' + name + '"';
}

void bindRescueArguments(SQLite::Statement& statement, const std::vector<SqlValue>& arguments)
{
    int index = 1;
    for (const SqlValue& argument : arguments) {
        bindValue(statement, index++, argument);
    }
}

// The rows of `table` in the damaged file that `condition` (empty: every row) holds for, counted through
// the first of its indexes that reads whole: a damaged page of the table itself hides no index entry. None
// when no index reads (or the table has none).
std::optional<int> rescueCountThroughAnIndex(SQLite::Database& damaged, const std::string& table,
                                             const std::string& condition, const std::vector<SqlValue>& arguments)
{
    std::vector<std::string> indexes;
    try {
        SQLite::Statement names(damaged, "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ?");
        names.bind(1, table);
        while (names.executeStep()) {
            indexes.push_back(names.getColumn(0).getString());
        }
    } catch (const SQLite::Exception&) {
        return std::nullopt;
    }
    for (const std::string& index : indexes) {
        try {
            // An index that cannot answer the condition (a partial index of another one) fails to prepare.
            SQLite::Statement count(damaged, "SELECT count(*) FROM " + rescueQuoted(table) + " INDEXED BY " +
                                                 rescueQuoted(index) +
                                                 (condition.empty() ? std::string() : " WHERE " + condition));
            bindRescueArguments(count, arguments);
            if (count.executeStep()) {
                return count.getColumn(0).getInt();
            }
        } catch (const SQLite::Exception&) {
            // damaged too, or of no use for the condition: the next one
        }
    }
    return std::nullopt;
}

// One table of the damaged file read by rowid, never through an index (a damaged index page would hide
// every row behind it): forwards from the first row, stepping over each stretch that cannot be read in
// ever larger steps until a row reads again, then backwards from the last row down to the first damage,
// so that the rows just past a damaged stretch that a step overshot are read too. Each wanted row that
// reads is handed to the sink once.
class RescueTableScan {
public:
    using Sink = std::function<void(std::int64_t rowid, const RescueValues& values)>;

    RescueTableScan(SQLite::Database& damaged, const std::string& table, const std::vector<std::string>& columns,
                    const std::string& wanted, std::vector<SqlValue> arguments)
        : m_damaged(damaged), m_columnCount(static_cast<int>(columns.size())), m_arguments(std::move(arguments))
    {
        m_select = "SELECT rowid";
        m_select += wanted.empty() ? ", 1" : ", (" + wanted + ")";
        for (const std::string& column : columns) {
            m_select += ", " + rescueQuoted(column);
        }
        m_select += " FROM " + rescueQuoted(table) + " NOT INDEXED WHERE rowid ";
    }

    void run(const Sink& sink)
    {
        // The till never gives a row a rowid below 1.
        constexpr std::int64_t last = std::numeric_limits<std::int64_t>::max();
        const std::optional<std::int64_t> firstDamage = pass(true, 0, last, sink);
        if (firstDamage) {
            pass(false, last, *firstDamage, sink);
        }
    }

    bool complete() const { return m_complete; }

private:
    // Reads from `start` to `stop` (both exclusive) in one direction; answers the last rowid read before
    // the first damage met, if one was met.
    std::optional<std::int64_t> pass(bool forwards, std::int64_t start, std::int64_t stop, const Sink& sink)
    {
        const std::string select =
            m_select + (forwards ? "> ? AND rowid < ? ORDER BY rowid ASC" : "< ? AND rowid > ? ORDER BY rowid DESC");
        std::optional<std::int64_t> firstDamage;
        std::int64_t from = start;  // the last rowid read or stepped over
        std::int64_t step = 1;
        while (true) {
            std::optional<std::int64_t> current;
            try {
                SQLite::Statement statement(m_damaged, select);
                bindRescueArguments(statement, m_arguments);
                const int bound = static_cast<int>(m_arguments.size());
                statement.bind(bound + 1, from);
                statement.bind(bound + 2, stop);
                while (statement.executeStep()) {
                    current = statement.getColumn(0).getInt64();
                    if (statement.getColumn(1).getInt() != 0) {
                        RescueValues values;
                        values.reserve(static_cast<std::size_t>(m_columnCount));
                        for (int column = 0; column < m_columnCount; ++column) {
                            values.push_back(rescueValueOf(statement.getColumn(column + 2)));
                        }
                        // Only the rows past the first damage can be met twice, the second time backwards.
                        const bool first = !m_damageMet || m_read.insert(*current).second;
                        if (first) {
                            sink(*current, values);
                        }
                    }
                    from = *current;
                    current.reset();
                    step = 1;
                }
                return firstDamage;
            } catch (const SQLite::Exception&) {
                m_complete = false;
                m_damageMet = true;
                if (!firstDamage) {
                    firstDamage = from;
                }
                if (current) {
                    from = *current;  // this row's own values do not read: the next one may
                    continue;
                }
                // Past the damaged stretch in doubling steps; a step that leaves the rowid range ends the pass.
                const bool beyond = forwards ? from > stop - step : from < stop + step;
                if (beyond || step > (std::int64_t{1} << 48)) {
                    return firstDamage;
                }
                from = forwards ? from + step : from - step;
                step *= 2;
            }
        }
    }

    SQLite::Database& m_damaged;
    std::string m_select;
    int m_columnCount = 0;
    std::vector<SqlValue> m_arguments;
    std::unordered_set<std::int64_t> m_read;
    bool m_damageMet = false;
    bool m_complete = true;
};

// What is read of one table: its rows that are wanted, and the rows its count through an index is of.
struct RescuePlan {
    std::string wanted;  // SQL over the row; empty for every row
    std::vector<SqlValue> arguments;
    bool countWanted = false;  // the lost rows are the wanted ones not copied, else every row not copied
};

// The day's highest order number of each branch, as the damaged file kept it (core/db/schema.cpp), carried
// into the new file: the orders that carried the highest numbers may be on a damaged page, yet the numbers
// were given, and their sales may still be on their way to the cloud. The kept number is the highest of all
// the day's orders, so of the surviving ones too. A kept number that does not read leaves the new file
// counting the surviving orders.
void carryDailyNumbers(SQLite::Database& damaged, Sql& fresh)
{
    struct Kept {
        std::string branchId;
        std::int64_t dayStart = 0;
        std::int64_t highest = 0;
    };
    std::vector<Kept> kept;
    try {
        SQLite::Statement read(damaged,
                               R"(SELECT "branch_id", "day_start_utc_ms", "highest" FROM "daily_order_numbers")");
        while (read.executeStep()) {
            kept.push_back({read.getColumn(0).getString(), read.getColumn(1).getInt64(), read.getColumn(2).getInt64()});
        }
    } catch (const SQLite::Exception&) {
        return;  // a file from before the kept numbers, or their page is damaged
    }
    SQLite::Statement write(fresh.database(),
                            R"(INSERT INTO "daily_order_numbers" ("branch_id", "day_start_utc_ms", "highest") )"
                            R"(VALUES (?, ?, ?) ON CONFLICT("branch_id") DO UPDATE SET )"
                            R"("highest" = max("highest", excluded."highest") )"
                            R"(WHERE "day_start_utc_ms" = excluded."day_start_utc_ms")");
    for (const Kept& row : kept) {
        try {
            write.tryReset();
            write.clearBindings();
            write.bind(1, row.branchId);
            write.bind(2, row.dayStart);
            write.bind(3, row.highest);
            write.exec();
        } catch (const SQLite::Exception&) {
            // a value read wrongly from a damaged page: that branch counts its surviving orders
        }
    }
}

}  // namespace

int RescuedRecords::copied(std::string_view table) const
{
    const auto found =
        std::find_if(tables.begin(), tables.end(), [table](const RescuedTable& t) { return t.table == table; });
    return found == tables.end() ? 0 : found->copied;
}

std::vector<RescuedTable> RescuedRecords::losses() const
{
    std::vector<RescuedTable> lost;
    std::copy_if(tables.begin(), tables.end(), std::back_inserter(lost),
                 [](const RescuedTable& t) { return t.lost != 0; });
    return lost;
}

RescuedRecords rescueRecords(const QString& damagedPath, Sql& fresh)
{
    RescuedRecords rescued;
    std::unique_ptr<SQLite::Database> damaged;
    try {
        damaged = std::make_unique<SQLite::Database>(damagedPath.toStdString(), SQLite::OPEN_READONLY);
    } catch (const SQLite::Exception&) {
        rescued.complete = false;  // the file does not open at all
    }
    const std::string& orders = OrderRow::table().name();
    const std::string& orderItems = OrderItemRow::table().name();
    const std::string& queue = SyncQueueRow::table().name();
    nlohmann::json savedOrders = nlohmann::json::array();

    fresh.transaction([&](Sql& sql) {
        for (const TableInfo* entity : allSchemaEntities()) {
            RescuedTable& result = rescued.tables.emplace_back();
            result.table = entity->name();
            if (!damaged) {
                result.lost.reset();
                continue;
            }
            RescuePlan plan;
            if (result.table == queue) {
                // Rows already sent are of no further use; the others still have to reach the cloud.
                plan = {R"("status" <> ?)", {toSqlValue(SyncStatusText::done)}, true};
            } else if (result.table == orderItems) {
                // A line whose order could not be read has nothing to belong to: it is lost with its order.
                plan = {R"("order_id" IN (SELECT "value" FROM json_each(?)))",
                        {toSqlValue(QString::fromStdString(savedOrders.dump()))},
                        false};
            }
            std::vector<std::string> columns;
            try {
                const std::vector<std::string> damagedColumns = rescueColumnsOf(*damaged, result.table);
                for (const std::string& column : rescueColumnsOf(sql.database(), result.table)) {
                    if (std::find(damagedColumns.begin(), damagedColumns.end(), column) != damagedColumns.end()) {
                        columns.push_back(column);
                    }
                }
            } catch (const SQLite::Exception&) {
                rescued.complete = false;  // the damaged file's schema does not read
                result.lost.reset();
                continue;
            }
            if (columns.empty()) {
                continue;  // a table the damaged file never had
            }
            std::string insert = "INSERT INTO " + rescueQuoted(result.table) + " (rowid";
            std::string marks = "?";
            for (const std::string& column : columns) {
                insert += ", " + rescueQuoted(column);
                marks += ", ?";
            }
            insert += ") VALUES (" + marks + ")";
            SQLite::Statement write(sql.database(), insert);
            const auto idColumn = std::find(columns.begin(), columns.end(), "id") - columns.begin();
            int refused = 0;
            const auto keep = [&](std::int64_t rowid, const RescueValues& values) {
                // A row the new file refuses (a value read wrongly from a damaged page) is left out, not the rest.
                try {
                    write.tryReset();
                    write.clearBindings();
                    write.bind(1, rowid);
                    for (int index = 0; index < static_cast<int>(values.size()); ++index) {
                        bindValue(write, index + 2, values[static_cast<std::size_t>(index)]);
                    }
                    write.exec();
                    ++result.copied;
                    if (result.table == orders && idColumn < static_cast<std::ptrdiff_t>(values.size())) {
                        if (const auto* id = std::get_if<QString>(&values[static_cast<std::size_t>(idColumn)])) {
                            savedOrders.push_back(id->toStdString());
                        }
                    }
                } catch (const SQLite::Exception&) {
                    ++refused;
                }
            };
            RescueTableScan scan(*damaged, result.table, columns, plan.wanted, plan.arguments);
            scan.run(keep);
            rescued.complete = rescued.complete && scan.complete() && refused == 0;
            if (scan.complete()) {
                result.lost = refused;
            } else {
                const std::optional<int> stored =
                    plan.countWanted ? rescueCountThroughAnIndex(*damaged, result.table, plan.wanted, plan.arguments)
                                     : rescueCountThroughAnIndex(*damaged, result.table, {}, {});
                result.lost = stored ? std::optional<int>(std::max(0, *stored - result.copied)) : std::nullopt;
            }
            if (result.table == orderItems && scan.complete() && !plan.countWanted) {
                // The lines left behind with their orders are lost too, though the table read whole.
                if (const auto stored = rescueCountThroughAnIndex(*damaged, result.table, {}, {})) {
                    result.lost = std::max(0, *stored - result.copied);
                }
            }
        }
        if (damaged) {
            carryDailyNumbers(*damaged, sql);
        }
    });
    return rescued;
}

}  // namespace velbay
