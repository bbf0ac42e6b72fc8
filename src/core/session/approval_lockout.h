#pragma once

#include <cstdint>
#include <optional>

namespace velbay {

// Manager approval counts wrong PINs on the device; the third in a row locks approval for five minutes.
// These are the rules only; UsersRepository keeps the two numbers in the device preferences.
namespace approval_lockout {

inline constexpr std::int64_t kLockoutMs = 300000;
inline constexpr int kStrikesToLock = 3;

// Whole seconds (rounded up) until the lockout that ends at lockoutEndMs is over, or nothing when the
// device is not locked at nowMs. An end time pushed far ahead by a clock change never locks for more
// than the five minutes of a real lockout.
std::optional<int> secondsLeft(std::int64_t lockoutEndMs, std::int64_t nowMs);

struct AfterStrike {
    int strikes;                               // to store
    std::optional<std::int64_t> lockoutEndMs;  // to store when the strike locked the device
};

// One more wrong PIN on top of the stored count.
AfterStrike strike(int storedStrikes, std::int64_t nowMs);

// The next value of a one-second countdown, or nothing once it has run out.
std::optional<int> countdownTick(std::optional<int> secondsLeft);

}  // namespace approval_lockout
}  // namespace velbay
