#pragma once

// The growing byte list of a text job: commands as they stand, text lines in the printer's code page
// (printer_code_page.h) each ended by LF, rules and two-column rows. Content texts are cleaned of control
// characters here, where every text passes, and widths are counted in printer cells.
#include <QByteArray>
#include <QString>

#include <optional>

namespace velbay {

class EscPosTextWriter {
public:
    void command(const QByteArray& bytes) { m_bytes += bytes; }
    // One printed line per "\n" of the text, each ended by LF; a line longer than `width` cells (the paper's
    // characters at the size in force) wraps at spaces onto further lines, indented as far as the line
    // begins with spaces, and only a word longer than that breaks inside. The printer would otherwise cut
    // the line at its last cell, in the middle of a word.
    void line(const QString& text, int width);
    // "-" repeated `width` times.
    void rule(int width);
    // `left` padded so that `right` ends the line of `width` cells; at least one space stays between
    // them. A left text too long for that is wrapped at spaces, its further pieces on lines of their own.
    // A right text that leaves no room prints directly after the left text.
    void twoColumns(const QString& left, const QString& right, int width);

    const QByteArray& bytes() const { return m_bytes; }
    // The bytes, or nothing once a text had a character the code page lacks (printed as "?").
    std::optional<QByteArray> bytesInCodePage() const
    {
        return m_fitsCodePage ? std::optional<QByteArray>(m_bytes) : std::nullopt;
    }

private:
    QString cells(const QString& text);
    void writeCells(const QString& cells);

    QByteArray m_bytes;
    bool m_fitsCodePage = true;
};

}  // namespace velbay
