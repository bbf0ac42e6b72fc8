#pragma once

#include "core/cloud/cloud_providers.h"
#include "core/state/async_value.h"
#include "core/state/state_holder.h"
#include "features/update/app_release.h"

#include <chrono>
#include <optional>

namespace velbay {

// The published release, followed live: loading until the first snapshot, then the release of the
// latest snapshot (none when the document has no usable release). Errors of the listener are dropped
// and the last value stays, so a passing cloud failure never hides or shows the update prompts.
class ReleaseNotifier : public StateHolder<AsyncValue<std::optional<AppRelease>>> {
    Q_OBJECT
public:
    ReleaseNotifier(cloud::DocumentStore& store, std::chrono::milliseconds pollInterval);

    // The current release; none while loading.
    std::optional<AppRelease> release() const;

private:
    cloud::ListenerHandle m_listener;
};

// Watched by the update banner and the hub's version footer.
inline const Provider<ReleaseNotifier> appReleaseProvider{"appReleaseProvider", [](Container& c) {
                                                              return std::make_unique<ReleaseNotifier>(
                                                                  c.read(firestoreProvider),
                                                                  c.read(cloudSettingsProvider).pollIntervals.release);
                                                          }};

// Watched by the sign-in screen's version footer; a listener of its own, before anyone has signed in.
inline const Provider<ReleaseNotifier> loginReleaseProvider{
    "loginReleaseProvider", [](Container& c) {
        return std::make_unique<ReleaseNotifier>(c.read(firestoreProvider),
                                                 c.read(cloudSettingsProvider).pollIntervals.release);
    }};

}  // namespace velbay
