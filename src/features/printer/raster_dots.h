#pragma once

// An image as ESC/POS dots: GS v 0 (mode 0) commands of 1-bit rows, the leftmost dot in the most
// significant bit. A pixel is a black dot when its alpha is above 128 and its luminance
// 0.299 R + 0.587 G + 0.114 B is below 128; everything else stays white paper.
#include <QByteArray>
#include <QImage>

namespace velbay {

// The most rows one GS v 0 command carries. Its two height bytes would allow 65,535, but common 80 mm
// printers take at most 2,303 rows (yH up to 8) and drop a taller command; a taller image is sent as several
// commands, one under the other, whose dots stack to the same picture.
inline constexpr int kMaxRasterRows = 2'303;

// Appends the image's GS v 0 commands to `out`. Any pixel format is read; a null image appends nothing.
void appendRaster(QByteArray& out, const QImage& image);

}  // namespace velbay
