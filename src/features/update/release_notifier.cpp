/*
 * Stores what mapReleaseDoc makes of each snapshot of the release document as a ready value.
 */
#include "features/update/release_notifier.h"

namespace velbay {

ReleaseNotifier::ReleaseNotifier(cloud::DocumentStore& store, std::chrono::milliseconds pollInterval)
{
    m_listener = store.listenDocument(
        releaseDocument(), pollInterval,
        [this](const cloud::DocumentSnapshot& snapshot) {
            setValue(AsyncValue<std::optional<AppRelease>>::ready(mapReleaseDoc(snapshot)));
        },
        [](const cloud::CloudError&) {});
}

std::optional<AppRelease> ReleaseNotifier::release() const
{
    // Two optionals are nested here: no data yet and data without a release both come out as none.
    return value().data.value_or(std::nullopt);
}

}  // namespace velbay
