// The PIN screen against this run's local back end and emulator, and with the back end stopped.
#include "features/auth/ui/pin_login_screen.h"

#include "core/cloud/cloud_await.h"
#include "core/cloud/cloud_providers.h"
#include "core/device/device_id.h"
#include "core/repositories/users_repository.h"
#include "core/session/branch_users_notifier.h"
#include "core/session/pos_session_notifier.h"
#include "core/sync/sync_providers.h"
#include "features/auth/auth_repository.h"
#include "features/auth/device_provisioning.h"
#include "features/auth/ui/pin_pad_widget.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/navigator.h"
#include "shared/widgets/spinner_widget.h"
#include "support/cloud_clients.h"
#include "support/emulator_container.h"
#include "support/event_loop.h"
#include "support/http_stub.h"
#include "support/local_backend_fixture.h"
#include "support/scoped_env.h"
#include "support/screen_window.h"
#include "support/test_container.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace velbay {
namespace {

// A window with the navigator and the PIN screen of `container`, for a device bound to `tenant`.
class PinScreenWindow {
public:
    // The tenant goes into the session before the screen is built, so the screen starts out
    // already bound to it. The navigator pointer is only borrowed from the window, and the screen
    // is handed to the navigator by push(); nothing here deletes either of them.
    PinScreenWindow(Container& container, const QString& tenant) : m_container(container)
    {
        container.read(posSessionProvider).setTenant(tenant);
        m_navigator = m_window.open(container, {.size = {1024, 900}, .languageDirection = true, .appFlow = true});
        m_screen = new PinLoginScreen(container);
        m_navigator->push(m_screen);
    }

    PinLoginScreen* screen() const { return m_screen; }
    // Settling after the change lets the layout finish, so a caller may measure widgets right
    // after this returns.
    void resize(QSize size)
    {
        m_window.resize(size);
        test::settle();
    }
    // Gives an empty name when the navigator has no screen, so a comparison with a screen's name
    // fails instead of crashing.
    QString topName() const { return m_navigator->top() ? m_navigator->top()->objectName() : QString(); }
    // Returns null for an unknown name, and type() and closeDialog() click the result without
    // checking it, so a renamed button has to be renamed here too.
    QPushButton* button(const QString& name) const { return m_window.findChild<QPushButton*>(name); }
    template <class T>
    T* find(const QString& name) const
    {
        return m_window.findChild<T*>(name);
    }
    template <class T>
    QList<T*> findAll() const
    {
        return m_window.findChildren<T*>();
    }
    // A hidden label counts as no error, whatever text it still holds. Call it only while the PIN
    // screen exists: after a good PIN the branch picker is on top and m_screen may be null.
    QString shownError() const
    {
        const auto* label = m_screen->findChild<QLabel*>(QStringLiteral("pinError"));
        return label && label->isVisible() ? label->text() : QString();
    }
    // The title of an open dialog, or "".
    QString dialogTitle() const
    {
        // The first visible barrier decides. A hidden one is passed over, so it is not taken for
        // an open dialog. A visible barrier must hold a dialogTitle label, as its text is read
        // unchecked.
        for (const QWidget* barrier : m_window.findChildren<QWidget*>(QStringLiteral("modalBarrier"))) {
            if (barrier->isVisible()) {
                return barrier->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text();
            }
        }
        return {};
    }

    // Clicks one key button per character, so "12" clicks key1 and then key2. Going through the
    // buttons rather than PinLoginScreen::press() means that a disabled key swallows its digit,
    // just as it would for a cashier.
    void type(const QString& digits)
    {
        for (const QChar digit : digits) {
            QTest::mouseClick(button(QStringLiteral("key") + digit), Qt::LeftButton);
        }
    }

    // Types a PIN and waits until the attempt has ended: the screen is idle again, has gone, or shows a
    // dialog.
    void attempt(const QString& pin)
    {
        // The sixth digit starts the attempt. With a shorter PIN on an empty keypad the screen
        // would still be idle and the wait below would end at once.
        type(pin);
        // The null test has to come first, as a successful sign-in can destroy the screen during
        // the wait. The dialog test is needed because a waiter's attempt stays busy until the
        // dialog is closed, which happens only after this method has returned. On a time-out
        // ASSERT_TRUE leaves this method only; the calling test goes on.
        ASSERT_TRUE(test::waitUntil([this] { return !m_screen || !m_screen->isBusy() || !dialogTitle().isEmpty(); }));
        test::settle();
    }

