#pragma once

// The growing byte list of a text job: commands as they stand, text lines in UTF-8 each ended by LF, rules
// and two-column rows. Content texts are cleaned of control characters here, where every text passes.
#include <QByteArray>
#include <QString>

namespace velbay {

class EscPosTextWriter {
public:
    void command(const QByteArray& bytes) { m_bytes += bytes; }
    // One printed line per "\n" of the text, each ended by LF.
    void line(const QString& text);
    // "-" repeated `width` times.
    void rule(int width);
    // `left` padded so that `right` ends the line of `width` characters; at least one space stays between
    // them. A left text too long for that is wrapped at spaces, its further pieces on lines of their own.
    // A right text that leaves no room prints directly after the left text.
    void twoColumns(const QString& left, const QString& right, int width);

    const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

}  // namespace velbay
