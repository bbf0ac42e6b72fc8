#include "core/db/schema.h"

#include "core/db/tables/sync_queue_table.h"

namespace velbay {

namespace {

bool tableExists(Sql& sql, const TableInfo& table)
{
    return sql.scalar<std::int64_t>("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?", 0,
                                    QString::fromStdString(table.name())) > 0;
}

bool columnExists(Sql& sql, const TableInfo& table, const std::string& column)
{
    return sql.scalar<std::int64_t>("SELECT count(*) FROM pragma_table_info(?) WHERE name = ?", 0,
                                    QString::fromStdString(table.name()), QString::fromStdString(column)) > 0;
}

void createTable(Sql& sql, const TableInfo& table)
{
    sql.execute(table.createStatement());
}

void apply(Sql& sql, const SchemaAction& action)
{
    if (action.addedColumn.empty()) {
        createTable(sql, *action.table);
    } else if (!columnExists(sql, *action.table, action.addedColumn)) {
        sql.execute(action.table->addColumnStatement(action.addedColumn));
    }
}

}  // namespace

const std::vector<const TableInfo*>& allSchemaEntities()
{
    static const std::vector<const TableInfo*> tables{
        &SyncQueueRow::table(),
    };
    return tables;
}

const std::vector<UpgradeStep>& upgradeSteps()
{
    static const std::vector<UpgradeStep> steps{};
    return steps;
}

void runVersionHandshake(Sql& sql, const std::vector<const TableInfo*>& tables, const std::vector<UpgradeStep>& steps)
{
    const auto stored = sql.scalar<std::int64_t>("PRAGMA user_version", 0);
    if (stored == 0) {
        for (const auto* table : tables) {
            createTable(sql, *table);
        }
    } else if (stored < schemaVersion) {
        for (const auto& step : steps) {
            if (stored < step.version) {
                for (const auto& action : step.actions) {
                    apply(sql, action);
                }
            }
        }
    }
    if (stored < schemaVersion) {
        sql.execute("PRAGMA user_version = " + std::to_string(schemaVersion));
    }
    for (const auto* table : tables) {
        if (!table->indexes().empty() && tableExists(sql, *table)) {
            for (const auto& statement : table->createIndexStatements()) {
                sql.execute(statement);
            }
        }
    }
}

}  // namespace velbay
