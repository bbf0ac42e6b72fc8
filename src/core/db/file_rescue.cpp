#include "core/db/file_rescue.h"

#include "core/db/tables/order_items_table.h"
#include "core/db/tables/orders_table.h"
#include "core/db/tables/sync_queue_table.h"

#include <SQLiteCpp/Database.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <set>
#include <string_view>
#include <vector>

namespace velbay {
namespace {

struct RescueScan {
    template <class Row>
    std::vector<Row> readableRows(SQLite::Database& damaged, const std::string& where, const SqlValue& argument)
    {
        std::vector<Row> rows;
        std::set<QString> seen;
        for (const char* order : {"ASC", "DESC"}) {
            const std::string sql = "SELECT " + Row::table().selectList() + " FROM " + Row::table().quotedName() +
                                    " WHERE " + where + " ORDER BY rowid " + order;
            try {
                SQLite::Statement statement(damaged, sql);
                bindValue(statement, 1, argument);
                while (statement.executeStep()) {
                    Row row = Row::table().read(statement);
                    if (seen.insert(row.id).second) {
                        rows.push_back(std::move(row));
                    }
                }
                if (order == std::string_view("ASC")) {
                    return rows;  // read whole from the first end: nothing is hidden
                }
            } catch (const std::exception&) {
                complete = false;  // the other end may still reach the rows behind the damage
            }
        }
        return rows;
    }

    bool complete = true;
};

}  // namespace

RescuedRecords rescueRecords(const QString& damagedPath, Sql& fresh, std::int64_t ordersSinceMs)
{
    RescueScan scan;
    std::vector<SyncQueueRow> queue;
    std::vector<OrderRow> orders;
    std::vector<OrderItemRow> items;
    try {
        SQLite::Database damaged(damagedPath.toStdString(), SQLite::OPEN_READONLY);
        queue = scan.readableRows<SyncQueueRow>(damaged, "\"status\" <> ?", toSqlValue(SyncStatusText::done));
        orders = scan.readableRows<OrderRow>(damaged, "\"created_at_utc_ms\" >= ?", toSqlValue(ordersSinceMs));
        // The lines of the orders read, named by id: lines whose order could not be read have nothing to
        // belong to, and the orders table is not read again where it may be damaged.
        nlohmann::json orderIds = nlohmann::json::array();
        for (const OrderRow& order : orders) {
            orderIds.push_back(order.id.toStdString());
        }
        items = scan.readableRows<OrderItemRow>(damaged, "\"order_id\" IN (SELECT \"value\" FROM json_each(?))",
                                                toSqlValue(QString::fromStdString(orderIds.dump())));
    } catch (const std::exception&) {
        scan.complete = false;  // the file does not open at all
    }

    RescuedRecords rescued;
    // A row the new file refuses (a value read wrongly from a damaged page) is left out, not the rest.
    const auto keep = [&rescued](Sql& sql, const auto& row, int& count) {
        try {
            sql.upsert(row);
            ++count;
        } catch (const std::exception&) {
            rescued.complete = false;
        }
    };
    fresh.transaction([&](Sql& sql) {
        for (const SyncQueueRow& row : queue) {
            keep(sql, row, rescued.queueRows);
        }
        for (const OrderRow& order : orders) {
            keep(sql, order, rescued.orders);
        }
        for (const OrderItemRow& item : items) {
            keep(sql, item, rescued.orderItems);
        }
    });
    rescued.complete = rescued.complete && scan.complete;
    return rescued;
}

}  // namespace velbay
