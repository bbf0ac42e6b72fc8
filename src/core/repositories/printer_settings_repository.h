#pragma once

#include "core/cloud/cloud_providers.h"
#include "core/cloud/document_store.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace velbay {

// The branch's printer settings, kept in the cloud as one document whose whole content is the settings'
// JSON object: tenants/{tenantId}/config/printers/branches/{branchId}, or .../branches/_default for a
// session without a branch. The printing feature turns that object into its settings and back; this
// class neither reads nor adds members.
class PrinterSettingsRepository {
public:
    explicit PrinterSettingsRepository(cloud::DocumentStore& store) : m_store(store) {}

    // The document's content; nothing when the document is missing (an existing empty document is an empty
    // object). Fails with the store's error.
    QCoro::Task<std::optional<nlohmann::json>> load(QString branchId, QString tenantId);

    // Replaces the document's whole content with `settings` (a JSON object; anything else fails
    // "invalid-argument") and completes when the cloud has acknowledged it.
    QCoro::Task<void> save(QString branchId, nlohmann::json settings, QString tenantId);

    static cloud::DocumentPath settingsDocument(const QString& branchId, const QString& tenantId);

private:
    cloud::DocumentStore& m_store;
};

inline const Provider<PrinterSettingsRepository> printerSettingsRepositoryProvider{
    "printerSettingsRepositoryProvider",
    [](Container& c) { return std::make_unique<PrinterSettingsRepository>(c.read(firestoreProvider)); }};

}  // namespace velbay
