// The manager approval dialog over the branch users cached on the device (the cloud is out of reach).
#include "features/auth/ui/manager_override_dialog.h"

#include "core/cloud/cloud_await.h"
#include "core/repositories/users_repository.h"
#include "core/session/branch_user.h"
#include "core/session/pos_session_notifier.h"
#include "core/session/role.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/modal.h"
#include "shared/widgets/navigator.h"
#include "shared/widgets/screen.h"
#include "support/cloud_clients.h"
#include "support/emulator_container.h"
#include "support/event_loop.h"
#include "support/screen_window.h"
#include "support/test_container.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace velbay {
namespace {

// bcrypt of "111111".
const QString kHash111111 = QStringLiteral("$2b$10$yjUJRGGzsLOv6agAr2J/LubVe5X/MaseRrSrQ/KYWMl4jewe2ff.K");

// The PIN value is stored as given, whether it is a hash, plain digits or nothing, so a test can
// set up each form of record.
BranchUser staff(const char* id, const char* roleId, QStringList permissions, std::optional<QString> pin)
{
    BranchUser user;
    user.id = QString::fromLatin1(id);
    user.name = user.id;
    user.roleId = QString::fromLatin1(roleId);
    user.permissions = std::move(permissions);
    user.pinHash = std::move(pin);
    return user;
}

// A till signed in at branch b1 whose cloud cannot be reached, so the dialog works from the branch's
// cached staff: a manager (PIN 111111, hashed), a cashier with the built-in cashier keys (PIN 222222
// stored plain, as older records are) and a cashier whose stored value has seven digits.
class ApprovalDialogTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite and uses qApp, so the application object must
    // already exist by then.
    static void SetUpTestSuite() { AppTheme::applyLight(*qApp); }  // the till's own sizes of buttons and texts

    // The order matters. The cloud clients are set first, the staff are stored before the branch
    // is chosen, since choosing it loads them, and the window opens last, over a session that is
    // already signed in.
    ApprovalDialogTest()
    {
        auto settings = cloud::CloudSettings::local(QStringLiteral("127.0.0.1:%1").arg(test::closedLoopbackPort()),
                                                    QStringLiteral("127.0.0.1:%1").arg(test::closedLoopbackPort()),
                                                    QStringLiteral("p"));
        test::useCloudClients(container(), settings, m_network);
        auto cached = nlohmann::ordered_json::array();
        // The cashier's permissions are taken from the built-in role and not written out, so the
        // cases below test the keys that role really has.
        for (const auto& user : {staff("u_mgr", "manager", {"*"}, kHash111111),
                                 staff("u_cash", "cashier", Role::builtIn(QStringLiteral("cashier"))->permissions,
                                       QStringLiteral("222222")),
                                 staff("u_long", "manager", {"*"}, QStringLiteral("3333333"))}) {
            cached.push_back(user.toJson());
        }
        // Tenant and branch in the key have to match the ones the session gets below, or the
        // dialog would find no staff.
        m_till.preferences().setString(UsersRepository::shadowKey(QStringLiteral("t1"), QStringLiteral("b1")),
                                       QString::fromStdString(cached.dump()));
        auto& session = container().read(posSessionProvider);
        session.setTenant(QStringLiteral("t1"));
        session.setCashier({.branchIds = {},
                            .cashierId = QStringLiteral("u_cash"),
                            .cashierName = QStringLiteral("Cashier"),
                            .permissions = {},
                            .roleId = QStringLiteral("cashier"),
                            .tenantId = QStringLiteral("t1")});
        session.selectBranch(QStringLiteral("b1"), QStringLiteral("Branch 1"));
        // The messages compared in the tests are the English ones; tests that need Arabic switch
        // over themselves.
        container().read(localeProvider).setLocale(QStringLiteral("en"));

        m_navigator = m_window.open(container(), {.size = {1024, 900}, .below = QStringLiteral("Orders")});
    }

