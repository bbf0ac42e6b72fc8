#pragma once

#include "core/db/sql.h"
#include "core/db/tables/config_copies_table.h"

#include <optional>

namespace velbay {

class ConfigCopiesDao {
public:
    explicit ConfigCopiesDao(Sql& sql) : m_sql(sql) {}

    std::optional<ConfigCopyRow> find(const QString& id);
    // The copy of a document read just now: replaces the one kept before.
    void keep(const ConfigCopyRow& row);
    // A copy from an older place of keeping: stored only when no copy is kept yet, since a kept one was
    // read more recently. Answers whether it went in.
    bool keepIfMissing(const ConfigCopyRow& row);

private:
    Sql& m_sql;
};

}  // namespace velbay
