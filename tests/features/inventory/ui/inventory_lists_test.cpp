// The inventory lists' rows as a list view paints them, in both directions: the name starts where the
// language reads from and the marks sit at the other end, and a long list scrolls only downwards.
#include "features/inventory/ui/inventory_lists.h"

#include "shared/theme/app_theme.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace velbay {
namespace {

// Paints list rows into images and looks at where the dark title pixels fall, so the direction is
// checked on what is drawn and not on the model's data. paintFirstRow() runs a delegate by hand on
// row 0, without a view, and titleInk() finds the outermost title columns in the image it returns.
// Scrolling depends on a real viewport, so the second test shows a QListView of 30 rows instead.
constexpr int kWidth = 600;

// Columns of `image` holding the title's ink (the darkest text colour of the theme).
struct Ink {
    // Both stay -1 when no pixel matches, which the test rules out before it compares sides.
    int left = -1;
    int right = -1;
};

Ink titleInk(const QImage& image)
{
    Ink ink;
    const QColor title = AppTheme::titleText;
    // Columns are scanned from the left, so the first hit sets left and the last one right.
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor pixel = image.pixelColor(x, y);
            // Smoothed glyph edges blend with the background, so the colour need not match
            // exactly: channel differences of 10 + 10 + 10 pass, 20 + 10 + 10 do not.
            if (qAbs(pixel.red() - title.red()) + qAbs(pixel.green() - title.green()) +
                    qAbs(pixel.blue() - title.blue()) <
                40) {
                ink.left = ink.left < 0 ? x : ink.left;
                ink.right = x;
                break;
            }
        }
    }
    return ink;
}

QImage paintFirstRow(const QStyledItemDelegate& delegate, const QAbstractItemModel& model,
                     Qt::LayoutDirection direction)
{
    QImage image(kWidth, 64, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, which could be taken for ink.
    image.fill(Qt::white);
    QStyleOptionViewItem option;
    option.rect = image.rect();
    option.direction = direction;
    option.font = QApplication::font();
    option.state = QStyle::State_Enabled;
    QPainter painter(&image);
    delegate.paint(&painter, option, model.index(0, 0));
    return image;
}

std::vector<InventoryItemRow> ingredients(int count)
{
    std::vector<InventoryItemRow> rows;
    for (int i = 0; i < count; ++i) {
        InventoryItemRow row;
        row.id = QStringLiteral("ii_%1").arg(i);
        row.nameEn = QStringLiteral("Chicken");
        row.nameAr = QStringLiteral("فراخ");
        row.unit = QStringLiteral("kg");
        row.purchaseCycle = QStringLiteral("weekly");
        rows.push_back(row);
    }
    return rows;
}

TEST(InventoryListsTest, ANameStartsWhereItsLanguageReadsFromInBothLists)
{
    ProductRow product;
    product.id = QStringLiteral("p1");
    product.nameEn = QStringLiteral("Espresso");
    product.nameAr = QStringLiteral("إسبريسو");
    product.stockMinThreshold = 3;

    for (const AppLanguage language : {AppLanguage::Arabic, AppLanguage::English}) {
        SCOPED_TRACE(language == AppLanguage::Arabic ? "Arabic" : "English");
        const AppLocalizations& text = AppLocalizations::of(language);
        ProductTileModel products;
        // The model is given a pointer, so product is declared outside the loop and outlives it.
        products.setProducts({&product}, text.isArabic());
        IngredientTileModel items;
        items.setItems(ingredients(1), text);
        ProductTileDelegate productDelegate;
        IngredientTileDelegate itemDelegate;

        const Ink productInk = titleInk(paintFirstRow(productDelegate, products, text.direction()));
        const Ink itemInk = titleInk(paintFirstRow(itemDelegate, items, text.direction()));
        for (const Ink& ink : {productInk, itemInk}) {
            ASSERT_GE(ink.left, 0);
            if (text.isArabic()) {
                // In Arabic the ink lies wholly right of column 300 and reaches 560 or further; in
                // English it stays left of 300 and starts by column 40.
                EXPECT_GT(ink.left, kWidth / 2);
                EXPECT_GE(ink.right, kWidth - 40);
            } else {
                EXPECT_LT(ink.right, kWidth / 2);
                EXPECT_LE(ink.left, 40);
            }
        }
    }
}

TEST(InventoryListsTest, ALongListScrollsOnlyDownwardsInBothDirections)
{
    for (const AppLanguage language : {AppLanguage::Arabic, AppLanguage::English}) {
        const AppLocalizations& text = AppLocalizations::of(language);
        IngredientTileModel items;
        items.setItems(ingredients(30), text);
        QListView list;
        list.setLayoutDirection(text.direction());
        list.setUniformItemSizes(true);
        // A view does not own its delegate or its model: the delegate gets the list as parent, and
        // items is declared first so that it outlives the list.
        list.setItemDelegate(new IngredientTileDelegate(&list));
        list.setModel(&items);
        list.resize(kWidth, 300);
        list.show();
        QApplication::processEvents();
        list.resize(kWidth - 1, 300);  // the width the vertical bar leaves is laid out again
        QApplication::processEvents();
        // The rows must overflow the 300 pixels, or the checks below would say nothing about a
        // long list.
        EXPECT_TRUE(list.verticalScrollBar()->isVisible());
        EXPECT_FALSE(list.horizontalScrollBar()->isVisible()) << (text.isArabic() ? "Arabic" : "English");
        EXPECT_EQ(list.visualRect(items.index(0, 0)).width(), list.viewport()->width());
    }
}

}  // namespace
}  // namespace velbay