    Container& container() { return m_till.container(); }
    UsersRepository& users() { return container().read(usersRepositoryProvider); }

    // Opens a dialog asking for `permission`; the task answers when it closes.
    QCoro::Task<std::optional<ManagerOverrideResult>> open(const QString& permission = QStringLiteral("pos.order.void"))
    {
        // The call starts the dialog and gives back a task that is still open. The test then works
        // the dialog and reads the answer from the task once it has closed.
        auto task = showManagerOverrideModal(m_navigator->top(), container(), QStringLiteral("Why?"), permission,
                                             QStringLiteral("Void order"));
        test::settle();
        // Looked up after the event loop has settled, when the dialog is in the window. The search
        // takes one match, so a test closes its dialog before it opens the next.
        m_dialog = m_window.findChild<ManagerOverrideModal*>();
        return task;
    }

    ManagerOverrideModal* dialog() const { return m_dialog; }
    QString lockText() const { return visibleText(QStringLiteral("approvalLock")); }
    QString errorText() const { return visibleText(QStringLiteral("approvalError")); }
    QString visibleText(const QString& name) const
    {
        // A hidden label counts as empty text, so the checks for "" mean that no message is on the
        // screen, whatever the label still holds.
        const auto* label = m_dialog->findChild<QLabel*>(name);
        return label->isVisible() ? label->text() : QString();
    }

    void reason(const QString& text)
    {
        auto* field = m_dialog->findChild<QPlainTextEdit*>(QStringLiteral("reasonField"));
        field->setPlainText(text);
    }

    // Enters a PIN on the keypad and waits for the attempt to end.
    void enter(const QString& pin)
    {
        for (const QChar digit : pin) {
            // The keys are found by their object names, "key0" to "key9". There is no key to
            // confirm: the sixth digit starts the attempt.
            QTest::mouseClick(m_dialog->findChild<QPushButton*>(QStringLiteral("key") + digit), Qt::LeftButton);
        }
        // An approval closes the dialog and can destroy it, so the pointer is tested before
        // isBusy(). A failed assertion here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(test::waitUntil([this] { return !m_dialog || !m_dialog->isBusy(); }));
        test::settle();
    }

    void cancel()
    {
        QTest::mouseClick(m_dialog->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
        test::settle();
    }

    // Members are destroyed in reverse order: the window goes before the container it shows, and
    // the container before the network manager its clients were given.
    QNetworkAccessManager m_network;
    test::TestContainer m_till;
    test::ScreenWindow m_window;
    Navigator* m_navigator = nullptr;
    // Becomes null by itself when the dialog is destroyed, which is how enter() can tell that it
    // has gone.
    QPointer<ManagerOverrideModal> m_dialog;
};

}  // namespace

