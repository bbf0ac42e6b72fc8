// The release document followed live by the two release listeners.
#include "features/update/release_notifier.h"

#include "support/emulator_container.h"

#include <gtest/gtest.h>

#include <functional>

namespace velbay {
namespace {

// Checks that two separate listeners follow one release document and agree as it changes. Both
// start out loading, then turn ready with the stored release; later changes arrive by polling, so
// each wait is driven with the cloud's clock and the release poll interval. A document that names
// no release leaves a listener ready but without a release, which differs from loading.
TEST(ReleaseNotifier, FollowsTheReleaseDocumentFromLoadingToItsLatestState)
{
    auto cloud = test::EmulatorContainer::create(QStringLiteral("release"));
    if (!cloud) {
        GTEST_SKIP() << "no local cloud for this run";
    }
    const auto poll = cloud->settings().pollIntervals.release.count();
    cloud->put(QStringLiteral("app_config/windows"),
               {{"latestVersion", "0.3.0"}, {"downloadUrl", "https://x.test/s.exe"}});

    ReleaseNotifier& app = cloud->container().read(appReleaseProvider);
    ReleaseNotifier& login = cloud->container().read(loginReleaseProvider);
    EXPECT_NE(&app, &login);
    EXPECT_TRUE(app.value().isLoading());
    EXPECT_EQ(app.release(), std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return app.value().isReady() && login.value().isReady(); }));
    EXPECT_EQ(app.release(), (AppRelease{"0.3.0", "0.0.0", "https://x.test/s.exe", std::nullopt}));
    EXPECT_EQ(login.release(), app.release());

    const auto pollUntil = [&](const std::function<bool()>& condition) {
        return test::pollUntil(cloud->clock(), poll, condition);
    };

    // A merge keeps latestVersion and adds the minimum. The till's 0.2.91 is below 0.2.95, so the
    // update becomes required.
    cloud->merge(QStringLiteral("app_config/windows"), {{"minVersion", "0.2.95"}});
    ASSERT_TRUE(pollUntil(
        [&] { return app.release() && app.release()->updateRequired() && login.release() == app.release(); }));

    // A document that no longer names a release, and then none at all: no release.
    cloud->put(QStringLiteral("app_config/windows"), {{"latestVersion", ""}});
    ASSERT_TRUE(pollUntil([&] { return !app.release() && !login.release() && app.value().isReady(); }));
    EXPECT_TRUE(app.value().isReady());
    // Brings a release back first, so that the removal below is seen as a change and not as the
    // empty state left by the step before.
    cloud->put(QStringLiteral("app_config/windows"), {{"latestVersion", "0.4.0"}});
    ASSERT_TRUE(pollUntil([&] { return app.release().has_value() && login.release().has_value(); }));
    cloud->remove(QStringLiteral("app_config/windows"));
    ASSERT_TRUE(pollUntil([&] { return !app.release() && !login.release(); }));
}

}  // namespace
}  // namespace velbay
