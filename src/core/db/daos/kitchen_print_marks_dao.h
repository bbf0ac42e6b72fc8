#pragma once

#include "core/db/sql.h"
#include "core/db/tables/kitchen_print_marks_table.h"

#include <QStringList>

#include <vector>

namespace velbay {

class KitchenPrintMarksDao {
public:
    explicit KitchenPrintMarksDao(Sql& sql) : m_sql(sql) {}

    void insert(const KitchenPrintMarkRow& row);
    // Every mark, in the order the sends wrote them.
    std::vector<KitchenPrintMarkRow> all();
    // Rows deleted.
    int deleteByIds(const QStringList& ids);

private:
    Sql& m_sql;
};

}  // namespace velbay