TEST_F(ApprovalDialogTest, ApprovesWhoHoldsThePermissionWithTheTrimmedReason)
{
    struct Case {
        const char* name;
        QString permission;
        QString pin;
        std::optional<QString> approver;
    };
    // The manager's "*" covers every key, while the cashier's right PIN is worth nothing for a key
    // he does not hold. In the last case 333333 is the first six digits of the stored 3333333, so
    // a comparison that stopped after six digits would wrongly approve.
    const Case cases[] = {
        {"manager, any key", "pos.price.override", "111111", "u_mgr"},
        {"cashier holds the void key", "pos.order.void", "222222", "u_cash"},
        {"cashier lacks the price key", "pos.price.override", "222222", std::nullopt},
        {"seven stored digits match no six-digit PIN", "pos.order.void", "333333", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto task = open(c.permission);
        reason(QStringLiteral("  customer changed mind \n"));
        enter(c.pin);
        if (c.approver) {
            // Already finished when enter() returns, so the await below only takes the result out.
            ASSERT_TRUE(task.isReady());
            const auto result = test::await(std::move(task));
            ASSERT_TRUE(result.has_value());
            EXPECT_EQ(result->approval.userId, *c.approver);
            EXPECT_EQ(result->reason, "customer changed mind");
            EXPECT_EQ(users().strikes(), 0);
        } else {
            // A right PIN without the permission gets the same message as a PIN nobody has, and it
            // costs a strike too.
            EXPECT_EQ(errorText(), "Wrong PIN or insufficient permission.");
            EXPECT_EQ(dialog()->enteredDigits(), 0);
            EXPECT_EQ(users().strikes(), 1);
            cancel();
            EXPECT_EQ(test::await(std::move(task)), std::nullopt);
            // The strikes are kept on the device and outlive the dialog. Without this the next
            // refused case would find 2 where it expects 1.
            m_till.preferences().remove(UsersRepository::kStrikesKey);
        }
    }
}

TEST_F(ApprovalDialogTest, ABlankReasonCountsNoStrikeAndAnApprovalClearsTheCount)
{
    auto task = open();
    reason(QStringLiteral("   "));
    // The reason is checked before the PIN: nobody has 999999, yet no strike is counted while the
    // reason is blank. The digits are cleared all the same.
    enter(QStringLiteral("999999"));
    EXPECT_EQ(errorText(), "Reason is required.");
    EXPECT_EQ(dialog()->enteredDigits(), 0);
    EXPECT_EQ(users().strikes(), 0);

    reason(QStringLiteral("refund"));
    enter(QStringLiteral("999999"));
    enter(QStringLiteral("999998"));
    EXPECT_EQ(users().strikes(), 2);
    // Two strikes are one short of the lock, so the right PIN is still compared.
    enter(QStringLiteral("111111"));
    ASSERT_TRUE(task.isReady());
    EXPECT_EQ(test::await(std::move(task))->approval.userId, "u_mgr");
    EXPECT_EQ(users().strikes(), 0);
    // The stored count is removed, not set to zero.
    EXPECT_FALSE(m_till.preferences().contains(UsersRepository::kStrikesKey));
}

TEST_F(ApprovalDialogTest, TheThirdWrongPinLocksEveryDialogForFiveMinutesCountingDown)
{
    // Two strikes in one dialog, the third in another: the count is the device's.
    auto first = open();
    reason(QStringLiteral("void"));
    enter(QStringLiteral("999999"));
    enter(QStringLiteral("999998"));
    // Cancelling does not wipe the two strikes, so the next dialog needs only one wrong PIN to
    // reach three.
    cancel();
    EXPECT_EQ(test::await(std::move(first)), std::nullopt);

    auto second = open();
    reason(QStringLiteral("void"));
    enter(QStringLiteral("999997"));
    EXPECT_EQ(errorText(), "Wrong PIN or insufficient permission.");  // the third looks like the others
    EXPECT_EQ(lockText(), "");

    // The next attempt meets the lock, even with the right PIN, which is not even compared.
    enter(QStringLiteral("111111"));
    // The five minutes are 300 seconds, still whole here because the test clock moves only when it
    // is advanced.
    EXPECT_EQ(lockText(), "Locked for 300 seconds.");
    EXPECT_EQ(dialog()->enteredDigits(), 0);
    EXPECT_FALSE(dialog()->findChild<QPushButton*>(QStringLiteral("key1"))->isEnabled());
    EXPECT_FALSE(dialog()->findChild<QPlainTextEdit*>(QStringLiteral("reasonField"))->isEnabled());
    EXPECT_TRUE(dialog()->findChild<QPushButton*>(QStringLiteral("cancelButton"))->isEnabled());
    // Calls the dialog directly, past the disabled button, to show that the dialog itself takes no
    // digits while locked.
    dialog()->press(1);
    EXPECT_EQ(dialog()->enteredDigits(), 0);

    auto& clock = m_till.clock();
    // The steps of 1, 297, 1 and 1 seconds add up to the full 300, so the countdown is seen at
    // 299, 2, 1 and gone.
    clock.advance(1000);
    EXPECT_EQ(lockText(), "Locked for 299 seconds.");
    container().read(localeProvider).setLocale(QStringLiteral("ar"));
    // Changing the language rewrites the message in place and keeps the seconds that are left.
    EXPECT_EQ(lockText(), "محظور لمدة 299 ثانية.");
    container().read(localeProvider).setLocale(QStringLiteral("en"));
    clock.advance(297'000);
    EXPECT_EQ(lockText(), "Locked for 2 seconds.");
    clock.advance(1000);
    EXPECT_EQ(lockText(), "Locked for 1 seconds.");
    clock.advance(1000);
    test::settle();
    EXPECT_EQ(lockText(), "");
    EXPECT_EQ(errorText(), "");
    // The keys come back with the clock alone, without a press or a new dialog.
    EXPECT_TRUE(dialog()->findChild<QPushButton*>(QStringLiteral("key1"))->isEnabled());

    // The stored lock has run out with the countdown, so the right PIN approves again.
    enter(QStringLiteral("111111"));
    EXPECT_EQ(test::await(std::move(second))->approval.userId, "u_mgr");
}

TEST_F(ApprovalDialogTest, ANewDialogDuringALockoutShowsTheTimeLeftRoundedUp)
{
    // The lock is stored as the time it ends, in milliseconds and as text. 61,500 ms are 61.5
    // seconds, shown as 62: rounded down, the message would promise an end half a second too
    // early.
    m_till.preferences().setString(UsersRepository::kLockoutKey, QString::number(m_till.clock().nowMs() + 61'500));
    auto task = open();
    reason(QStringLiteral("void"));
    enter(QStringLiteral("111111"));
    EXPECT_EQ(lockText(), "Locked for 62 seconds.");
    // An attempt that meets the lock adds no strike, so trying again does not count towards
    // another lock.
    EXPECT_EQ(users().strikes(), 0);
    cancel();
    EXPECT_EQ(test::await(std::move(task)), std::nullopt);
}

TEST_F(ApprovalDialogTest, StaffThatCannotBeLoadedIsAFailureWithoutAStrike)
{
    m_till.preferences().setString(UsersRepository::shadowKey(QStringLiteral("t1"), QStringLiteral("b1")),
                                   QStringLiteral("[{\"id\":\"u\",\"name\":"));  // cut short: not JSON
    // The constructor chose b1 while the stored copy was still good, so the branch is chosen again
    // for the staff to be loaded from the broken text.
    container().read(posSessionProvider).selectBranch(QStringLiteral("b1"), QStringLiteral("again"));
    auto task = open();
    reason(QStringLiteral("void"));
    // The manager's own PIN. It cannot be compared without staff, so the dialog reports a failure,
    // not a wrong PIN, and is ready for another try.
    enter(QStringLiteral("111111"));
    EXPECT_EQ(errorText(), "Something went wrong. Please try again.");
    EXPECT_EQ(dialog()->enteredDigits(), 0);
    EXPECT_FALSE(dialog()->isBusy());
    EXPECT_EQ(users().strikes(), 0);
    cancel();
    EXPECT_EQ(test::await(std::move(task)), std::nullopt);
}

// On the smallest screen a till runs on, 1024 x 600, the keys shrink so that every one of them and Cancel
// stay inside the dialog, and the dialog inside the window.
TEST_F(ApprovalDialogTest, AtTheSmallestWindowEveryKeyAndCancelAreInside)
{
    container().read(localeProvider).setLocale(QStringLiteral("ar"));  // the taller script
    for (const int height : {600, 900}) {
        SCOPED_TRACE(height);
        m_window.resize(1024, height);
        test::settle();
        // Opened anew for each height, after the window has its size and has settled.
        auto task = open();
        ASSERT_TRUE(dialog());
        EXPECT_LE(dialog()->height(), height - Modal::kDialogInset);
        // The dialog must not be smaller than its own layout asks for, or its parts would be
        // squeezed or overlap even though they lie inside it.
        EXPECT_LE(dialog()->minimumSizeHint().height(), dialog()->height());
        QStringList parts{QStringLiteral("cancelButton"), QStringLiteral("backspaceKey")};
        for (int digit = 0; digit <= 9; ++digit) {
            parts << QStringLiteral("key%1").arg(digit);
        }
        for (const QString& name : parts) {
            auto* part = dialog()->findChild<QWidget*>(name);
            ASSERT_NE(part, nullptr) << name.toStdString();
            // The position is translated to the dialog's coordinates, because a widget's own
            // geometry is relative to its direct parent, which need not be the dialog.
            const QRect inDialog(part->mapTo(dialog(), QPoint(0, 0)), part->size());
            EXPECT_TRUE(dialog()->rect().contains(inDialog)) << name.toStdString() << " at " << inDialog.y() << "+"
                                                             << inDialog.height() << " of " << dialog()->height();
        }
        const int keyHeight = dialog()->findChild<QWidget*>(QStringLiteral("key0"))->height();
        if (height == 900) {
            EXPECT_EQ(keyHeight, 64);  // room enough: the keys keep their size
        }
        cancel();
        EXPECT_EQ(test::await(std::move(task)), std::nullopt);
    }
}

// A message appears where its room was kept: the keys do not move between a press and the next, in either
// language and at the smallest window, whatever is said (reason required, wrong PIN, locked).
TEST_F(ApprovalDialogTest, AMessageAppearsWithoutMovingTheKeys)
{
    for (const char* language : {"en", "ar"}) {
        for (const int height : {600, 900}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(language)).arg(height).toStdString());
            // Each round from no strikes and no lock.
            m_till.preferences().remove(UsersRepository::kStrikesKey);
            m_till.preferences().remove(UsersRepository::kLockoutKey);
            container().read(localeProvider).setLocale(QString::fromLatin1(language));
            m_window.resize(1024, height);
            test::settle();
            auto task = open();
            ASSERT_TRUE(dialog());
            // Measured against the window and not the dialog, so a dialog that grew and was
            // centred anew would show up as a move as well.
            const auto keyAt = [this] {
                return dialog()->findChild<QWidget*>(QStringLiteral("key5"))->mapTo(&m_window, QPoint(0, 0));
            };
            const QPoint before = keyAt();
            // No reason has been given yet, so this attempt brings the first message and costs no
            // strike. That leaves exactly three wrong PINs before the lock.
            enter(QStringLiteral("999999"));
            ASSERT_FALSE(errorText().isEmpty()) << "reason required";
            EXPECT_EQ(keyAt(), before) << errorText().toStdString();
            reason(QStringLiteral("void"));
            for (int wrong = 0; wrong < 3; ++wrong) {
                enter(QStringLiteral("999999"));
                ASSERT_FALSE(errorText().isEmpty()) << "wrong PIN";
                EXPECT_EQ(keyAt(), before) << errorText().toStdString();
            }
            enter(QStringLiteral("999999"));  // meets the lock the third strike set
            ASSERT_FALSE(lockText().isEmpty()) << "locked";
            EXPECT_EQ(keyAt(), before) << lockText().toStdString();
            cancel();
            EXPECT_EQ(test::await(std::move(task)), std::nullopt);
        }
    }
}

TEST_F(ApprovalDialogTest, OnlyItsOwnButtonsCloseIt)
{
    auto task = open();
    auto* barrier = m_window.findChild<QWidget*>(QStringLiteral("modalBarrier"));
    // A point near the corner of the barrier, away from the dialog. Neither the click beside the
    // dialog nor Escape may close it, so the task must still be open afterwards.
    QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(barrier, Qt::Key_Escape);
    test::settle();
    EXPECT_FALSE(task.isReady());
    ASSERT_TRUE(dialog());
    cancel();
    EXPECT_EQ(test::await(std::move(task)), std::nullopt);
}

}  // namespace velbay
