/*
 * Keeps kitchen print marks until they are deleted by id.
 */
#include "core/db/daos/kitchen_print_marks_dao.h"

namespace velbay {

void KitchenPrintMarksDao::insert(const KitchenPrintMarkRow& row)
{
    m_sql.upsert(Partial<KitchenPrintMarkRow>::whole(row));
}

std::vector<KitchenPrintMarkRow> KitchenPrintMarksDao::all()
{
    // rowid settles the order of marks created in the same millisecond.
    return m_sql.select<KitchenPrintMarkRow>(R"(ORDER BY "created_at_utc_ms", rowid)");
}

int KitchenPrintMarksDao::deleteByIds(const QStringList& ids)
{
    int deleted = 0;
    for (const QString& id : ids) {
        // An unknown or repeated id adds 0 to the count.
        deleted += m_sql.remove<KitchenPrintMarkRow>(R"("id" = ?)", id);
    }
    return deleted;
}

}  // namespace velbay
