/*
 * Drives the splash and device setup screens in a real window over a test container, with a fake
 * clock in place of waiting. The splash tests store a tenant code or none, move the clock to just
 * before and then onto a time limit, and look at which screen is on top. The setup tests type,
 * paste or set a code, press Continue, and compare the top screen, the snack bar, the stored
 * preferences and the session's tenant. Work that finishes through the event loop needs a settle
 * before its result can be read.
 */
#include "core/session/pos_session_notifier.h"
#include "features/auth/device_provisioning.h"
#include "features/auth/ui/device_setup_screen.h"
#include "features/auth/ui/splash_screen.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/widgets/navigator.h"
#include "support/event_loop.h"
#include "support/screen_window.h"
#include "support/stand_in_screen.h"
#include "support/test_container.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace velbay {
namespace {

// The order of the members matters. The container and clock references are bound to the fixture,
// so it has to come first, and the window comes after it so that it is destroyed while the
// container still exists.
class SplashAndSetupTest : public ::testing::Test {
protected:
    // Has to run before topName, codeField or continueButton, since the navigator is null until
    // the window is opened here.
    void show(Screen* first)
    {
        navigator = window.open(container, {.size = {1024, 700}});
        navigator->push(first);
    }

    QString topName() const { return navigator->top() ? navigator->top()->objectName() : QString(); }
    QLineEdit* codeField() const { return navigator->top()->findChild<QLineEdit*>("codeField"); }
    QPushButton* continueButton() const { return navigator->top()->findChild<QPushButton*>("continueButton"); }
    // Gives an empty text when no snack bar exists, so comparing with "" checks that nothing was
    // said.
    QString snackBarText() const
    {
        const auto* bar = window.findChild<QLabel*>("snackBar");
        return bar ? bar->text() : QString();
    }
    PosSessionNotifier& session() { return container.read(posSessionProvider); }

