#include "core/state/lifetime.h"

namespace velbay {

Lifetime::~Lifetime()
{
    // Waits bound to this lifetime end with it even when nobody ended it first.
    end();
}

void Lifetime::end()
{
    if (m_ended) {
        return;
    }
    m_ended = true;
    emit ended();
}

}  // namespace velbay
