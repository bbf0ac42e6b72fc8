// The branch picker on the emulator's branches: which branches it offers, the geofence refusal and its
// "Check again" loop, and logging out with the cloud out of reach.
#include "features/pos/ui/branch_picker_screen.h"
#include "core/cloud/auth_client.h"
#include "core/cloud/cloud_providers.h"
#include "core/cloud/firestore_store.h"
#include "core/cloud/functions_client.h"
#include "core/session/pos_session_notifier.h"
#include "features/hub/ui/hub_screen.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/navigator.h"
#include "support/cloud_clients.h"
#include "support/emulator_container.h"
#include "support/event_loop.h"
#include "support/fake_location.h"
#include "support/network_drain.h"
#include "support/screen_window.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace velbay {
namespace {

using cloud::Map;
using cloud::Value;

// Puts branch, shift and tenant documents into the emulator, shows the branch picker in a window
// above a plain screen, and checks both what the cashier sees and what the session holds
// afterwards. A test writes its documents first, then calls openPicker(), which waits for tiles or
// an error message; a tap then leads to a dialog, the hub or the PIN screen. The store talks to
// the emulator with a fixed bearer, while sign-in and functions point at a dead port and the
// location is a fake. The location timeout is reached by advancing the container's clock, so no
// test waits it out. The last test but one needs no window and checks the refusal texts directly.
const QString kPickerTenant = QStringLiteral("t1");
// The open-shift test writes this id as the literal "c1" in its shift documents. Changed here
// alone, that shift would belong to another cashier and the refusal would not appear.
const QString kCashier = QStringLiteral("c1");

// An active branch with nothing but a name, so it has no geofence. The extras are applied last and
// by key, so they can replace a default as well as add a field: the "Closed" branch passes active
// as false and overrides the true set here.
Map branchDocument(const QString& name, std::initializer_list<std::pair<const QString, Value>> extra = {})
{
    Map document{{QStringLiteral("name"), Value(name)}, {QStringLiteral("active"), Value(true)}};
    for (const auto& [key, value] : extra) {
        document[key] = value;
    }
    return document;
}

// Each test gets its own cloud, container, window and navigator. The provider factories keep
// pointers to members of the fixture, so TearDown first removes the screens and then stops the
// requests in flight, while those members still exist.
class BranchPickerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { AppTheme::applyLight(*qApp); }

