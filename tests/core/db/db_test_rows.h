#pragma once

// Small builders and helpers shared by the table tests.

#include "core/db/tables/orders_table.h"
#include "core/db/watched_query.h"

#include <QTest>

#include <cstdint>
#include <vector>

namespace velbay::test {

// Collects every value a watched query emits.
template <class T>
struct Emissions {
    explicit Emissions(Watched<T>& watched)
    {
        QObject::connect(&watched, &WatchedQuery::changed, &watched,
                         [this, &watched] { values.push_back(watched.value()); });
    }
    bool waitFor(std::size_t count)
    {
        return QTest::qWaitFor([&] { return values.size() >= count; }, 10000);
    }
    const T& last() const { return values.back(); }
    std::vector<T> values;
};

// A whole order row with every required value; tests change what they look at.
inline OrderRow orderRow(const QString& id, std::int64_t createdAt = 1000)
{
    OrderRow row;
    row.id = id;
    row.tenantId = QStringLiteral("t1");
    row.branchId = QStringLiteral("b1");
    row.status = QStringLiteral("paid");
    row.cashierId = QStringLiteral("c1");
    row.shiftId = QStringLiteral("s1");
    row.createdAtUtcMs = createdAt;
    row.updatedAtUtcMs = createdAt;
    return row;
}

template <class Row>
std::vector<QString> idsOf(const std::vector<Row>& rows)
{
    std::vector<QString> ids;
    for (const auto& row : rows) {
        ids.push_back(row.id);
    }
    return ids;
}

}  // namespace velbay::test
