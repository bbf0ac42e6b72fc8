/*
 * Maps by offset within each contiguous digit block: U+0663 lies 3 past U+0660, so it becomes '3';
 * characters outside the three ranges give none.
 */
#include "core/utils/digits.h"

namespace velbay {

std::optional<QChar> latinDigit(QChar ch)
{
    const char16_t code = ch.unicode();
    if (code >= u'0' && code <= u'9') {
        return ch;
    }
    if (code >= u'\u0660' && code <= u'\u0669') {
        return QChar(static_cast<char16_t>(u'0' + (code - u'\u0660')));
    }
    if (code >= u'\u06F0' && code <= u'\u06F9') {
        return QChar(static_cast<char16_t>(u'0' + (code - u'\u06F0')));
    }
    return std::nullopt;
}

}  // namespace velbay
