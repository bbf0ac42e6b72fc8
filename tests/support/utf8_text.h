#pragma once

#include <QString>

namespace velbay::test {

// A QString from a UTF-8 literal, so that Arabic and other non-Latin texts read as they print.
inline QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

}  // namespace velbay::test
