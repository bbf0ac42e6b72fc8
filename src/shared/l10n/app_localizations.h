#pragma once

// Texts of the interface. Every text is a pair in the one table, shared/l10n/texts.h:
//     inline constexpr TextPair deviceSetupTitle{"Device setup", "إعداد الجهاز"};
// and a screen shows it in the current language:
//     m_title->setText(l10n()(texts::deviceSetupTitle));
// A flow that decides after a wait reads the language at that moment the same way, through
// AppLocalizations::of(localeNotifier.value()).
#include <QString>
#include <Qt>

#include <cstdint>

namespace velbay {

enum class AppLanguage { Arabic, English };

// One text in English and in Arabic (UTF-8 literals).
struct TextPair {
    const char* en;
    const char* ar;
};

// The forms of one counted text in one language, by CLDR category; "#" stands for the count and an
// empty form falls back to `other`.
struct PluralTextForms {
    const char* other;
    const char* zero = "";
    const char* one = "";
    const char* two = "";
    const char* few = "";
    const char* many = "";
};

// One counted text in English and in Arabic:
//     inline constexpr PluralPair syncBlocked{{.other = "# blocked"}, {.other = "# عمليات معلقة", .one = "# عملية
//     معلقة"}}; label->setText(l10n()(texts::syncBlocked, count));
struct PluralPair {
    PluralTextForms en;
    PluralTextForms ar;
};

class AppLocalizations {
public:
    // The localizations of a supported language (lookupAppLocalizations).
    static const AppLocalizations& of(AppLanguage language);

    AppLanguage language() const { return m_language; }
    // "ar" or "en".
    QString localeName() const;
    bool isArabic() const { return m_language == AppLanguage::Arabic; }
    Qt::LayoutDirection direction() const { return isArabic() ? Qt::RightToLeft : Qt::LeftToRight; }

    QString operator()(const TextPair& text) const;
    QString operator()(const PluralPair& text, std::int64_t count) const;

private:
    explicit AppLocalizations(AppLanguage language) : m_language(language) {}

    AppLanguage m_language;
};

// The language of a locale tag, only for exactly "ar" or "en" (no script, no region).
bool languageFromTag(const QString& tag, AppLanguage& language);
QString languageTag(AppLanguage language);

}  // namespace velbay
