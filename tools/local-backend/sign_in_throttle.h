#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>

namespace velbay::backend {

// Wrong PINs per tenant and client address: no more than kLimit PINs are ever judged wrong within the
// window; after that, sign-in is refused until the oldest of them leaves the window. A right PIN does
// not wipe the count, so a guesser who knows one PIN cannot use it to keep guessing the others.
//
// An attempt is counted before its PIN is checked and given back only when the PIN turns out right (or
// could not be checked): counting it after the check would let any number of guesses sent at once be
// checked before the first of them is counted.
class SignInThrottle {
public:
    static constexpr int kLimit = 5;
    static constexpr std::int64_t kWindowMs = 5 * 60 * 1000;

    // Counts an attempt at `nowMs` for a PIN about to be checked; false, counting nothing, when the key
    // already has kLimit attempts in the window.
    bool tryReserve(const QString& key, std::int64_t nowMs);
    // Gives back the attempt counted at `reservedAtMs`: its PIN was not a wrong one.
    void release(const QString& key, std::int64_t reservedAtMs);
    // Counts a failure that needed no check (a PIN that is not six digits).
    void recordFailure(const QString& key, std::int64_t nowMs);
    // Forgets every key that starts with `prefix` (a project that is reset).
    void forgetPrefix(const QString& prefix);

private:
    void dropExpired(QList<std::int64_t>& failures, std::int64_t nowMs) const;

    QHash<QString, QList<std::int64_t>> m_failures;
};

// The attempt of one sign-in: given back when it goes out of scope unless kept as a wrong PIN.
class ThrottleReservation {
public:
    ThrottleReservation(SignInThrottle& throttle, QString key, std::int64_t atMs)
        : m_throttle(throttle), m_key(std::move(key)), m_atMs(atMs)
    {
    }
    ThrottleReservation(const ThrottleReservation&) = delete;
    ThrottleReservation& operator=(const ThrottleReservation&) = delete;
    ~ThrottleReservation()
    {
        if (!m_kept) {
            m_throttle.release(m_key, m_atMs);
        }
    }

    void keepAsFailure() { m_kept = true; }

private:
    SignInThrottle& m_throttle;
    const QString m_key;
    const std::int64_t m_atMs;
    bool m_kept = false;
};

}  // namespace velbay::backend
