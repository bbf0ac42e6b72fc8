#include "core/repositories/printer_settings_repository.h"

#include "core/cloud/tenant_paths.h"

namespace velbay {

cloud::DocumentPath PrinterSettingsRepository::settingsDocument(const QString& branchId, const QString& tenantId)
{
    return cloud::tenantDocument(tenantId)
        .collection(QStringLiteral("config"))
        .document(QStringLiteral("printers"))
        .collection(QStringLiteral("branches"))
        .document(branchId.isEmpty() ? QStringLiteral("_default") : branchId);
}

QCoro::Task<std::optional<nlohmann::json>> PrinterSettingsRepository::load(QString branchId, QString tenantId)
{
    const cloud::DocumentSnapshot snapshot = co_await m_store.get(settingsDocument(branchId, tenantId));
    // An existing document always has data, even when it holds no member: its empty object is settings
    // without printers, which the branch chose, not a missing document to fall back from.
    if (!snapshot.exists) {
        co_return std::nullopt;
    }
    co_return cloud::valueToJson(cloud::Value(snapshot.data));
}

QCoro::Task<void> PrinterSettingsRepository::save(QString branchId, nlohmann::json settings, QString tenantId)
{
    const cloud::DocumentPath path = settingsDocument(branchId, tenantId);
    if (!settings.is_object()) {
        throw cloud::CloudError(cloud::codes::InvalidArgument, QStringLiteral("printer settings must be an object"));
    }
    co_await m_store.set(path, cloud::mapFromJson(settings));
}

}  // namespace velbay
