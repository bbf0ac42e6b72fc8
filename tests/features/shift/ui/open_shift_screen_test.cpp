// The open-shift screen offscreen against the local back end and the emulator: the float that is sent,
// the cashless opening, a refusal, a dead back end and a cashier who leaves while the shift opens.
#include "features/shift/ui/open_shift_screen.h"
#include "core/cloud/auth_client.h"
#include "core/cloud/cloud_await.h"
#include "core/cloud/functions_client.h"
#include "core/db/app_database_provider.h"
#include "core/repositories/shifts_repository.h"
#include "core/session/pos_session_notifier.h"
#include "features/shift/shift_opening.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/l10n/texts.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/modal.h"
#include "shared/widgets/money_numpad_widget.h"
#include "shared/widgets/navigator.h"
#include "support/cloud_clients.h"
#include "support/demo_till.h"
#include "support/emulator_container.h"
#include "support/event_loop.h"
#include "support/local_backend_fixture.h"
#include "support/network_drain.h"
#include "support/screen_window.h"
#include "support/test_container.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace velbay {
namespace {

using cloud::Map;
using cloud::Value;

// Drives the open-shift screen in an offscreen window and checks the result in three places: the
// screen on top of the navigator, the till's own shift table and the shift documents in the cloud.
// A test first calls startTill, which builds the container, the window and the navigator that the
// other helpers read; fillBranch goes through the admin store and may run before it. Opening a
// shift is asynchronous, so tests click and then wait for a condition instead of looking at once.
// Amounts are whole piastres throughout, 100 to the pound.
const QStringList kCashierPermissions{QStringLiteral("pos.access"), QStringLiteral("pos.payment.cash")};

class OpenShiftScreenTest : public test::LocalBackendTest {
protected:
    // The theme is applied to the application object, not to one window, so once for the suite is
    // enough. That object must exist before the suite starts, as it is dereferenced here.
    static void SetUpTestSuite() { AppTheme::applyLight(*qApp); }

    // The demo cashier at Downtown, signed in; with `backendDown` the functions are out of reach.
    void startTill(const QStringList& permissions = kCashierPermissions, bool backendDown = false)
    {
        // A second call in one test destroys the previous container here. Screenshots does this in
        // a loop and therefore deletes the navigator, whose screen was built from the old
        // container, before it calls again.
        m_till = std::make_unique<test::TestContainer>();
        const QString token =
            QString::fromStdString(pinSignIn(QStringLiteral("demo"), QStringLiteral("222222")).value("token", ""));
        test::startDemoCashierTill(container(), settings(), network(), token, permissions, backendDown);
        m_navigator =
            m_window.open(container(), {.size = {600, 900}, .appFlow = true, .below = QStringLiteral("HubStandIn")});
        m_screen = new OpenShiftScreen(container());
        // The screen lies above HubStandIn, so the stack holds two screens from here on. The later
        // counts rest on that: 2 after selling has replaced this screen, 1 after it was popped.
        m_navigator->push(m_screen);
        test::settle();
    }

    void TearDown() override
    {
        // The order matters: the screens go before the container they were built from, and running
        // requests are aborted while that container still exists. In a skipped or finished
        // Screenshots run the pointer is null, and deleting null does nothing.
        delete m_navigator;
        test::abortInFlight(network());
        m_till.reset();
    }

    Container& container() { return m_till->container(); }
    QString top() const { return m_navigator->top()->objectName(); }
    // Clicks the button named "key" plus the character, so "75" presses key7 and then key5. The
    // lookup result is used unchecked, so `keys` may hold only characters that have a button.
    void type(const QString& keys)
    {
        for (const QChar key : keys) {
            m_window.findChild<QPushButton*>(QStringLiteral("key") + key)->click();
        }
    }
    QPushButton* openButton() const { return m_window.findChild<QPushButton*>(QStringLiteral("openShiftButton")); }
    QString amountShown() const { return m_window.findChild<QLabel*>(QStringLiteral("openingCashAmount"))->text(); }
    // A missing label and a hidden one both give an empty string, so a test can wait for the
    // dialog to appear, or check that it has gone, with the same isEmpty test.
    QString dialogMessage() const
    {
        const auto* message = m_window.findChild<QLabel*>(QStringLiteral("dialogMessage"));
        return message && message->isVisible() ? message->text() : QString();
    }

