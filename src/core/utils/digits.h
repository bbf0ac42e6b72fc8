#pragma once

#include <QChar>

#include <optional>

namespace velbay {

// The ASCII digit a typed digit stands for: 0-9 themselves, and the Arabic-Indic (U+0660..0669) and
// Eastern Arabic-Indic (U+06F0..06F9) digits an Arabic or Persian keyboard types. None for any other
// character.
std::optional<QChar> latinDigit(QChar ch);

}  // namespace velbay
