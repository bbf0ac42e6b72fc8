/*
 * Packs an image into printer commands at the end of a byte buffer. The pixels are first brought
 * to one 32-bit layout, then cut into bands of at most kMaxRasterRows rows, and each band gets its
 * own header and a block of dots sized before it is filled. One write pointer runs through that
 * block, so each branch of the row loop must advance it by exactly the bytes it stands for.
 */
#include "features/printer/raster_dots.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace velbay {
namespace {

constexpr QRgb kOpaqueWhite = 0xFFFFFFFF;

// Whole numbers, so that a luminance of exactly 128 (a grey of 128, 128, 128) is white, as it should be.
bool isBlackDot(QRgb pixel)
{
    return qAlpha(pixel) > 128 && 299 * qRed(pixel) + 587 * qGreen(pixel) + 114 * qBlue(pixel) < 128'000;
}

// ANDing keeps a bit only where every pixel has it, so one differing channel shows. A transparent
// pixel fails too and merely takes the slower path, where isBlackDot leaves it white.
bool isWhite(const QRgb* pixels, int count)
{
    QRgb all = kOpaqueWhite;
    for (int i = 0; i < count; ++i) {
        all &= pixels[i];
    }
    return all == kOpaqueWhite;
}

// Both counts go low byte first: 2,303 rows become 255 and 8, since 8 × 256 + 255 = 2,303.
void appendHeader(QByteArray& out, int bytesPerRow, int rows)
{
    const char header[] = {0x1D,
                           0x76,
                           0x30,
                           0x00,
                           static_cast<char>(bytesPerRow % 256),
                           static_cast<char>(bytesPerRow / 256),
                           static_cast<char>(rows % 256),
                           static_cast<char>(rows / 256)};
    out.append(header, sizeof header);
}

}  // namespace

void appendRaster(QByteArray& out, const QImage& image)
{
    if (image.isNull()) {
        return;
    }
    // Straight (not premultiplied) alpha, 32 bits a pixel: the rule reads colour and alpha apart.
    const QImage pixels = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
                              ? image
                              : image.convertToFormat(QImage::Format_ARGB32);
    const int width = pixels.width();
    const int height = pixels.height();
    const int bytesPerRow = (width + 7) / 8;
    const int fullBytes = width / 8;
    out.reserve(out.size() + qsizetype(bytesPerRow) * height + 8 * (height / kMaxRasterRows + 1));
    const std::vector<QRgb> whiteRow(std::size_t(width), kOpaqueWhite);
    const std::size_t rowBytes = std::size_t(width) * sizeof(QRgb);
    for (int firstRow = 0; firstRow < height; firstRow += kMaxRasterRows) {
        const int rows = std::min(kMaxRasterRows, height - firstRow);
        appendHeader(out, bytesPerRow, rows);
        const qsizetype start = out.size();
        // The write pointer is taken after the resize, which may move the buffer.
        out.resize(start + qsizetype(bytesPerRow) * rows);
        char* dots = out.data() + start;
        for (int y = firstRow; y < firstRow + rows; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
            // Most of a receipt is blank paper: a white row, or eight white pixels, make zero bytes at once.
            if (std::memcmp(line, whiteRow.data(), rowBytes) == 0) {
                std::memset(dots, 0, bytesPerRow);
                dots += bytesPerRow;
                continue;
            }
            for (int j = 0; j < bytesPerRow; ++j) {
                const QRgb* eight = line + 8 * j;
                // At width 10 a row has 2 bytes but fullBytes is 1: testing the last byte for
                // eight white pixels would read past the row.
                if (j < fullBytes && isWhite(eight, 8)) {
                    *dots++ = 0;
                    continue;
                }
                unsigned char byte = 0;
                const int count = std::min(8, width - 8 * j);
                for (int k = 0; k < count; ++k) {
                    if (isBlackDot(eight[k])) {
                        byte |= static_cast<unsigned char>(0x80 >> k);
                    }
                }
                *dots++ = static_cast<char>(byte);
            }
        }
    }
}

}  // namespace velbay
