// What the cashier is told when opening or closing a shift fails on the till itself, offscreen against the
// emulator and the local back end: "Something went wrong" with the screen kept for another try when the
// shift cannot be written or the open orders cannot be counted, the card-settlement reference the cloud did
// not take told after a close that stands.
#include "core/db/app_database_provider.h"
#include "core/session/pos_session_notifier.h"
#include "features/shift/shift_close.h"
#include "features/shift/ui/close_shift_prompt.h"
#include "features/shift/ui/close_shift_screen.h"
#include "features/shift/ui/open_shift_screen.h"
#include "shared/l10n/texts.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/navigator.h"
#include "support/cloud_clients.h"
#include "support/demo_till.h"
#include "support/emulator_container.h"
#include "support/event_loop.h"
#include "support/local_backend_fixture.h"
#include "support/network_drain.h"
#include "support/screen_window.h"
#include "support/test_container.h"
#include "support/utf8_text.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace velbay {
namespace {

using test::u;

const QStringList kShiftFailuresCashier{QStringLiteral("pos.access"), QStringLiteral("pos.payment.cash"),
                                        QStringLiteral("pos.payment.card")};

// The demo cashier's till at Downtown in a 1024x600 window over a stand-in hub.
class ShiftFailuresTest : public test::LocalBackendTest {
protected:
    static void SetUpTestSuite() { AppTheme::applyLight(*qApp); }

    // With `functionsDown` the back end's functions are out of reach; with `cloudDown` the documents too.
    void startTill(bool functionsDown = false, bool cloudDown = false)
    {
        m_till = std::make_unique<test::TestContainer>();
        const QString token = QString::fromStdString(pinSignIn(u("demo"), u("222222")).value("token", ""));
        test::startDemoCashierTill(container(), settings(), network(), token, kShiftFailuresCashier,
                                   functionsDown || cloudDown);
        if (cloudDown) {
            test::useUnreachableStore(container(), network());
        }
        m_navigator = m_window.open(container(), {.appFlow = true, .below = u("HubStandIn")});
        test::settle();
    }

    void TearDown() override { stopTill(); }

    void stopTill()
    {
        delete m_navigator;
        m_navigator = nullptr;
        test::abortInFlight(network());
        // The staff list hashes the PINs it read on the thread pool and then resumes into the container.
        QThreadPool::globalInstance()->waitForDone();
        test::abortInFlight(network());
        m_till.reset();
    }

    Container& container() { return m_till->container(); }
    QString top() const { return m_navigator->top()->objectName(); }
    QPushButton* button(const char* name) const { return m_window.findChild<QPushButton*>(u(name)); }
    QString snackBar() const
    {
        const auto* bar = m_window.findChild<QLabel*>(u("snackBar"));
        return bar && bar->isVisible() ? bar->text() : QString();
    }
    void type(const QString& keys)
    {
        for (const QChar key : keys) {
            button(("key" + QString(key)).toLatin1().constData())->click();
        }
    }
    template <class F>
    void run(F body)
    {
        test::await(container().read(appDatabaseProvider).run(body));
    }
    // Shift "shift-a" of the demo cashier at Downtown, open with 100.00.
    ShiftRow storeShift()
    {
        return test::storeDemoShift(container(), u("shift-a"), m_till->clock().nowMs() - 3'600'000);
    }
    std::vector<ShiftRow> localShifts()
    {
        return test::await(
            container().read(appDatabaseProvider).run([](Sql& sql) { return sql.select<ShiftRow>("ORDER BY rowid"); }));
    }
    CloseShiftScreen* openCloseScreen(const ShiftRow& shift)
    {
        auto* screen = new CloseShiftScreen(container(), shift, std::make_unique<ShiftTips>(container(), shift.id));
        m_navigator->push(screen);
        EXPECT_TRUE(test::waitUntil([screen] { return screen->reading().has_value(); }));
        return screen;
    }

