#include "local-backend/sign_in_throttle.h"

namespace velbay::backend {

void SignInThrottle::dropExpired(QList<std::int64_t>& failures, std::int64_t nowMs) const
{
    failures.removeIf([&](std::int64_t at) { return at <= nowMs - kWindowMs; });
}

bool SignInThrottle::isBlocked(const QString& key, std::int64_t nowMs)
{
    auto found = m_failures.find(key);
    if (found == m_failures.end()) {
        return false;
    }
    dropExpired(*found, nowMs);
    if (found->isEmpty()) {
        m_failures.erase(found);
        return false;
    }
    return found->size() >= kLimit;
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
