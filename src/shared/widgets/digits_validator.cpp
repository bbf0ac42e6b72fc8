#include "shared/widgets/digits_validator.h"

#include "core/utils/digits.h"

namespace velbay {

QValidator::State DigitsValidator::validate(QString& input, int& /*pos*/) const
{
    QString latin;
    latin.reserve(input.size());
    for (const QChar ch : input) {
        const std::optional<QChar> digit = latinDigit(ch);
        if (!digit) {
            return Invalid;
        }
        latin += *digit;
    }
    // Every digit is one UTF-16 unit in either script, so the cursor stays where it was.
    input = latin;
    return Acceptable;
}

}  // namespace velbay