    // Serves dialogs with a confirmButton, such as the captain one. The forgotten-PIN dialog is
    // closed by its closeButton instead.
    void closeDialog()
    {
        QTest::mouseClick(button(QStringLiteral("confirmButton")), Qt::LeftButton);
        test::settle();
    }

private:
    Container& m_container;
    test::ScreenWindow m_window;
    Navigator* m_navigator = nullptr;
    // Becomes null by itself when the screen is destroyed, which is how attempt() tells a screen
    // that has gone from one that is still busy.
    QPointer<PinLoginScreen> m_screen;
};

// The demo restaurant of the local back end, with a till whose functions endpoint can be switched off.
class PinScreenOnLocalCloud : public test::LocalBackendTest {
protected:
    void SetUp() override
    {
        test::LocalBackendTest::SetUp();
        // A skip in the base class only returns from the base SetUp(), so it has to be asked about
        // here. The till is then not built and m_test stays null.
        if (IsSkipped()) {
            return;
        }
        m_test = std::make_unique<test::TestContainer>();
    }

    // Also runs after a skipped SetUp(); closeTill() copes with both pointers being null.
    void TearDown() override { closeTill(); }

    // Ends the window and the till. The branch picker reads the branches as soon as it opens: that read
    // must have ended before the container its answer goes to does.
    void closeTill()
    {
        if (m_window && m_window->topName() == QLatin1String("BranchPickerScreen")) {
            // EXPECT rather than ASSERT: after a time-out the window and the till must still be
            // taken down below.
            EXPECT_TRUE(test::waitUntil([this] {
                for (const auto* spinner : m_window->findAll<SpinnerWidget>()) {
                    if (spinner->isVisible()) {
                        return false;
                    }
                }
                return true;
            }));
        }
        // The window goes first because its screens hold a reference to the container that m_test
        // owns.
        m_window.reset();
        m_test.reset();
    }

    // Gives the next case of a loop a new container, with its own session and preferences. What a
    // case has written to the back end through adminStore() is not undone here.
    void startTill()
    {
        closeTill();
        m_test = std::make_unique<test::TestContainer>();
    }

    Container& container() { return m_test->container(); }
    PosSessionNotifier& session() { return container().read(posSessionProvider); }
    // Asks the cloud client, not the session. The two can differ: an offline sign-in from the
    // cached staff fills the session and leaves this false.
    bool authSignedIn() { return container().read(authClientProvider).currentUid().has_value(); }

    // The cloud clients are put into the container before the window is built, so the screen finds
    // the right ones from the start. Overrides and cached data that a test needs belong before
    // this call. The returned reference is valid until the next open(), startTill() or
    // closeTill().
    PinScreenWindow& open(bool backendUp = true, const QString& tenant = QStringLiteral("demo"))
    {
        test::useCloudClients(container(), backendUp ? settings() : test::withBackendDown(settings()), network());
        m_window = std::make_unique<PinScreenWindow>(container(), tenant);
        return *m_window;
    }

    // Writes the device's staff caches as a signed-in till would after choosing a branch.
    void cacheDemoStaff()
    {
        // Reads through the admin store, so nobody has to be signed in on the till, and writes
        // into the preferences of the current m_test. It therefore has to follow startTill(),
        // which would throw the caches away, and precede the attempt that relies on them.
        UsersRepository users(adminStore(), m_test->preferences(), m_test->clock());
        test::await(users.syncFromFirestore(QStringLiteral("br_downtown"), QStringLiteral("demo")));
    }

    QTemporaryDir m_logFolder;
    // Declared after the folder whose path it takes, and before the till, so TEMP is already
    // redirected when the first container is built.
    test::ScopedEnv m_log{"TEMP", m_logFolder.path()};
    std::unique_ptr<test::TestContainer> m_test;
    // Declared after m_test, so that it is also destroyed before it if closeTill() has not run.
    std::unique_ptr<PinScreenWindow> m_window;
};

// True only for a list that exists, has at least one user and holds no PIN hash without the "$2"
// prefix of bcrypt. A null hash passes, as a user without a PIN gives nothing away. For example,
// one "$2..." hash and one null give true, while a plain "444444" gives false. Broken JSON or a
// user lacking the pinHash key throws, which fails the test.
bool onlyBcryptHashes(const std::optional<QString>& cachedList)
{
    if (!cachedList) {
        return false;
    }
    const auto users = nlohmann::json::parse(cachedList->toStdString());
    for (const auto& user : users) {
        const auto& hash = user.at("pinHash");
        // The null test guards get<std::string>(), which throws on a JSON null.
        if (!hash.is_null() && !QString::fromStdString(hash.get<std::string>()).startsWith(QStringLiteral("$2"))) {
            return false;
        }
    }
    // Without this an empty list would pass, since the loop would have found nothing wrong in it.
    return !users.empty();
}

}  // namespace

