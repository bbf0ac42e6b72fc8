#pragma once

#include "core/db/table.h"

#include <QString>

namespace velbay {

// A configuration document as this device last read it from the cloud (the tenant's receipt settings, a
// branch's tax settings), so that a till started offline sells with what it last knew.
struct ConfigCopyRow {
    QString id;  // the document's path, e.g. "tenants/t1/config/receipt"
    QString tenantId;
    // Whether the document existed when read: a branch without one has the default taxes, which is
    // not the same as never having read it.
    bool documentExists = false;
    QString fieldsJson;  // the document's fields in the Firestore encoding; "{}" when it did not exist

    bool operator==(const ConfigCopyRow&) const = default;
    static const Table<ConfigCopyRow>& table();
};

}  // namespace velbay
