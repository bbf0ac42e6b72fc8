/*
 * Drives the app's main window in-process and checks what a cashier sees: the screen stack, the
 * layout direction and the snack bar. A test puts its state in the container (preferences,
 * provider overrides, database) before building the window, because the window works from what the
 * container gives it. It then moves a test clock or raises a signal, runs the event loop and looks
 * widgets up by object name. Most window tests run against a dead loopback address, while the
 * session test talks to the emulator and polls documents there. A few checks need no window and
 * call the notice text or the wrapper directly.
 */
#include "app/velbay_app.h"
#include "app/healing_notice.h"
#include "core/cloud/cloud_await.h"
#include "core/cloud/cloud_providers.h"
#include "core/db/app_database_provider.h"
#include "core/device/device_id.h"
#include "core/device/device_liveness.h"
#include "core/session/pos_session_notifier.h"
#include "features/auth/device_provisioning.h"
#include "features/auth/session_blocked_texts.h"
#include "features/auth/sign_in_service.h"
#include "features/orders/orders_sync_listener.h"
#include "features/tables/tables_sync_listener.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/l10n/texts.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/child_wrapper.h"
#include "shared/widgets/modal.h"
#include "shared/widgets/navigator.h"
#include "support/cloud_clients.h"
#include "support/damaged_file.h"
#include "support/emulator_test.h"
#include "support/event_loop.h"
#include "support/stand_in_screen.h"
#include "support/test_container.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace velbay {
namespace {

// The window alone: its cloud is a loopback port where nothing listens, so the session's cloud work
// (presence, registration, heartbeat) fails quietly as it does offline.
class VelbayAppTest : public ::testing::Test {
protected:
    // Runs once for the suite and needs the QApplication to exist already, since it styles qApp.
    static void SetUpTestSuite() { AppTheme::applyLight(*qApp); }

    // The cloud clients are replaced here, before a test body can build a window, so what the
    // window reads from the container already points at the closed port.
    VelbayAppTest()
    {
        const QString nowhere = QStringLiteral("127.0.0.1:%1").arg(test::closedLoopbackPort());
        test::useCloudClients(container, cloud::CloudSettings::local(nowhere, nowhere, QStringLiteral("p")), network);
    }

    // Lists the stack from the bottom up, so the first name is the screen that lies under the
    // others.
    QStringList stackNames(const VelbayApp& app) const
    {
        QStringList names;
        for (const Screen* screen : app.navigator()->screens()) {
            names << screen->objectName();
        }
        return names;
    }

