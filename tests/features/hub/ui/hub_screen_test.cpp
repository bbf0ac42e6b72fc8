// The hub offscreen against a loopback stand-in for the cloud: where its entries lead, the call-centre
// printing it starts, and the cloud probe's words and rhythm on a fake clock.
#include "features/hub/ui/hub_screen.h"
#include "core/cloud/firestore_store.h"
#include "core/db/app_database_provider.h"
#include "core/db/daos/shifts_dao.h"
#include "core/repositories/shifts_repository.h"
#include "core/session/pos_session_notifier.h"
#include "features/callcenter/incoming_orders_auto_print.h"
#include "features/hub/firebase_reachability.h"
#include "features/inventory/ui/inventory_screen.h"
#include "features/tables/ui/tables_screen.h"
#include "features/update/release_notifier.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/navigator.h"
#include "support/cloud_clients.h"
#include "support/emulator_container.h"
#include "support/event_loop.h"
#include "support/http_stub.h"
#include "support/network_drain.h"
#include "support/screen_window.h"
#include "support/stand_in_screen.h"
#include "support/test_container.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <SQLiteCpp/Database.h>

#include <gtest/gtest.h>

namespace velbay {
namespace {

// Drives the real hub screen with its own container, fake clock and loopback HTTP stub, and checks
// what a cashier would see. The constructor points the cloud clients at the stub, signs a cashier
// in at a branch and opens the window; a test then pushes a hub, clicks buttons found by object
// name and reads labels or the top screen's name. Shifts reach the hub through the container's
// database, releases and probe results through the stub. Provider overrides and stub answers have
// to be in place before the hub that reads them opens, and polls or pauses pass only when a test
// advances the clock.
class HubScreenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { AppTheme::applyLight(*qApp); }

    HubScreenTest()
    {
        // Every read of the stand-in cloud finds nothing, which is still an answer.
        m_cloud.answer(404, "{}");
        const cloud::CloudSettings settings =
            cloud::CloudSettings::local(m_cloud.origin().mid(7), m_cloud.origin().mid(7), QStringLiteral("hub-test"));
        test::useCloudClients(container(), settings, m_network);
        // The factory runs when the store is first read, which can be after this constructor has
        // returned, so it holds its own copy of the settings. The network manager is only pointed
        // to and has to outlive the store.
        container().overrideProvider(firestoreProvider,
                                     [this, settings](Container& c) -> std::unique_ptr<cloud::DocumentStore> {
                                         return std::make_unique<cloud::FirestoreDocumentStore>(
                                             settings, &m_network, nullptr, &c.read(clockProvider));
                                     });
        // The tests compare English words, so the language is fixed here instead of being left to
        // the machine's locale.
        container().read(localeProvider).setLocale(QStringLiteral("en"));
        signIn(QStringLiteral("c1"));
        session().selectBranch(QStringLiteral("b1"), QStringLiteral("Downtown"));
        m_navigator = m_window.open(container(), {.size = {900, 900}, .appFlow = true});
    }

    void TearDown() override
    {
        // The screens go while the container and the network manager they use still exist.
        // Deleting the navigator also takes it out of its Qt parent, so the window does not delete
        // it again.
        delete m_navigator;
        test::abortInFlight(m_network);
    }

    Container& container() { return m_test.container(); }
    PosSessionNotifier& session() { return container().read(posSessionProvider); }
    // Replaces the whole cashier on the session. Tenant "t1" is part of the path that userReads()
    // looks for, and an empty id is allowed, which the test of a session without a cashier id
    // uses.
    void signIn(const QString& cashierId)
    {
        session().setCashier({.branchIds = {},
                              .cashierId = cashierId,
                              .cashierName = QStringLiteral("Mona Adel"),
                              .permissions = {},
                              .roleId = QStringLiteral("shift_supervisor"),
                              .tenantId = QStringLiteral("t1")});
    }

