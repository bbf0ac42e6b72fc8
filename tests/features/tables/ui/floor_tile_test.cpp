// A floor tile draws only lines that fit it whole: nothing shows as a cut strip along the tile's bottom edge,
// the READY pill never lies over the label, and on every size the floor allows the status word and the pill
// are shown (their text shrinks; the seats line gives way first).
#include "features/tables/ui/floor_tile.h"

#include "core/repositories/tables_repository.h"
#include "features/tables/ui/floor_texts.h"
#include "shared/theme/app_theme.h"
#include "shared/theme/floor_plan_style.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

namespace velbay {
namespace {

// Rows of the tile's bottom padding (inside the rounded corners) that hold anything but the tile's own tint.
int inkedBottomRows(const QImage& image)
{
    const QColor tint = image.pixelColor(8, image.height() / 2);
    int inked = 0;
    for (int y = image.height() - 6; y < image.height() - 1; ++y) {
        for (int x = 14; x < image.width() - 14; ++x) {
            if (image.pixelColor(x, y) != tint) {
                ++inked;
                break;
            }
        }
    }
    return inked;
}

class FloorTileTest : public ::testing::Test {
protected:
    // The till's own fonts: whether the label and the pill fit side by side depends on them.
    static void SetUpTestSuite() { AppTheme::applyLight(*qApp); }
};

TEST_F(FloorTileTest, AShortTileDrawsNothingCutAtItsBottomEdge)
{
    TableRow table;
    table.id = QStringLiteral("t1");
    table.label = QStringLiteral("T1");
    table.capacity = 4;
    table.status = QStringLiteral("free");
    // Every height from a tile at the smallest window to one at 1920 × 1080: whatever the font, some of them
    // leave a line only partly room.
    for (int height = 36; height <= 120; height += 2) {
        SCOPED_TRACE(height);
        FloorTile tile;
        tile.setTable(table);
        tile.setTexts(QStringLiteral(" seats"), QStringLiteral("Free"), QStringLiteral("READY"));
        tile.resize(117, height);
        EXPECT_EQ(inkedBottomRows(tile.grab().toImage()), 0);
    }
}

int colourDistance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The box of the pixels in `area` drawn in `colour` (anti-aliased edges left aside).
QRect inkOf(const QImage& image, const QRect& area, const QColor& colour)
{
    QRect ink;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (colourDistance(image.pixelColor(x, y), colour) < 60) {
                ink |= QRect(x, y, 1, 1);
            }
        }
    }
    return ink;
}

