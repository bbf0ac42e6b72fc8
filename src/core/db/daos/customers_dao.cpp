#include "core/db/daos/customers_dao.h"

namespace velbay {

namespace {

// The phones that start with a prefix are those from the prefix up to, not including, the prefix with its
// last character one higher (text compares character by character). An empty prefix has no last
// character: every phone starts with it.
QString pastPrefix(const QString& prefix)
{
    if (prefix.isEmpty()) {
        return QString(QChar(0xFFFF));
    }
    QString past = prefix;
    past.back() = QChar(static_cast<char16_t>(past.back().unicode() + 1));
    return past;
}

}  // namespace

std::vector<CustomerRow> CustomersDao::searchByPhonePrefix(const QString& tenantId, const QString& prefix)
{
    const QString past = pastPrefix(prefix);
    const auto matches = m_sql.scalar<std::int64_t>(
        R"(SELECT count(*) FROM (SELECT 1 FROM "customers" INDEXED BY "customers_active_phone" WHERE )"
        R"("tenant_id" = ? AND "is_active" = 1 AND "phone" >= ? AND "phone" < ? LIMIT ?))",
        0, tenantId, prefix, past, manyPhoneMatches);
    const std::string tail = std::string(matches < manyPhoneMatches ? R"(INDEXED BY "customers_active_phone")"
                                                                    : R"(INDEXED BY "customers_active_name")") +
                             R"( WHERE "tenant_id" = ? AND "is_active" = 1 AND "phone" >= ? AND "phone" < ? )"
                             R"(ORDER BY "name" ASC LIMIT ?)";
    return m_sql.select<CustomerRow>(tail, tenantId, prefix, past, searchLimit);
}

std::vector<CustomerRow> CustomersDao::listRecent(const QString& tenantId)
{
    return m_sql.select<CustomerRow>(
        R"(WHERE "tenant_id" = ? AND "is_active" = 1 ORDER BY "updated_at_utc_ms" DESC LIMIT ?)", tenantId,
        recentLimit);
}

std::optional<CustomerRow> CustomersDao::findById(const QString& id)
{
    return m_sql.selectOne<CustomerRow>(R"(WHERE "id" = ?)", id);
}

void CustomersDao::upsert(const CustomerRow& row)
{
    m_sql.upsert(row);
}

}  // namespace velbay
