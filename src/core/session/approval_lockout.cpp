/*
 * Computes the approval lockout from values passed in, keeping no state; the caller stores what
 * strike returns.
 */
#include "core/session/approval_lockout.h"

#include <algorithm>

namespace velbay::approval_lockout {

std::optional<int> secondsLeft(std::int64_t lockoutEndMs, std::int64_t nowMs)
{
    if (nowMs >= lockoutEndMs) {
        return std::nullopt;
    }
    // Subtract in unsigned arithmetic: a stored end far from now must not overflow.
    const auto remaining = static_cast<std::uint64_t>(lockoutEndMs) - static_cast<std::uint64_t>(nowMs);
    // The cap keeps a clock set back from showing more than one full lockout.
    const auto clamped = static_cast<std::int64_t>(std::min<std::uint64_t>(remaining, kLockoutMs));
    // Rounded up, so 1 ms left still counts as 1 second.
    return static_cast<int>((clamped + 999) / 1000);
}

AfterStrike strike(int storedStrikes, std::int64_t nowMs)
{
    if (storedStrikes >= kStrikesToLock - 1) {
        // Locking also restarts the count at 0.
        return {0, nowMs + kLockoutMs};
    }
    return {std::max(storedStrikes, 0) + 1, std::nullopt};
}

std::optional<int> countdownTick(std::optional<int> secondsLeft)
{
    const int next = secondsLeft.value_or(0) - 1;
    if (next <= 0) {
        return std::nullopt;
    }
    return next;
}

}  // namespace velbay::approval_lockout
