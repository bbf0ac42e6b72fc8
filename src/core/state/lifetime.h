#pragma once

// The guard a coroutine checks after every co_await before it touches state, navigates or shows
// anything:
//     const Guard alive = guard();      // a screen's, or the current build's of a rebuilding service
//     const auto result = co_await something();
//     if (!alive) co_return;            // the screen was closed or the service rebuilt: end without a word
// A Guard follows one Lifetime: it turns false when the Lifetime ends or is destroyed, whichever comes
// first, and never turns true again.
#include <QObject>
#include <QPointer>

namespace velbay {

class Lifetime : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Lifetime() override;

    bool hasEnded() const { return m_ended; }

    // Ends the lifetime at once; an owner may still delete the object later.
    void end();

signals:
    void ended();

private:
    bool m_ended = false;
};

class Guard {
public:
    Guard() = default;
    explicit Guard(const Lifetime* lifetime) : m_lifetime(lifetime) {}

    explicit operator bool() const { return m_lifetime && !m_lifetime->hasEnded(); }

private:
    QPointer<const Lifetime> m_lifetime;
};

}  // namespace velbay
