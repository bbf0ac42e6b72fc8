/*
 * Keeps one row per id: keep() writes over the stored copy, while keepIfMissing() leaves an
 * existing one as it was.
 */
#include "core/db/daos/config_copies_dao.h"

namespace velbay {

std::optional<ConfigCopyRow> ConfigCopiesDao::find(const QString& id)
{
    return m_sql.selectOne<ConfigCopyRow>(R"(WHERE "id" = ?)", id);
}

void ConfigCopiesDao::keep(const ConfigCopyRow& row)
{
    m_sql.upsert(row);
}

bool ConfigCopiesDao::keepIfMissing(const ConfigCopyRow& row)
{
    return m_sql.insertIfMissing(Partial<ConfigCopyRow>::whole(row));
}

}  // namespace velbay
