/*
 * Turns a branch's stored JSON document into typed printer settings and back, and gives the shared
 * branch holder its cache key, its text form and its fallback value. The three edits take one
 * path: wait for the editable value, build a changed copy, then save that copy as a whole.
 */
#include "features/printer/printer_settings_notifier.h"

namespace velbay {

QCoro::Task<std::optional<PrinterSettings>> PrinterSettingsSource::fetch(QString tenantId, QString branchId)
{
    auto loading = m_repository.load(branchId, tenantId);
    const std::optional<nlohmann::json> document = co_await std::move(loading);
    // No stored document is an empty result; a document with a member of the wrong type throws out
    // of fromJson instead.
    if (!document) {
        co_return std::nullopt;
    }
    co_return PrinterSettings::fromJson(*document);
}

QCoro::Task<void> PrinterSettingsSource::push(QString tenantId, QString branchId, PrinterSettings value)
{
    // The conversion to nlohmann::json sorts the members by name, while the cached text below
    // keeps the order toJson gave them.
    auto saving = m_repository.save(branchId, nlohmann::json(value.toJson()), tenantId);
    co_await std::move(saving);
}

namespace {

BranchDocumentRules<PrinterSettings> printerSettingsRules()
{
    return {
        PrinterSettingsNotifier::kCacheKeyPrefix,
        [](const PrinterSettings& settings) { return QString::fromStdString(settings.toJson().dump()); },
        [](const QString& text) -> std::optional<PrinterSettings> {
            try {
                const auto json = nlohmann::json::parse(text.toStdString());
                // Text such as "[]" or "3" parses without an exception but holds no settings.
                if (!json.is_object()) {
                    return std::nullopt;
                }
                return PrinterSettings::fromJson(json);
            } catch (const std::exception&) {
                return std::nullopt;
            }
        },
        // Printing always has settings to work from, even when the device cannot read its own copy.
        [](bool) { return AsyncValue<PrinterSettings>::ready(PrinterSettings::builtInDefault()); },
    };
}

}  // namespace

// The source keeps a reference to the repository, which must therefore outlive this notifier.
PrinterSettingsNotifier::PrinterSettingsNotifier(PosSessionNotifier& session, PrinterSettingsRepository& repository,
                                                 Preferences& preferences, Clock& clock)
    : BranchDocumentHolder<PrinterSettings>(session, std::make_unique<PrinterSettingsSource>(repository), preferences,
                                            clock, printerSettingsRules())
{
}

// Taken by value, the device lives in the coroutine's frame and is still there after the wait.
QCoro::Task<void> PrinterSettingsNotifier::upsertDevice(PrinterDevice device)
{
    auto waiting = editableValue();
    const PrinterSettings current = co_await std::move(waiting);
    auto saving = save(current.copyWith({.devices = upsertedById(current.devices, device)}));
    co_await std::move(saving);
}

QCoro::Task<void> PrinterSettingsNotifier::removeDevice(QString id)
{
    auto waiting = editableValue();
    const PrinterSettings current = co_await std::move(waiting);
    QList<PrinterDevice> devices = current.devices;
    // An unknown id removes nothing, and the unchanged list is still saved.
    devices.removeIf([&id](const PrinterDevice& device) { return device.id == id; });
    auto saving = save(current.copyWith({.devices = devices}));
    co_await std::move(saving);
}

QCoro::Task<void> PrinterSettingsNotifier::setBridgeUrl(QString url)
{
    auto waiting = editableValue();
    const PrinterSettings current = co_await std::move(waiting);
    auto saving = save(current.copyWith({.bridgeBaseUrl = url.trimmed()}));
    co_await std::move(saving);
}

}  // namespace velbay
