#pragma once

namespace velbay::test {

// Runs what the event loop has pending - queued calls (a co_await on a signal resumes through one),
// deferred deletions - until nothing is left. Timers are not waited for: tests move a FakeClock instead.
void settle();

}  // namespace velbay::test
