// Signed figures of the inventory screens as they are painted, in both languages: the sign stands before
// the digits as read from left to right ("-3", "+2", "-2.50"), never after them, also inside an Arabic
// line. What is checked is the ink in the painted image, found by the figure's colour, glyph by glyph.
#include "features/inventory/ui/stocktake_result_screen.h"
#include "features/supply/order_request_form.h"
#include "features/supply/ui/order_line_list.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/navigator.h"
#include "support/event_loop.h"
#include "support/screen_window.h"
#include "support/test_container.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTableView>

#include <gtest/gtest.h>

namespace velbay {
namespace {

// Whether `pixel` is `colour` laid over white at some strength: every channel faded by the same amount.
// Text of another colour (the dark labels) fades its channels unevenly and is left out.
bool inkOf(const QColor& pixel, const QColor& colour)
{
    const auto strength = [](int drawn, int full) { return (255.0 - drawn) / std::max(1, 255 - full); };
    const double red = strength(pixel.red(), colour.red());
    const double green = strength(pixel.green(), colour.green());
    const double blue = strength(pixel.blue(), colour.blue());
    return std::min({red, green, blue}) > 0.3 && std::max({red, green, blue}) - std::min({red, green, blue}) < 0.35;
}

// A run of columns of `box` holding ink of `colour`, and the highest and lowest rows of that ink.
struct Glyph {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

std::vector<Glyph> glyphsOf(const QImage& image, const QRect& box, const QColor& colour)
{
    std::vector<Glyph> glyphs;
    bool inGlyph = false;
    for (int x = box.left(); x <= box.right(); ++x) {
        int top = -1;
        int bottom = -1;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            if (inkOf(image.pixelColor(x, y), colour)) {
                top = top < 0 ? y : top;
                bottom = y;
            }
        }
        if (top >= 0 && !inGlyph) {
            glyphs.push_back({x, x, top, bottom});
        } else if (top >= 0) {
            glyphs.back().right = x;
            glyphs.back().top = std::min(glyphs.back().top, top);
            glyphs.back().bottom = std::max(glyphs.back().bottom, bottom);
        }
        inGlyph = top >= 0;
    }
    return glyphs;
}

// The figure ends of the painted text in `box`: whether its leftmost glyph is a sign (its ink below the
// digits' tops and above their baseline) and its rightmost is a digit.
::testing::AssertionResult signBeforeDigits(const QImage& image, const QRect& box, const QColor& colour)
{
    const std::vector<Glyph> glyphs = glyphsOf(image, box, colour);
    if (glyphs.size() < 2) {
        return ::testing::AssertionFailure() << glyphs.size() << " glyph(s) found";
    }
    const int digitTop = std::min_element(glyphs.cbegin(), glyphs.cend(), [](const Glyph& a, const Glyph& b) {
                             return a.top < b.top;
                         })->top;
    const int baseline = std::max_element(glyphs.cbegin(), glyphs.cend(), [](const Glyph& a, const Glyph& b) {
                             return a.bottom < b.bottom;
                         })->bottom;
    const bool signFirst = glyphs.front().top > digitTop && glyphs.front().bottom < baseline;
    const bool digitLast = glyphs.back().top == digitTop;
    if (signFirst && digitLast) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "sign first: " << signFirst << ", digit last: " << digitLast;
}

const AppLanguage kLanguages[] = {AppLanguage::Arabic, AppLanguage::English};

TEST(SignedFiguresTest, TheResultTableDrawsEachSignBeforeItsDigits)
{
    AppTheme::applyLight(*qApp);
    const QList<StocktakeLine> lines = {{.name = QStringLiteral("Cola"), .system = 10, .counted = 7, .nameAr = {}},
                                        {.name = QStringLiteral("Tea"), .system = 10, .counted = 12, .nameAr = {}},
                                        {.name = QStringLiteral("Milk"), .system = 10, .counted = 7.5, .nameAr = {}}};
    const QColor varianceColours[] = {AppTheme::danger, AppTheme::success, AppTheme::danger};
    for (const AppLanguage language : kLanguages) {
        const AppLocalizations& text = AppLocalizations::of(language);
        SCOPED_TRACE(text.isArabic() ? "Arabic" : "English");
        test::TestContainer till;
        till.container().read(localeProvider).setLocale(text.isArabic() ? QStringLiteral("ar") : QStringLiteral("en"));
        test::ScreenWindow window;
        Navigator* navigator = window.open(till.container(), {.size = {900, 600}, .languageDirection = true});
        auto* screen = new StocktakeResultScreen(till.container(), lines);
        navigator->push(screen);
        test::settle();

        auto* table = screen->findChild<QTableView*>(QStringLiteral("resultTable"));
        // The whole window as it shows: the viewport painted on its own drew the cells in another order.
        const QImage painted = window.grab().toImage();
        for (int row = 0; row < lines.size(); ++row) {
            const QRect inViewport = table->visualRect(table->model()->index(row, 3));
            const QRect cell(table->viewport()->mapTo(&window, inViewport.topLeft()), inViewport.size());
            EXPECT_TRUE(signBeforeDigits(painted, cell, varianceColours[row])) << lines[row].name.toStdString();
        }
    }
}

TEST(SignedFiguresTest, TheOrderCardDrawsTheVarianceSignBeforeItsDigits)
{
    AppTheme::applyLight(*qApp);
    OrderRequestLineModel less;  // less used than the recipes account for: -1
    less.itemName = QStringLiteral("Milk");
    less.unit = QStringLiteral("kg");
    less.recipeCons = 5;
    less.actualCons = 4;
    less.variance = -1;
    OrderRequestLineModel more = less;  // +2.50
    more.actualCons = 7.5;
    more.variance = 2.5;
    OrderRequestModel request;
    request.status = OrderRequestStatus::draft;
    request.lines = {less, more};
    OrderRequestForm form(request, true);
    const QString figures[] = {QStringLiteral("-1"), QStringLiteral("+2.50")};
    for (const AppLanguage language : kLanguages) {
        const AppLocalizations& text = AppLocalizations::of(language);
        SCOPED_TRACE(text.isArabic() ? "Arabic" : "English");
        OrderLineListModel model(form);
        model.setLanguage(text);
        OrderLineDelegate delegate;
        for (int row = 0; row < model.rowCount(); ++row) {
            QImage image(700, OrderLineDelegate::kCardHeight, QImage::Format_RGB32);
            image.fill(Qt::white);
            QStyleOptionViewItem option;
            option.rect = image.rect();
            option.direction = text.direction();
            option.font = QApplication::font();
            option.state = QStyle::State_Enabled;
            QPainter painter(&image);
            delegate.paint(&painter, option, model.index(row));
            painter.end();
            const QColor colour = model.index(row).data(OrderLineListModel::VarianceColourRole).value<QColor>();
            // "Variance: -1" stands at the trailing end of its row, so its figure is the ink at that very end.
            const std::vector<Glyph> glyphs = glyphsOf(image, image.rect(), colour);
            ASSERT_FALSE(glyphs.empty());
            const int width = QFontMetrics(option.font).horizontalAdvance(figures[row]) + 2;
            const QRect figure = text.isArabic() ? QRect(glyphs.front().left, 0, width, image.height())
                                                 : QRect(glyphs.back().right - width, 0, width + 1, image.height());
            EXPECT_TRUE(signBeforeDigits(image, figure, colour)) << "row " << row;
        }
    }
}

}  // namespace
}  // namespace velbay
