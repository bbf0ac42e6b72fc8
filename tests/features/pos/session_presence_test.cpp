// The presence watch on the cashier's open shifts and the watcher that ends a session taken over on
// another live device, against the emulator.
#include "core/cloud/auth_client.h"
#include "core/cloud/firestore_store.h"
#include "features/auth/session_blocked_texts.h"
#include "features/auth/ui/session_blocked_dialog.h"
#include "features/pos/ui/session_presence_watcher.h"
#include "shared/l10n/texts.h"
#include "shared/widgets/navigator.h"
#include "shared/widgets/screen.h"
#include "support/emulator_test.h"
#include "support/event_loop.h"
#include "support/fault_proxy.h"
#include "support/screen_window.h"

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

namespace velbay {
namespace {

using cloud::Map;
using cloud::Value;

// Signs cashiers in on a till with this device id while shift and device documents in the emulator
// say who works elsewhere, and checks what the presence notifier and the watcher make of it. A
// test writes its documents, sets the tenant, signs a cashier in, and where needed moves the
// emulated clock so that the next poll runs. The watcher is tested in a widget tree around the
// same session. The blocked-session texts and dialog are tested apart, with no emulator.
const QString kPresenceDevice = QStringLiteral("01HTHISDEVICE0000000000000");

class NamedScreen : public Screen {
public:
    NamedScreen(Container& container, const QString& name) : Screen(container) { setObjectName(name); }
};

class SessionPresenceTest : public test::EmulatorTest {
protected:
    void SetUp() override
    {
        EmulatorTest::SetUp();
        // A skip raised in the base set-up returns from that function alone, so this one has to
        // stop by itself before it touches m_cloud.
        if (IsSkipped()) {
            return;
        }
        m_cloud->preferences().setString(DeviceIdentity::kPreferenceKey, kPresenceDevice);
        m_cloud->container().overrideProvider(authClientProvider, [this](Container&) {
            return std::make_unique<cloud::AuthClient>(m_cloud->settings(), &m_network);
        });
    }

    Container& container() { return m_cloud->container(); }
    PosSessionNotifier& session() { return container().read(posSessionProvider); }
    OpenShiftPresenceNotifier& presence() { return container().read(openShiftPresenceProvider); }