TEST_F(PinScreenOnLocalCloud, AGoodPinFillsTheSessionFromTheClaimsAndTheBranchCachesHashesOnly)
{
    auto& window = open();
    window.attempt(QStringLiteral("222222"));
    EXPECT_EQ(window.topName(), "BranchPickerScreen");
    const PosSession signedIn = session().value();
    EXPECT_EQ(signedIn.tenantId, "demo");
    EXPECT_EQ(signedIn.cashierId, "u_cashier");
    EXPECT_EQ(signedIn.cashierName, "Demo Cashier");
    EXPECT_EQ(signedIn.roleId, "cashier");
    EXPECT_EQ(signedIn.branchIds, (QStringList{"br_downtown", "br_mall"}));
    EXPECT_TRUE(signedIn.permissions.contains(QStringLiteral("pos.order.void")));
    EXPECT_EQ(container().read(authClientProvider).currentUid(), QStringLiteral("u_cashier"));

    // Choosing a branch refreshes the staff, as the signed-in cashier, into both device caches; the
    // shift lead's plain PIN in the cloud is hashed before it is kept.
    session().selectBranch(QStringLiteral("br_downtown"), QStringLiteral("Downtown"));
    auto& branchUsers = container().read(branchUsersProvider);
    ASSERT_TRUE(test::waitUntil([&] { return !branchUsers.value().isLoading(); }));
    // The wait above ends when loading stops, and a failed load stops too; only isReady() tells
    // that the staff has arrived.
    ASSERT_TRUE(branchUsers.value().isReady());
    auto& preferences = m_test->preferences();
    const auto tenantCopy = preferences.string(UsersRepository::tenantShadowKey(QStringLiteral("demo")));
    const auto branchCopy =
        preferences.string(UsersRepository::shadowKey(QStringLiteral("demo"), QStringLiteral("br_downtown")));
    EXPECT_TRUE(onlyBcryptHashes(tenantCopy));
    EXPECT_TRUE(onlyBcryptHashes(branchCopy));
    // Shows that the lead is in the copy at all; otherwise the missing PIN on the next line would
    // prove nothing.
    EXPECT_TRUE(tenantCopy->contains(QStringLiteral("u_lead")));
    // The quotes make this look for a whole JSON string equal to the PIN, so the same digits
    // inside a hash or a longer value would not count.
    EXPECT_FALSE(tenantCopy->contains(QStringLiteral("\"444444\"")));
}

TEST_F(PinScreenOnLocalCloud, RefusalsLeaveAnEmptyKeypadWithTheirMessage)
{
    struct Case {
        const char* name;
        QString tenant;
        QString pin;
        bool arabic;
        QString message;
    };
    // An inactive user gets the very words of a wrong PIN, so the screen does not reveal that the
    // PIN belongs to somebody. The five refusals here are as many as TheThrottleSpeaksForItself
    // makes before its next attempt is turned away; further cases could run into that message
    // instead.
    const Case cases[] = {
        {"wrong PIN", "demo", "123123", false, "Wrong PIN. Please try again."},
        {"wrong PIN in Arabic", "demo", "123124", true, "الرقم السري غير صحيح. حاول مرة أخرى."},
        {"inactive user", "demo", "999999", false, "Wrong PIN. Please try again."},
        {"unknown restaurant", "nope", "222222", false,
         "Restaurant code not recognized. Tap “Change restaurant” to re-enter it."},
        {"unknown restaurant in Arabic", "nope", "222222", true,
         "رمز المطعم غير معروف. اضغط «تغيير المطعم» لإعادة إدخاله."},
    };
    // One window serves all the cases, opened without a tenant because each case sets its own. So
    // a case may leave nothing behind on the keypad.
    open(true, QString());
    auto& locale = container().read(localeProvider);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The language is changed while the screen is open, so the message has to follow the
        // current locale and not the one the screen was built with.
        locale.setLocale(c.arabic ? QStringLiteral("ar") : QStringLiteral("en"));
        session().setTenant(c.tenant);
        m_window->attempt(c.pin);
        EXPECT_EQ(m_window->topName(), "PinLoginScreen");
        EXPECT_EQ(m_window->shownError(), c.message);
        EXPECT_EQ(m_window->screen()->typedDigits(), 0);
        EXPECT_FALSE(m_window->screen()->isBusy());
        EXPECT_TRUE(m_window->button(QStringLiteral("changeRestaurantButton"))->isEnabled());
        EXPECT_FALSE(session().value().isSignedIn());
        EXPECT_FALSE(authSignedIn());
        m_window->type(QStringLiteral("1"));  // the next digit takes the message away
        EXPECT_EQ(m_window->shownError(), "");
        // Takes back the digit typed above. If the "1" stayed, the next case's "123124" would be
        // complete at its fifth digit and go out as "112312".
        QTest::mouseClick(m_window->button(QStringLiteral("backspaceKey")), Qt::LeftButton);
    }
}

