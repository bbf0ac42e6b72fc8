#include "app/velbay_app.h"
#include "features/auth/device_provisioning.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/child_wrapper.h"
#include "shared/widgets/modal.h"
#include "shared/widgets/navigator.h"
#include "shared/widgets/placeholder_screen.h"
#include "support/event_loop.h"
#include "support/test_container.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace velbay {
namespace {

class VelbayAppTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { AppTheme::applyLight(*qApp); }

    QStringList stackNames(const VelbayApp& app) const
    {
        QStringList names;
        for (const Screen* screen : app.navigator()->screens()) {
            names << screen->objectName();
        }
        return names;
    }

    test::TestContainer fixture;
    Container& container = fixture.container();
};

TEST_F(VelbayAppTest, StartsOnTheSplashInsideTheWrappersWhateverIsStored)
{
    fixture.preferences().setString(DeviceProvisioningNotifier::kTenantIdKey, QStringLiteral("demo"));
    VelbayApp app(container);
    QSignalSpy firstFrame(&app, &VelbayApp::firstFrameShown);
    app.show();
    test::settle();

    EXPECT_EQ(app.windowTitle(), "Orvane");
    EXPECT_EQ(stackNames(app), QStringList({"SplashScreen"}));
    EXPECT_EQ(app.layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(container.read(rootNavigatorKey).navigator(), app.navigator());
    QStringList wrappers;
    for (QWidget* widget = app.centralWidget(); auto* wrapper = qobject_cast<ChildWrapper*>(widget);
         widget = wrapper->child()) {
        wrappers << wrapper->objectName();
    }
    EXPECT_EQ(wrappers, QStringList({"SessionPresenceWatcher", "OrdersSyncListener", "TablesSyncListener",
                                     "KitchenRelay", "BillRelay"}));
    EXPECT_EQ(qobject_cast<ChildWrapper*>(app.navigator()->parentWidget())->objectName(), "BillRelay");
    EXPECT_EQ(firstFrame.count(), 1);

    fixture.clock().advance(1200);
    test::settle();
    EXPECT_EQ(stackNames(app), QStringList({"PinLoginScreen"}));
    test::settle();
    EXPECT_EQ(firstFrame.count(), 1);
}

TEST_F(VelbayAppTest, SwitchingLanguageKeepsTheStackAndFlipsTheDirection)
{
    VelbayApp app(container);
    app.show();
    fixture.clock().advance(1200);
    test::settle();
    ASSERT_EQ(stackNames(app), QStringList({"DeviceSetupScreen"}));
    app.navigator()->push(new PlaceholderScreen(container, QStringLiteral("Above")));
    const QList<Screen*> before = app.navigator()->screens();
    Screen* setup = before.first();
    EXPECT_EQ(setup->findChild<QPushButton*>("continueButton")->text(), "متابعة");

    container.read(localeProvider).toggle();
    EXPECT_EQ(app.navigator()->screens(), before);
    EXPECT_EQ(app.layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(setup->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(setup->findChild<QPushButton*>("continueButton")->text(), "Continue");

    container.read(localeProvider).toggle();
    EXPECT_EQ(app.navigator()->screens(), before);
    EXPECT_EQ(setup->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(setup->findChild<QPushButton*>("continueButton")->text(), "متابعة");
}

TEST_F(VelbayAppTest, ALanguageThatCannotBeRememberedIsAnnounced)
{
    container.overrideProvider(preferencesProvider, [](Container&) {
        return std::make_unique<Preferences>(QStringLiteral("/dev/null/preferences.ini"));
    });
    VelbayApp app(container);
    app.show();
    container.read(localeProvider).toggle();
    EXPECT_EQ(app.layoutDirection(), Qt::LeftToRight);
    const auto* bar = app.findChild<QLabel*>("snackBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), "The language could not be saved on this device.");
}

TEST(ChildWrapperTest, WithoutAChildHoldsAnEmptyZeroSizeBox)
{
    ChildWrapper wrapper(QStringLiteral("BillRelay"), nullptr);
    ASSERT_NE(wrapper.child(), nullptr);
    EXPECT_EQ(wrapper.child()->size(), QSize(0, 0));
    EXPECT_EQ(wrapper.child()->maximumSize(), QSize(0, 0));
}

// Not a check: with VELBAY_SCREENSHOT_DIR set, writes the splash and the device setup in both languages
// there, for a person to look at.
TEST_F(VelbayAppTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("VELBAY_SCREENSHOT_DIR");
    if (folder.isEmpty()) {
        GTEST_SKIP() << "VELBAY_SCREENSHOT_DIR not set";
    }
    QDir().mkpath(folder);
    VelbayApp app(container);
    app.resize(1024, 700);
    app.show();
    test::settle();
    app.grab().save(QDir(folder).filePath(QStringLiteral("splash_ar.png")));
    container.read(localeProvider).toggle();
    test::settle();
    app.grab().save(QDir(folder).filePath(QStringLiteral("splash_en.png")));
    fixture.clock().advance(1200);
    test::settle();
    app.grab().save(QDir(folder).filePath(QStringLiteral("device_setup_en.png")));
    container.read(localeProvider).toggle();
    test::settle();
    app.grab().save(QDir(folder).filePath(QStringLiteral("device_setup_ar.png")));
    auto dialog = showConfirmDialog(app.navigator()->top(), QStringLiteral("تغيير المطعم؟"),
                                    QStringLiteral("سيتم فصل هذا الجهاز عن المطعم الحالي."),
                                    QStringLiteral("تغيير"), QStringLiteral("إلغاء"));
    test::settle();
    app.grab().save(QDir(folder).filePath(QStringLiteral("dialog_ar.png")));
    QTest::keyClick(app.findChild<QWidget*>(QStringLiteral("modalBarrier")), Qt::Key_Escape);
    test::settle();
}

}  // namespace
}  // namespace velbay
