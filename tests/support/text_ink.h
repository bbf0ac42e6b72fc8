#pragma once

#include <QImage>
#include <QRect>

#include <utility>

namespace velbay::test {

// The first and last columns of `area` in `image` that hold text: pixels darker than the light backgrounds
// texts sit on (white, the page, the wash of a current row); {-1, -1} without any. Where a text starts and
// ends on screen, whatever alignment drew it.
std::pair<int, int> inkColumns(const QImage& image, const QRect& area);

}  // namespace velbay::test