// Nothing moves the keys under a finger: not a message, not the release chip arriving in the footer, not
// the sync chip's second line of waiting operations coming and going; on the smallest display too.
TEST_F(PinScreenOnLocalCloud, TheKeypadStaysPut)
{
    AppTheme::applyLight(*qApp);  // the till's own sizes of buttons and texts
    // One change of the page: reach brings it about, and name appears in the message if a key has
    // moved. The moments run in order on the same window and build on each other; "the message
    // gone" needs the wrong PIN before it.
    struct Moment {
        const char* name;
        std::function<void()> reach;
    };
    for (const QSize size : {QSize(1024, 600), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.height());
        startTill();
        SyncStatusNotifier& sync = container().read(syncStatusProvider);
        // Starts with nothing waiting, so the later reports of pending operations really change
        // the chip.
        sync.reportIdle(1);
        auto& window = open();
        window.resize(size);
        auto* chip = window.find<QLabel>(QStringLiteral("releaseChipText"));
        const std::vector<Moment> moments{
            {"the release known", [&] { ASSERT_TRUE(test::waitUntil([&] { return chip->isVisible(); })); }},
            {"a wrong PIN's message", [&] { window.attempt(QStringLiteral("123123")); }},
            {"the message gone", [&] { window.type(QStringLiteral("1")); }},
            {"three waiting offline",
             [&] {
                 sync.reportPending(3);
                 sync.reportOffline();
             }},
            {"a hundred syncing",
             [&] {
                 sync.reportPending(128);
                 sync.reportSyncing();
             }},
            {"blocked ones",
             [&] {
                 sync.reportTerminalCount(2);
                 sync.reportFailure(QStringLiteral("refused"));
             }},
            {"all synced again",
             [&] {
                 sync.reportTerminalCount(0);
                 sync.reportPending(0);
                 sync.reportIdle(2);
             }},
        };
        // A sample of the keypad: if the pad moves as a whole or its keys change size, these keys
        // show it.
        QList<QPushButton*> keys;
        for (const QString& name : {QStringLiteral("key1"), QStringLiteral("key0"), QStringLiteral("backspaceKey")}) {
            keys.append(window.button(name));
        }
        // Gives each key's corner in window coordinates together with its size, so a shifted pad
        // and a shrunken key both make the lists differ.
        const auto where = [&keys] {
            QList<QRect> rects;
            for (const QPushButton* key : std::as_const(keys)) {
                rects.append(QRect(key->mapTo(key->window(), QPoint(0, 0)), key->size()));
            }
            return rects;
        };
        test::settle();
        // Each moment is compared with this first measurement and not with the one before it, so
        // small shifts cannot add up unnoticed.
        const QList<QRect> before = where();
        for (const Moment& moment : moments) {
            moment.reach();
            test::settle();
            EXPECT_EQ(where(), before) << moment.name;
        }
        // A scroll bar whose maximum is 0 has nowhere to go: even after all the moments the
        // content is no taller than the space for it.
        EXPECT_EQ(window.find<QScrollArea>(QStringLiteral("screenBody"))->verticalScrollBar()->maximum(), 0);
    }
}

