#pragma once

#include <QValidator>

namespace velbay {

// A field of digits only that takes them from any keyboard the till's cashiers use: Arabic-Indic and
// Persian digits are accepted and written into the field as 0-9 as they are typed, so whatever reads the
// field (a phone search, a quantity) sees the digits it parses. Any other character is refused.
class DigitsValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override;
};

}  // namespace velbay
