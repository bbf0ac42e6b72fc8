/*
 * Maps the config_copies table to ConfigCopyRow.
 */
#include "core/db/tables/config_copies_table.h"

namespace velbay {

const Table<ConfigCopyRow>& ConfigCopyRow::table()
{
    // The inner quotes make '{}' an SQL text literal. With that default a partial insert may omit
    // fields_json, but it must still state document_exists.
    static const Table<ConfigCopyRow> table{
        "config_copies",
        QStringLiteral("ConfigCopyRow"),
        QStringLiteral("ConfigCopiesCompanion"),
        {
            column("id", &ConfigCopyRow::id),
            column("tenant_id", &ConfigCopyRow::tenantId),
            column("document_exists", &ConfigCopyRow::documentExists),
            column("fields_json", &ConfigCopyRow::fieldsJson, {.defaultSql = "'{}'"}),
        },
    };
    return table;
}

}  // namespace velbay