TEST_F(PinScreenOnLocalCloud, TheWholePageFitsFromTheSmallestDisplayUp)
{
    // A PIN with a 0 must not need a scroll first: on a short display the keys shrink (never below a
    // fingertip), on a tall one they keep their full size.
    struct Case {
        QSize window;
        // The exact key width expected, or -1 where only the lower limit kSmallestKey applies.
        int key;
    };
    AppTheme::applyLight(*qApp);  // the till's own sizes of buttons and texts
    auto& window = open();
    // With the footer's release chip, as a till shows it once the release is known.
    auto* chip = window.find<QLabel>(QStringLiteral("releaseChipText"));
    ASSERT_TRUE(test::waitUntil([&] { return chip->isVisible(); }));
    // The same window goes from 600 high to 1080, back to 600 and then to 768. The return to 600
    // shows that keys which have grown to 88 shrink again.
    for (const Case& c :
         {Case{{1024, 600}, -1}, Case{{1920, 1080}, 88}, Case{{1024, 600}, -1}, Case{{1366, 768}, -1}}) {
        window.resize(c.window);
        const auto* body = window.find<QScrollArea>(QStringLiteral("screenBody"));
        const QPushButton* zero = window.button(QStringLiteral("key0"));
        const QPushButton* changeRestaurant = window.button(QStringLiteral("changeRestaurantButton"));
        EXPECT_EQ(body->verticalScrollBar()->maximum(), 0) << c.window.height();
        EXPECT_GE(zero->width(), PinKeypadWidget::kSmallestKey) << c.window.height();
        if (c.key > 0) {
            EXPECT_EQ(zero->width(), c.key);
        }
        const QRect shown = body->viewport()->rect();
        for (const QWidget* part : {static_cast<const QWidget*>(zero), static_cast<const QWidget*>(changeRestaurant)}) {
            // Measured against the viewport, the part of the page that can be seen. contains()
            // wants the whole widget inside: a 60 high key starting at 550 in a viewport 600 high
            // would end at 610 and fail.
            const QRect where(part->mapTo(body->viewport(), QPoint(0, 0)), part->size());
            EXPECT_TRUE(shown.contains(where)) << part->objectName().toStdString() << " at " << c.window.height();
        }
    }
}

// Needs no fixture, as messageForCode() is static and gets both the texts and the refusal as
// arguments.
TEST(PinScreenMessages, EveryRefusalSpeaksTheScreensLanguage)
{
    struct Case {
        QString status;
        QString serverText;  // never shown
        QString english;
        QString arabic;
    };
    const Case cases[] = {
        {"permission-denied", "Invalid PIN", "Wrong PIN. Please try again.", "الرقم السري غير صحيح. حاول مرة أخرى."},
        {"unavailable", "connection refused", "Could not reach the cloud service. Check the connection and try again.",
         "تعذّر الوصول إلى الخدمة السحابية. تحقّق من الاتصال وحاول مرة أخرى."},
        {"deadline-exceeded", "pinSignIn timed out.", "Signing in took too long. Check the connection and try again.",
         "استغرق تسجيل الدخول وقتًا طويلًا. تحقّق من الاتصال وحاول مرة أخرى."},
        {"resource-exhausted", "Too many attempts. Try again in 5 minutes.",
         "Too many attempts. Try again in 5 minutes.", "محاولات كثيرة جدًا. حاول مرة أخرى بعد 5 دقائق."},
        {"internal", "TypeError: cannot read property", "Could not sign in. Please try again.",
         "تعذّر تسجيل الدخول. حاول مرة أخرى."},
    };
    // The same exception is put into both languages, so the wording depends on the localizations
    // passed in and not on the locale of a running till. The "internal" case shows that a
    // technical server text gives way to a general sentence.
    for (const auto& c : cases) {
        const PinSignInException refusal(c.status, c.serverText);
        EXPECT_EQ(PinLoginScreen::messageForCode(AppLocalizations::of(AppLanguage::English), refusal), c.english);
        EXPECT_EQ(PinLoginScreen::messageForCode(AppLocalizations::of(AppLanguage::Arabic), refusal), c.arabic);
    }
}

