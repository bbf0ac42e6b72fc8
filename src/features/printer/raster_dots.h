#pragma once

// An image as ESC/POS dots: GS v 0 (mode 0) commands of 1-bit rows, the leftmost dot in the most
// significant bit. A pixel is a black dot when its alpha is above 128 and its luminance
// 0.299 R + 0.587 G + 0.114 B is below 128; everything else stays white paper.
#include <QByteArray>
#include <QImage>

namespace velbay {

// The most rows one GS v 0 command can carry (its height is two bytes); taller images are sent as several
// commands, one under the other.
inline constexpr int kMaxRasterRows = 65'535;

// Appends the image's GS v 0 commands to `out`. Any pixel format is read; a null image appends nothing.
void appendRaster(QByteArray& out, const QImage& image);

}  // namespace velbay
