#pragma once

// How the cloud's menu documents (products and categories) become local rows. A document yields
// nothing when the till must skip it: it is not for the branch, it was deleted, or a required member is
// missing or of the wrong type. A member of the wrong type that the menu cannot do without throws
// DocumentTypeError, which fails the whole copy.
#include "core/cloud/document_store.h"
#include "core/db/tables/categories_table.h"
#include "core/db/tables/products_table.h"

#include <optional>

namespace velbay {

// Whether the document's "branchIds" lets the branch see it: absent or null (every branch), or an
// array holding the branch id. Anything else, an empty array included, hides it.
bool visibleToBranch(const cloud::DocumentSnapshot& document, const QString& branchId);

// tenants/{tenantId}/products/{id} as the product row of that branch. `nowMs` stands in for a missing
// "updatedAt".
std::optional<ProductRow> productRowFrom(const cloud::DocumentSnapshot& document, const QString& tenantId,
                                         const QString& branchId, std::int64_t nowMs);

// tenants/{tenantId}/categories/{id} as the tenant's category row, when the branch sees it.
std::optional<CategoryRow> categoryRowFrom(const cloud::DocumentSnapshot& document, const QString& tenantId,
                                           const QString& branchId, std::int64_t nowMs);

}  // namespace velbay