TEST_F(PinScreenOnLocalCloud, TheThrottleSpeaksForItself)
{
    auto& window = open();
    for (int i = 0; i < 5; ++i) {
        // Makes five different wrong PINs, 101010 to 101014.
        window.attempt(QStringLiteral("10101%1").arg(i));
    }
    // This PIN is a good one, as the first test shows, so a refusal now can only come from the
    // throttle.
    window.attempt(QStringLiteral("222222"));
    EXPECT_EQ(window.shownError(), "محاولات كثيرة جدًا. حاول مرة أخرى بعد 5 دقائق.");  // the screen's language
    EXPECT_EQ(window.topName(), "PinLoginScreen");
    EXPECT_FALSE(session().value().isSignedIn());
}

TEST_F(PinScreenOnLocalCloud, AWaiterIsSignedOutAndSentToTheCaptainApp)
{
    auto& window = open();
    window.attempt(QStringLiteral("333333"));
    EXPECT_EQ(window.dialogTitle(), "حساب كابتن");
    // The PIN was right, so being signed out here means that the screen ended the cloud sign-in
    // itself. The tenant checked below stays, as the device is still bound to its restaurant.
    EXPECT_FALSE(authSignedIn());
    EXPECT_FALSE(session().value().isSignedIn());
    EXPECT_EQ(session().value().tenantId, "demo");
    EXPECT_TRUE(window.screen()->isBusy());  // until the dialog is closed
    window.closeDialog();
    EXPECT_EQ(window.topName(), "PinLoginScreen");
    EXPECT_FALSE(window.screen()->isBusy());
    EXPECT_EQ(window.screen()->typedDigits(), 0);
    EXPECT_EQ(window.shownError(), "");
}

