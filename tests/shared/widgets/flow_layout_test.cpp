// The wrapping row: items go on while they fit, then start the next line, from the leading side.
#include "shared/widgets/flow_layout.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace velbay {
namespace {

TEST(FlowLayoutTest, WrapsWhatDoesNotFitFromTheLeadingSide)
{
    const struct {
        Qt::LayoutDirection direction;
        QList<QPoint> positions;  // of the three items, 100 × 30 each, 10 apart in a row 250 wide
    } cases[] = {
        {Qt::LeftToRight, {{0, 0}, {110, 0}, {0, 40}}},
        {Qt::RightToLeft, {{150, 0}, {40, 0}, {150, 40}}},
    };
    for (const auto& c : cases) {
        QWidget row;
        row.setLayoutDirection(c.direction);
        auto* flow = new FlowLayout(10, &row);
        QList<QWidget*> items;
        for (int i = 0; i < 3; ++i) {
            auto* item = new QWidget(&row);
            item->setFixedSize(100, 30);
            flow->addWidget(item);
            items.append(item);
        }
        EXPECT_EQ(flow->heightForWidth(250), 70);
        EXPECT_EQ(flow->heightForWidth(400), 30) << "all on one line";
        flow->setGeometry(QRect(0, 0, 250, 70));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(items[i]->pos(), c.positions[i]) << c.direction << " item " << i;
        }
    }
}

}  // namespace
}  // namespace velbay
