// The release banner over the live release document: hidden, amber (optional, can be closed) and red
// (required), and the update it starts failing back to a usable screen.
#include "features/update/ui/update_banner_widget.h"

#include "features/update/release_notifier.h"
#include "features/update/update_installer.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/modal.h"
#include "support/emulator_container.h"
#include "support/event_loop.h"
#include "support/fake_installer_launcher.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace velbay {
namespace {

// Shows the release banner in a real window and drives it by publishing release documents,
// clicking its buttons and reading its texts. SetUp replaces the installer before the banner
// exists, so an update runs with a fake launcher and a temporary folder. publish() returns once
// the notifier holds the new release, and the checks then look at the banner's state and child
// widgets by object name. The snack bar and the update dialog are looked up in the window, because
// they do not belong to the banner.
class UpdateBannerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_cloud = test::EmulatorContainer::create(QStringLiteral("banner"));
        if (!m_cloud) {
            GTEST_SKIP() << "no local cloud for this run";
        }
        AppTheme::applyLight(*qApp);
        // Has to come before anything reads the installer. The default policy refuses plain http,
        // which the failing update below relies on, and the empty callback keeps an update from
        // ending the test program.
        container().overrideProvider(updateInstallerProvider, [this](Container& c) {
            return std::make_unique<UpdateInstaller>(
                c.read(clockProvider), m_launcher, DownloadPolicy{}, [] {}, m_temp.path());
        });
        // Fixed before the banner is built, since the tests compare its English texts word for
        // word.
        container().read(localeProvider).setLocale(QStringLiteral("en"));
        m_window.resize(900, 600);
        // The window owns the banner as its child, so no test has to delete it.
        m_banner = new UpdateBanner(container(), &m_window);
        m_banner->setGeometry(0, 0, 900, 64);
        m_window.show();
    }

    Container& container() { return m_cloud->container(); }

    // Publishes `release` and waits until the banner follows it.
    void publish(const cloud::Map& release)
    {
        // Waits for the notifier's first answer, so that the banner has left the loading state
        // before the new document is written. A failed assertion here returns only from this
        // helper and not from the test that called it.
        ReleaseNotifier& notifier = container().read(appReleaseProvider);
        ASSERT_TRUE(test::waitUntil([&] { return notifier.value().isReady(); }));
        m_cloud->put(QStringLiteral("app_config/windows"), release);
        // Mapped from the same data by the same function the notifier's releases have, so defaults
        // such as a missing minimum version are part of the comparison.
        const auto expected = mapReleaseDoc({releaseDocument(), true, release, {}});
        const auto arrived = [&] { return notifier.release() == expected; };
        ASSERT_TRUE(test::pollUntil(m_cloud->clock(), m_cloud->settings().pollIntervals.release.count(), arrived));
    }

    QString text() const { return m_banner->findChild<QLabel*>(QStringLiteral("updateBannerText"))->text(); }
    bool shown(const char* name) const
    {
        // Asks whether the child would show if the banner did, so the answer does not depend on
        // the window. The child must exist, even when hidden.
        return m_banner->findChild<QWidget*>(QString::fromLatin1(name))->isVisibleTo(m_banner);
    }
    // An empty text means that no snack bar is up.
    QString snackBar() const
    {
        const auto* bar = m_window.findChild<QLabel*>(QStringLiteral("snackBar"));
        return bar ? bar->text() : QString();
    }

    // Members are destroyed from the last to the first, so the window takes the banner down while
    // the container it was built on is still alive.
    std::unique_ptr<test::EmulatorContainer> m_cloud;
    test::FakeInstallerLauncher m_launcher;
    QTemporaryDir m_temp;
    QWidget m_window;
    UpdateBanner* m_banner = nullptr;
};

TEST_F(UpdateBannerTest, ShowsNothingUntilAReleaseIsNewer)
{
    EXPECT_EQ(m_banner->state(), UpdateBanner::State::hidden);  // loading
    EXPECT_FALSE(m_banner->isVisible());
    // The same version as the till's own. A download address alone does not make it an update.
    publish({{"latestVersion", "0.2.91"}, {"downloadUrl", "https://x.test/s.exe"}});
    EXPECT_EQ(m_banner->state(), UpdateBanner::State::hidden);
    EXPECT_FALSE(m_banner->isVisible());
}

