/*
 * Turns a text pair into a QString in the chosen language and converts between AppLanguage and its
 * tag. Callers share two immutable instances handed out by of(). A counted text also passes
 * through pluralText(), which selects the form and inserts the number.
 */
#include "shared/l10n/app_localizations.h"

#include "shared/l10n/plural.h"

namespace velbay {

const AppLocalizations& AppLocalizations::of(AppLanguage language)
{
    // Function-local statics are built on the first call, once even when threads race, so the
    // returned reference stays valid until static destruction.
    static const AppLocalizations arabic(AppLanguage::Arabic);
    static const AppLocalizations english(AppLanguage::English);
    return language == AppLanguage::Arabic ? arabic : english;
}

QString AppLocalizations::localeName() const
{
    return languageTag(m_language);
}

QString AppLocalizations::operator()(const TextPair& text) const
{
    return QString::fromUtf8(isArabic() ? text.ar : text.en);
}

QString AppLocalizations::operator()(const PluralPair& text, std::int64_t count) const
{
    const PluralTextForms& forms = isArabic() ? text.ar : text.en;
    return pluralText(localeName(), count,
                      PluralForms{.other = QString::fromUtf8(forms.other),
                                  .zero = QString::fromUtf8(forms.zero),
                                  .one = QString::fromUtf8(forms.one),
                                  .two = QString::fromUtf8(forms.two),
                                  .few = QString::fromUtf8(forms.few),
                                  .many = QString::fromUtf8(forms.many)});
}

bool languageFromTag(const QString& tag, AppLanguage& language)
{
    if (tag == QLatin1String("ar")) {
        language = AppLanguage::Arabic;
        return true;
    }
    if (tag == QLatin1String("en")) {
        language = AppLanguage::English;
        return true;
    }
    // `language` is left untouched on an unknown tag, which lets storedLanguage() keep its Arabic
    // default.
    return false;
}

QString languageTag(AppLanguage language)
{
    return language == AppLanguage::Arabic ? QStringLiteral("ar") : QStringLiteral("en");
}

}  // namespace velbay
