#pragma once

#include "core/platform/platform_providers.h"
#include "core/state/state_holder.h"
#include "shared/l10n/app_localizations.h"

namespace velbay {

// The interface language: Arabic until the user picks another, remembered under "velbay.locale".
class LocaleNotifier : public StateHolder<AppLanguage> {
    Q_OBJECT
public:
    static inline const QString kPreferenceKey = QStringLiteral("velbay.locale");

    // Starts from the stored choice; a missing or unknown value, or an unreadable store, gives Arabic.
    explicit LocaleNotifier(Preferences& preferences);

    const AppLocalizations& localizations() const { return AppLocalizations::of(value()); }

    // Switches between Arabic and English.
    void toggle();

    // Selects the language of `tag` when it is exactly "ar" or "en"; anything else changes nothing.
    // The language changes at once; a failure to remember it is reported by storeFailed() and the
    // language stays changed for this run.
    void setLocale(const QString& tag);

signals:
    void storeFailed();

private:
    Preferences& m_preferences;
};

inline const Provider<LocaleNotifier> localeProvider{
    "localeProvider", [](Container& c) { return std::make_unique<LocaleNotifier>(c.read(preferencesProvider)); }};

}  // namespace velbay
