/*
 * Keeps the interface language and its stored preference in step: the tag is read at construction
 * and written on an accepted change.
 */
#include "shared/l10n/locale_notifier.h"

namespace velbay {
namespace {

AppLanguage storedLanguage(const Preferences& preferences)
{
    // This default survives a missing value and an unknown tag, because languageFromTag() writes
    // only on success.
    AppLanguage language = AppLanguage::Arabic;
    try {
        if (const auto stored = preferences.string(LocaleNotifier::kPreferenceKey)) {
            languageFromTag(*stored, language);
        }
    } catch (const std::exception&) {
        language = AppLanguage::Arabic;
    }
    return language;
}

}  // namespace

LocaleNotifier::LocaleNotifier(Preferences& preferences)
    : StateHolder<AppLanguage>(storedLanguage(preferences)), m_preferences(preferences)
{
}

void LocaleNotifier::toggle()
{
    setLocale(value() == AppLanguage::Arabic ? QStringLiteral("en") : QStringLiteral("ar"));
}

void LocaleNotifier::setLocale(const QString& tag)
{
    AppLanguage language;
    if (!languageFromTag(tag, language)) {
        return;
    }
    // Set before the write, so a throwing store cannot hold back the switch.
    setValue(language);
    try {
        m_preferences.setString(kPreferenceKey, tag);
    } catch (const std::exception&) {
        emit storeFailed();
    }
}

}  // namespace velbay
