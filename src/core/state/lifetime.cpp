#include "core/state/lifetime.h"

namespace velbay {

void Lifetime::end()
{
    if (m_ended) {
        return;
    }
    m_ended = true;
    emit ended();
}

}  // namespace velbay
