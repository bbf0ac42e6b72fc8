#pragma once

// One object shared by all that hold it: made when the first asks for it, and gone with the last holder, so
// that a live list or a probe runs once however many screens show it, and not at all while none does:
//     class ProbeWatch : public SharedWhileHeld<Probe> {
//         ProbeWatch(Clock& clock) : SharedWhileHeld([&clock] { return std::make_shared<Probe>(clock); }) {}
//     };
//     m_probe = container.read(probeWatchProvider).watch();   // a member of the screen
#include <functional>
#include <memory>
#include <utility>

namespace velbay {

template <class T>
class SharedWhileHeld {
public:
    explicit SharedWhileHeld(std::function<std::shared_ptr<T>()> start) : m_start(std::move(start)) {}
    SharedWhileHeld(const SharedWhileHeld&) = delete;
    SharedWhileHeld& operator=(const SharedWhileHeld&) = delete;

    // The one held now, or a new one when nobody holds it.
    std::shared_ptr<T> watch()
    {
        if (std::shared_ptr<T> running = m_running.lock()) {
            return running;
        }
        std::shared_ptr<T> started = m_start();
        m_running = started;
        return started;
    }

private:
    std::function<std::shared_ptr<T>()> m_start;
    std::weak_ptr<T> m_running;
};

}  // namespace velbay