    std::vector<ShiftRow> localShifts()
    {
        return test::await(
            container().read(appDatabaseProvider).run([](Sql& sql) { return sql.select<ShiftRow>("ORDER BY rowid"); }));
    }
    // Filtering by cashier leaves out the shift that fillBranch stores for u_other, so the result
    // counts what this till opened.
    QList<cloud::DocumentSnapshot> cloudShiftsOfTheCashier()
    {
        cloud::Query query{cloud::CollectionPath::parse(QStringLiteral("tenants/demo/shifts")), {}, std::nullopt};
        return test::await(adminStore().query(query.where(QStringLiteral("cashierId"), QStringLiteral("u_cashier"))));
    }
    // Another cashier's shift at Downtown, opened a moment ago on a till with no device id: the till
    // counts it as live, and the back end while it is new.
    void fillBranch(double maxOpenPos)
    {
        test::await(adminStore().merge(
            cloud::DocumentPath::parse(QStringLiteral("tenants/demo/config/branches/items/br_downtown")),
            {{QStringLiteral("maxOpenPos"), Value(maxOpenPos)}}));
        // Another till, counted by its heartbeat.
        const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
        test::await(adminStore().set(cloud::DocumentPath::parse(QStringLiteral("tenants/demo/devices/d_other_till")),
                                     {{QStringLiteral("lastSeenAt"), Value(now)}}));
        // The device id ties this shift to the device document written just before, and both carry
        // the same `now`, so heartbeat and opening time agree.
        test::await(adminStore().set(cloud::DocumentPath::parse(QStringLiteral("tenants/demo/shifts/other-till")),
                                     {{QStringLiteral("branchId"), Value(QStringLiteral("br_downtown"))},
                                      {QStringLiteral("cashierId"), Value(QStringLiteral("u_other"))},
                                      {QStringLiteral("status"), Value(QStringLiteral("open"))},
                                      {QStringLiteral("kind"), Value(QStringLiteral("pos"))},
                                      {QStringLiteral("deviceId"), Value(QStringLiteral("d_other_till"))},
                                      {QStringLiteral("openedAt"), Value(now)}}));
    }

