/*
 * Turns a print job into an image of its dots, compared with a second decoder when that one gives
 * a result, and measures the ink in it. Both measuring functions clip the area to the image first,
 * so an area outside it yields an empty box or a count of 0.
 */
#include "support/printed_dots.h"

#include "support/escpos_check.h"
#include "test-printer/escpos_decoder.h"

#include <gtest/gtest.h>

#include <vector>

namespace velbay::test {

QImage printedDots(const QByteArray& job)
{
    const testprinter::EscPosDecoding ours = testprinter::decodeEscPos(job);
    // Recorded as a test failure without stopping, so the caller still gets an image to look at.
    if (ours.error) {
        ADD_FAILURE() << "our decoder: " << ours.error->toStdString();
    }
    if (const std::optional<nlohmann::json> independent = decodeWithNpos(job)) {
        EXPECT_TRUE(independent->at("error").is_null()) << independent->at("error").dump();
        EXPECT_TRUE(independent->at("items") == nlohmann::json(ours.toJson())) << "npos reads the job otherwise";
    }
    return ours.rasterImage();
}

QRect inkBox(const QImage& dots, QRect area)
{
    area = area.intersected(dots.rect());
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (isBlack(dots, x, y)) {
                // Uniting with the empty box gives the dot itself, so the first dot starts the
                // box. Dots at (3,5) and (7,6) give a box 5 wide and 2 high.
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

int inkComponents(const QImage& dots, QRect area)
{
    area = area.intersected(dots.rect());
    std::vector<char> seen(std::size_t(area.width()) * area.height(), 0);
    // Counts from the corner of the area: with left 10, top 20 and width 50, the dot (12,21) has
    // index 1 x 50 + 2 = 52.
    const auto index = [&area](int x, int y) { return std::size_t(y - area.top()) * area.width() + (x - area.left()); };
    int components = 0;
    std::vector<QPoint> stack;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (seen[index(x, y)] || !isBlack(dots, x, y)) {
                continue;
            }
            ++components;
            stack.push_back({x, y});
            // Marked when pushed, not when popped, so a dot with several black neighbours is
            // stacked once.
            seen[index(x, y)] = 1;
            while (!stack.empty()) {
                const QPoint p = stack.back();
                stack.pop_back();
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const QPoint n(p.x() + dx, p.y() + dy);
                        // The bounds check must come first, as index() is valid only inside the
                        // area. Dots joined only by ink outside the area therefore count as
                        // separate.
                        if (area.contains(n) && !seen[index(n.x(), n.y())] && isBlack(dots, n.x(), n.y())) {
                            seen[index(n.x(), n.y())] = 1;
                            stack.push_back(n);
                        }
                    }
                }
            }
        }
    }
    return components;
}

}  // namespace velbay::test
