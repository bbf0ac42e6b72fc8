/*
 * Maps text to the single-byte table the printer's font uses. windows1252Byte decides for one
 * UTF-16 unit, and the three public functions rest on it, so the check, the cell text and the
 * bytes agree on what is printable. Text goes through asPrinterCells before toPrinterCodePage,
 * which does not compose it again.
 */
#include "features/printer/printer_code_page.h"

#include <algorithm>
#include <array>
#include <optional>

namespace velbay {
namespace {

// Bytes 0x80 to 0x9F of Windows-1252; 0 where the table leaves the byte undefined. Every other byte is
// the Latin-1 character of the same number.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

std::optional<char> windows1252Byte(char16_t unit)
{
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
        return static_cast<char>(unit);
    }
    for (std::size_t i = 0; i < kWindows1252High.size(); ++i) {
        if (kWindows1252High[i] != 0 && kWindows1252High[i] == unit) {
            // The index is the distance from 0x80: U+2019 stands at index 18 and becomes byte
            // 0x92.
            return static_cast<char>(0x80 + i);
        }
    }
    return std::nullopt;
}

}  // namespace

bool fitsPrinterCodePage(const QString& text)
{
    // Composing first lets "e" followed by U+0301 count as the single character U+00E9, which the
    // table has. Empty text fits.
    const QString composed = text.normalized(QString::NormalizationForm_C);
    return std::all_of(composed.cbegin(), composed.cend(),
                       [](QChar c) { return windows1252Byte(c.unicode()).has_value(); });
}

QString asPrinterCells(const QString& text)
{
    const QString composed = text.normalized(QString::NormalizationForm_C);
    QString cells;
    cells.reserve(composed.size());
    for (qsizetype i = 0; i < composed.size(); ++i) {
        const QChar c = composed[i];
        if (windows1252Byte(c.unicode())) {
            cells += c;
            continue;
        }
        // Skipping the low half gives an emoji outside the table one "?" instead of two; a lone
        // surrogate still gets its own.
        if (c.isHighSurrogate() && i + 1 < composed.size() && composed[i + 1].isLowSurrogate()) {
            ++i;
        }
        cells += u'?';
    }
    return cells;
}

QByteArray toPrinterCodePage(const QString& cells)
{
    QByteArray bytes;
    bytes.reserve(cells.size());
    for (const QChar c : cells) {
        // The fallback is not reached for output of asPrinterCells, and it keeps the byte count
        // equal to the cell count for other input.
        bytes += windows1252Byte(c.unicode()).value_or('?');
    }
    return bytes;
}

}  // namespace velbay