TEST_F(PinScreenOnLocalCloud, WithTheBackEndStoppedTheCachedStaffSignIn)
{
    struct Case {
        const char* name;
        QString pin;
        QString screen;         // where the attempt ends
        QString captainDialog;  // the dialog shown, if any
        QString cashierId;      // "" = signed out
        QString cashierName;
    };
    // The case without a match has to stay last: its window is still open after the loop, where
    // its message is checked.
    const Case cases[] = {
        {"cached cashier", "222222", "BranchPickerScreen", "", "u_cashier", "Demo Cashier"},
        {"cached captain", "333333", "PinLoginScreen", "حساب كابتن", "", ""},
        {"no cached match", "123123", "PinLoginScreen", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startTill();
        // The order matters: the new till starts with no cached staff, the cache is filled from
        // the running back end, and only then does open(false) point the till's own clients at a
        // stopped one.
        cacheDemoStaff();
        auto& window = open(false);
        window.attempt(c.pin);
        // Checked in every case, so an empty captainDialog also demands that no dialog has opened.
        EXPECT_EQ(window.dialogTitle(), c.captainDialog);
        if (!c.captainDialog.isEmpty()) {
            window.closeDialog();
        }
        EXPECT_EQ(window.topName(), c.screen);
        EXPECT_FALSE(authSignedIn());  // no cloud identity offline
        const PosSession now = session().value();
        EXPECT_EQ(now.tenantId, "demo");
        if (c.cashierId.isEmpty()) {
            EXPECT_FALSE(now.isSignedIn());
        } else {
            EXPECT_EQ(now.cashierId, c.cashierId);
            EXPECT_EQ(now.cashierName, c.cashierName);
            EXPECT_EQ(now.roleId, "cashier");
            EXPECT_EQ(now.branchIds, (QStringList{"br_downtown", "br_mall"}));
        }
        // Only asked while the PIN screen is on top; after a successful sign-in screen() may be
        // null.
        if (c.screen == "PinLoginScreen") {
            EXPECT_EQ(window.screen()->typedDigits(), 0);
            EXPECT_FALSE(window.screen()->isBusy());
        }
    }
    // Without a cached match the screen says in its own words that the cloud cannot be reached; the
    // transport's words ("connection refused") stay in the diagnostics log.
    EXPECT_EQ(m_window->shownError(), "تعذّر الوصول إلى الخدمة السحابية. تحقّق من الاتصال وحاول مرة أخرى.");
}

TEST_F(PinScreenOnLocalCloud, AnUnexpectedFailureLeavesNobodySignedInAndAUsableKeypad)
{
    struct Case {
        const char* name;
        bool backendUp;
        // Runs on the new till before its window opens, so the damage is in place before the
        // screen or the sign-in can touch the broken part.
        std::function<void(test::TestContainer&)> breakIt;
    };
    const Case cases[] = {
        // Online: the sign-in has succeeded when the device id cannot be had.
        {"device id after an online sign-in", true,
         [](test::TestContainer& till) {
             // The factory throws whenever the device id is first asked for, while the back end
             // itself accepts the PIN.
             till.container().overrideProvider(deviceIdProvider, [](Container&) -> std::unique_ptr<DeviceIdentity> {
                 throw std::runtime_error("the device id cannot be read");
             });
         }},
        // Offline: the cached staff list is damaged.
        {"damaged staff cache", false,
         [](test::TestContainer& till) {
             // Put under the key that the offline sign-in of this tenant reads; the text cannot be
             // parsed as JSON.
             till.preferences().setString(UsersRepository::tenantShadowKey(QStringLiteral("demo")),
                                          QStringLiteral("{not json"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startTill();
        c.breakIt(*m_test);
        auto& window = open(c.backendUp);
        window.attempt(QStringLiteral("222222"));
        EXPECT_EQ(window.topName(), "PinLoginScreen");
        EXPECT_EQ(window.shownError(), "حدث خطأ. يرجى المحاولة مرة أخرى.");
        EXPECT_EQ(window.screen()->typedDigits(), 0);
        EXPECT_FALSE(window.screen()->isBusy());
        EXPECT_FALSE(session().value().isSignedIn());
        EXPECT_EQ(session().value().tenantId, "demo");
        // In the online case the back end had already accepted the PIN, so this shows that a
        // half-finished sign-in is undone.
        EXPECT_FALSE(authSignedIn());
        // Two more digits prove that the keys are enabled again and that typing clears the
        // message.
        window.type(QStringLiteral("12"));
        EXPECT_EQ(window.screen()->typedDigits(), 2);
        EXPECT_EQ(window.shownError(), "");
    }
}

TEST_F(PinScreenOnLocalCloud, TheFooterShowsTheVersionAndWhetherANewerOneIsOut)
{
    struct Case {
        const char* name;
        std::optional<cloud::Map> release;  // nothing: the seeded release, this very version
        QString chip;
        QString button;  // "" = no update button
    };
    // The seeded release has to be tested first. The other cases overwrite app_config/windows in
    // the back end, and startTill() does not put it back.
    const Case cases[] = {
        {"up to date", std::nullopt, "Latest version", ""},
        {"newer, with an installer",
         cloud::Map{{"latestVersion", cloud::Value("9.9.9")},
                    {"downloadUrl", cloud::Value("http://127.0.0.1:9/setup.exe")}},
         "Update available • latest v9.9.9", "Update to v9.9.9"},
        {"newer, nothing to download",
         cloud::Map{{"latestVersion", cloud::Value("9.9.9")}, {"downloadUrl", cloud::Value("")}},
         "Update available • latest v9.9.9", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startTill();
        if (c.release) {
            // Written and awaited before the window opens, so the screen cannot read the previous
            // release.
            test::await(adminStore().set(cloud::DocumentPath::parse(QStringLiteral("app_config/windows")), *c.release));
        }
        container().read(localeProvider).setLocale(QStringLiteral("en"));
        auto& window = open();
        EXPECT_EQ(window.find<QLabel>(QStringLiteral("versionLine"))->text(), "Orvane POS • v0.2.91");
        auto* chip = window.find<QLabel>(QStringLiteral("releaseChipText"));
        // The release comes from the back end and the chip stays hidden until then, so its text
        // means nothing earlier.
        ASSERT_TRUE(test::waitUntil([&] { return chip->isVisible(); }));
        EXPECT_EQ(chip->text(), c.chip);
        auto* update = window.button(QStringLiteral("updateButton"));
        // The button exists even when there is nothing to download, so its visibility decides; a
        // hidden one is compared as "".
        EXPECT_EQ(update->isVisible() ? update->text() : QString(), c.button);
    }
}

namespace {

// The screen alone, with a sign-in function that never answers: the attempt stays busy.
class PinScreenTest : public ::testing::Test {
protected:
    PinScreenTest()
    {
        auto settings = cloud::CloudSettings::local(stub.origin().mid(7), stub.origin().mid(7), QStringLiteral("p"));
        settings.functionsBase = stub.origin() + QStringLiteral("/p/r");
        test::useCloudClients(till.container(), settings, network);
        // A short deadline: it runs on the network's own timer, which a fake clock cannot move.
        till.container().overrideProvider(authRepositoryProvider, [](Container& c) {
            // The clients are read from the container, so the repository talks to the stub through
            // those set above. The 1500 ms are what a test has to wait until an unanswered attempt
            // ends.
            return std::make_unique<AuthRepository>(c.read(functionsClientProvider), c.read(authClientProvider),
                                                    c.read(firestoreProvider), c.read(clockProvider),
                                                    std::chrono::milliseconds(1500));
        });
        stub.neverAnswer();
    }

    QTemporaryDir logFolder;
    test::ScopedEnv log{"TEMP", logFolder.path()};
    test::HttpStub stub;
    QNetworkAccessManager network;
    // Declared last and so destroyed first: the clients in its container use the network and the
    // stub, which must outlive them.
    test::TestContainer till;
};

}  // namespace

TEST_F(PinScreenTest, TheSixthDigitStartsTheAttemptAndKeysWaitForItsEnd)
{
    PinScreenWindow window(till.container(), QStringLiteral("demo"));
    PinLoginScreen* screen = window.screen();
    window.type(QStringLiteral("12345"));
    // Two of the five digits go, leaving 123; the 456 typed further down makes six and starts the
    // attempt.
    QTest::mouseClick(window.button(QStringLiteral("backspaceKey")), Qt::LeftButton);
    QTest::mouseClick(window.button(QStringLiteral("backspaceKey")), Qt::LeftButton);
    EXPECT_EQ(screen->typedDigits(), 3);
    EXPECT_FALSE(screen->isBusy());
    EXPECT_TRUE(window.button(QStringLiteral("key7"))->isEnabled());

    window.type(QStringLiteral("456"));
    test::settle();
    EXPECT_TRUE(screen->isBusy());
    EXPECT_FALSE(window.button(QStringLiteral("key7"))->isEnabled());
    EXPECT_FALSE(window.button(QStringLiteral("changeRestaurantButton"))->isEnabled());
    // Called directly because the disabled buttons would swallow a click. The screen itself has to
    // ignore both calls while busy, so the count stays at 6.
    screen->press(7);
    screen->backspace();
    EXPECT_EQ(screen->typedDigits(), 6);
    EXPECT_TRUE(window.button(QStringLiteral("forgotPinButton"))->isEnabled());

    // The function never answers: at its deadline, with no staff cached, the time-out is told in the
    // screen's language.
    ASSERT_TRUE(test::waitUntil([&] { return !screen->isBusy(); }));
    EXPECT_EQ(window.shownError(), "استغرق تسجيل الدخول وقتًا طويلًا. تحقّق من الاتصال وحاول مرة أخرى.");
    EXPECT_EQ(screen->typedDigits(), 0);
}

TEST_F(PinScreenTest, ChangeRestaurantUnbindsTheDeviceAndOpensAnEmptySetup)
{
    // Stores a binding first; without it the later check that the key is gone would pass even if
    // the button did nothing.
    till.container().read(deviceProvisioningProvider).provision(QStringLiteral("demo"));
    PinScreenWindow window(till.container(), QStringLiteral("demo"));
    QTest::mouseClick(window.button(QStringLiteral("changeRestaurantButton")), Qt::LeftButton);
    test::settle();
    EXPECT_EQ(window.topName(), "DeviceSetupScreen");
    EXPECT_FALSE(till.preferences().contains(DeviceProvisioningNotifier::kTenantIdKey));
    EXPECT_EQ(till.container().read(posSessionProvider).value().tenantId, "");
    // The old restaurant code must not be offered again in the setup form.
    EXPECT_EQ(window.find<QLineEdit>(QStringLiteral("codeField"))->text(), "");
}

TEST_F(PinScreenTest, ForgotPinOnlyTellsAboutEmail)
{
    // Set before the window is built, as the title below is compared in English; tests that set no
    // locale see Arabic.
    till.container().read(localeProvider).setLocale(QStringLiteral("en"));
    PinScreenWindow window(till.container(), QStringLiteral("demo"));
    QTest::mouseClick(window.button(QStringLiteral("forgotPinButton")), Qt::LeftButton);
    test::settle();
    EXPECT_EQ(window.dialogTitle(), "Use email instead");
    QTest::mouseClick(window.button(QStringLiteral("closeButton")), Qt::LeftButton);
    test::settle();
    // An empty title means that no barrier is visible any more, so the dialog has really closed
    // and the PIN screen is free again.
    EXPECT_EQ(window.dialogTitle(), "");
    EXPECT_EQ(window.topName(), "PinLoginScreen");
}

}  // namespace velbay
