// A floor tile draws only the lines that fit it whole: on a short tile (a table at the smallest window) the
// status line is left out instead of showing as a cut strip along the tile's bottom edge.
#include "features/tables/ui/floor_tile.h"

#include "core/repositories/tables_repository.h"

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

TEST(FloorTileTest, AShortTileLeavesOutTheLinesThatDoNotFitWhole)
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

}  // namespace
}  // namespace velbay
