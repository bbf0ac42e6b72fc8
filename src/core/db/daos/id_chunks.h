#pragma once

#include "core/db/table.h"

#include <QString>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace velbay {

// Cuts a list of ids into pieces small enough for one statement's bound parameters (SQLite caps them)
// and hands each piece over as "?, ?, ..." with the ids appended to `leadingArgs`. A piece is padded to
// a power of two by repeating its last id (harmless in an IN list), so that a handful of statement texts
// serve every length and the prepared-statement cache stays small.
template <class Fn>
void forEachIdChunk(const std::vector<QString>& ids, const std::vector<SqlValue>& leadingArgs, Fn&& fn)
{
    constexpr std::size_t maxChunk = 512;
    for (std::size_t start = 0; start < ids.size(); start += maxChunk) {
        const std::size_t count = std::min(ids.size() - start, maxChunk);
        std::size_t padded = 1;
        while (padded < count) {
            padded *= 2;
        }
        std::string placeholders;
        std::vector<SqlValue> args = leadingArgs;
        for (std::size_t i = 0; i < padded; ++i) {
            placeholders += i == 0 ? "?" : ", ?";
            args.emplace_back(ids[start + std::min(i, count - 1)]);
        }
        fn(placeholders, args);
    }
}

}  // namespace velbay
