#include "core/state/owned_wait.h"

namespace velbay {

OwnedWait::OwnedWait(const Lifetime& owner) : m_ownerEnded(owner.hasEnded())
{
    // Direct: the owner may be in its destructor, after which no queued call would ever arrive.
    m_ownerConnection = QObject::connect(&owner, &Lifetime::ended, &m_context, [this] {
        m_ownerEnded = true;
        resume();
    });
}

OwnedWait::~OwnedWait()
{
    QObject::disconnect(m_ownerConnection);
}

void OwnedWait::wake()
{
    if (m_woken || m_ownerEnded) {
        return;
    }
    m_woken = true;
    QMetaObject::invokeMethod(
        &m_context, [this] { resume(); }, Qt::QueuedConnection);
}

void OwnedWait::resume()
{
    if (const auto waiting = std::exchange(m_waiting, {})) {
        waiting.resume();
    }
}

QCoro::Task<> sleepFor(Clock& clock, std::int64_t ms, const Lifetime& owner)
{
    OwnedWait wait(owner);
    const auto timer = clock.startTimer(ms, false, [&wait] { wait.wake(); });
    co_await wait.untilOver();
}

}  // namespace velbay
