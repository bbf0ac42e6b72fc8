#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>

namespace velbay::backend {

// Wrong PINs per tenant and client address: after kLimit wrong PINs within the window, sign-in is
// refused until the oldest of them leaves the window. A right PIN does not wipe the count, so a
// guesser who knows one PIN cannot use it to keep guessing the others.
class SignInThrottle {
public:
    static constexpr int kLimit = 5;
    static constexpr std::int64_t kWindowMs = 5 * 60 * 1000;

    bool isBlocked(const QString& key, std::int64_t nowMs);
    void recordFailure(const QString& key, std::int64_t nowMs);
    // Forgets every key that starts with `prefix` (a project that is reset).
    void forgetPrefix(const QString& prefix);

private:
    void dropExpired(QList<std::int64_t>& failures, std::int64_t nowMs) const;

    QHash<QString, QList<std::int64_t>> m_failures;
};

}  // namespace velbay::backend