    void SetUp() override
    {
        m_cloud = test::EmulatorContainer::create(
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // The skip leaves SetUp at once, so m_cloud stays null and the test body does not run.
        // GoogleTest still calls TearDown, which therefore must not touch the container.
        if (!m_cloud) {
            GTEST_SKIP() << "no local cloud for this run";
        }
        Container& c = container();
        // The overrides are set before the first read of these providers further down. The store
        // carries its own bearer and does not ask the auth client for one, which is why branches
        // still load with sign-in out of reach.
        c.overrideProvider(firestoreProvider, [this](Container& c) -> std::unique_ptr<cloud::DocumentStore> {
            return std::make_unique<cloud::FirestoreDocumentStore>(m_cloud->settings(), &m_network, &m_admin,
                                                                   &c.read(clockProvider));
        });
        c.overrideProvider(locationProvider, [](Container&) -> std::unique_ptr<Location> {
            return std::make_unique<test::FakeLocation>();
        });
        // Sign-in and functions on a port where nothing listens: the cloud's identity service is out of reach.
        const cloud::CloudSettings down = test::withBackendDown(m_cloud->settings());
        // The settings are captured by value because they are a local of SetUp, and the factory
        // may run after SetUp has returned.
        c.overrideProvider(authClientProvider, [this, down](Container& c) {
            return std::make_unique<cloud::AuthClient>(down, &m_network, &c.read(clockProvider));
        });
        c.overrideProvider(functionsClientProvider, [this, down](Container& c) {
            return std::make_unique<cloud::FunctionsClient>(down, &m_network, &c.read(authClientProvider));
        });
        // The tests compare whole English sentences, so the language is fixed here. A test for
        // Arabic switches it before opening the picker.
        c.read(localeProvider).setLocale(QStringLiteral("en"));
        // An empty branchIds means the cashier is not kept to certain branches: the first test
        // sees all three active ones with it.
        session().setCashier({.branchIds = {},
                              .cashierId = kCashier,
                              .cashierName = QStringLiteral("Mona"),
                              .permissions = {},
                              .roleId = QStringLiteral("cashier"),
                              .tenantId = kPickerTenant});
        m_window.resize(900, 700);
    }

    void TearDown() override
    {
        // The navigator is null when SetUp skipped or when the screenshot test has already deleted
        // it, and deleting null does nothing. The screens go before the requests are aborted, so
        // no screen is left to react to the aborted replies.
        delete m_navigator;
        test::abortInFlight(m_network);
    }

    Container& container() { return m_cloud->container(); }
    PosSessionNotifier& session() { return container().read(posSessionProvider); }
    // The cast is unchecked. It holds because SetUp overrides locationProvider with a
    // FakeLocation, and another kind of override would make it undefined.
    test::FakeLocation& location() { return static_cast<test::FakeLocation&>(container().read(locationProvider)); }

    // Writes under kPickerTenant whatever tenant the session has at the moment. A test that
    // switches tenants has to put its branches by full path.
    void putBranch(const QString& id, const Map& document)
    {
        m_cloud->put(QStringLiteral("tenants/%1/config/branches/items/%2").arg(kPickerTenant, id), document);
    }

    // The picker above a screen of its own, as after "Switch branch".
    void openPicker()
    {
        m_navigator =
            m_window.open(container(), {.size = m_window.size(), .appFlow = true, .below = QStringLiteral("Below")});
        m_navigator->push(new BranchPickerScreen(container()));
        // A fatal assertion in a helper leaves the helper, not the test that called it, so after a
        // timeout here the test goes on and fails again at its next expectation.
        ASSERT_TRUE(test::waitUntil([this] { return loaded(); }));
    }

    // Null as soon as another screen is on top. The helpers below use the result unchecked, so
    // they may be called only while the picker is the top screen.
    BranchPickerScreen* picker() const { return qobject_cast<BranchPickerScreen*>(m_navigator->top()); }
    bool loaded() const
    {
        // Loading has ended when there is a tile or a visible error. The error label has to exist
        // even while hidden, since its pointer is used without a check.
        return !picker()->findChildren<BranchTile*>().isEmpty() ||
               picker()->findChild<QLabel*>(QStringLiteral("errorMessage"))->isVisibleTo(picker());
    }
    QStringList tileNames() const
    {
        QStringList names;
        for (const BranchTile* tile : picker()->findChildren<BranchTile*>()) {
            names << tile->branch().name;
        }
        return names;
    }
    // Answers null when no tile has that name, so tests wait for the list before they tap.
    BranchTile* tile(const QString& name) const
    {
        for (BranchTile* tile : picker()->findChildren<BranchTile*>()) {
            if (tile->branch().name == name) {
                return tile;
            }
        }
        return nullptr;
    }
    // Bottom of the stack first, so last() is the screen the cashier sees.
    QStringList stackNames() const
    {
        QStringList names;
        for (const Screen* screen : m_navigator->screens()) {
            names << screen->objectName();
        }
        return names;
    }
    // The text of a label anywhere in the window, dialogs included. A missing label and a hidden
    // one both give an empty string, so tests wait for a dialog by waiting for its text to be
    // non-empty.
    QString shown(const char* objectName) const
    {
        const auto* label = m_window.findChild<QLabel*>(QString::fromLatin1(objectName));
        return label && label->isVisibleTo(&m_window) ? label->text() : QString();
    }
    // Presses the button through its click() and then lets the event loop settle, so what the
    // press starts has normally run by the next line. Qt ignores click() on a disabled button.
    void click(const char* objectName)
    {
        auto* button = m_window.findChild<QAbstractButton*>(QString::fromLatin1(objectName));
        ASSERT_NE(button, nullptr) << objectName;
        button->click();
        test::settle();
    }

    // Members are destroyed in reverse order: the window goes before the network manager, and the
    // cloud with its container goes last.
    std::unique_ptr<test::EmulatorContainer> m_cloud;
    QNetworkAccessManager m_network;
    // The Firestore emulator takes this bearer as an administrator, so its security rules do not
    // stand in the way of reading the branches.
    cloud::FixedBearer m_admin{QStringLiteral("owner")};
    test::ScreenWindow m_window;
    Navigator* m_navigator = nullptr;
};

TEST_F(BranchPickerTest, OffersTheCashiersActiveBranchesAndOpensOneWithoutAGeofenceAtOnce)
{
    putBranch(QStringLiteral("b1"), branchDocument(QStringLiteral("Downtown"),
                                                   {{QStringLiteral("address"), Value(QStringLiteral("1 Nile St"))}}));
    putBranch(QStringLiteral("b2"), branchDocument(QStringLiteral("Mall")));
    putBranch(QStringLiteral("b3"), branchDocument(QStringLiteral("Airport")));
    putBranch(QStringLiteral("b4"),
              branchDocument(QStringLiteral("Closed"), {{QStringLiteral("active"), Value(false)}}));
    openPicker();
    // The order follows the document ids b1, b2, b3 and not the names, where Airport would come
    // first. The inactive b4 is left out.
    EXPECT_EQ(tileNames(),
              (QStringList{QStringLiteral("Downtown"), QStringLiteral("Mall"), QStringLiteral("Airport")}));

    // A cashier kept to some branches sees only those, even when others are active.
    session().setCashier({.branchIds = {QStringLiteral("b3"), QStringLiteral("b1"), QStringLiteral("b9")},
                          .cashierId = kCashier,
                          .cashierName = QStringLiteral("Mona"),
                          .permissions = {},
                          .roleId = QStringLiteral("cashier"),
                          .tenantId = kPickerTenant});
    // The change of session alone reloads the list, with no reopening. Of the three ids, b9 has no
    // document and is dropped, which leaves two tiles.
    ASSERT_TRUE(test::waitUntil([this] { return tileNames().size() == 2; }));
    // The order is again that of the branches, although the session names b3 before b1.
    EXPECT_EQ(tileNames(), (QStringList{QStringLiteral("Downtown"), QStringLiteral("Airport")}));

    QTest::mouseClick(tile(QStringLiteral("Airport")), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([this] { return stackNames().last() == QStringLiteral("HubScreen"); }));
    // The hub takes the picker's place instead of lying on top of it, so going back from the hub
    // does not return to the picker.
    EXPECT_EQ(stackNames(), (QStringList{QStringLiteral("Below"), QStringLiteral("HubScreen")}));
    EXPECT_EQ(session().value().branchId, QStringLiteral("b3"));
    EXPECT_EQ(session().value().branchName, QStringLiteral("Airport"));
    // A branch without geofence fields must open without asking for the device's position at all.
    EXPECT_EQ(location().positionReads, 0);
}

TEST_F(BranchPickerTest, RefusesEveryOtherBranchWhileTheCashiersShiftIsOpenElsewhere)
{
    putBranch(QStringLiteral("b1"), branchDocument(QStringLiteral("Downtown")));
    putBranch(QStringLiteral("b2"), branchDocument(QStringLiteral("Mall")));
    const auto shift = [](const char* cashier, std::optional<const char*> branch, const char* status) {
        Map document{{QStringLiteral("cashierId"), Value(QString::fromLatin1(cashier))},
                     {QStringLiteral("status"), Value(QString::fromLatin1(status))}};
        if (branch) {
            document[QStringLiteral("branchId")] = Value(QString::fromLatin1(*branch));
        }
        return document;
    };
    // Of these three shifts just the first may count: s2 is the cashier's own but closed, and s3
    // is open but another cashier's. Both sit at b1, so they would hide the refusal only if the
    // lookup ignored the cashier or the status.
    m_cloud->put(QStringLiteral("tenants/t1/shifts/s1"), shift("c1", "b2", "open"));
    m_cloud->put(QStringLiteral("tenants/t1/shifts/s2"), shift("c1", "b1", "closed"));
    m_cloud->put(QStringLiteral("tenants/t1/shifts/s3"), shift("c2", "b1", "open"));
    openPicker();

    QTest::mouseClick(tile(QStringLiteral("Downtown")), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([this] { return !shown("dialogTitle").isEmpty(); }));
    EXPECT_EQ(shown("dialogTitle"), QStringLiteral("Open shift"));
    EXPECT_EQ(shown("dialogMessage"),
              QStringLiteral("You still have an open shift on another branch. Close it before switching branches."));
    // The button merely closes the dialog: the picker stays on top and no branch has been chosen.
    click("confirmButton");
    EXPECT_EQ(shown("dialogTitle"), QString());
    EXPECT_EQ(stackNames().last(), QStringLiteral("BranchPickerScreen"));
    EXPECT_TRUE(session().value().branchId.isEmpty());

    // The branch of the open shift itself goes on.
    QTest::mouseClick(tile(QStringLiteral("Mall")), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([this] { return stackNames().last() == QStringLiteral("HubScreen"); }));
    EXPECT_EQ(session().value().branchId, QStringLiteral("b2"));
}

TEST_F(BranchPickerTest, AnOpenShiftWithoutABranchRefusesEveryBranch)
{
    putBranch(QStringLiteral("b1"), branchDocument(QStringLiteral("Downtown")));
    // With no branchId the shift matches no branch, so even the tenant's single branch is refused.
    // A missing field must not be read as "no open shift".
    m_cloud->put(QStringLiteral("tenants/t1/shifts/s1"), {{QStringLiteral("cashierId"), Value(kCashier)},
                                                          {QStringLiteral("status"), Value(QStringLiteral("open"))}});
    openPicker();
    QTest::mouseClick(tile(QStringLiteral("Downtown")), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([this] { return !shown("dialogTitle").isEmpty(); }));
    EXPECT_EQ(shown("dialogTitle"), QStringLiteral("Open shift"));
    EXPECT_TRUE(session().value().branchId.isEmpty());
}

TEST_F(BranchPickerTest, LoadFailureAndAnEmptyListOfferRetry)
{
    // The tenant is switched before the picker opens, so the first load already finds an empty
    // list, which shows a message of its own and not the connection error.
    session().setTenant(QStringLiteral("t-empty"));
    openPicker();
    EXPECT_EQ(shown("errorMessage"), QStringLiteral("No active branches found for this tenant."));
    m_cloud->put(QStringLiteral("tenants/t-empty/config/branches/items/b1"), branchDocument(QStringLiteral("New")));
    click("retryButton");
    ASSERT_TRUE(test::waitUntil([this] { return !tileNames().isEmpty(); }));
    EXPECT_EQ(tileNames(), QStringList{QStringLiteral("New")});

    // A tenant id that cannot name a document fails the load, and there is no copy on the device.
    session().setTenant(QStringLiteral("a/b"));
    ASSERT_TRUE(test::waitUntil([this] { return !shown("errorMessage").isEmpty(); }));
    EXPECT_EQ(shown("errorMessage"), QStringLiteral("Couldn't load branches. Check your connection."));
}

TEST_F(BranchPickerTest, GeofenceRefusalThenCheckAgainFromInsideOpensTheBranch)
{
    // A centre without a radius: the refusal below names 150 m, which is what applies when the
    // branch sets none.
    putBranch(QStringLiteral("b1"),
              branchDocument(QStringLiteral("Downtown"),
                             {{QStringLiteral("geoLat"), Value(30.0)}, {QStringLiteral("geoLng"), Value(31.0)}}));
    openPicker();
    // One degree of latitude is about 111.3 km, so 0.01 degrees gives the 1113 m of the message.
    location().position = {30.01, 31.0};  // about 1.1 km north

    QTest::mouseClick(tile(QStringLiteral("Downtown")), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([this] { return !shown("dialogTitle").isEmpty(); }));
    EXPECT_EQ(shown("dialogTitle"), QStringLiteral("Can't open this branch here"));
    EXPECT_TRUE(shown("dialogMessage")
                    .startsWith(QStringLiteral("You're too far from Downtown (1113 m away; allowed within 150 m)")))
        << shown("dialogMessage").toStdString();
    // Being too far away is no matter of permission, so the steps for turning location on are not
    // even created.
    EXPECT_EQ(m_window.findChild<QLabel*>(QStringLiteral("turnOnLocationHeading")), nullptr);
    EXPECT_EQ(stackNames().last(), QStringLiteral("BranchPickerScreen"));
    EXPECT_TRUE(session().value().branchId.isEmpty());

    location().position = {30.0005, 31.0};  // 56 m away
    click("checkAgainButton");
    // One read for the tap and one for "Check again": the second check must not reuse the first
    // position. At 56 m of the allowed 150 the branch opens.
    EXPECT_EQ(location().positionReads, 2);
    EXPECT_EQ(stackNames(), (QStringList{QStringLiteral("Below"), QStringLiteral("HubScreen")}));
    EXPECT_EQ(session().value().branchId, QStringLiteral("b1"));
}

TEST_F(BranchPickerTest, RefusedPermissionShowsTheWayToTurnLocationOnAndCancelChangesNothing)
{
    putBranch(QStringLiteral("b1"),
              branchDocument(QStringLiteral("Downtown"),
                             {{QStringLiteral("geoLat"), Value(30.0)}, {QStringLiteral("geoLng"), Value(31.0)}}));
    container().read(localeProvider).setLocale(QStringLiteral("ar"));
    openPicker();
    location().permission = LocationPermission::deniedForever;

    QTest::mouseClick(tile(QStringLiteral("Downtown")), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([this] { return !shown("dialogMessage").isEmpty(); }));
    EXPECT_EQ(shown("dialogMessage"),
              QStringLiteral("إذن الموقع مطلوب لفتح هذا الفرع. فعّل الوصول إلى الموقع ثم حاول مجددًا."));
    EXPECT_EQ(shown("turnOnLocationHeading"), QStringLiteral("لتفعيل الموقع:"));
    EXPECT_EQ(m_window.findChildren<QLabel*>(QStringLiteral("turnOnLocationStep")).size(), 4);
    EXPECT_NE(m_window.findChild<QPushButton*>(QStringLiteral("openLocationSettingsButton")), nullptr);
    EXPECT_EQ(location().permissionRequests, 0);  // denied for ever is never asked again

    // Cancelling removes the dialog from the window and does not just hide it, which is why the
    // next line looks for null.
    click("refuseButton");
    EXPECT_EQ(m_window.findChild<QLabel*>(QStringLiteral("dialogTitle")), nullptr);
    EXPECT_EQ(stackNames().last(), QStringLiteral("BranchPickerScreen"));
    EXPECT_TRUE(session().value().branchId.isEmpty());
}

TEST_F(BranchPickerTest, APickerClosedDuringTheLocationCheckShowsNothingAndSelectsNothing)
{
    putBranch(QStringLiteral("b1"),
              branchDocument(QStringLiteral("Downtown"),
                             {{QStringLiteral("geoLat"), Value(30.0)}, {QStringLiteral("geoLng"), Value(31.0)}}));
    openPicker();
    // The fake never answers, which holds the picker in its "checking" state long enough to close
    // it from outside.
    location().fix = test::FakeLocation::Fix::hang;
    QTest::mouseClick(tile(QStringLiteral("Downtown")), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([this] { return !shown("checkingLocationMessage").isEmpty(); }));
    EXPECT_EQ(shown("checkingLocationMessage"), QStringLiteral("Checking your location…"));

    m_navigator->pop();
    test::settle();
    // The same step of the clock ends a hanging check in the next test. Here it fires after the
    // picker is gone, so anything the timeout still did would show as a dialog or a chosen branch.
    m_cloud->clock().advance(20'000);
    test::settle();
    EXPECT_EQ(m_window.findChild<QLabel*>(QStringLiteral("dialogTitle")), nullptr);
    EXPECT_EQ(m_window.findChild<QLabel*>(QStringLiteral("checkingLocationMessage")), nullptr);
    EXPECT_EQ(stackNames(), QStringList{QStringLiteral("Below")});
    EXPECT_TRUE(session().value().branchId.isEmpty());
}

TEST_F(BranchPickerTest, AHangingLocationCheckEndsAsUnavailable)
{
    // A geofence given as a box of four bounds instead of a centre. The position used at the end,
    // 30.0 and 31.0, lies between 29.9 and 30.1 and between 30.9 and 31.1.
    putBranch(QStringLiteral("b1"),
              branchDocument(QStringLiteral("Downtown"), {{QStringLiteral("geoMinLat"), Value(29.9)},
                                                          {QStringLiteral("geoMaxLat"), Value(30.1)},
                                                          {QStringLiteral("geoMinLng"), Value(30.9)},
                                                          {QStringLiteral("geoMaxLng"), Value(31.1)}}));
    openPicker();
    location().fix = test::FakeLocation::Fix::hang;
    QTest::mouseClick(tile(QStringLiteral("Downtown")), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([this] { return !shown("checkingLocationMessage").isEmpty(); }));
    m_cloud->clock().advance(20'000);
    test::settle();
    EXPECT_EQ(shown("checkingLocationMessage"), QString());
    EXPECT_EQ(shown("dialogMessage"),
              QStringLiteral("Couldn't read your location. Make sure location services are on, then try again."));
    EXPECT_EQ(m_window.findChildren<QLabel*>(QStringLiteral("turnOnLocationStep")).size(), 4);

    // Standing inside the box now: the second check passes.
    location().fix = test::FakeLocation::Fix::answer;
    location().position = {30.0, 31.0};
    click("checkAgainButton");
    EXPECT_EQ(stackNames().last(), QStringLiteral("HubScreen"));
}

TEST_F(BranchPickerTest, LogOutReturnsToThePinScreenWithTheCloudOutOfReach)
{
    putBranch(QStringLiteral("b1"), branchDocument(QStringLiteral("Downtown")));
    openPicker();

    click("logOutButton");
    EXPECT_EQ(shown("dialogTitle"), QStringLiteral("Log out?"));
    EXPECT_EQ(shown("dialogMessage"), QStringLiteral("You'll return to the PIN screen. No shift is opened."));
    // Refusing the first time must leave both the screen and the session as they were; the second
    // round then confirms from the same state.
    click("refuseButton");
    EXPECT_EQ(stackNames().last(), QStringLiteral("BranchPickerScreen"));
    EXPECT_TRUE(session().value().isSignedIn());

    click("logOutButton");
    click("confirmButton");
    // Logging out clears the whole stack, the screen below the picker included, and does so
    // although the identity service cannot be reached.
    EXPECT_EQ(stackNames(), QStringList{QStringLiteral("PinLoginScreen")});
    EXPECT_FALSE(session().value().isSignedIn());
    // The cashier is signed out but the tenant stays, so the device still belongs to it at the PIN
    // screen.
    EXPECT_EQ(session().value().tenantId, kPickerTenant);
}

TEST(GeofenceBlockedMessageTest, RoundsTheDistancesAndNamesTheCause)
{
    Branch branch;
    branch.name = QStringLiteral("Downtown");
    struct Case {
        GeofenceCheck check;
        bool isArabic;
        const char* expected;
    };
    // Distances are rounded to whole metres: 1234.5 becomes 1235 and 99.4 becomes 99. A missing
    // distance reads as 0 m, and the denied and unavailable texts use no distance.
    const Case cases[] = {
        {{GeofenceOutcome::outside, 1234.5, 150.0},
         false,
         "You're too far from Downtown (1235 m away; allowed within 150 m). Open the POS at the branch."},
        {{GeofenceOutcome::outside, 1234.5, 150.0},
         true,
         "أنت بعيد عن Downtown (على بُعد 1235 متر؛ المسموح خلال 150 متر). افتح نقطة البيع داخل الفرع."},
        {{GeofenceOutcome::outside, std::nullopt, 99.4},
         false,
         "You're too far from Downtown (0 m away; allowed within 99 m). Open the POS at the branch."},
        {{GeofenceOutcome::denied, std::nullopt, 150.0},
         false,
         "Location permission is required to open this branch. Enable location access and try again."},
        {{GeofenceOutcome::unavailable, std::nullopt, std::nullopt},
         true,
         "تعذّر قراءة موقعك. تأكد من تشغيل خدمات الموقع ثم حاول مجددًا."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GeofenceBlockedDialog::message(c.check, branch, c.isArabic), QString::fromUtf8(c.expected));
    }
}

// Not a check: with VELBAY_SCREENSHOT_DIR set, writes the picker and its refusal in both languages there.
TEST_F(BranchPickerTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("VELBAY_SCREENSHOT_DIR");
    if (folder.isEmpty()) {
        GTEST_SKIP() << "VELBAY_SCREENSHOT_DIR not set";
    }
    QDir().mkpath(folder);
    putBranch(QStringLiteral("b1"),
              branchDocument(QStringLiteral("Downtown — وسط البلد"),
                             {{QStringLiteral("address"), Value(QStringLiteral("1 Nile Corniche, Cairo"))},
                              {QStringLiteral("geoLat"), Value(30.0)},
                              {QStringLiteral("geoLng"), Value(31.0)}}));
    putBranch(QStringLiteral("b2"), branchDocument(QStringLiteral("City Stars Mall")));
    putBranch(QStringLiteral("b3"),
              branchDocument(QStringLiteral("مطار القاهرة"),
                             {{QStringLiteral("address"), Value(QStringLiteral("مبنى الركاب 3"))}}));
    location().permission = LocationPermission::deniedForever;
    for (const char* language : {"en", "ar"}) {
        container().read(localeProvider).setLocale(QString::fromLatin1(language));
        m_window.setLayoutDirection(container().read(localeProvider).localizations().direction());
        openPicker();
        m_window.grab().save(
            QDir(folder).filePath(QStringLiteral("branch_picker_list_%1.png").arg(QLatin1String(language))));
        QTest::mouseClick(tile(QStringLiteral("Downtown — وسط البلد")), Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([this] { return !shown("dialogTitle").isEmpty(); }));
        m_window.grab().save(
            QDir(folder).filePath(QStringLiteral("branch_picker_location_denied_%1.png").arg(QLatin1String(language))));
        click("refuseButton");
        // Each language opens a picker of its own. The pointer is cleared after the delete because
        // TearDown deletes it too, and a failed assertion in the next round must not lead to a
        // second delete.
        delete m_navigator;
        m_navigator = nullptr;
    }
}

}  // namespace
}  // namespace velbay