    QNetworkAccessManager network;  // outlives the container's cloud clients
    test::TestContainer fixture;
    // Bound to the fixture above it, so it has to stay declared after it: members are initialised
    // in declaration order.
    Container& container = fixture.container();
};

TEST_F(VelbayAppTest, StartsOnTheSplashInsideTheWrappersWhateverIsStored)
{
    // A stored tenant does not change the first screen, only the one after the splash: with it the
    // stack goes on to PinLoginScreen, while the language test, which stores none, lands on
    // DeviceSetupScreen.
    fixture.preferences().setString(DeviceProvisioningNotifier::kTenantIdKey, QStringLiteral("demo"));
    VelbayApp app(container);
    // The spy is attached before show() so that the signal cannot fire unseen.
    QSignalSpy firstFrame(&app, &VelbayApp::firstFrameShown);
    app.show();
    test::settle();

    EXPECT_EQ(app.windowTitle(), "Orvane");
    EXPECT_EQ(stackNames(app), QStringList({"SplashScreen"}));
    EXPECT_EQ(app.layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(container.read(rootNavigatorKey).navigator(), app.navigator());
    QStringList wrappers;
    // Walks inwards from the central widget through child(). The cast gives null at the first
    // widget that is not a ChildWrapper, which ends the loop, so the list holds the wrappers from
    // the outermost to the innermost.
    for (QWidget* widget = app.centralWidget(); auto* wrapper = qobject_cast<ChildWrapper*>(widget);
         widget = wrapper->child()) {
        wrappers << wrapper->objectName();
    }
    EXPECT_EQ(wrappers, QStringList({"SessionPresenceWatcher", "KitchenRelay", "BillRelay"}));
    // The two listeners show nothing, so they live beside the wrappers as the window's own objects.
    EXPECT_NE(app.findChild<OrdersSyncListener*>(QString(), Qt::FindDirectChildrenOnly), nullptr);
    EXPECT_NE(app.findChild<TablesSyncListener*>(QString(), Qt::FindDirectChildrenOnly), nullptr);
    EXPECT_EQ(qobject_cast<ChildWrapper*>(app.navigator()->parentWidget())->objectName(), "BillRelay");
    EXPECT_EQ(firstFrame.count(), 1);

    // Moving the test clock ends the splash without a real wait. The signal count is checked again
    // afterwards, because a new screen must not count as another first frame.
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
    // Covers the setup screen, so the checks below also show that a screen lower in the stack is
    // translated, not just the visible one.
    app.navigator()->push(new test::StandInScreen(container, QStringLiteral("Above")));
    // The pointers are compared, not the names: a screen rebuilt for the new language would have
    // the same name but another address, and would lose what the user had entered.
    const QList<Screen*> before = app.navigator()->screens();
    Screen* setup = before.first();
    EXPECT_EQ(setup->findChild<QPushButton*>("continueButton")->text(), "متابعة");

    // The event loop is not run between the toggle and the checks, so the window has to update its
    // direction and texts before toggle() returns.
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
    // /dev/null is not a directory, so no file can be created below it and saving the language
    // fails. The override comes before the window, which would otherwise read the working
    // preferences.
    container.overrideProvider(preferencesProvider, [](Container&) {
        return std::make_unique<Preferences>(QStringLiteral("/dev/null/preferences.ini"));
    });
    VelbayApp app(container);
    app.show();
    container.read(localeProvider).toggle();
    // The switch takes effect although it was not saved, and the message is already in the new
    // language, English.
    EXPECT_EQ(app.layoutDirection(), Qt::LeftToRight);
    const auto* bar = app.findChild<QLabel*>("snackBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), "The language could not be saved on this device.");
}

// The till's database is found damaged while the window is up: the cashier reads, in the window's snack
// bar, how many records of each kind could not be saved.
TEST_F(VelbayAppTest, HealedTillTellsTheCashierWhatCouldNotBeSaved)
{
    AppDatabase& db = container.read(appDatabaseProvider);  // not opened before its first statement
    const QString path = db.filePath();
    {
        // A second database object on the same folder fills the file, which leaves the window's
        // own one unopened. It is closed before the damage is done, so that no open connection
        // still holds or writes the pages.
        AppDatabase writer(QFileInfo(path).absolutePath());
        // The long addresses make the table big: 200 rows of 100 characters are 20,000 bytes, so
        // with SQLite's default page of 4096 bytes the rows spread over many pages and the root
        // only points to them.
        const auto busyDay = [](Sql& sql) {
            for (int i = 0; i < 200; ++i) {
                sql.execute(R"(INSERT INTO "orders" ("id", "tenant_id", "branch_id", "status", "cashier_id", )"
                            R"("shift_id", "sync_status", "created_at_utc_ms", "updated_at_utc_ms", )"
                            R"("customer_address") VALUES (?, 't1', 'b1', 'paid', 'c1', 's1', 'pending', 1, 1, ?))",
                            QStringLiteral("o%1").arg(i), QString(100, QLatin1Char('a')));
            }
        };
        test::await(writer.transaction(busyDay));
        writer.close();
    }
    // Each lookup or scan of a table starts at its root page, so damaging that one page cuts off
    // all 200 rows.
    test::damagePage(path, test::rootPageOf(path, "orders"));

    // Connected before the window is built, because the window's own reads may be what finds the
    // damage.
    std::vector<DatabaseHealing> healings;
    QObject::connect(&db, &AppDatabase::healed,
                     [&healings](const DatabaseHealing& healing) { healings.push_back(healing); });
    VelbayApp app(container);
    app.show();
    // Adding up the address lengths forces a read of the table's rows, where a plain count could
    // be answered from an index. The sum over no rows is NULL in SQL, which comes back here as 0.
    const auto readOrders = [](Sql& sql) {
        return sql.scalar<std::int64_t>(R"(SELECT sum(length("customer_address")) FROM "orders")", 0);
    };
    // Both outcomes are accepted: the read throws when it meets the damage itself, and succeeds
    // when the file has already been healed. The signal awaited below is the real check.
    try {
        test::await(db.run(readOrders));  // unless the window's own reads met the damage first
    } catch (const SQLite::Exception&) {
    }
    ASSERT_TRUE(test::waitUntil([&] { return !healings.empty(); }));
    const auto* bar = app.findChild<QLabel*>(QStringLiteral("snackBar"));
    ASSERT_NE(bar, nullptr);
    const AppLocalizations& arabic = AppLocalizations::of(AppLanguage::Arabic);
    EXPECT_EQ(bar->text(), healingNoticeText(arabic, healings[0].rescued));
    // The comparison above would pass even if the healing had counted wrongly, since both sides
    // use its numbers. This one checks the count against the 200 rows written.
    EXPECT_TRUE(bar->text().contains(arabic(texts::healedOrders) + QStringLiteral(": 200")))
        << bar->text().toStdString();
    // The same database object is used again: the sum was 200 × 100 = 20,000 before the damage and
    // is 0 now that the table is empty.
    EXPECT_EQ(test::await(db.run(readOrders)), 0) << "the till reads on in a new file";
}

TEST(HealedTillNotice, NamesEachKindThatLostRecordsWithItsCount)
{
    const AppLocalizations& english = AppLocalizations::of(AppLanguage::English);
    RescuedRecords whole;
    // Each entry is a table, the records saved and the records lost. With 0 lost in both tables
    // the text names no kind at all.
    whole.tables = {{"orders", 240, 0}, {"order_items", 480, 0}};
    EXPECT_EQ(healingNoticeText(english, whole),
              "The till's records were damaged and have been repaired; nothing was lost.");

    RescuedRecords damaged;
    damaged.complete = false;
    // Covers the three cases for a table: 31 lost is printed as a number, 0 lost leaves shifts out
    // of the list, and an absent count becomes "an unknown number".
    damaged.tables = {{"orders", 209, 31}, {"order_items", 418, 62}, {"shifts", 2, 0}, {"sync_queue", 0, std::nullopt}};
    EXPECT_EQ(
        healingNoticeText(english, damaged),
        "The till's records were damaged and have been repaired. Could not be saved: orders: 31, order lines: 62, "
        "records not yet sent: an unknown number.");
    EXPECT_EQ(healingNoticeText(AppLocalizations::of(AppLanguage::Arabic), damaged),
              "تعرضت سجلات الجهاز للتلف وتم إصلاحها. تعذر حفظ ما يلي: الطلبات: 31، بنود الطلبات: 62، سجلات لم تُرسل "
              "بعد: عدد غير معروف.");

    RescuedRecords unreadable;
    unreadable.complete = false;
    // Nothing saved and no known loss in any table gives a sentence of its own instead of a list
    // of unknown numbers.
    unreadable.tables = {{"orders", 0, std::nullopt}, {"shifts", 0, std::nullopt}};
    EXPECT_EQ(healingNoticeText(english, unreadable),
              "The till's records were damaged and could not be read; the till goes on with new, empty records.");
}

// The window with the session services it keeps for the whole run, on the emulator.
class VelbayAppSessionTest : public test::EmulatorTest {
protected:
    void SetUp() override
    {
        EmulatorTest::SetUp();
        // A skip in the base SetUp returns only from that function, so without this check the
        // setup would go on with no emulator behind it.
        if (IsSkipped()) {
            return;
        }
        // Fixes the device id before the window reads it, so the till's document has a path the
        // test knows.
        m_cloud->preferences().setString(DeviceIdentity::kPreferenceKey, kThisDevice);
        m_cloud->container().overrideProvider(authClientProvider, [this](Container&) {
            return std::make_unique<cloud::AuthClient>(m_cloud->settings(), &m_network);
        });
    }

    // Fetches the document anew on each call, which lets the waits below poll it.
    cloud::DocumentSnapshot thisDevice() { return m_cloud->get(QStringLiteral("tenants/t1/devices/") + kThisDevice); }
    // Puts the cashier straight into the session, without a PIN or the sign-in service. Only the
    // id differs between calls; the tenant is always t1.
    void signIn(const QString& cashier)
    {
        m_cloud->container()
            .read(posSessionProvider)
            .setCashier({{}, cashier, QStringLiteral("Cashier"), {}, QStringLiteral("cashier"), QStringLiteral("t1")});
    }

    const QString kThisDevice = QStringLiteral("01HTHISDEVICE0000000000000");
    QNetworkAccessManager m_network;
};

TEST_F(VelbayAppSessionTest, KeepsTheTillRegisteredAndEndsASessionTakenOverOnAnotherLiveTill)
{
    using cloud::Value;
    // The other till was last seen 3 seconds ago by the test clock, recent enough to count as
    // live. The open shift below ties c2 to it, while c1 has none, and that difference decides
    // which of the two may stay.
    m_cloud->put(QStringLiteral("tenants/t1/devices/live"),
                 {{QStringLiteral("lastSeenAt"), Value(m_cloud->clock().nowMs() - 3'000)}});
    m_cloud->put(QStringLiteral("tenants/t1/shifts/s1"), {{QStringLiteral("cashierId"), Value(QStringLiteral("c2"))},
                                                          {QStringLiteral("status"), Value(QStringLiteral("open"))},
                                                          {QStringLiteral("deviceId"), Value(QStringLiteral("live"))},
                                                          {QStringLiteral("platform"), Value(QStringLiteral("ios"))}});
    Container& container = m_cloud->container();
    auto& session = container.read(posSessionProvider);
    VelbayApp app(container);
    app.show();

    // A tenant alone: the till beats.
    session.setTenant(QStringLiteral("t1"));
    ASSERT_TRUE(test::waitUntil([&] { return lastSeenAtMs(thisDevice()) == m_cloud->clock().nowMs(); }));

    // A cashier with nothing open elsewhere picks a branch: the till is registered for it and stays.
    signIn(QStringLiteral("c1"));
    session.selectBranch(QStringLiteral("b1"), QStringLiteral("Downtown"));
    ASSERT_TRUE(test::waitUntil([&] {
        const cloud::DocumentSnapshot device = thisDevice();
        const cloud::Value* branch = device.field(QStringLiteral("branchId"));
        // The field is absent until the registration has been written, so the pointer is tested
        // before it is compared.
        return branch != nullptr && *branch == Value(QStringLiteral("b1"));
    }));
    // Gives the stack a second screen, so that finding a single one after the takeover shows it
    // was really cleared.
    app.navigator()->push(new test::StandInScreen(container, QStringLiteral("Hub")));
    // The condition never holds, so this runs the event loop for the full time. That a session is
    // not ended cannot be waited for, only given time to go wrong.
    test::waitUntil([] { return false; }, 500);  // the presence's first answer for c1
    EXPECT_TRUE(session.value().isSignedIn());

    // c2's account is open on a live till: this till lets go of it.
    signIn(QStringLiteral("c2"));
    ASSERT_TRUE(test::waitUntil([&] { return !session.value().isSignedIn(); }));
    // Only the cashier is signed out; the till keeps its tenant.
    EXPECT_EQ(session.value().tenantId, QStringLiteral("t1"));
    ASSERT_EQ(app.navigator()->screens().size(), 1);
    EXPECT_EQ(app.navigator()->top()->objectName(), QStringLiteral("SplashScreen"));
    const auto* notice = app.findChild<QLabel*>(QStringLiteral("snackBar"));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), AppLocalizations::of(AppLanguage::English)(texts::sessionTakenOver));
}

// A cashier let in from the device's copy of the staff whom the cloud's late answer refuses, or finds open
// on another live till: the sign-in service has signed the till out, and the window returns to the splash
// with the refusal's own words.
class OfflineAndBackApp : public VelbayAppTest {};

TEST_F(OfflineAndBackApp, ALateRefusalReturnsToTheSplashWithItsWords)
{
    SignInOutcome refused;
    refused.kind = SignInOutcome::Kind::refused;
    // The window chooses its text from the refusal and shows it in the current language; the
    // English message given here is not what the cashier reads.
    refused.refusal = PinSignInException(QStringLiteral("permission-denied"), QStringLiteral("Wrong PIN."));
    SignInOutcome blocked;
    blocked.kind = SignInOutcome::Kind::blocked;
    blocked.check = SessionCheck::alreadyOpen(QStringLiteral("android"));
    struct Case {
        const char* name;
        SignInOutcome outcome;
        QString notice;  // in Arabic, the first language
    };
    const Case cases[] = {
        {"refused", refused, AppLocalizations::of(AppLanguage::Arabic)(texts::pinWrong)},
        {"open elsewhere", blocked, sessionBlockedCopy(blocked.check, true).body},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a window of its own, destroyed at the end of the pass, so the snack bar
        // found below cannot be left over from the case before.
        VelbayApp app(container);
        app.show();
        app.navigator()->push(new test::StandInScreen(container, QStringLiteral("Hub")));
        // Raised by the test in place of the sign-in service, so no sign-in or cloud answer is
        // needed.
        emit container.read(lateSignInRefusalsProvider).signedOut(c.outcome);
        test::settle();
        EXPECT_EQ(stackNames(app), QStringList({"SplashScreen"}));
        const auto* notice = app.findChild<QLabel*>(QStringLiteral("snackBar"));
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->text(), c.notice);
    }
}

TEST(ChildWrapperTest, WithoutAChildHoldsAnEmptyZeroSizeBox)
{
    ChildWrapper wrapper(QStringLiteral("BillRelay"), nullptr);
    // A null child is replaced by an empty widget, so code that walks the wrappers need not expect
    // null. The maximum size of zero keeps a layout from stretching it.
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
    // The test clock has not moved, so the splash is still up for its second picture. The language
    // is switched once per screen, which leaves the window in Arabic for the dialog at the end.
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
                                    QStringLiteral("سيتم فصل هذا الجهاز عن المطعم الحالي."), QStringLiteral("تغيير"),
                                    QStringLiteral("إلغاء"));
    test::settle();
    app.grab().save(QDir(folder).filePath(QStringLiteral("dialog_ar.png")));
    // Escape is sent to the barrier and the loop run once more while the window still exists, so
    // the dialog's answer is dealt with before the window is destroyed.
    QTest::keyClick(app.findChild<QWidget*>(QStringLiteral("modalBarrier")), Qt::Key_Escape);
    test::settle();
}

}  // namespace
}  // namespace velbay