    std::unique_ptr<test::TestContainer> m_till;
    test::ScreenWindow m_window;
    Navigator* m_navigator = nullptr;
    OpenShiftScreen* m_screen = nullptr;
};

TEST_F(OpenShiftScreenTest, TheTypedFloatOpensOnceInTheCloudAndSellingTakesTheScreensPlace)
{
    startTill();
    type(QStringLiteral("1250"));
    EXPECT_EQ(amountShown(), QStringLiteral("12.50 EGP"));
    // confirm is called directly because a click on a disabled button does nothing in Qt. The
    // second call therefore reaches the screen's own guard, and the single row and single cloud
    // document below show that it opened no further shift.
    m_screen->confirm();
    EXPECT_FALSE(openButton()->isEnabled());
    m_screen->confirm();  // a second tap while the first runs
    ASSERT_TRUE(test::waitUntil([this] { return top() == QStringLiteral("PosMenuScreen"); }));
    EXPECT_EQ(m_navigator->screens().size(), 2);  // back from selling is the hub

    const auto shifts = localShifts();
    ASSERT_EQ(shifts.size(), 1u);
    EXPECT_EQ(shifts[0].openingCashPiastres, 1'250);
    EXPECT_EQ(cloudShiftsOfTheCashier().size(), 1);
}

TEST_F(OpenShiftScreenTest, ACashlessCashierSeesTheNoteAndOpensWithZero)
{
    // Without a payment permission the cashier is cashless: the number pad stays hidden, nothing
    // can be typed, and the shift opens with 0 piastres.
    startTill({QStringLiteral("pos.access")});
    EXPECT_TRUE(m_window.findChild<QLabel*>(QStringLiteral("cashlessNote"))->isVisible());
    EXPECT_FALSE(m_window.findChild<MoneyNumpad*>()->isVisible());
    EXPECT_EQ(amountShown(), QStringLiteral("0.00 EGP"));
    openButton()->click();
    ASSERT_TRUE(test::waitUntil([this] { return top() == QStringLiteral("PosMenuScreen"); }));
    ASSERT_EQ(localShifts().size(), 1u);
    EXPECT_EQ(localShifts()[0].openingCashPiastres, 0);
}

TEST_F(OpenShiftScreenTest, ARefusalShowsItsDialogAndKeepsTheAmount)
{
    // The till's check reads the limit 0.5 as the default of 3 and lets the opening through; the back end
    // reads it as 1 and refuses the branch as full.
    fillBranch(0.5);
    startTill();
    type(QStringLiteral("500"));
    openButton()->click();
    ASSERT_TRUE(test::waitUntil([this] { return !dialogMessage().isEmpty(); }));
    EXPECT_EQ(dialogMessage(), QString::fromUtf8(texts::shiftBranchFull.en));
    // Only its button closes it.
    QTest::keyClick(Modal::of(m_window.findChild<QLabel*>(QStringLiteral("dialogMessage"))), Qt::Key_Escape);
    // Gives the Escape key time to take effect; without it the next line could find the dialog
    // open merely because its closing had not run yet.
    test::settle();
    ASSERT_FALSE(dialogMessage().isEmpty());
    EXPECT_FALSE(openButton()->isEnabled());
    m_window.findChild<QPushButton*>(QStringLiteral("confirmButton"))->click();
    test::settle();
    EXPECT_TRUE(dialogMessage().isEmpty());
    EXPECT_TRUE(openButton()->isEnabled());
    // The 500 piastres survive the refusal, so the cashier can try again without typing them anew.
    EXPECT_EQ(m_screen->amount(), 500);
    EXPECT_EQ(top(), QStringLiteral("OpenShiftScreen"));
    EXPECT_TRUE(localShifts().empty());
}

TEST_F(OpenShiftScreenTest, TheBranchLimitStopsTheOpeningBeforeTheCloudIsAsked)
{
    // One live shift of another till against a limit of 1 makes the branch full, this time by the
    // till's own check.
    fillBranch(1);
    startTill();
    // The other till's heartbeat is fresh by the till's clock too.
    m_till->clock().set(QDateTime::currentMSecsSinceEpoch());
    openButton()->click();
    ASSERT_TRUE(test::waitUntil([this] { return !dialogMessage().isEmpty(); }));
    EXPECT_NE(m_window.findChild<QLabel*>(QStringLiteral("sessionBlockedLock")), nullptr);
    m_window.findChild<QPushButton*>(QStringLiteral("confirmButton"))->click();
    ASSERT_TRUE(test::waitUntil([this] { return openButton()->isEnabled(); }));
    EXPECT_TRUE(localShifts().empty());
    EXPECT_TRUE(cloudShiftsOfTheCashier().isEmpty());
}

TEST_F(OpenShiftScreenTest, WithTheBackEndStoppedTheShiftOpensOnTheTill)
{
    startTill(kCashierPermissions, true);
    type(QStringLiteral("2"));
    openButton()->click();
    ASSERT_TRUE(test::waitUntil([this] { return top() == QStringLiteral("PosMenuScreen"); }));
    ASSERT_EQ(localShifts().size(), 1u);
    EXPECT_EQ(localShifts()[0].openingCashPiastres, 2);
}

TEST_F(OpenShiftScreenTest, LeavingDuringTheOpeningStillOpensTheShiftAndShowsNothing)
{
    startTill();
    type(QStringLiteral("75"));
    openButton()->click();
    // No event loop runs between the click and the pop, so the screen leaves while the opening is
    // still under way. From here on the test watches the local table and does not touch m_screen
    // again.
    m_navigator->pop();
    ASSERT_TRUE(test::waitUntil([this] { return localShifts().size() == 1; }));
    EXPECT_EQ(localShifts()[0].openingCashPiastres, 75);
    // A late dialog or a late move to the selling screen would show up during this pause, so the
    // checks below also cover what comes after the row was written.
    test::settle();
    EXPECT_EQ(top(), QStringLiteral("HubStandIn"));
    EXPECT_EQ(m_navigator->screens().size(), 1);
    EXPECT_TRUE(dialogMessage().isEmpty());
}

TEST(OpenShiftScreenRules, CashlessAndRefusalTexts)
{
    BranchUser actor;
    EXPECT_TRUE(isCashless(actor));
    // A card permission alone already ends the cashless state, and so does the wildcard below; the
    // rule is not about the cash permission in particular.
    actor.permissions = {QStringLiteral("pos.payment.card")};
    EXPECT_FALSE(isCashless(actor));
    actor.permissions = {QStringLiteral("pos.payment.*")};
    EXPECT_FALSE(isCashless(actor));

    const std::pair<const char*, const TextPair*> codes[] = {
        {"already_open", &texts::shiftAlreadyOpen}, {"branch_full", &texts::shiftBranchFull},
        {"offline", &texts::shiftNeedsInternet},    {"unauthenticated", &texts::shiftSessionExpired},
        {"unknown", &texts::shiftOpenFailed},       {"Cashier already has an open shift.", &texts::shiftOpenFailed},
    };
    for (const auto& [code, text] : codes) {
        // Comparing addresses proves that the very entry of `texts` is returned, not another with
        // equal wording. The last row passes a whole sentence instead of a code and gets the
        // general failure text, like "unknown".
        EXPECT_EQ(&shiftErrorMessage(QString::fromLatin1(code)), text) << code;
    }
}

// Not a check: with VELBAY_SCREENSHOT_DIR set, writes the screen with a typed float and the cashless one.
TEST_F(OpenShiftScreenTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("VELBAY_SCREENSHOT_DIR");
    if (folder.isEmpty()) {
        GTEST_SKIP() << "VELBAY_SCREENSHOT_DIR not set";
    }
    QDir().mkpath(folder);
    // Two kinds of cashier, two languages and two sizes give eight pictures, for example
    // open_shift_typed_ar_1024x600.png. Each pair of cashier and language starts a fresh till; the
    // sizes share one.
    for (const bool cashless : {false, true}) {
        for (const char* language : {"ar", "en"}) {
            startTill(cashless ? QStringList{QStringLiteral("pos.access")} : kCashierPermissions);
            container().read(localeProvider).setLocale(QString::fromLatin1(language));
            m_window.setLayoutDirection(container().read(localeProvider).localizations().direction());
            if (!cashless) {
                type(QStringLiteral("50000"));
            }
            for (const QSize size : {QSize(1024, 600), QSize(1920, 1080)}) {
                m_window.resize(size);
                m_navigator->resize(size);
                m_navigator->show();  // made after the window was first shown
                test::settle();
                m_window.grab().save(QDir(folder).filePath(
                    QStringLiteral("%1_%2_%3x%4.png")
                        .arg(cashless ? QStringLiteral("open_shift_cashless") : QStringLiteral("open_shift_typed"),
                             QLatin1String(language))
                        .arg(size.width())
                        .arg(size.height())));
            }
            delete m_navigator;
            // Cleared because TearDown deletes the same pointer again after the last round.
            m_navigator = nullptr;
            test::abortInFlight(network());
        }
    }
}

}  // namespace
}  // namespace velbay
