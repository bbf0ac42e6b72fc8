/*
 * Scans the columns from left to right, and one pixel with lightness below 160 marks a column. An
 * area wholly outside the image leaves nothing to scan and gives {-1, -1}.
 */
#include "support/text_ink.h"

#include <QColor>

namespace velbay::test {

std::pair<int, int> inkColumns(const QImage& image, const QRect& area)
{
    const QRect inside = area & image.rect();
    int first = -1;
    int last = -1;
    for (int x = inside.left(); x <= inside.right(); ++x) {
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            if (QColor(image.pixel(x, y)).lightness() < 160) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

}  // namespace velbay::test
