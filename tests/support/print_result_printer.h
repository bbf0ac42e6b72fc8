#pragma once

#include "features/printer/print_content.h"

#include <ostream>

namespace velbay {

// Readable print results in test failure messages.
inline void PrintTo(const PrintResult& result, std::ostream* out)
{
    *out << (result.ok ? "ok" : "failed");
    if (result.message) {
        *out << " \"" << result.message->toStdString() << '"';
    }
}

}  // namespace velbay
