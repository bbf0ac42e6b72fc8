#include "core/db/daos/customers_dao.h"

namespace velbay {

namespace {

// LIKE treats "%" and "_" as wildcards; the escape character makes them, and itself, plain again.
QString likePrefixPattern(const QString& prefix)
{
    QString pattern;
    pattern.reserve(prefix.size() + 1);
    for (const QChar ch : prefix) {
        if (ch == u'\\' || ch == u'%' || ch == u'_') {
            pattern += u'\\';
        }
        pattern += ch;
    }
    return pattern + u'%';
}

}  // namespace

std::vector<CustomerRow> CustomersDao::searchByPhonePrefix(const QString& tenantId, const QString& prefix)
{
    return m_sql.select<CustomerRow>(
        R"(WHERE "tenant_id" = ? AND "is_active" = 1 AND "phone" LIKE ? ESCAPE '\' ORDER BY "name" ASC LIMIT ?)",
        tenantId, likePrefixPattern(prefix), searchLimit);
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
