#pragma once

#include <QByteArrayView>

namespace velbay::backend {

// How deep JSON from outside (a request body, a part of a token) may nest. Copying, comparing or
// printing a value recurses once per level, so deeper text is refused before any value is built from
// it. The store itself refuses maps nested deeper than 20, so no sound request comes near this.
inline constexpr int kMaxJsonDepth = 64;

// False when `text` opens more than `levels` objects and arrays inside one another; counted in one pass
// without building anything. Malformed text that stays within the limit answers true: parsing it then
// says what is wrong.
bool jsonNestsWithin(QByteArrayView text, int levels = kMaxJsonDepth);

}  // namespace velbay::backend
