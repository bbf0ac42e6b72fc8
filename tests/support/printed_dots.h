#pragma once

// The dots a printer would print from a job: the job's rasters read by our decoder and, when the npos
// checker is installed, by npos too, which must read the same bits (a disagreement fails the test).
#include <QByteArray>
#include <QImage>
#include <QRect>

namespace velbay::test {

// Format_Mono, 1 = a black dot, every raster of the job stacked; null when the job has none.
QImage printedDots(const QByteArray& job);

inline bool isBlack(const QImage& dots, int x, int y)
{
    return dots.pixelIndex(x, y) == 1;
}

// The smallest rectangle holding every black dot inside `area`; empty when there is none.
QRect inkBox(const QImage& dots, QRect area);

// How many separate groups of touching black dots (8 neighbours) lie inside `area`.
int inkComponents(const QImage& dots, QRect area);

}  // namespace velbay::test
