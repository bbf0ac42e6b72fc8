#pragma once

#include "core/cloud/document_path.h"

namespace velbay::cloud {

// tenants/{tenantId}: the document under which every record of a restaurant lives. Throws CloudError
// "invalid-argument" for an id that cannot name one document (an empty one among them).
inline DocumentPath tenantDocument(const QString& tenantId)
{
    return CollectionPath::root(QStringLiteral("tenants")).document(tenantId);
}

// tenants/{tenantId}/config/{list}/items: one of the lists the back office keeps for the tenant
// ("channels", "paymentMethods", "discounts", "expenseCategories", "branches", "roles").
inline CollectionPath tenantConfigItems(const QString& tenantId, const QString& list)
{
    return tenantDocument(tenantId)
        .collection(QStringLiteral("config"))
        .document(list)
        .collection(QStringLiteral("items"));
}

}  // namespace velbay::cloud
