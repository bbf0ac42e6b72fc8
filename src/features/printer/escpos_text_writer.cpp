#include "features/printer/escpos_text_writer.h"

#include "features/printer/printed_text.h"

namespace velbay {

void EscPosTextWriter::line(const QString& text)
{
    const QString clean = withoutControlCharacters(text);
    for (const QString& part : clean.split(u'\n')) {
        m_bytes += part.toUtf8();
        m_bytes += '\n';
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
    const QString l = withoutControlCharacters(left);
    const QString r = withoutControlCharacters(right);
    const qsizetype padTo = width - r.size();
    const qsizetype wrapWidth = padTo - 1;
    if (wrapWidth <= 0 || wrapWidth >= l.size()) {
        line(l.leftJustified(padTo) + r);
        return;
    }
    const QStringList pieces = wrapWords(l, static_cast<int>(wrapWidth));
    line(pieces.first().leftJustified(padTo) + r);
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        line(pieces[i]);
    }
}

}  // namespace velbay
