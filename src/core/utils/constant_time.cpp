/*
 * Folds the XOR of each byte pair into one accumulator, so a mismatch never ends the loop early.
 */
#include "core/utils/constant_time.h"

namespace velbay {

bool equalInConstantTime(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

}  // namespace velbay
