#pragma once

#include "core/db/table.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velbay {

// The tenant's menu categories as copied from the cloud; a category belongs to the tenant, not a branch.
struct CategoryRow {
    QString id;
    QString tenantId;
    QString nameAr;
    QString nameEn;
    std::int64_t sortOrder = 0;
    bool isActive = true;
    std::optional<QString> imageUrl;
    std::optional<QString> parentId;  // none for a top-level category
    std::int64_t updatedAtUtcMs = 0;

    bool operator==(const CategoryRow&) const = default;
    static const Table<CategoryRow>& table();
};

}  // namespace velbay
