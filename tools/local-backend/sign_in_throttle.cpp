/*
 * Keeps a list of attempt times per key and admits an attempt only while fewer than kLimit of them
 * lie inside the sliding window.
 */
#include "local-backend/sign_in_throttle.h"

namespace velbay::backend {

void SignInThrottle::dropExpired(QList<std::int64_t>& failures, std::int64_t nowMs) const
{
    // A time leaves exactly at the window's end: one counted at 1000 still holds at 300999 and is
    // dropped at 301000.
    failures.removeIf([&](std::int64_t at) { return at <= nowMs - kWindowMs; });
}

bool SignInThrottle::tryReserve(const QString& key, std::int64_t nowMs)
{
    auto& failures = m_failures[key];
    dropExpired(failures, nowMs);
    if (failures.size() >= kLimit) {
        return false;
    }
    failures.append(nowMs);
    return true;
}

void SignInThrottle::release(const QString& key, std::int64_t reservedAtMs)
{
    auto found = m_failures.find(key);
    if (found == m_failures.end()) {
        return;
    }
    // Two attempts in the same millisecond are equal entries, so taking out either one leaves the
    // right count.
    found->removeOne(reservedAtMs);
    if (found->isEmpty()) {
        m_failures.erase(found);
    }
}

void SignInThrottle::recordFailure(const QString& key, std::int64_t nowMs)
{
    auto& failures = m_failures[key];
    dropExpired(failures, nowMs);
    failures.append(nowMs);
}

void SignInThrottle::forgetPrefix(const QString& prefix)
{
    m_failures.removeIf([&](const auto& entry) { return entry.key().startsWith(prefix); });
}

}  // namespace velbay::backend