    // The age is counted back from the emulated clock at the time of writing. Moving the clock
    // later makes the device older by the same amount, as lastSeenAt stays where it was.
    void device(const QString& id, std::int64_t ageMs)
    {
        m_cloud->put(QStringLiteral("tenants/t1/devices/") + id,
                     {{QStringLiteral("lastSeenAt"), Value(m_cloud->clock().nowMs() - ageMs)}});
    }
    void openShift(const QString& id, const QString& cashier, const QString& deviceId)
    {
        m_cloud->put(QStringLiteral("tenants/t1/shifts/") + id,
                     {{QStringLiteral("cashierId"), Value(cashier)},
                      {QStringLiteral("status"), Value(QStringLiteral("open"))},
                      {QStringLiteral("deviceId"), Value(deviceId)},
                      {QStringLiteral("platform"), Value(QStringLiteral("ios"))}});
    }
    void signIn(const QString& cashier)
    {
        session().setCashier(
            {{}, cashier, QStringLiteral("Cashier"), {}, QStringLiteral("cashier"), QStringLiteral("t1")});
    }
    // One more poll of the live query, and time for its device reads.
    void nextSnapshot()
    {
        m_cloud->clock().advance(m_cloud->settings().pollIntervals.presence.count());
        // The predicate can't come true, so this keeps the event loop running for the full 1.5
        // seconds. Tests that expect no change need such a wait, since there is no event to wait
        // for.
        test::waitUntil([] { return false; }, 1'500);
    }

    QNetworkAccessManager m_network;
};

TEST_F(SessionPresenceTest, OnlyALiveOtherDeviceMakesThePresenceActive)
{
    device(QStringLiteral("dead"), 91'000);
    device(QStringLiteral("live"), 3'000);
    openShift(QStringLiteral("s1"), QStringLiteral("c1"), QStringLiteral("dead"));  // the sign-in check let c1 in
    // This shift is c1's but on this till, and the next is on a live device but another cashier's,
    // so neither may count against c1.
    openShift(QStringLiteral("s2"), QStringLiteral("c1"), kPresenceDevice);
    openShift(QStringLiteral("s3"), QStringLiteral("c2"), QStringLiteral("live"));
    session().setTenant(QStringLiteral("t1"));
    EXPECT_EQ(presence().value(), SessionPresence::inactive());
    // Taken after the first read, so the build which that read causes is not counted.
    const int buildsBefore = presence().buildCount();

    signIn(QStringLiteral("c1"));
    EXPECT_EQ(presence().buildCount(), buildsBefore + 1);
    nextSnapshot();
    EXPECT_EQ(presence().value(), SessionPresence::inactive());

    // The same cashier opens on a live till.
    openShift(QStringLiteral("s4"), QStringLiteral("c1"), QStringLiteral("live"));
    ASSERT_TRUE(test::pollUntil(m_cloud->clock(), m_cloud->settings().pollIntervals.presence.count(),
                                [&] { return presence().value().active; }));
    EXPECT_EQ(presence().value(), (SessionPresence{true, QStringLiteral("ios")}));

    session().signOut();
    // No wait stands before this check: signing out has to clear the presence at once, while s4 is
    // still open on the live device.
    EXPECT_EQ(presence().value(), SessionPresence::inactive());
}

TEST_F(SessionPresenceTest, AFailedReadOfTheOtherDeviceIsNoEvidenceAndIsAskedAgainNextTick)
{
    // The till's store talks to the emulator through a proxy that fails the first read of one device.
    test::FaultProxy proxy(m_cloud->settings().firestoreOrigin);
    cloud::CloudSettings throughProxy = m_cloud->settings();
    throughProxy.firestoreOrigin = proxy.origin();
    cloud::FixedBearer admin(QStringLiteral("owner"));
    // Has to come before the first read of presence(), so that the notifier is built on the store
    // behind the proxy.
    container().overrideProvider(firestoreProvider, [&](Container& c) -> std::unique_ptr<cloud::DocumentStore> {
        return std::make_unique<cloud::FirestoreDocumentStore>(throughProxy, &m_network, &admin,
                                                               &c.read(clockProvider));
    });
    const auto readsOfDeadDevice = [&proxy] {
        return std::count_if(proxy.requests().begin(), proxy.requests().end(), [](const test::FaultProxy::Request& r) {
            return r.method == "GET" && r.path.contains("/devices/dead");
        });
    };
    // Limited to the device document, so the query for open shifts still succeeds and the failure
    // hits just the follow-up read.
    proxy.failNext(
        [](const test::FaultProxy::Request& r) { return r.method == "GET" && r.path.contains("/devices/dead"); });

    device(QStringLiteral("dead"), 91'000);
    openShift(QStringLiteral("s1"), QStringLiteral("c1"), QStringLiteral("dead"));  // the sign-in check let c1 in
    session().setTenant(QStringLiteral("t1"));
    bool everActive = false;
    // Watches the changes as they happen, since a presence that turned active and back again would
    // not show in the value checked at the end.
    QObject::connect(&presence(), &StateHolderBase::changed,
                     [&] { everActive = everActive || presence().value().active; });

    signIn(QStringLiteral("c1"));
    // Makes sure the fault has really happened. Without it the test would also pass if the device
    // were not read at all.
    ASSERT_TRUE(test::waitUntil([&] { return proxy.failed() == 1; }));
    test::waitUntil([] { return false; }, 500);
    EXPECT_FALSE(everActive) << "one failed read ended a valid session";

    // The next tick reads the device again, finds it dead, and the session goes on.
    const auto readsBefore = readsOfDeadDevice();
    m_cloud->clock().advance(m_cloud->settings().pollIntervals.presence.count());
    ASSERT_TRUE(test::waitUntil([&] { return readsOfDeadDevice() > readsBefore; }));
    test::waitUntil([] { return false; }, 500);
    EXPECT_FALSE(everActive);
    EXPECT_EQ(presence().value(), SessionPresence::inactive());
}

TEST_F(SessionPresenceTest, WatcherEndsTheSessionOnceAndReturnsToTheSplash)
{
    device(QStringLiteral("live"), 3'000);
    openShift(QStringLiteral("s1"), QStringLiteral("c2"), QStringLiteral("live"));

    QMainWindow window;
    auto* navigator = new Navigator;
    int splashes = 0;
    auto* watcher = new SessionPresenceWatcher(container(), navigator, [&] {
        ++splashes;
        return new NamedScreen(container(), QStringLiteral("splash"));
    });
    window.setCentralWidget(watcher);
    window.resize(800, 600);
    window.show();
    container().read(rootNavigatorKey).attach(navigator);
    navigator->push(new NamedScreen(container(), QStringLiteral("pin")));
    // Two screens are on the stack, so the check for a single one at the end shows that the return
    // to the splash removed both.
    navigator->push(new NamedScreen(container(), QStringLiteral("hub")));

    session().setTenant(QStringLiteral("t1"));
    signIn(QStringLiteral("c1"));
    nextSnapshot();
    EXPECT_EQ(watcher->terminations(), 0);  // nothing of c1 elsewhere

    // c2 signs in here while an open shift of c2 runs on a live till: ended at the first snapshot.
    signIn(QStringLiteral("c2"));
    // The clock is not moved here: the new sign-in has to bring its own first read.
    ASSERT_TRUE(test::waitUntil([&] { return watcher->terminations() > 0; }));
    EXPECT_EQ(watcher->terminations(), 1);
    EXPECT_EQ(splashes, 1);
    EXPECT_FALSE(session().value().isSignedIn());
    EXPECT_EQ(session().value().tenantId, QStringLiteral("t1"));
    ASSERT_EQ(navigator->screens().size(), 1);
    EXPECT_EQ(navigator->top()->objectName(), QStringLiteral("splash"));
    const auto* notice = window.findChild<QLabel*>(QStringLiteral("snackBar"));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), AppLocalizations::of(AppLanguage::English)(texts::sessionTakenOver));

    nextSnapshot();
    nextSnapshot();
    // The shift of c2 is still open on the other device, but with nobody signed in here there is
    // no session left to end.
    EXPECT_EQ(watcher->terminations(), 1);
}

TEST(SessionBlockedDialogTest, TextsPerReasonAndLanguage)
{
    // The third argument chooses between the wording for tills and the one for captains' devices,
    // as the Arabic title below shows. The second argument of sessionBlockedCopy is true for
    // Arabic.
    const auto full = SessionCheck::branchFull(3, 3, false);
    EXPECT_EQ(sessionBlockedCopy(full, false).body,
              QStringLiteral("This branch has reached its maximum POS limit (3 active). Close another POS first."));
    EXPECT_EQ(sessionBlockedCopy(full, false).title, QStringLiteral("POS limit reached"));
    EXPECT_EQ(sessionBlockedCopy(SessionCheck::branchFull(2, 2, true), true).title,
              QStringLiteral("اكتمل عدد أجهزة الكابتن"));
    EXPECT_EQ(sessionBlockedCopy(SessionCheck::alreadyOpen(QStringLiteral("web")), true).body,
              QStringLiteral("هذا الحساب مفتوح حاليًا على المتصفح (ويب). أغلقه هناك أولًا."));
    // A platform code with no known name must not reach the cashier, so the text falls back to
    // "another device". The empty platform below is treated alike.
    EXPECT_EQ(sessionBlockedCopy(SessionCheck::alreadyOpen(QStringLiteral("blackberry")), false).body,
              QStringLiteral("This account is already open on another device. Close it there first."));
    EXPECT_EQ(sessionBlockedCopy(SessionCheck::alreadyOpen(QString()), false).body,
              QStringLiteral("This account is already open on another device. Close it there first."));
    EXPECT_EQ(sessionBlockedCopy(SessionCheck::notBlocked(), false).title, QString());
    EXPECT_EQ(sessionPlatformName(QStringLiteral("macos"), true), QStringLiteral("macOS"));
    EXPECT_EQ(sessionBlockedCopy(full, true).button, QStringLiteral("حسنًا"));
}

TEST(SessionBlockedDialogTest, OnlyItsButtonClosesIt)
{
    test::TestContainer fixture;
    test::ScreenWindow window;
    Navigator* navigator = window.open(fixture.container(), {.size = {800, 600}});
    auto* screen = new NamedScreen(fixture.container(), QStringLiteral("open shift"));
    navigator->push(screen);
    bool closed = false;
    // The closure is kept in a variable because the coroutine uses its captures after the first
    // suspension; a temporary would be gone by then.
    auto show = [&]() -> QCoro::Task<> {
        co_await showSessionBlockedDialog(screen, SessionCheck::branchFull(3, 3, false), false);
        closed = true;
    };
    // The coroutine starts at the call and runs up to its wait for the dialog. The task is held
    // until the end of the test.
    auto running = show();
    test::settle();
    auto* barrier = window.findChild<QWidget*>(QStringLiteral("modalBarrier"));
    ASSERT_NE(barrier, nullptr);
    // Near the corner of the barrier, away from the dialog's own content. Clicking beside a dialog
    // and pressing Escape are the usual ways to dismiss one, and neither may work here.
    QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::keyClick(barrier, Qt::Key_Escape);
    test::settle();
    EXPECT_FALSE(closed);
    auto* ok = barrier->findChild<QPushButton*>(QStringLiteral("confirmButton"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    ok->click();
    test::settle();
    EXPECT_TRUE(closed);
}

}  // namespace
}  // namespace velbay