TEST_F(UpdateBannerTest, AnOptionalReleaseCanBeClosedButARequiredOneCannot)
{
    publish({{"latestVersion", "0.3.0"}});
    EXPECT_EQ(m_banner->state(), UpdateBanner::State::available);
    EXPECT_TRUE(m_banner->isVisible());
    EXPECT_EQ(text(), QStringLiteral("Update available — version 0.3.0."));
    EXPECT_FALSE(shown("updateNowButton"));  // nothing to download
    EXPECT_FALSE(shown("copyDownloadLinkButton"));
    EXPECT_TRUE(shown("dismissUpdateButton"));

    // Only the address is new, and with it the buttons for downloading and copying appear.
    publish({{"latestVersion", "0.3.0"}, {"downloadUrl", "https://x.test/s.exe"}});
    EXPECT_TRUE(shown("updateNowButton"));
    m_banner->findChild<QPushButton*>(QStringLiteral("copyDownloadLinkButton"))->click();
    EXPECT_EQ(m_cloud->clipboard().copied(), QStringList{QStringLiteral("https://x.test/s.exe")});
    EXPECT_EQ(snackBar(), QStringLiteral("Download link copied."));
    EXPECT_EQ(m_banner->findChild<QToolButton*>(QStringLiteral("dismissUpdateButton"))->toolTip(),
              QStringLiteral("Cancel"));

    m_banner->findChild<QToolButton*>(QStringLiteral("dismissUpdateButton"))->click();
    EXPECT_EQ(m_banner->state(), UpdateBanner::State::hidden);
    EXPECT_FALSE(m_banner->isVisible());

    // Required although the latest release is not newer, and although the banner was closed.
    publish({{"latestVersion", "0.2.91"}, {"minVersion", "0.2.95"}, {"downloadUrl", "https://x.test/s.exe"}});
    EXPECT_EQ(m_banner->state(), UpdateBanner::State::required);
    EXPECT_TRUE(m_banner->isVisible());
    EXPECT_EQ(text(), QStringLiteral("Update required — please install the latest version to keep using the app."));
    EXPECT_FALSE(shown("dismissUpdateButton"));
    EXPECT_TRUE(shown("updateNowButton"));

    // The banner is already up when the language changes, so its texts must follow without a new
    // release being published.
    container().read(localeProvider).setLocale(QStringLiteral("ar"));
    EXPECT_EQ(text(), QStringLiteral("التحديث مطلوب — يرجى تثبيت أحدث إصدار للمتابعة."));
    EXPECT_EQ(m_banner->findChild<QPushButton*>(QStringLiteral("updateNowButton"))->text(),
              QStringLiteral("تحديث الآن"));
}

TEST_F(UpdateBannerTest, AFailedUpdateClosesItsDialogAndSaysSo)
{
    // Plain http is refused outside the emulator build, so the update fails at once.
    publish({{"latestVersion", "0.3.0"}, {"downloadUrl", "http://127.0.0.1:9/OrvanePOSSetup.exe"}});
    m_banner->findChild<QPushButton*>(QStringLiteral("updateNowButton"))->click();
    // The failure comes back through the event loop. Once it has settled, the dialog must have
    // closed again and the message must be in the window.
    test::settle();
    EXPECT_EQ(m_window.findChild<Modal*>(), nullptr);
    EXPECT_EQ(snackBar(), QStringLiteral("Something went wrong. Please try again."));
    EXPECT_TRUE(m_launcher.launched.isEmpty());
}

TEST_F(UpdateBannerTest, TheDialogClosesEvenWhenTheBannerHasGoneMeanwhile)
{
    // An https server that never answers: the download waits until its stall limit.
    QTcpServer silent;
    // Nothing here takes the connection or answers the TLS handshake, so the download neither
    // fails nor moves on by itself.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    publish({{"latestVersion", "0.3.0"},
             {"downloadUrl", QStringLiteral("https://127.0.0.1:%1/OrvanePOSSetup.exe").arg(silent.serverPort())}});
    m_banner->findChild<QPushButton*>(QStringLiteral("updateNowButton"))->click();
    test::settle();
    // The dialog is a child of the window and not of the banner, which is what lets it outlive the
    // banner.
    const Modal* dialog = m_window.findChild<Modal*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_NE(dialog->findChild<QLabel*>(QStringLiteral("updateProgressText")), nullptr);

    // Deleting a child takes it off its parent's list, so the window will not delete it again. The
    // update still running must not touch the banner from here on.
    delete m_banner;
    m_banner = nullptr;
    // Reaches the download's stall limit of one minute on the test's clock, without really
    // waiting. The failure then has to close the dialog with no banner left to do it.
    m_cloud->clock().advance(60'000);
    ASSERT_TRUE(test::waitUntil([&] { return m_window.findChild<Modal*>() == nullptr; }));
    EXPECT_TRUE(m_launcher.launched.isEmpty());
}

// Not a check: with VELBAY_SCREENSHOT_DIR set, writes the optional and the required banner in both languages.
TEST_F(UpdateBannerTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("VELBAY_SCREENSHOT_DIR");
    if (folder.isEmpty()) {
        GTEST_SKIP() << "VELBAY_SCREENSHOT_DIR not set";
    }
    // Each state is drawn in two languages, giving four files such as
    // update_banner_available_en.png. The second is required because its minimum of 0.3.0 is above
    // the till's version.
    const struct {
        const char* state;
        cloud::Map release;
    } states[] = {
        {"available", {{"latestVersion", "0.3.0"}, {"downloadUrl", "https://x.test/s.exe"}}},
        {"required", {{"latestVersion", "0.3.0"}, {"minVersion", "0.3.0"}, {"downloadUrl", "https://x.test/s.exe"}}},
    };
    for (const auto& s : states) {
        publish(s.release);
        // The height is taken after publishing, because it depends on what the banner shows. The
        // window is then cut to the same height, so the picture holds nothing else.
        m_banner->setGeometry(0, 0, 900, m_banner->sizeHint().height());
        m_window.resize(900, m_banner->height());
        for (const char* language : {"en", "ar"}) {
            container().read(localeProvider).setLocale(QString::fromLatin1(language));
            // Lets the new language's texts and layout take effect before the window is grabbed.
            test::settle();
            const QString file =
                QDir(folder).filePath(QStringLiteral("update_banner_%1_%2.png")
                                          .arg(QString::fromLatin1(s.state), QString::fromLatin1(language)));
            EXPECT_TRUE(m_window.grab().save(file)) << file.toStdString();
        }
    }
}

}  // namespace
}  // namespace velbay
