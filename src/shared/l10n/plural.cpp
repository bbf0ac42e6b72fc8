/*
 * Chooses the plural form for a whole count and puts the number into it. pluralText() asks
 * pluralCategory() for the category, then swaps an empty form for `other`.
 */
#include "shared/l10n/plural.h"

namespace velbay {

PluralCategory pluralCategory(const QString& languageCode, std::int64_t count)
{
    // The sign is dropped for the choice only: -1 in English picks `one` but is still printed as
    // "-1".
    const std::int64_t n = count < 0 ? -count : count;
    if (languageCode == QLatin1String("ar")) {
        // From 3 up Arabic goes by the last two digits: 103 leaves 3, so few; 111 leaves 11, so
        // many; 100 and 102 leave 0 and 2, so other.
        const std::int64_t lastTwo = n % 100;
        if (n == 0) {
            return PluralCategory::zero;
        }
        if (n == 1) {
            return PluralCategory::one;
        }
        if (n == 2) {
            return PluralCategory::two;
        }
        if (lastTwo >= 3 && lastTwo <= 10) {
            return PluralCategory::few;
        }
        if (lastTwo >= 11 && lastTwo <= 99) {
            return PluralCategory::many;
        }
        return PluralCategory::other;
    }
    return n == 1 ? PluralCategory::one : PluralCategory::other;
}

QString pluralText(const QString& languageCode, std::int64_t count, const PluralForms& forms)
{
    const QString* form = &forms.other;
    switch (pluralCategory(languageCode, count)) {
    case PluralCategory::zero:
        form = &forms.zero;
        break;
    case PluralCategory::one:
        form = &forms.one;
        break;
    case PluralCategory::two:
        form = &forms.two;
        break;
    case PluralCategory::few:
        form = &forms.few;
        break;
    case PluralCategory::many:
        form = &forms.many;
        break;
    case PluralCategory::other:
        break;
    }
    if (form->isEmpty()) {
        form = &forms.other;
    }
    QString text = *form;
    return text.replace(QLatin1Char('#'), QString::number(count));
}

}  // namespace velbay
