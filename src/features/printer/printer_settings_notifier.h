#pragma once

#include "core/platform/platform_providers.h"
#include "core/repositories/printer_settings_repository.h"
#include "core/session/pos_session_notifier.h"
#include "features/printer/branch_document_holder.h"
#include "features/printer/printer_settings.h"

namespace velbay {

// The printer settings document of a branch in its typed form.
class PrinterSettingsSource final : public BranchDocumentSource<PrinterSettings> {
public:
    explicit PrinterSettingsSource(PrinterSettingsRepository& repository) : m_repository(repository) {}

    QCoro::Task<std::optional<PrinterSettings>> fetch(QString tenantId, QString branchId) override;
    QCoro::Task<void> push(QString tenantId, QString branchId, PrinterSettings value) override;

private:
    PrinterSettingsRepository& m_repository;
};

// The printer settings of the session's branch. Once loaded the value is always settings: the cloud's,
// else the device's cached copy ("velbay.printer_settings_v2.<branch>"), else the built-in default; a
// failure never shows as an error. Readers that must not wait (the printer service, the cart's routing)
// take current().
class PrinterSettingsNotifier : public BranchDocumentHolder<PrinterSettings> {
public:
    static inline const QString kCacheKeyPrefix = QStringLiteral("velbay.printer_settings_v2");

    PrinterSettingsNotifier(PosSessionNotifier& session, PrinterSettingsRepository& repository,
                            Preferences& preferences, Clock& clock);

    // Each edit starts from the loaded value (waiting for a load in progress) and saves the result.
    // Replaces the device with the same id where it stands, or appends it.
    QCoro::Task<void> upsertDevice(PrinterDevice device);
    // Removes every device with that id.
    QCoro::Task<void> removeDevice(QString id);
    // Stored trimmed of surrounding blanks.
    QCoro::Task<void> setBridgeUrl(QString url);
};

inline const Provider<PrinterSettingsNotifier> printerSettingsProvider{
    "printerSettingsProvider", [](Container& c) {
        return std::make_unique<PrinterSettingsNotifier>(c.read(posSessionProvider),
                                                         c.read(printerSettingsRepositoryProvider),
                                                         c.read(preferencesProvider), c.read(clockProvider));
    }};

}  // namespace velbay