    test::TestContainer fixture;
    Container& container = fixture.container();
    test::FakeClock& clock = fixture.clock();
    test::ScreenWindow window;
    Navigator* navigator = nullptr;
};

TEST_F(SplashAndSetupTest, SplashRoutesByTheBindingAfterItsMinimumTime)
{
    // An absent storedCode leaves the preference unwritten, which is a different start from a
    // stored code made of blanks; both have to end at setup.
    struct Case {
        const char* name;
        std::optional<QString> storedCode;
        QString expectedScreen;
        QString expectedTenant;
    };
    const std::vector<Case> cases{
        {"nothing stored", std::nullopt, "DeviceSetupScreen", ""},
        {"blank code", QStringLiteral("   "), "DeviceSetupScreen", ""},
        {"bound, with blanks around the code", QStringLiteral("  demo "), "PinLoginScreen", "demo"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each case gets its own container and window, because a stored code, a bound session or
        // an advanced clock would otherwise carry over into the next case.
        test::TestContainer local;
        if (testCase.storedCode) {
            local.preferences().setString(DeviceProvisioningNotifier::kTenantIdKey, *testCase.storedCode);
        }
        test::ScreenWindow localWindow;
        Navigator* localNavigator = localWindow.open(local.container());
        localNavigator->push(new SplashScreen(local.container()));
        test::settle();
        // Stops one millisecond short of the minimum, where the splash must still be up although
        // the stored binding could be read long before. The single millisecond added below then
        // has to bring the next screen.
        local.clock().advance(SplashScreen::kMinimumShowMs - 1);
        test::settle();
        EXPECT_EQ(localNavigator->top()->objectName(), "SplashScreen");
        local.clock().advance(1);
        test::settle();
        EXPECT_EQ(localNavigator->top()->objectName(), testCase.expectedScreen);
        EXPECT_EQ(localNavigator->screens().size(), 1);  // replaced: no way back to the splash
        EXPECT_EQ(local.container().read(posSessionProvider).value().tenantId, testCase.expectedTenant);
    }
}

TEST_F(SplashAndSetupTest, ABindingNotReadInFifteenSecondsLeadsToSetupWithoutTheExtraWait)
{
    // A store that never answers: the binding stays loading.
    container.overrideProvider(deviceProvisioningProvider, [](Container& c) {
        return std::make_unique<DeviceProvisioningNotifier>(c.read(preferencesProvider));
    });
    show(new SplashScreen(container));
    test::settle();
    clock.advance(SplashScreen::kBindingTimeoutMs - 1);
    test::settle();
    EXPECT_EQ(topName(), "SplashScreen");
    // This last millisecond reaches the timeout and must lead to setup at once. If the minimum
    // show time were counted from here, the splash would still be on top below.
    clock.advance(1);
    test::settle();
    EXPECT_EQ(topName(), "DeviceSetupScreen");
    EXPECT_EQ(codeField()->text(), "");
}

TEST_F(SplashAndSetupTest, ASplashClosedBeforeItsRouteEndsDoesNothing)
{
    // With a code stored, the splash would go on to the PIN screen and bind the session to "demo",
    // so both checks at the end would notice a route that still ran.
    fixture.preferences().setString(DeviceProvisioningNotifier::kTenantIdKey, QStringLiteral("demo"));
    show(new SplashScreen(container));
    test::settle();
    // Takes the splash away while its minimum time is still running; the clock then passes that
    // time with the splash already replaced.
    navigator->replace(new test::StandInScreen(container, QStringLiteral("Elsewhere")));
    clock.advance(SplashScreen::kMinimumShowMs);
    test::settle();
    EXPECT_EQ(topName(), "Elsewhere");
    EXPECT_EQ(session().value().tenantId, "");
}

TEST_F(SplashAndSetupTest, SetupDropsWhitespaceTypedOrPasted)
{
    show(new DeviceSetupScreen(container));
    EXPECT_EQ(window.focusWidget(), codeField());
    QTest::keyClicks(codeField(), QStringLiteral("de mo"));
    EXPECT_EQ(codeField()->text(), "demo");
    codeField()->clear();
    // Holds a leading space, a tab, an inner space and a line break, so the paste has to drop
    // whitespace at the ends and in the middle: " my\tre st\n" becomes "myrest".
    QApplication::clipboard()->setText(QStringLiteral(" my\tre st\n"));
    QTest::keyClick(codeField(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(codeField()->text(), "myrest");
    QTest::keyClicks(codeField(), QStringLiteral("  x"));
    EXPECT_EQ(codeField()->text(), "myrestx");
    // Seven is the length of "myrestx": the cursor stays behind the last letter although the two
    // typed blanks before it were dropped.
    EXPECT_EQ(codeField()->cursorPosition(), 7);
}

TEST_F(SplashAndSetupTest, ContinueStoresTheCodeOnceAndGoesToThePinScreen)
{
    show(new DeviceSetupScreen(container));
    auto& provisioning = container.read(deviceProvisioningProvider);
    int stores = 0;
    // Counts the changes the notifier announces. Three submits follow below, and exactly one
    // change may come out of them.
    QObject::connect(&provisioning, &StateHolderBase::changed, [&] { ++stores; });

    QTest::mouseClick(continueButton(), Qt::LeftButton);  // empty: ignored without a word
    EXPECT_EQ(topName(), "DeviceSetupScreen");
    EXPECT_EQ(snackBarText(), "");

    // Both pointers are taken before the first click, because codeField and continueButton search
    // whichever screen is on top. The second click and the Return key follow without a settle, so
    // they hit the setup screen while the first submit is still under way.
    QLineEdit* field = codeField();
    QPushButton* button = continueButton();
    QTest::keyClicks(field, QStringLiteral("demo"));
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_Return);
    test::settle();
    EXPECT_EQ(topName(), "PinLoginScreen");
    EXPECT_EQ(navigator->screens().size(), 1);
    EXPECT_EQ(stores, 1);
    EXPECT_EQ(provisioning.value().data, (DeviceProvisioning{"demo", ""}));
    EXPECT_EQ(fixture.preferences().string(DeviceProvisioningNotifier::kTenantIdKey), "demo");
    EXPECT_EQ(fixture.preferences().string(DeviceProvisioningNotifier::kTenantLabelKey), "");
    EXPECT_EQ(session().value().tenantId, "demo");
}

TEST_F(SplashAndSetupTest, ACodeThatCannotNameOneDocumentIsRefused)
{
    show(new DeviceSetupScreen(container));
    // The codes break the rules Firestore has for a document id: it can't be a single or double
    // dot, contain a slash, or be wrapped in double underscores, and 1501 letters are one byte
    // over its limit of 1500.
    for (const QString& code : QStringList{".", "..", "a/b", "__demo__", QString(1501, QLatin1Char('x'))}) {
        // Cut to 20 characters so that a failure in the last case doesn't print all 1501.
        SCOPED_TRACE(code.left(20).toStdString());
        codeField()->setText(code);
        QTest::mouseClick(continueButton(), Qt::LeftButton);
        EXPECT_EQ(topName(), "DeviceSetupScreen");
        EXPECT_EQ(snackBarText(), "رمز المطعم هذا غير صالح. تحقق منه في لوحة التحكم وحاول مرة أخرى.");
        // The button has to stay usable after each refusal, since the next code is tried on the
        // same screen.
        EXPECT_TRUE(continueButton()->isEnabled());
    }
    EXPECT_FALSE(fixture.preferences().contains(DeviceProvisioningNotifier::kTenantIdKey));
    EXPECT_EQ(session().value().tenantId, "");
}

TEST_F(SplashAndSetupTest, AFailedStoreLeavesAUsableScreenAndSaysSo)
{
    // /dev/null is no directory, so no file can be created below it and the store must fail. The
    // override comes before the screen is built, so the screen works with these preferences from
    // the start.
    container.overrideProvider(preferencesProvider, [](Container&) {
        return std::make_unique<Preferences>(QStringLiteral("/dev/null/preferences.ini"));
    });
    show(new DeviceSetupScreen(container));
    QTest::keyClicks(codeField(), QStringLiteral("demo"));
    QTest::mouseClick(continueButton(), Qt::LeftButton);
    test::settle();
    EXPECT_EQ(topName(), "DeviceSetupScreen");
    EXPECT_TRUE(continueButton()->isEnabled());
    // The label is checked as well as the enabled state, so that a button left in a busy look
    // after the failure would show up.
    EXPECT_EQ(continueButton()->text(), "متابعة");
    EXPECT_EQ(snackBarText(), "حدث خطأ. يرجى المحاولة مرة أخرى.");
    // The session is bound only after a successful store; otherwise the till would run with a
    // tenant it has forgotten after a restart.
    EXPECT_EQ(session().value().tenantId, "");
}

TEST_F(SplashAndSetupTest, SetupShowsTheStoredCodeAndSwitchesLanguage)
{
    fixture.preferences().setString(DeviceProvisioningNotifier::kTenantIdKey, QStringLiteral("demo"));
    show(new DeviceSetupScreen(container));
    EXPECT_EQ(codeField()->text(), "demo");
    EXPECT_EQ(navigator->top()->findChild<QLabel*>("topBarTitle")->text(), "إعداد الجهاز");
    // Switches from Arabic to English in place: the same screen stays on top with its texts
    // changed, and the choice is written to the preferences.
    QTest::mouseClick(navigator->top()->findChild<QToolButton*>("languageButton"), Qt::LeftButton);
    EXPECT_EQ(navigator->top()->findChild<QLabel*>("topBarTitle")->text(), "Device setup");
    EXPECT_EQ(continueButton()->text(), "Continue");
    EXPECT_EQ(fixture.preferences().string(LocaleNotifier::kPreferenceKey), "en");
}

}  // namespace
}  // namespace velbay
