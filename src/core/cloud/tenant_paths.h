#pragma once

#include "core/cloud/document_path.h"

namespace velbay::cloud {

// tenants/{tenantId}: the document under which every record of a restaurant lives. Throws CloudError
// "invalid-argument" for an id that cannot name one document (an empty one among them).
inline DocumentPath tenantDocument(const QString& tenantId)
{
    return CollectionPath::root(QStringLiteral("tenants")).document(tenantId);
}

}  // namespace velbay::cloud
