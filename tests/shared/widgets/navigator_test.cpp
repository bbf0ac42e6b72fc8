/*
 * Drives the screen stack and the modals above it the way a user would, inside a real main window.
 * Screens are pushed, replaced and popped on a Navigator, while dialogs and sheets sit on a
 * barrier widget and hand their answer to a waiting coroutine. AskingScreen joins the two: its
 * flow waits for a dialog, then for a signal, then pushes another screen. The guard it takes at
 * the start is what lets a flow stop quietly when its screen has been closed during a wait. Events
 * are settled before results that arrive through the event loop are read.
 */
#include "shared/widgets/navigator.h"
#include "shared/widgets/modal.h"
#include "shared/widgets/screen.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/top_bar.h"
#include "support/event_loop.h"
#include "support/stand_in_screen.h"
#include "support/test_container.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <QCoro/QCoroSignal>

namespace velbay {
namespace {

// A bare screen told apart by its object name, which also counts how often it is retranslated.
class NamedScreen : public Screen {
public:
    NamedScreen(Container& container, const QString& name) : Screen(container) { setObjectName(name); }
    void retranslate() override { ++retranslations; }
    // The flag can only forbid going back; with it set, the base class still decides.
    bool canGoBack() const override { return mayGoBack && Screen::canGoBack(); }
    int retranslations = 0;
    bool mayGoBack = true;
};

// A screen whose flow asks for confirmation, then waits for a reply, then moves on.
class AskingScreen : public Screen {
public:
    using Screen::Screen;

    QCoro::Task<> askThenLeave()
    {
        // Taken before the first wait and kept in the coroutine's own frame, so it can still be
        // asked once the screen is gone.
        const Guard alive = guard();
        answer = co_await showConfirmDialog(this, "Void?", "Void the order?", "Void", "Keep");
        if (!alive) {
            co_return;
        }
        asked = true;
        if (progress) {
            *progress = true;
        }
        // An empty answer also differs from true, so a tap outside or Escape ends the flow just
        // like a refusal.
        if (answer != true) {
            co_return;
        }
        // Suspends until a test emits the signal by hand, which lets it close the screen or not
        // before the reply comes.
        co_await qCoro(&reply, &Lifetime::ended);
        if (!alive) {
            co_return;
        }
        navigator()->push(new NamedScreen(container(), QStringLiteral("after")));
        showSnackBar(this, QStringLiteral("done"));
    }

    std::optional<bool> answer = false;
    bool asked = false;
    bool* progress = nullptr;  // outlives the screen, for tests that close it
    Lifetime reply;
};

class NavigatorTest : public ::testing::Test {
protected:
    NavigatorTest()
    {
        window.resize(800, 600);
        window.setCentralWidget(navigator);
        window.show();
    }

    // Lists the stack from the bottom up, with the visible screen last.
    QStringList names() const
    {
        QStringList result;
        for (const Screen* screen : navigator->screens()) {
            result << screen->objectName();
        }
        return result;
    }

    // Looked up afresh on each call, since the barrier comes and goes with its modal; null means
    // that no modal is open.
    QWidget* barrier() const { return window.findChild<QWidget*>(QStringLiteral("modalBarrier")); }