TEST_F(FloorTileTest, TheReadyPillNeverCoversTheLabel)
{
    const QColor labelColour = AppTheme::floorTileColours(TableStatus::occupied).text;
    // Every size a tile takes on the floor, from the smallest (56 px, or 7% of a 1024 px canvas) up, then
    // one smaller than the floor allows.
    const std::vector<QSize> sizes{{56, 56},  {72, 56},  {56, 72},  {72, 60},   {90, 64}, {117, 70},
                                   {117, 88}, {160, 70}, {176, 88}, {260, 120}, {60, 30}};
    for (const bool arabic : {false, true}) {
        for (const QString& label : {QStringLiteral("T7"), QStringLiteral("T12")}) {
            for (const QSize& size : sizes) {
                SCOPED_TRACE(QStringLiteral("%1 %2 %3x%4")
                                 .arg(arabic ? "ar" : "en", label)
                                 .arg(size.width())
                                 .arg(size.height())
                                 .toStdString());
                TableRow table;
                table.id = QStringLiteral("t1");
                table.label = label;
                table.capacity = 4;
                table.status = QStringLiteral("occupied");
                // On a floor, as a window may not be made this small.
                QWidget floor;
                floor.setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
                FloorTile tile(&floor);
                tile.setTable(table);
                const auto text = [arabic](const TextPair& pair) {
                    return QString::fromUtf8(arabic ? pair.ar : pair.en);
                };
                tile.setTexts(text(texts::floorSeats), text(texts::floorStatusOccupied), text(texts::floorReady));
                tile.setReady(true);
                tile.resize(size);
                ASSERT_EQ(tile.size(), size);
                const QImage image = tile.grab().toImage();
                const FloorTile::Painted& painted = tile.painted();

                EXPECT_EQ(painted.labelText, label) << "the label is shown whole";
                EXPECT_TRUE(tile.rect().contains(painted.labelInk));
                // Every tile of the floor has room for both; a smaller one may leave the pill out, never the label.
                if (size.height() >= 56) {
                    ASSERT_FALSE(painted.pill.isNull());
                }
                if (!painted.pill.isNull()) {
                    EXPECT_FALSE(painted.labelInk.intersects(painted.pill));
                    // Top trailing, and what is green is the pill.
                    EXPECT_EQ(painted.pill.top(), 3);
                    EXPECT_EQ(arabic ? painted.pill.left() : size.width() - 1 - painted.pill.right(), 3);
                    EXPECT_TRUE(painted.pill.contains(inkOf(image, image.rect(), AppTheme::floorReadyPill())));
                }
                // The label's ink as it shows is the whole of the label's ink: nothing of it under the pill.
                const QRect shown = inkOf(image, painted.labelInk.adjusted(-3, -3, 3, 3), labelColour);
                ASSERT_FALSE(shown.isNull());
                EXPECT_LE(std::abs(shown.left() - painted.labelInk.left()), 2);
                EXPECT_LE(std::abs(shown.right() - painted.labelInk.right()), 2);
                EXPECT_LE(std::abs(shown.top() - painted.labelInk.top()), 2);
                EXPECT_LE(std::abs(shown.bottom() - painted.labelInk.bottom()), 2);
            }
        }
    }
}

// The state of a table is never left out: on every tile the floor allows, in both languages, with and without
// the pill, the whole status word shows inside the tile, clear of the label and the pill.
TEST_F(FloorTileTest, EveryTileOfTheFloorShowsItsStatusWordAndItsPill)
{
    const TextPair* statuses[] = {&texts::floorStatusFree, &texts::floorStatusOccupied,
                                  &texts::floorStatusBillRequested, &texts::floorStatusReserved,
                                  &texts::floorStatusCleaning};
    // The smallest tile (56 px), the default tile at 1024 x 600 and at 1920 x 1080, and sizes between.
    const std::vector<QSize> sizes{{56, 56}, {72, 56}, {56, 72}, {90, 64}, {117, 70}, {176, 72}, {176, 88}, {330, 150}};
    for (const bool arabic : {false, true}) {
        const auto text = [arabic](const TextPair& pair) { return QString::fromUtf8(arabic ? pair.ar : pair.en); };
        for (const TextPair* status : statuses) {
            for (const bool ready : {false, true}) {
                for (const QSize& size : sizes) {
                    SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4x%5")
                                     .arg(arabic ? "ar" : "en", text(*status), ready ? "ready" : "")
                                     .arg(size.width())
                                     .arg(size.height())
                                     .toStdString());
                    TableRow table;
                    table.id = QStringLiteral("t1");
                    table.label = QStringLiteral("T12");
                    table.capacity = 4;
                    table.status = QStringLiteral("occupied");
                    QWidget floor;
                    floor.setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
                    FloorTile tile(&floor);
                    tile.setTable(table);
                    tile.setTexts(text(texts::floorSeats), text(*status), text(texts::floorReady));
                    tile.setReady(ready);
                    tile.resize(size);
                    tile.grab();
                    const FloorTile::Painted& painted = tile.painted();
                    EXPECT_EQ(painted.statusText, text(*status));
                    EXPECT_TRUE(tile.rect().adjusted(3, 3, -3, -3).contains(painted.statusBox));
                    EXPECT_FALSE(painted.statusBox.intersects(painted.labelInk));
                    EXPECT_EQ(painted.labelText, QStringLiteral("T12"));
                    if (ready) {
                        ASSERT_FALSE(painted.pill.isNull());
                        EXPECT_FALSE(painted.statusBox.intersects(painted.pill));
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace velbay