    std::unique_ptr<test::TestContainer> m_till;
    test::ScreenWindow m_window;
    Navigator* m_navigator = nullptr;
};

const QString kSomethingWentWrong = QString::fromUtf8(texts::somethingWentWrong.en);

// Not the cloud's refusal but the till's own write of the new shift: the cashier may try again.
TEST_F(ShiftFailuresTest, AnOpeningTheTillCannotStoreSaysSomethingWentWrong)
{
    startTill(true);
    m_navigator->push(new OpenShiftScreen(container()));
    test::settle();
    run([](Sql& sql) {
        sql.execute(
            "CREATE TRIGGER unwritable_shifts BEFORE INSERT ON shifts BEGIN SELECT RAISE(ABORT, 'disk full'); "
            "END");
    });
    type(u("2"));
    button("openShiftButton")->click();
    ASSERT_TRUE(test::waitUntil([this] { return snackBar() == kSomethingWentWrong; }));
    EXPECT_TRUE(button("openShiftButton")->isEnabled());
    EXPECT_EQ(top(), u("OpenShiftScreen"));
    EXPECT_TRUE(localShifts().empty());
}

// Closing blind to open orders that cannot be counted would hide unpaid sales.
TEST_F(ShiftFailuresTest, OpenOrdersThatCannotBeCountedStopTheClose)
{
    startTill();
    run([](Sql& sql) { sql.execute(R"(ALTER TABLE "orders" RENAME TO "orders_unreadable")"); });
    auto answer = std::make_shared<std::optional<CloseShiftPromptAnswer>>();
    const auto prompting = [&]() -> QCoro::Task<void> {
        auto prompt = promptCloseShift(m_navigator->top(), container());
        *answer = co_await std::move(prompt);
    };
    prompting();
    ASSERT_TRUE(test::waitUntil([&] { return answer->has_value(); }));
    EXPECT_EQ(**answer, CloseShiftPromptAnswer::stop);
    EXPECT_EQ(snackBar(), kSomethingWentWrong);
    run([](Sql& sql) { sql.execute(R"(ALTER TABLE "orders_unreadable" RENAME TO "orders")"); });
}

// The till's own close that cannot be written keeps the count on the screen and the shift open.
TEST_F(ShiftFailuresTest, ACloseTheTillCannotStoreSaysSomethingWentWrong)
{
    startTill();
    const ShiftRow shift = storeShift();
    CloseShiftScreen* screen = openCloseScreen(shift);
    type(u("10000"));
    run([](Sql& sql) {
        sql.execute(
            "CREATE TRIGGER unclosable_shifts BEFORE UPDATE ON shifts BEGIN SELECT RAISE(ABORT, 'disk full'); END");
        sql.execute(
            "CREATE TRIGGER unreplaceable_shifts BEFORE INSERT ON shifts WHEN EXISTS (SELECT 1 FROM shifts "
            "WHERE id = NEW.id) BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    });
    button("doneButton")->click();
    ASSERT_TRUE(test::waitUntil([this] { return snackBar() == kSomethingWentWrong; }));
    EXPECT_EQ(screen->phase(), CloseShiftScreen::Phase::counting);
    EXPECT_TRUE(button("doneButton")->isEnabled());
    EXPECT_EQ(localShifts().at(0).status, ShiftStatus::open);
}

// The reference the cloud did not take is told after the close, which stands.
TEST_F(ShiftFailuresTest, AReferenceTheCloudDidNotTakeIsToldAfterTheClose)
{
    startTill(false, true);
    const ShiftRow shift = storeShift();
    CloseShiftScreen* screen = openCloseScreen(shift);
    type(u("10000"));
    screen->setVisaRef(u(" 4471 "));
    button("doneButton")->click();
    ASSERT_TRUE(test::waitUntil([screen] { return screen->phase() == CloseShiftScreen::Phase::report; }));
    EXPECT_EQ(localShifts().at(0).status, ShiftStatus::closed);
    EXPECT_TRUE(test::waitUntil([this] { return snackBar() == QString::fromUtf8(texts::visaRefNotSaved.en); }))
        << snackBar().toStdString();
}

// A counted close, without a window, names the cloud steps that did not go through; a close the till could
// not write is a failure that leaves the shift open.
TEST_F(ShiftFailuresTest, ACountedCloseNamesWhatDidNotGoThrough)
{
    using Kind = CloseOutcome::Kind;
    const QList<CloseDelivery> toTreasury{
        CloseDelivery{.amountPiastres = 5'000, .id = u("tr1"), .kind = u("treasury"), .name = u("Main")}};
    const struct {
        const char* name;
        bool cloudDown;
        bool unwritable;
        QString visaRef;
        QList<CloseDelivery> deliveries;
        Kind kind;
        bool visaRefNotSaved;
        bool deliveriesNotRecorded;
        QString stored;
    } cases[] = {
        {"nothing for the cloud", false, false, u("  "), {}, Kind::closed, false, false, ShiftStatus::closed},
        {"a reference the cloud did not take",
         true,
         false,
         u(" 4471 "),
         {},
         Kind::cloudBehind,
         true,
         false,
         ShiftStatus::closed},
        {"deliveries the cloud did not take", true, false, QString(), toTreasury, Kind::cloudBehind, false, true,
         ShiftStatus::closed},
        {"a close the till could not write", true, true, u("4471"), toTreasury, Kind::failed, false, false,
         ShiftStatus::open},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        startTill(false, row.cloudDown);
        const ShiftRow shift = storeShift();
        if (row.unwritable) {
            run([](Sql& sql) {
                sql.execute("CREATE TRIGGER unclosable BEFORE UPDATE ON shifts BEGIN SELECT RAISE(ABORT, 'full'); END");
                sql.execute(
                    "CREATE TRIGGER unreplaceable BEFORE INSERT ON shifts WHEN EXISTS (SELECT 1 FROM shifts "
                    "WHERE id = NEW.id) BEGIN SELECT RAISE(ABORT, 'full'); END");
            });
        }
        const CloseOutcome outcome =
            test::await(container().read(shiftCloserProvider).closeCounted(shift, 10'000, row.visaRef, row.deliveries));
        EXPECT_EQ(outcome.kind, row.kind);
        EXPECT_EQ(outcome.visaRefNotSaved, row.visaRefNotSaved);
        EXPECT_EQ(outcome.deliveriesNotRecorded, row.deliveriesNotRecorded);
        EXPECT_EQ(outcome.error.isEmpty(), row.kind != Kind::failed) << outcome.error.toStdString();
        EXPECT_EQ(localShifts().at(0).status, row.stored);
        stopTill();
    }
}

}  // namespace
}  // namespace velbay