    // Each call pushes one more hub, so calling it twice leaves two on the stack. The returned
    // pointer is good only until that hub is popped or cleared away.
    HubScreen* openHub()
    {
        auto* hub = new HubScreen(container());
        m_navigator->push(hub);
        test::settle();
        return hub;
    }
    QString top() const { return m_navigator->top()->objectName(); }
    // Searches the whole window, so a hub button is still found while another screen covers the
    // hub. label() below looks only inside the top screen, and the label it names has to exist
    // there.
    QPushButton* button(const char* name) const { return m_window.findChild<QPushButton*>(QString::fromLatin1(name)); }
    QString label(const char* name) const
    {
        return m_navigator->top()->findChild<QLabel*>(QString::fromLatin1(name))->text();
    }
    // Recognises a probe by its read of the signed-in user's document, so the release poll and
    // other cloud reads do not count. The total runs from the start of the test and is never
    // reset.
    int userReads() const
    {
        int reads = 0;
        for (const auto& request : m_cloud.requests()) {
            reads += request.path.contains("/documents/tenants/t1/users/") ? 1 : 0;
        }
        return reads;
    }

    // Members are destroyed in reverse order: the window, then the container with its clients,
    // then the network manager those clients point to, and the stub last. Moving the container
    // above the network manager would break that.
    test::HttpStub m_cloud;
    QNetworkAccessManager m_network;
    test::TestContainer m_test;
    test::ScreenWindow m_window;
    Navigator* m_navigator = nullptr;
};

TEST_F(HubScreenTest, EntriesOpenTheirScreensAboveTheHub)
{
    openHub();
    EXPECT_EQ(label("cashierName"), QStringLiteral("Mona Adel"));
    EXPECT_EQ(label("roleValue"), QStringLiteral("Shift Supervisor"));
    EXPECT_EQ(label("branchValue"), QStringLiteral("Downtown"));
    EXPECT_EQ(label("languageValue"), QStringLiteral("en"));

    // Each pair is the object name of a hub button and the object name of the screen it has to
    // open.
    const std::pair<const char*, const char*> entries[] = {
        {"incomingOrdersButton", "IncomingOrdersScreen"},
        {"inventoryButton", "InventoryScreen"},
        {"tablesButton", "TablesScreen"},
        {"printerSetupButton", "PrinterSetupScreen"},
        {"kitchenStationsButton", "KitchenStationsScreen"},
        {"switchBranchButton", "BranchPickerScreen"},
    };
    for (const auto& [entry, screen] : entries) {
        button(entry)->click();
        test::settle();
        EXPECT_EQ(top(), QString::fromLatin1(screen)) << entry;
        // The cast is null for the other entries, so the check applies to the tables screen alone:
        // opened from the hub it must not be in pick mode.
        if (auto* tables = qobject_cast<TablesScreen*>(m_navigator->top())) {
            EXPECT_FALSE(tables->pickMode());
        }
        if (QLatin1String(entry) == QLatin1String("inventoryButton")) {
            EXPECT_NE(qobject_cast<InventoryScreen*>(m_navigator->top()), nullptr) << "the screen itself, no stand-in";
        }
        // Two screens are the hub and the one just opened. Popping afterwards puts the hub back on
        // top, so every entry starts from the same stack.
        EXPECT_EQ(m_navigator->screens().size(), 2) << entry;
        m_navigator->pop();
        test::settle();
    }

    // Every label follows the language at once.
    container().read(localeProvider).toggle();
    EXPECT_TRUE(button("switchBranchButton")->text().endsWith(QStringLiteral("تبديل الفرع")));
    EXPECT_TRUE(button("openShiftButton")->text().endsWith(QStringLiteral("فتح وردية")));
    EXPECT_EQ(label("languageValue"), QStringLiteral("ar"));
    // The stub's 404 has already been taken as an answer to the first probe, so the word is the
    // Arabic for "Connected".
    EXPECT_EQ(label("reachabilityWord"), QStringLiteral("متصل"));
}

// Builds an open or closed shift with fixed times and money; the opening cash of 50'000 piastres
// is 500 pounds. The closing time stays unset, so a test that wants a closed shift with one fills
// it in.
ShiftRow shiftOf(const QString& id, const QString& cashierId, const QString& branchId, const QString& status)
{
    ShiftRow shift;
    shift.id = id;
    shift.tenantId = QStringLiteral("t1");
    shift.branchId = branchId;
    shift.cashierId = cashierId;
    shift.openedAtUtcMs = 1'760'000'000'000;
    shift.openingCashPiastres = 50'000;
    shift.status = status;
    shift.updatedAtUtcMs = shift.openedAtUtcMs;
    return shift;
}

TEST_F(HubScreenTest, OpenShiftLeadsByTheCashiersShiftHereAndCloseShiftShowsOnlyWhileOneIsOpen)
{
    HubScreen* hub = openHub();
    QPushButton* close = button("closeShiftButton");
    // Before the first read of the shift, "Open shift" waits for it.
    button("openShiftButton")->click();
    ASSERT_TRUE(test::waitUntil([this] { return m_navigator->screens().size() == 2; }));
    EXPECT_EQ(top(), QStringLiteral("OpenShiftScreen"));
    // isVisibleTo(hub) asks whether the button would show if the hub did, so the answer holds even
    // while another screen covers the hub, as here.
    EXPECT_FALSE(close->isVisibleTo(hub));
    m_navigator->pop();

    // Another cashier's shift here, and this cashier's shift at another branch, do not count.
    AppDatabase& db = container().read(appDatabaseProvider);
    // Blocks until the row is stored. The upsert goes by id, so writing "s-here" again later
    // changes that shift instead of adding another.
    auto write = [&db](const ShiftRow& row) {
        QCoro::waitFor(db.run([row](Sql& sql) { ShiftsDao(sql).upsert(row); }));
    };
    write(shiftOf(QStringLiteral("s-other"), QStringLiteral("c2"), QStringLiteral("b1"), ShiftStatus::open));
    write(shiftOf(QStringLiteral("s-away"), QStringLiteral("c1"), QStringLiteral("b2"), ShiftStatus::open));
    test::settle();
    EXPECT_FALSE(close->isVisibleTo(hub));

    write(shiftOf(QStringLiteral("s-here"), QStringLiteral("c1"), QStringLiteral("b1"), ShiftStatus::open));
    // The hub is not reopened: it has to notice the stored shift by itself, and the same "Open
    // shift" button now leads to the menu.
    ASSERT_TRUE(test::waitUntil([&] { return close->isVisibleTo(hub); }));
    button("openShiftButton")->click();
    test::settle();
    EXPECT_EQ(top(), QStringLiteral("PosMenuScreen"));
    m_navigator->pop();
    close->click();  // no open orders, no busy tables: the close-shift screen follows its checks
    ASSERT_TRUE(test::waitUntil([this] { return top() == QStringLiteral("CloseShiftScreen"); }));
    m_navigator->pop();

    // The same id with a closed status turns the open shift into a finished one, so the cashier is
    // back to having none here.
    ShiftRow closed =
        shiftOf(QStringLiteral("s-here"), QStringLiteral("c1"), QStringLiteral("b1"), ShiftStatus::closed);
    closed.closedAtUtcMs = closed.openedAtUtcMs + 1;
    write(closed);
    ASSERT_TRUE(test::waitUntil([&] { return !close->isVisibleTo(hub); }));
    button("openShiftButton")->click();
    test::settle();
    EXPECT_EQ(top(), QStringLiteral("OpenShiftScreen"));
}

TEST_F(HubScreenTest, OpenShiftSaysWhyWhileTheDatabaseCannotBeOpened)
{
    // Another program holds the till's database file locked.
    QTemporaryDir folder;
    {
        // Creates the file and its tables, then closes its connection at the end of the block,
        // before the lock is taken. The one row gives the UPDATE below something to write.
        AppDatabase creating(folder.path());
        QCoro::waitFor(creating.run(&ShiftsDao::upsert, shiftOf(QStringLiteral("s1"), QStringLiteral("c9"),
                                                                QStringLiteral("b9"), ShiftStatus::closed)));
    }
    // Opening without the create flag makes a wrong file name fail here, where otherwise a new
    // empty database would be locked and the test would prove nothing.
    SQLite::Database holder(QDir(folder.path()).filePath(QStringLiteral("velbay.sqlite")).toStdString(),
                            SQLite::OPEN_READWRITE);
    holder.exec("PRAGMA locking_mode = EXCLUSIVE");  // write-ahead logging lets readers past a plain write lock
    holder.exec("BEGIN EXCLUSIVE");
    holder.exec("UPDATE shifts SET status = status");
    // Has to come before the hub opens, because the container's database is made on first read and
    // the override must be the one that makes it.
    container().overrideProvider(appDatabaseProvider, [&folder](Container&) {
        return std::make_unique<AppDatabase>(
            folder.path(), AppDatabase::Timing{std::chrono::milliseconds{50}, std::chrono::minutes{1}});
    });

    openHub();
    button("openShiftButton")->click();
    QLabel* notice = nullptr;
    // The assignment inside the condition is meant: the wait ends at the first non-null label and
    // keeps it for the checks below.
    ASSERT_TRUE(test::waitUntil([&] { return (notice = m_window.findChild<QLabel*>(QStringLiteral("snackBar"))); }));
    EXPECT_TRUE(notice->text().startsWith(QStringLiteral("The till's database cannot be opened now")))
        << notice->text().toStdString();
    EXPECT_TRUE(notice->text().contains(QStringLiteral("locked"))) << notice->text().toStdString();
    EXPECT_EQ(m_navigator->screens().size(), 1);  // neither shift screen can be chosen without it
    holder.exec("ROLLBACK");
}

TEST_F(HubScreenTest, VersionFooterOffersOnlyANewerReleaseWithADownload)
{
    int edits = 0;
    // Both texts are pasted into the JSON as they are, so they must need no escaping. The counter
    // is a single digit of the seconds: the first edit gives 10:00:01Z, the second 10:00:02Z, and
    // the form holds for up to nine edits.
    const auto publish = [this, &edits](const char* latest, const char* url) {
        // Each edit carries a later update time, which is how a listener tells it from the last one.
        const std::string document =
            std::string(R"({"name":"projects/hub-test/databases/(default)/documents/app_config/windows",)") +
            R"("updateTime":"2026-12-14T10:00:0)" + std::to_string(++edits) + R"(Z",)" +
            R"("fields":{"latestVersion":{"stringValue":")" + latest + R"("},)" + R"("downloadUrl":{"stringValue":")" +
            url + R"("}}})";
        m_cloud.answerPath("/v1/projects/hub-test/databases/(default)/documents/app_config/windows", 200,
                           QByteArray::fromStdString(document));
    };
    const auto offered = [this] { return button("updateButton")->isVisibleTo(m_navigator->top()); };
    // Makes a condition for the wait helpers. It is false until a release has been read at all,
    // and then until that release is the one named.
    const auto releaseIs = [this](const char* latest) {
        return [this, latest] {
            const auto release = container().read(appReleaseProvider).release();
            return release && release->latestVersion == QLatin1String(latest);
        };
    };
    publish("0.2.91", "https://example.invalid/OrvanePOSSetup.exe");
    openHub();
    EXPECT_EQ(label("versionLine"), QStringLiteral("Orvane POS • v0.2.91"));
    // The hidden button says something only once the release has arrived; checked earlier, it
    // would be hidden for lack of any answer.
    ASSERT_TRUE(test::waitUntil(releaseIs("0.2.91")));
    EXPECT_FALSE(offered());  // the release the till already runs

    const auto interval = container().read(cloudSettingsProvider).pollIntervals.release.count();
    publish("0.3.0", "");
    // The listener reads again only when its poll interval passes on the fake clock, so the wait
    // is given the clock and the interval to move it by.
    ASSERT_TRUE(test::pollUntil(m_test.clock(), interval, releaseIs("0.3.0")));
    EXPECT_FALSE(offered());  // newer, but nothing to download

    publish("0.3.1", "https://example.invalid/OrvanePOSSetup.exe");
    ASSERT_TRUE(test::pollUntil(m_test.clock(), interval, releaseIs("0.3.1")));
    EXPECT_TRUE(offered());
    EXPECT_TRUE(button("updateButton")->text().endsWith(QStringLiteral("Update to v0.3.1")));
    container().read(localeProvider).toggle();
    EXPECT_TRUE(button("updateButton")->text().endsWith(QStringLiteral("تحديث إلى الإصدار 0.3.1")));
}

