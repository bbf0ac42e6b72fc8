#include "features/printer/escpos_text_writer.h"

#include "features/printer/printed_text.h"
#include "features/printer/printer_code_page.h"

#include <algorithm>

namespace velbay {
namespace {

qsizetype longestWord(const QString& text)
{
    qsizetype longest = 0;
    for (const QString& word : text.split(u' ')) {
        longest = std::max(longest, word.size());
    }
    return longest;
}

}  // namespace

QString EscPosTextWriter::cells(const QString& text)
{
    const QString clean = withoutControlCharacters(text);
    m_fitsCodePage = m_fitsCodePage && fitsPrinterCodePage(clean);
    return asPrinterCells(clean);
}

void EscPosTextWriter::writeCells(const QString& cells)
{
    for (const QString& part : cells.split(u'\n')) {
        m_bytes += toPrinterCodePage(part);
        m_bytes += '\n';
    }
}

void EscPosTextWriter::line(const QString& text, int width)
{
    for (const QString& part : cells(text).split(u'\n')) {
        const qsizetype indent =
            std::find_if(part.cbegin(), part.cend(), [](QChar c) { return c != u' '; }) - part.cbegin();
        if (part.size() <= width || width < 1) {
            writeCells(part);
            continue;
        }
        if (indent >= part.size()) {
            writeCells(part.left(width));  // blanks alone: a shorter line of them prints the same
            continue;
        }
        // An indent that leaves no room for a word is given up rather than printed on lines of its own.
        const qsizetype kept = width - indent >= 1 ? indent : 0;
        const QString margin(kept, u' ');
        for (const QString& piece : wrapWords(part.mid(indent), static_cast<int>(width - kept))) {
            writeCells(margin + piece);
        }
    }
}

void EscPosTextWriter::rule(int width)
{
    m_bytes += QByteArray(qMax(width, 0), '-');
    m_bytes += '\n';
}

void EscPosTextWriter::twoColumns(const QString& left, const QString& right, int width)
{
    // The receipt's and the kitchen ticket's rows are written as two formulas (a = width - |right| - 1
    // against the wrap width a, and a = width - |right| against a - 1); both come to this one.
    const QString l = cells(left);
    const QString r = cells(right);
    const qsizetype padTo = width - r.size();
    const qsizetype wrapWidth = padTo - 1;
    if (l.size() <= wrapWidth || width < 1) {
        writeCells(l.leftJustified(padTo) + r);
        return;
    }
    if (wrapWidth >= 1 && longestWord(l) <= wrapWidth) {
        const QStringList pieces = wrapWords(l, static_cast<int>(wrapWidth));
        writeCells(pieces.first().leftJustified(padTo) + r);
        for (qsizetype i = 1; i < pieces.size(); ++i) {
            writeCells(pieces[i]);
        }
        return;
    }
    // The right text leaves no room for a word of the left one: an order number must not run into its
    // date, nor a name be cut beside its price. The left text takes the whole width, the right text its
    // own line at the end.
    for (const QString& piece : wrapWords(l, width)) {
        writeCells(piece);
    }
    for (const QString& piece : wrapWords(r, width)) {
        writeCells(piece.rightJustified(width));
    }
}

}  // namespace velbay
