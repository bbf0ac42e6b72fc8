// A wrapped message in Arabic stays inside its label: Qt draws a wrapped right-to-left line up to a space
// wider than it measures it, which cut the first letters of a dialog's message at its edge.
#include "shared/theme/app_theme.h"
#include "shared/widgets/modal.h"
#include "support/event_loop.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

namespace velbay {
namespace {

// Whether a column of `image` holds any dark (text) pixel.
bool inked(const QImage& image, int x)
{
    for (int y = 0; y < image.height(); ++y) {
        if (qGray(image.pixel(x, y)) < 128) {
            return true;
        }
    }
    return false;
}

TEST(WrappedTextTest, AnArabicDialogMessageIsDrawnWithinItsLabel)
{
    AppTheme::applyLight(*qApp);
    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    window.resize(1024, 600);
    window.show();
    test::settle();
    // A message whose first line ends right at the dialog's width.
    auto answer = showMessageDialog(&window, QStringLiteral("تعذّر فتح الوردية"),
                                    QStringLiteral("لديك وردية مفتوحة بالفعل. أغلقها أولًا (قد تكون على جهاز آخر)."),
                                    QStringLiteral("حسنًا"));
    test::settle();
    auto* message = window.findChild<QLabel*>(QStringLiteral("dialogMessage"));
    ASSERT_NE(message, nullptr);
    const QImage drawn = message->grab().toImage();
    ASSERT_GT(drawn.width(), 4);
    EXPECT_FALSE(inked(drawn, 0));
    EXPECT_FALSE(inked(drawn, 1));
    EXPECT_FALSE(inked(drawn, drawn.width() - 1));
    bool anyInk = false;
    for (int x = 0; x < drawn.width() && !anyInk; ++x) {
        anyInk = inked(drawn, x);
    }
    EXPECT_TRUE(anyInk);
}

}  // namespace
}  // namespace velbay
