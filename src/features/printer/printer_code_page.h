#pragma once

// The character table text jobs print in: WPC1252 (Windows-1252, code table 16 of ESC t), which the
// receipt printers we sell with carry, and which holds the accented letters, "·", "—" and "€" of menus.
// A printer cell holds one character of it, so a text that fits the table is as many cells wide as it has
// characters once composed (NFC). A text with any other character (Arabic, emoji) cannot print in the
// printer's font at all: such a document prints as one image instead.
#include <QByteArray>
#include <QString>

namespace velbay {

// The ESC t parameter of the table.
inline constexpr char kPrinterCodeTable = 16;

// Whether every character of the text, composed (NFC), is in the table.
bool fitsPrinterCodePage(const QString& text);

// The text as it fills printer cells, one character per cell: composed (NFC), and each character outside
// the table (a surrogate pair is one) turned into "?". Its length is its width on paper.
QString asPrinterCells(const QString& text);

// Text of asPrinterCells in the table's bytes, one byte per character.
QByteArray toPrinterCodePage(const QString& cells);

}  // namespace velbay