    // Declared before the window so that it is destroyed after it: the screens inside the window
    // were built on this container.
    test::TestContainer fixture;
    Container& container = fixture.container();
    QMainWindow window;
    // The main window takes ownership through setCentralWidget, so nothing here deletes it.
    Navigator* navigator = new Navigator;
};

TEST_F(NavigatorTest, PushReplacePopPopToFirstAndClearTo)
{
    auto* first = new NamedScreen(container, QStringLiteral("splash"));
    navigator->push(first);
    // Pushing retranslates a screen once, so it has its texts before it is first seen.
    EXPECT_EQ(first->retranslations, 1);
    const Guard firstAlive = first->guard();
    navigator->replace(new NamedScreen(container, QStringLiteral("setup")));
    // The guard turns false within the call itself, before the event loop runs again.
    EXPECT_FALSE(firstAlive);
    navigator->push(new NamedScreen(container, QStringLiteral("pin")));
    navigator->push(new NamedScreen(container, QStringLiteral("picker")));
    EXPECT_EQ(names(), QStringList({"setup", "pin", "picker"}));
    EXPECT_TRUE(navigator->pop());
    EXPECT_EQ(navigator->top()->objectName(), "pin");
    EXPECT_TRUE(navigator->top()->isVisible());
    navigator->push(new NamedScreen(container, QStringLiteral("history")));
    auto* receipt = new NamedScreen(container, QStringLiteral("receipt"));
    navigator->push(receipt);
    const Guard receiptAlive = receipt->guard();
    // Takes history, receipt and pin off in one call and reports true; the second call below finds
    // only setup and reports false.
    EXPECT_TRUE(navigator->popToFirst());
    EXPECT_EQ(names(), QStringList({"setup"}));
    EXPECT_FALSE(receiptAlive);
    EXPECT_TRUE(navigator->top()->isVisible());
    EXPECT_FALSE(navigator->popToFirst());
    navigator->clearTo(new NamedScreen(container, QStringLiteral("splash")));
    EXPECT_EQ(names(), QStringList({"splash"}));
    EXPECT_FALSE(navigator->pop());  // the last screen stays
    // The widgets are counted only after settling, so that screens already off the stack have had
    // time to be deleted.
    test::settle();
    EXPECT_EQ(navigator->findChildren<Screen*>().size(), 1);
    // The key knows no navigator until one is attached; creating a Navigator does not register it.
    EXPECT_EQ(container.read(rootNavigatorKey).navigator(), nullptr);
    container.read(rootNavigatorKey).attach(navigator);
    EXPECT_EQ(container.read(rootNavigatorKey).navigator(), navigator);
}

TEST_F(NavigatorTest, AScreenWithOneBelowItIsLeftByItsArrowEscapeOrTheMouseBackButton)
{
    navigator->push(new test::StandInScreen(container, QStringLiteral("hub")));
    const auto backShown = [this](int index) {
        return navigator->screens().at(index)->findChild<TopBar*>()->isBackVisible();
    };
    EXPECT_FALSE(backShown(0));  // nowhere to go back to
    // With a single screen, Escape and the mouse button must leave the stack as it is.
    QTest::keyClick(navigator->top(), Qt::Key_Escape);
    QTest::mouseClick(navigator->top(), Qt::BackButton);
    EXPECT_EQ(names(), QStringList({"hub"}));

    struct Case {
        const char* name;
        std::function<void(Screen*)> leave;
    };
    const Case cases[] = {
        {"arrow", [](Screen* top) { top->findChild<QToolButton*>(QStringLiteral("backButton"))->click(); }},
        {"escape", [](Screen* top) { QTest::keyClick(top, Qt::Key_Escape); }},
        {"mouse back button", [](Screen* top) { QTest::mouseClick(top, Qt::BackButton); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        navigator->push(new test::StandInScreen(container, QStringLiteral("tables"), texts::hubTables));
        EXPECT_TRUE(backShown(1));
        // Whether the arrow shows depends on a screen's own place in the stack, so the hub stays
        // without one while covered.
        EXPECT_FALSE(backShown(0));
        EXPECT_EQ(navigator->top()->findChild<QLabel*>(QStringLiteral("topBarTitle"))->text(), "الطاولات");
        c.leave(navigator->top());
        test::settle();
        EXPECT_EQ(names(), QStringList({"hub"}));
    }

    // A screen that must not be left that way keeps its place.
    auto* staying = new NamedScreen(container, QStringLiteral("staying"));
    staying->mayGoBack = false;
    navigator->push(staying);
    QTest::keyClick(staying, Qt::Key_Escape);
    EXPECT_EQ(names(), QStringList({"hub", "staying"}));
}

TEST_F(NavigatorTest, DialogAnswersTrueFalseOrNothingForATapOutside)
{
    auto* screen = new AskingScreen(container);
    navigator->push(screen);
    struct Case {
        const char* name;
        std::function<void()> act;
        std::optional<bool> expected;
    };
    // All cases run on the same screen. Only "confirm" carries its flow on to the wait for a
    // reply; the other three end at the answer.
    const std::vector<Case> cases{
        {"confirm", [&] { QTest::mouseClick(barrier()->findChild<QPushButton*>("confirmButton"), Qt::LeftButton); },
         true},
        {"refuse", [&] { QTest::mouseClick(barrier()->findChild<QPushButton*>("refuseButton"), Qt::LeftButton); },
         false},
        {"tap outside", [&] { QTest::mouseClick(barrier(), Qt::LeftButton, {}, QPoint(5, 5)); }, std::nullopt},
        {"escape", [&] { QTest::keyClick(barrier(), Qt::Key_Escape); }, std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Reset for each case, because the last two expect the same empty answer and a stale one
        // would look right.
        screen->asked = false;
        // The coroutine starts at once and runs to its first wait, so the dialog is already up
        // when the call returns.
        screen->askThenLeave();
        ASSERT_NE(barrier(), nullptr);
        EXPECT_EQ(barrier()->findChild<QLabel*>("dialogMessage")->text(), "Void the order?");
        testCase.act();
        test::settle();
        EXPECT_TRUE(screen->asked);
        EXPECT_EQ(screen->answer, testCase.expected);
        EXPECT_EQ(barrier(), nullptr);
    }
    // Wakes the one flow still waiting, from the "confirm" case, which then pushes the next screen
    // and shows the snack bar.
    emit screen->reply.ended();
    test::settle();
    EXPECT_EQ(navigator->top()->objectName(), "after");
    EXPECT_EQ(window.findChild<QLabel*>("snackBar")->text(), "done");
}

// The outer optional tells whether the modal has finished, the inner one what it answered, so a
// dismissal differs from a sheet still open. The result is held by reference and must outlive the
// wait.
QCoro::Task<> awaitSheet(QWidget* anchor, QWidget* sheet, std::optional<std::optional<bool>>& result)
{
    result = co_await showModal(anchor, sheet, Modal::Kind::BottomSheet);
}

TEST_F(NavigatorTest, BottomSheetSitsAtTheBottomFollowsItsContentsHeightAndAnswersFromIt)
{
    auto* screen = new NamedScreen(container, QStringLiteral("menu"));
    navigator->push(screen);
    for (const bool tapOutside : {false, true}) {
        auto* sheet = new QFrame;
        sheet->setObjectName(QStringLiteral("bottomSheet"));
        sheet->setMinimumSize(300, 200);
        auto* pick = new QPushButton(QStringLiteral("Pick"), sheet);
        // The modal is looked up at the click, since it does not exist until the sheet has been
        // shown.
        QObject::connect(pick, &QPushButton::clicked, sheet, [sheet] { Modal::of(sheet)->answer(true); });
        std::optional<std::optional<bool>> result;
        awaitSheet(screen, sheet, result);
        EXPECT_EQ(sheet->geometry().bottom(), window.height() - 1);
        EXPECT_EQ(sheet->height(), 200);
        // Content that grows after the sheet is shown (a list that has loaded) makes the sheet taller.
        sheet->setMinimumSize(300, 260);
        test::settle();
        EXPECT_EQ(sheet->height(), 260);
        EXPECT_EQ(sheet->geometry().bottom(), window.height() - 1);
        if (tapOutside) {
            // Ten pixels from the top is well clear of the sheet, which starts at 600 - 260 = 340.
            QTest::mouseClick(barrier(), Qt::LeftButton, {}, QPoint(window.width() / 2, 10));
        } else {
            QTest::mouseClick(pick, Qt::LeftButton);
        }
        test::settle();
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, tapOutside ? std::nullopt : std::optional<bool>(true));
    }
}

TEST_F(NavigatorTest, AFlowWhoseScreenClosedDuringAWaitDoesNothingAfterwards)
{
    navigator->push(new NamedScreen(container, QStringLiteral("hub")));

    // Closed while its dialog is open: the dialog answers nothing and goes.
    bool askingGotAnAnswer = false;
    auto* asking = new AskingScreen(container);
    // Points at a local of the test, so the outcome can be read without touching the closed
    // screen.
    asking->progress = &askingGotAnAnswer;
    navigator->push(asking);
    asking->askThenLeave();
    ASSERT_NE(barrier(), nullptr);
    navigator->pop();
    test::settle();
    EXPECT_EQ(barrier(), nullptr);
    // Still false, because the flow returned at its guard before reaching the line that sets it.
    EXPECT_FALSE(askingGotAnAnswer);
    EXPECT_EQ(navigator->screens().size(), 1);

    // Closed while waiting for a reply after the dialog: the reply changes nothing.
    auto* waiting = new AskingScreen(container);
    navigator->push(waiting);
    waiting->askThenLeave();
    QTest::mouseClick(barrier()->findChild<QPushButton*>("confirmButton"), Qt::LeftButton);
    test::settle();
    ASSERT_TRUE(waiting->asked);
    // Popped before the reply is emitted, so the guard is already false when the flow could
    // resume, and neither the "after" screen nor the snack bar may appear.
    navigator->pop();
    emit waiting->reply.ended();
    test::settle();
    EXPECT_EQ(navigator->top()->objectName(), "hub");
    EXPECT_EQ(navigator->screens().size(), 1);
    EXPECT_EQ(window.findChild<QLabel*>("snackBar"), nullptr);
}

}  // namespace
}  // namespace velbay