TEST_F(HubScreenTest, StartsTheCallCentrePrintingWhichOutlivesTheHub)
{
    // Shows that opening the hub is what creates the printing, and not the fixture's set-up.
    EXPECT_FALSE(container().isCreated(incomingOrdersAutoPrintProvider));
    openHub();
    ASSERT_TRUE(container().isCreated(incomingOrdersAutoPrintProvider));
    auto& printing = container().read(incomingOrdersAutoPrintProvider);
    EXPECT_EQ(printing.attendedBranchId(), QStringLiteral("b1"));

    // Removes the hub altogether. The printing belongs to the container, so it stays and follows
    // the session to the new branch without a wait.
    m_navigator->clearTo(new test::StandInScreen(container(), QStringLiteral("Elsewhere")));
    test::settle();
    session().selectBranch(QStringLiteral("b2"), QStringLiteral("Mall"));
    EXPECT_EQ(printing.attendedBranchId(), QStringLiteral("b2"));
}

TEST_F(HubScreenTest, ProbeSaysConnectedWhileTheCloudAnswersAndPausesTwelveSecondsAfterEachProbe)
{
    openHub();
    ASSERT_TRUE(test::waitUntil([this] { return label("reachabilityWord") == QStringLiteral("Connected"); }));
    EXPECT_EQ(userReads(), 1);

    // The cloud stops answering: the next probe gives up after 6 s.
    m_cloud.neverAnswer();
    // One millisecond short of the pause: nothing may be sent at 11'999, and the next step to
    // 12'000 starts the second probe.
    m_test.clock().advance(11'999);
    test::settle();
    EXPECT_EQ(userReads(), 1);
    m_test.clock().advance(1);
    ASSERT_TRUE(test::waitUntil([this] { return userReads() == 2; }));
    // While a probe is under way the word from the last one stays; it changes only when the 6 s
    // are up.
    EXPECT_EQ(label("reachabilityWord"), QStringLiteral("Connected"));
    m_test.clock().advance(6'000);
    test::settle();
    EXPECT_EQ(label("reachabilityWord"), QStringLiteral("Disconnected"));

    // The pause counts from the end of the slow probe, not from its start.
    m_cloud.answer(404, "{}");
    // The slow probe began at 12'000 and gave up at 18'000, so the next is due at 30'000. Counted
    // from its start it would be due at 24'000, and this step to 29'999 would already have let it
    // out.
    m_test.clock().advance(11'999);
    test::settle();
    // A request needs real time to reach the stub, so its absence is watched for 200 ms instead of
    // being checked once.
    EXPECT_FALSE(test::waitUntil([this] { return userReads() == 3; }, 200));
    m_test.clock().advance(1);
    ASSERT_TRUE(test::waitUntil([this] { return label("reachabilityWord") == QStringLiteral("Connected"); }));
    EXPECT_EQ(userReads(), 3);
}

TEST_F(HubScreenTest, ProbeStopsWithTheLastHubAndTheNextHubStartsDisconnected)
{
    openHub();
    // A second hub, as after "Switch branch": one probe serves both.
    openHub();
    ASSERT_TRUE(test::waitUntil([this] { return label("reachabilityWord") == QStringLiteral("Connected"); }));
    EXPECT_EQ(userReads(), 1);

    m_navigator->clearTo(new test::StandInScreen(container(), QStringLiteral("PinLoginScreen")));
    test::settle();
    // Sixty seconds are five pauses of twelve, so a probe that had survived the two hubs would
    // have been sent by now.
    m_test.clock().advance(60'000);
    EXPECT_FALSE(test::waitUntil([this] { return userReads() > 1; }, 200));

    // With no answer to come, the word can only be the one a new hub starts with, and not a quick
    // result of its first probe.
    m_cloud.neverAnswer();
    openHub();
    EXPECT_EQ(label("reachabilityWord"), QStringLiteral("Disconnected"));
    EXPECT_EQ(m_navigator->top()
                  ->findChild<QFrame*>(QStringLiteral("reachabilityDot"))
                  ->styleSheet()
                  .contains(QStringLiteral("#dc2626")),
              true);
}

TEST_F(HubScreenTest, ASessionWithoutACashierIdIsNeverProbed)
{
    signIn(QString());
    openHub();
    m_test.clock().advance(12'000);
    test::settle();
    EXPECT_EQ(label("reachabilityWord"), QStringLiteral("Disconnected"));
    // The probe still keeps its rhythm, once at opening and once after the 12 s pause, but neither
    // round reads the cloud, and the word stays "Disconnected".
    EXPECT_EQ(container().read(firebaseReachableProvider).watch()->probesStarted(), 2);
    EXPECT_EQ(userReads(), 0);
}

// Not a check: with VELBAY_SCREENSHOT_DIR set, writes the hub in both languages there.
TEST_F(HubScreenTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("VELBAY_SCREENSHOT_DIR");
    if (folder.isEmpty()) {
        GTEST_SKIP() << "VELBAY_SCREENSHOT_DIR not set";
    }
    QDir().mkpath(folder);
    m_window.resize(900, 1000);
    m_navigator->resize(m_window.size());
    // Version 0.3.0 is newer than the running 0.2.91 and has a download, so the update button is
    // in the pictures.
    m_cloud.answerPath("/v1/projects/hub-test/databases/(default)/documents/app_config/windows", 200,
                       R"({"name":"projects/hub-test/databases/(default)/documents/app_config/windows",)"
                       R"("fields":{"latestVersion":{"stringValue":"0.3.0"},)"
                       R"("downloadUrl":{"stringValue":"https://example.invalid/OrvanePOSSetup.exe"}}})");
    openHub();
    // The pictures wait for the probe and the release, so that they do not catch the hub halfway
    // through loading.
    ASSERT_TRUE(test::waitUntil([this] { return label("reachabilityWord") == QStringLiteral("Connected"); }));
    ASSERT_TRUE(test::waitUntil([this] { return button("updateButton")->isVisibleTo(m_navigator->top()); }));
    for (const char* language : {"en", "ar"}) {
        container().read(localeProvider).setLocale(QString::fromLatin1(language));
        // The window's direction is set by hand along with the language, so the Arabic pictures
        // are laid out from right to left.
        m_window.setLayoutDirection(container().read(localeProvider).localizations().direction());
        test::settle();
        m_window.grab().save(QDir(folder).filePath(QStringLiteral("hub_no_shift_%1.png").arg(QLatin1String(language))));
    }
    // The shift belongs to the signed-in cashier at the selected branch, which is what makes the
    // hub show "Close shift" in the second set.
    const ShiftRow open = shiftOf(QStringLiteral("s1"), QStringLiteral("c1"), QStringLiteral("b1"), ShiftStatus::open);
    QCoro::waitFor(container().read(appDatabaseProvider).run([open](Sql& sql) { ShiftsDao(sql).upsert(open); }));
    ASSERT_TRUE(test::waitUntil([this] { return button("closeShiftButton")->isVisibleTo(m_navigator->top()); }));
    for (const char* language : {"en", "ar"}) {
        container().read(localeProvider).setLocale(QString::fromLatin1(language));
        m_window.setLayoutDirection(container().read(localeProvider).localizations().direction());
        test::settle();
        m_window.grab().save(
            QDir(folder).filePath(QStringLiteral("hub_open_shift_%1.png").arg(QLatin1String(language))));
    }
}

}  // namespace
}  // namespace velbay
