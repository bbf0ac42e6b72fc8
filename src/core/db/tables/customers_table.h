#pragma once

#include "core/db/table.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velbay {

// A customer of the tenant (shared by its branches), created and updated on the till; never deleted.
struct CustomerRow {
    QString id;
    QString tenantId;
    QString name;
    QString phone;  // ASCII digits only
    std::optional<QString> email;
    std::int64_t loyaltyPoints = 0;
    std::int64_t totalSpentPiastres = 0;
    std::int64_t orderCount = 0;
    bool isActive = true;
    std::int64_t createdAtUtcMs = 0;
    std::int64_t updatedAtUtcMs = 0;

    bool operator==(const CustomerRow&) const = default;
    static const Table<CustomerRow>& table();
};

}  // namespace velbay
