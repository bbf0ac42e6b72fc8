// The till's version against published ones, and the release read from the release document.
#include "features/update/app_release.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

TEST(CompareVersions, ReadsTheDottedNumbersBeforeAnySuffix)
{
    ASSERT_EQ(appVersion, QStringLiteral("0.2.91"));
    const struct {
        const char* other;
        int sign;  // of compareVersions(other)
    } cases[] = {
        {"0.2.91", 0},
        {"0.2.100", -1},   // numbers, not text
        {"0.2.91.1", -1},  // a longer version with more to it
        {"0.3", -1},
        {"0.2.9", 1},
        {"1.0.0", -1},
        {"0.2.91-beta.7", 0},  // suffixes do not count
        {"0.2.91+build.5", 0},
        {"0.2.91.0", 0},      // a missing part counts as 0
        {" 0 . 2 . 91 ", 0},  // parts are trimmed
        {"release", 1},       // no digits: every part is 0
        {"", 1},
        {"0.2.x", 1},                     // a part that is not a number counts as 0
        {"0.2.99999999999999999999", 1},  // too large to read: 0
        {"0.2.92", -1},
    };
    for (const auto& c : cases) {
        const int result = compareVersions(QString::fromUtf8(c.other));
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.other;
    }
}

cloud::DocumentSnapshot releaseSnapshot(bool exists, cloud::Map data)
{
    cloud::DocumentSnapshot snapshot;
    snapshot.path = releaseDocument();
    snapshot.exists = exists;
    snapshot.data = std::move(data);
    return snapshot;
}

TEST(MapReleaseDoc, NeedsATextLatestVersionAndDefaultsTheRest)
{
    EXPECT_EQ(releaseDocument().toString(), QStringLiteral("app_config/windows"));
    EXPECT_FALSE(mapReleaseDoc(releaseSnapshot(false, {{"latestVersion", "0.3.0"}})));
    EXPECT_FALSE(mapReleaseDoc(releaseSnapshot(true, {})));
    EXPECT_FALSE(mapReleaseDoc(releaseSnapshot(true, {{"latestVersion", ""}})));
    EXPECT_FALSE(mapReleaseDoc(releaseSnapshot(true, {{"latestVersion", 3}})));

    const auto bare = mapReleaseDoc(releaseSnapshot(true, {{"latestVersion", "0.3.0"}, {"minVersion", 2}}));
    ASSERT_TRUE(bare);
    EXPECT_EQ(*bare, (AppRelease{"0.3.0", "0.0.0", "", std::nullopt}));
    EXPECT_TRUE(bare->updateAvailable());
    EXPECT_FALSE(bare->updateRequired());

    const auto full = mapReleaseDoc(releaseSnapshot(true, {{"latestVersion", "0.2.91"},
                                                           {"minVersion", "0.2.95"},
                                                           {"downloadUrl", "https://example.test/s.exe"},
                                                           {"notes", "ignored"},
                                                           {"sha256", " ABCDEF "}}));
    ASSERT_TRUE(full);
    EXPECT_EQ(*full, (AppRelease{"0.2.91", "0.2.95", "https://example.test/s.exe", QStringLiteral("abcdef")}));
    EXPECT_FALSE(full->updateAvailable());
    EXPECT_TRUE(full->updateRequired());

    // A checksum that is there but unusable still counts as given: it matches no download.
    const auto oddSum = mapReleaseDoc(releaseSnapshot(true, {{"latestVersion", "0.3.0"}, {"sha256", 12}}));
    ASSERT_TRUE(oddSum);
    EXPECT_EQ(oddSum->sha256, QString());
}

}  // namespace
}  // namespace velbay
