// Dragging a page moves it with the finger, in either direction and under either layout direction.
#include "shared/widgets/touch_scrolling.h"

#include "support/event_loop.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace velbay {
namespace {

// Presses at `from`, moves there in small steps as a finger does, and answers how far the page's content
// moved on the screen before the finger lifts.
int contentMovedByDrag(QScrollArea& area, QPoint from, QPoint to)
{
    QWidget* viewport = area.viewport();
    const int before = area.widget()->mapTo(viewport, QPoint(0, 0)).x();
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    constexpr int kSteps = 10;
    for (int step = 1; step <= kSteps; ++step) {
        QTest::qWait(15);
        QTest::mouseMove(viewport, from + (to - from) * step / kSteps);
    }
    test::settle();
    const int moved = area.widget()->mapTo(viewport, QPoint(0, 0)).x() - before;
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    test::settle();
    return moved;
}

TEST(TouchScrollingTest, AHorizontalDragFollowsTheFingerInBothLayoutDirections)
{
    const struct {
        Qt::LayoutDirection direction;
        int startValue;  // where the page starts: each case leaves room to move both ways
    } cases[] = {{Qt::LeftToRight, 200}, {Qt::RightToLeft, 200}};
    for (const auto& c : cases) {
        for (const int fingerDx : {-120, 120}) {
            SCOPED_TRACE(::testing::Message()
                         << (c.direction == Qt::RightToLeft ? "rtl" : "ltr") << " dx " << fingerDx);
            QScrollArea area;
            area.setLayoutDirection(c.direction);
            area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            auto* page = new QWidget;
            page->setFixedSize(1000, 60);
            area.setWidget(page);
            area.resize(300, 60);
            enableTouchScrolling(area);
            area.show();
            test::settle();
            area.horizontalScrollBar()->setValue(c.startValue);
            test::settle();
            const QPoint from(150 - fingerDx / 2, 30);
            const int moved = contentMovedByDrag(area, from, from + QPoint(fingerDx, 0));
            EXPECT_GT(moved * fingerDx, 0) << "the page moved " << moved;
        }
    }
}

}  // namespace
}  // namespace velbay
