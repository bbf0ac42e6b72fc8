/*
 * Checks where a bottom sheet lands and how tall it is, first as plain arithmetic and then on real
 * widgets. The placement table feeds window size, content hint, height rule and keyboard height to
 * a static function, so it needs no window. The fixture then shows sheets through showModal and
 * changes the window or the content, letting events settle before it reads the geometry again.
 */
#include "shared/widgets/bottom_sheet.h"
#include "shared/widgets/modal.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QVBoxLayout>

namespace velbay {
namespace {

using Rule = BottomSheet::HeightRule;
using Height = BottomSheet::Height;

TEST(BottomSheetPlacement, TheRuleSetsHeightAndWidthAndTheKeyboardLiftsTheSheet)
{
    struct Case {
        const char* what;
        QSize area;
        QSize hint;
        Rule rule;
        int keyboard;
        QRect expected;
    };
    const Rule fit{};
    const Rule threeQuarters{.kind = Height::Fraction, .percent = 75};
    // Sheets are centred and stand on the keyboard's top edge: x = (1024 - 700) / 2 = 162, and y =
    // 600 - 250 - 200 = 150 for the short lifted sheet. Fitted height stops at 600 * 9 / 10 = 540.
    // Three quarters of 600 is 450, but a keyboard of 250 leaves only 350. The keyboard is held
    // between 0 and the window height, so 900 counts as 600 and -40 as 0.
    const Case cases[] = {
        {"short content sits on the bottom edge", {1024, 600}, {700, 200}, fit, 0, {162, 400, 700, 200}},
        {"tall content stops at nine tenths", {1024, 600}, {700, 900}, fit, 0, {162, 60, 700, 540}},
        {"narrow content still gets the minimum width", {1024, 600}, {300, 200}, fit, 0, {192, 400, 640, 200}},
        {"a window narrower than the minimum is filled", {480, 800}, {300, 200}, fit, 0, {0, 600, 480, 200}},
        {"a share of the window ignores the content's height",
         {1024, 600},
         {700, 100},
         threeQuarters,
         0,
         {162, 150, 700, 450}},
        {"the keyboard lifts a short sheet whole", {1024, 600}, {700, 200}, fit, 250, {162, 150, 700, 200}},
        {"a sheet taller than the room above the keyboard gives up height",
         {1024, 600},
         {700, 100},
         threeQuarters,
         250,
         {162, 0, 700, 350}},
        {"a keyboard reported beyond the window covers it", {1024, 600}, {700, 200}, fit, 900, {162, 0, 700, 0}},
        {"a negative keyboard height is no keyboard", {1024, 600}, {700, 200}, fit, -40, {162, 400, 700, 200}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BottomSheet::placement(c.area, c.hint, c.rule, c.keyboard), c.expected) << c.what;
    }
}

class BottomSheetTest : public ::testing::Test {
protected:
    BottomSheetTest()
    {
        window.resize(1024, 600);
        window.show();
    }

    // A sheet whose content asks for `contentHeight`, shown over the window.
    BottomSheet* open(Rule rule, int contentHeight)
    {
        auto* sheet = new BottomSheet(rule);
        auto* column = new QVBoxLayout(sheet->body());
        // Without margins the body asks for exactly contentHeight, so the tests can compare
        // heights to the pixel.
        column->setContentsMargins(0, 0, 0, 0);
        content = new QLabel(QStringLiteral("content"));
        content->setMinimumSize(700, contentHeight);
        column->addWidget(content);
        showModal(&window, sheet, Modal::Kind::BottomSheet);
        modal = Modal::of(sheet);
        test::settle();
        return sheet;
    }

    QWidget window;
    // Both pointers are set anew by open() and belong to the sheet shown last.
    QLabel* content = nullptr;
    Modal* modal = nullptr;
};

TEST_F(BottomSheetTest, AShareOfTheWindowFollowsTheWindowAndIgnoresTheContent)
{
    BottomSheet* sheet = open({.kind = Height::Fraction, .percent = 75}, 100);
    EXPECT_EQ(sheet->height(), 450);
    // QRect::bottom() is top + height - 1, so a sheet touching the edge of a 600 pixel window ends
    // at 599.
    EXPECT_EQ(sheet->geometry().bottom(), 599);
    window.resize(1024, 800);
    test::settle();
    EXPECT_EQ(sheet->height(), 600);
    EXPECT_EQ(sheet->geometry().bottom(), 799);
    // Taller content must not matter under a fraction rule: the sheet stays at 75 percent of 800,
    // which is 600.
    content->setMinimumHeight(300);
    test::settle();
    EXPECT_EQ(sheet->height(), 600);
    modal->answer(std::nullopt);
}

TEST_F(BottomSheetTest, ASheetThatFitsItsContentGrowsWithItUpToNineTenths)
{
    BottomSheet* sheet = open({}, 200);
    EXPECT_EQ(sheet->height(), 200);
    EXPECT_EQ(sheet->geometry().bottom(), 599);
    content->setMinimumHeight(320);
    test::settle();
    EXPECT_EQ(sheet->height(), 320);
    // Far more than the window holds, so the limit of nine tenths applies: 540 of 600.
    content->setMinimumHeight(2000);
    test::settle();
    EXPECT_EQ(sheet->height(), 540);
    EXPECT_EQ(sheet->geometry().bottom(), 599);
    modal->answer(std::nullopt);
}

TEST_F(BottomSheetTest, TheHandleIsAGripAboveTheContentOnlyWhenAsked)
{
    for (const bool handle : {false, true}) {
        BottomSheet* sheet = open({.handle = handle}, 200);
        EXPECT_EQ(sheet->objectName(), QStringLiteral("bottomSheet")) << "the theme styles it";
        const auto* grip = sheet->findChild<QLabel*>(QStringLiteral("dragHandle"));
        ASSERT_EQ(grip != nullptr, handle);
        if (grip) {
            EXPECT_EQ(grip->size(), QSize(44, 5));
            EXPECT_LT(grip->geometry().bottom(), sheet->body()->geometry().top());
            // One pixel of tolerance, because the centre of an even width is rounded to a whole
            // pixel.
            EXPECT_NEAR(grip->geometry().center().x(), sheet->width() / 2, 1);
        } else {
            EXPECT_EQ(sheet->body()->geometry().top(), 0);
        }
        // Closes this sheet before the next round opens another over the same window.
        modal->answer(std::nullopt);
        test::settle();
    }
}

}  // namespace
}  // namespace velbay
