// A snack bar is as tall as its styled text needs, short or wrapped, and sits inside the window's bottom.
#include "shared/widgets/snack_bar.h"

#include "shared/theme/app_theme.h"
#include "support/event_loop.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

namespace velbay {
namespace {

TEST(SnackBarTest, TakesTheHeightOfItsStyledTextInsideTheWindow)
{
    AppTheme::applyLight(*qApp);  // the bar's padding and font come from the theme
    QWidget window;
    window.resize(1024, 600);
    window.show();
    test::settle();
    const QString texts[] = {
        QStringLiteral("Sent to kitchen"),
        QStringLiteral("تم استدعاء الكابتن إلى الطاولة M1. تم استدعاء الكابتن إلى الطاولة M1. تم استدعاء الكابتن."),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        showSnackBar(&window, text);
        test::settle();
        auto* bar = window.findChild<QLabel*>(QStringLiteral("snackBar"));
        ASSERT_NE(bar, nullptr);
        EXPECT_GE(bar->height(), bar->heightForWidth(bar->width()));
        EXPECT_GE(bar->height(), 40);  // a line of 13 pt text with 12 px above and below
        EXPECT_TRUE(window.rect().contains(bar->geometry()));
    }
}

}  // namespace
}  // namespace velbay
