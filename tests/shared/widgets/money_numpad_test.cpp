// The money keypad in the rooms its screens give it: the open-shift screen at 1920 x 1080 and 1024 x 600,
// the cash sheet's short strip.
#include "shared/widgets/money_numpad_widget.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace velbay {
namespace {

TEST(MoneyNumpadTest, KeysAreEqualNeverStretchedAndTheBlockStaysCentred)
{
    struct Case {
        QSize room;
        bool square;  // false: a short strip, where keys keep a finger's width
    };
    for (const Case& c :
         {Case{{480, 830}, true}, Case{{480, 350}, true}, Case{{1400, 500}, true}, Case{{560, 230}, false}}) {
        SCOPED_TRACE(testing::Message() << c.room.width() << "x" << c.room.height());
        MoneyNumpad pad;
        pad.resize(c.room);
        pad.show();
        const QList<QPushButton*> keys = pad.findChildren<QPushButton*>();
        ASSERT_EQ(keys.size(), 12);
        QRect block;
        for (const QPushButton* key : keys) {
            EXPECT_EQ(key->size(), keys.front()->size()) << key->objectName().toStdString();
            block |= QRect(key->mapTo(&pad, QPoint(0, 0)), key->size());
        }
        const QSize key = keys.front()->size();
        EXPECT_LE(key.height(), key.width());
        if (c.square) {
            EXPECT_EQ(key.width(), key.height());
        } else {
            EXPECT_GE(key.width(), 72);
        }
        EXPECT_TRUE(QRect(QPoint(0, 0), c.room).contains(block));
        EXPECT_LE(std::abs(block.left() - (c.room.width() - 1 - block.right())), 1);
        EXPECT_LE(std::abs(block.top() - (c.room.height() - 1 - block.bottom())), 1);
    }
}

}  // namespace
}  // namespace velbay
