#pragma once

#include <QByteArrayView>

namespace velbay {

// Compares every byte, so the time taken does not tell how much of a secret a guess got right.
// Texts of different lengths differ at once (the length of a secret is not what it protects).
bool equalInConstantTime(QByteArrayView a, QByteArrayView b);

}  // namespace velbay
