#pragma once

#include <QString>

#include <cstdint>

namespace velbay {

// CLDR plural categories of a whole count.
enum class PluralCategory { zero, one, two, few, many, other };

// The category of `count` in the language ("ar" or anything else read as English): Arabic has zero,
// one, two, few (n % 100 in 3..10), many (n % 100 in 11..99) and other; English one and other.
PluralCategory pluralCategory(const QString& languageCode, std::int64_t count);

// The forms of one counted text; "#" in the chosen form stands for the count. A form left empty falls
// back to `other`.
struct PluralForms {
    QString other = {};
    QString zero = {};
    QString one = {};
    QString two = {};
    QString few = {};
    QString many = {};
};

// The form of `forms` for `count` in the language, with "#" replaced by the count.
QString pluralText(const QString& languageCode, std::int64_t count, const PluralForms& forms);

}  // namespace velbay
