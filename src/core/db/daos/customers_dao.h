#pragma once

#include "core/db/sql.h"
#include "core/db/tables/customers_table.h"

#include <optional>
#include <vector>

namespace velbay {

class CustomersDao {
public:
    static constexpr int searchLimit = 10;
    static constexpr int recentLimit = 25;
    // Fewer customers than this share a phone prefix: they are found through the phones and sorted by
    // name. From here on, walking the names in order meets ten of them sooner (within about a hundredth of
    // the tenant's customers when they are spread over the names).
    static constexpr int manyPhoneMatches = 1000;

    explicit CustomersDao(Sql& sql) : m_sql(sql) {}

    // Active customers of the tenant whose phone starts with `prefix` (taken literally: "%" and "_" are
    // plain characters), by name, at most 10. Phones hold digits only, so the prefix is compared exactly.
    std::vector<CustomerRow> searchByPhonePrefix(const QString& tenantId, const QString& prefix);
    // Active customers of the tenant, most recently updated first, at most 25.
    std::vector<CustomerRow> listRecent(const QString& tenantId);
    std::optional<CustomerRow> findById(const QString& id);
    // Insert, or update by id; a null e-mail never clears a stored one.
    void upsert(const CustomerRow& row);

private:
    Sql& m_sql;
};

}  // namespace velbay
