/*
 * Reads an ESC/POS byte stream into a list of items and renders that list as text, JSON or one
 * image. Reader walks the bytes once, cutting them into text runs and commands, and carries the
 * selected code table from one item to the next because a text run can only be decoded with the
 * table in force at that point. It stops at the first command it cannot read and leaves the reason
 * in the error field. The output methods work on the finished items alone and do not go back to
 * the bytes.
 */
#include "test-printer/escpos_decoder.h"

#include <array>
#include <cstring>

namespace velbay::testprinter {
namespace {

constexpr char kEsc = 0x1B;
constexpr char kGs = 0x1D;

// Bytes 0x80 to 0xFF of PC437 (table 0, the printers' default).
constexpr std::array<char16_t, 128> kPc437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Bytes 0x80 to 0x9F of WPC1252 (table 16); U+FFFD where it leaves them undefined. Bytes 0xA0 to 0xFF
// are the Latin-1 characters of the same number.
constexpr std::array<char16_t, 32> kWpc1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

// Bytes that open a command: a text run ends before them.
bool opensCommand(char byte)
{
    // 0x1C and 0x10 end a text run too, although read() has no branch for them: the job then stops
    // with an error there, and their parameters do not turn up as printed text.
    return byte == kEsc || byte == kGs || byte == 0x1C || byte == 0x10;
}

// Writes the bytes as decimal numbers parted by spaces: 0x1B 0x40 gives "27 64". The unsigned cast
// makes 0xFF read 255 where char is signed, not -1.
QString hexArgs(const QByteArray& args)
{
    QStringList parts;
    for (const char byte : args) {
        parts.append(QString::number(static_cast<unsigned char>(byte)));
    }
    return parts.join(u' ');
}

// A single pass over one job. The offset only moves forward, and the code table is the one piece
// of printer state that decoding depends on; alignment, bold and size are left to toText(), which
// replays them from the items.
class Reader {
public:
    explicit Reader(const QByteArray& bytes) : m_bytes(bytes) {}

    // Each turn of the loop consumes at least one byte or leaves the loop: a text run starts at a
    // byte that opens no command, and a command that was read takes its introducer and function
    // byte.
    EscPosDecoding read()
    {
        EscPosDecoding decoding;
        while (m_offset < m_bytes.size()) {
            const char byte = m_bytes[m_offset];
            if (!opensCommand(byte)) {
                decoding.items.append(textRun());
                continue;
            }
            // Kept because the command readers may already have moved the offset past the function
            // byte when they fail, while the error must name the byte where the command began.
            const qsizetype start = m_offset;
            std::optional<EscPosItem> item = byte == kEsc ? escCommand() : byte == kGs ? gsCommand() : std::nullopt;
            // Reading cannot go on after an unknown command: its parameter count is not known, so
            // the next byte could be a parameter or the start of text.
            if (!item) {
                decoding.error = QStringLiteral("cannot read the command at byte %1 (%2)")
                                     .arg(start)
                                     .arg(QString::fromLatin1(m_bytes.mid(start, 6).toHex(' ')));
                break;
            }
            // Follows the printer's own state: ESC @ puts table 0 back and ESC t selects a table
            // for the text after it. Text runs already in the list keep the table they were
            // decoded with.
            if (item->name == QStringLiteral("ESC @")) {
                m_codeTable = 0;
            } else if (item->name == QStringLiteral("ESC t")) {
                m_codeTable = item->args.isEmpty() ? 0 : static_cast<unsigned char>(item->args.at(0));
            }
            decoding.items.append(*item);
        }
        return decoding;
    }

private:
    // Takes the bytes up to the next command or the end of the job. Line feeds stay in the run,
    // and toText() splits on them later.
    EscPosItem textRun()
    {
        const qsizetype start = m_offset;
        while (m_offset < m_bytes.size() && !opensCommand(m_bytes[m_offset])) {
            ++m_offset;
        }
        EscPosItem item;
        item.kind = EscPosItem::Kind::Text;
        item.text = m_bytes.mid(start, m_offset - start);
        item.codeTable = m_codeTable;
        item.decoded = decodeCodeTable(item.text, m_codeTable);
        return item;
    }

    // A command of `name` whose introducer and function byte are behind the offset, taking `count`
    // parameter bytes; nothing when the job ends before them.
    std::optional<EscPosItem> fixed(const char* name, int count)
    {
        // A job cut off inside the parameters gives nothing, so no item ever holds fewer parameter
        // bytes than its command takes.
        if (m_offset + count > m_bytes.size()) {
            return std::nullopt;
        }
        EscPosItem item;
        item.name = QString::fromLatin1(name);
        item.args = m_bytes.mid(m_offset, count);
        m_offset += count;
        return item;
    }

    // The length of each command has to be exact, since one byte too few or too many would shift
    // everything read after it. ESC p, for example, takes three: the pin and the two pulse times.
    std::optional<EscPosItem> escCommand()
    {
        if (m_offset + 1 >= m_bytes.size()) {
            return std::nullopt;
        }
        const char function = m_bytes[m_offset + 1];
        // Steps over the introducer and the function byte, so that fixed() starts at the first
        // parameter.
        m_offset += 2;
        switch (function) {
        case '@':
            return fixed("ESC @", 0);
        case 't':
            return fixed("ESC t", 1);
        case 'a':
            return fixed("ESC a", 1);
        case 'E':
            return fixed("ESC E", 1);
        case '!':
            return fixed("ESC !", 1);
        case 'p':
            return fixed("ESC p", 3);
        default:
            return std::nullopt;
        }
    }

    std::optional<EscPosItem> gsCommand()
    {
        if (m_offset + 1 >= m_bytes.size()) {
            return std::nullopt;
        }
        const char function = m_bytes[m_offset + 1];
        m_offset += 2;
        switch (function) {
        case '!':
            return fixed("GS !", 1);
        case 'V': {
            if (m_offset >= m_bytes.size()) {
                return std::nullopt;
            }
            // Looks at the mode without consuming it, because it decides the length and fixed()
            // must still put it in the arguments.
            const auto mode = static_cast<unsigned char>(m_bytes[m_offset]);
            // Modes 0, 1 and their ASCII digits 48 and 49 cut at once and take one byte; the
            // others carry a feed amount as well. The bytes 1D 56 42 00 are mode 66 with feed 0,
            // so two parameters are read.
            const bool withFeed = !(mode == 0 || mode == 1 || mode == 48 || mode == 49);
            return fixed("GS V", withFeed ? 2 : 1);
        }
        case 'v':
            return raster();
        default:
            return std::nullopt;
        }
    }

    // The offset stands on the '0' after GS v. The mode follows it, then the width in bytes and
    // the height in rows, each as two bytes with the low one first, then the dots.
    std::optional<EscPosItem> raster()
    {
        if (m_offset + 5 > m_bytes.size() || m_bytes[m_offset] != '0') {
            return std::nullopt;
        }
        const auto at = [this](qsizetype index) { return static_cast<unsigned char>(m_bytes[index]); };
        // The width counts bytes, not dots: xL 48 and xH 0 give 48 bytes, or 384 dots. With yL 44
        // and yH 1 the height is 44 + 256 = 300 rows, so 14400 data bytes follow.
        const int bytesPerRow = at(m_offset + 2) | (at(m_offset + 3) << 8);
        const int rows = at(m_offset + 4) | (at(m_offset + 5) << 8);
        const qsizetype dataStart = m_offset + 6;
        // Widened before multiplying, as two 16-bit values can give more than an int holds.
        const qsizetype size = qsizetype(bytesPerRow) * rows;
        if (dataStart + size > m_bytes.size()) {
            return std::nullopt;
        }
        EscPosItem item;
        item.kind = EscPosItem::Kind::Raster;
        item.name = QStringLiteral("GS v0");
        item.args = m_bytes.mid(m_offset + 1, 5);
        QImage image(bytesPerRow * 8, rows, QImage::Format_Mono);
        // Colour 0 is white and colour 1 black, so the job's bits can be copied unchanged: a set
        // bit is a printed dot.
        image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        for (int y = 0; y < rows; ++y) {
            // Copied row by row because QImage pads each scan line to a multiple of four bytes,
            // while the job's rows are packed: rows of 3 bytes lie 4 apart in the image.
            std::memcpy(image.scanLine(y), m_bytes.constData() + dataStart + qsizetype(y) * bytesPerRow,
                        static_cast<size_t>(bytesPerRow));
        }
        item.image = image;
        m_offset = dataStart + size;
        return item;
    }

    const QByteArray& m_bytes;
    qsizetype m_offset = 0;
    int m_codeTable = 0;
};

// Gives one line for a command, such as "[ESC p 0 25 250] cash drawer kick". A command without a
// branch of its own shows just its name and parameters.
QString describe(const EscPosItem& item)
{
    const QString plain =
        QStringLiteral("[%1%2]").arg(item.name, item.args.isEmpty() ? QString() : u' ' + hexArgs(item.args));
    const auto arg = [&item](int index) {
        return index < item.args.size() ? static_cast<unsigned char>(item.args[index]) : 0;
    };
    if (item.name == QStringLiteral("ESC @")) {
        return plain + QStringLiteral(" initialise");
    }
    if (item.name == QStringLiteral("ESC t")) {
        return plain + QStringLiteral(" code table %1").arg(arg(0));
    }
    if (item.name == QStringLiteral("ESC a")) {
        return plain + (arg(0) == 1   ? QStringLiteral(" centre")
                        : arg(0) == 2 ? QStringLiteral(" right")
                                      : QStringLiteral(" left"));
    }
    if (item.name == QStringLiteral("ESC E")) {
        // The lowest bit alone decides: 1 and 49 switch bold on, 0 and 2 switch it off. toText()
        // applies the same test to its style.
        return plain + (arg(0) & 1 ? QStringLiteral(" bold on") : QStringLiteral(" bold off"));
    }
    if (item.name == QStringLiteral("ESC !") || item.name == QStringLiteral("GS !")) {
        return plain + QStringLiteral(" size");
    }
    if (item.name == QStringLiteral("ESC p")) {
        return plain + QStringLiteral(" cash drawer kick");
    }
    if (item.name == QStringLiteral("GS V")) {
        return plain + QStringLiteral(" cut");
    }
    if (item.kind == EscPosItem::Kind::Raster) {
        // Shows the size in dots in place of the raw parameters, which count the width in bytes.
        return QStringLiteral("[GS v0] raster of %1 x %2 dots").arg(item.image.width()).arg(item.image.height());
    }
    return plain;
}

}  // namespace

// Gives one character for each byte, so positions in the text match positions in the bytes. Byte
// 0x82, for example, is U+00E9 in table 0, U+201A in table 16 and U+FFFD in a table with no branch
// here.
QString decodeCodeTable(const QByteArray& bytes, int table)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        // Needed where char is signed: 0x82 would be negative there, pass the test for ASCII and
        // miss its table.
        const auto value = static_cast<unsigned char>(byte);
        if (value < 0x80) {
            text += QChar(static_cast<char16_t>(value));
        } else if (table == 0) {
            text += QChar(kPc437High[value - 0x80]);
        } else if (table == 16) {
            text += value < 0xA0 ? QChar(kWpc1252High[value - 0x80]) : QChar(static_cast<char16_t>(value));
        } else {
            text += QChar::ReplacementCharacter;
        }
    }
    return text;
}

EscPosDecoding decodeEscPos(const QByteArray& bytes)
{
    // Reader keeps a reference to the bytes, which is enough because it is gone when this
    // expression ends. A Reader that lived longer would need the bytes to outlive it.
    return Reader(bytes).read();
}

QByteArray packedRows(const QImage& image)
{
    // Rounds up to whole bytes: 384 dots take 48 bytes and 12 dots take 2.
    const int bytesPerRow = (image.width() + 7) / 8;
    QByteArray packed;
    packed.reserve(qsizetype(bytesPerRow) * image.height());
    // An image already in Format_Mono goes through as it is, and its colour table is not looked
    // at. A set bit therefore means black only if the image's own table makes colour 1 black.
    const QImage mono = image.format() == QImage::Format_Mono ? image : image.convertToFormat(QImage::Format_Mono);
    for (int y = 0; y < mono.height(); ++y) {
        // Takes just the used bytes of each scan line and so drops the padding QImage adds at its
        // end.
        packed.append(reinterpret_cast<const char*>(mono.constScanLine(y)), bytesPerRow);
    }
    return packed;
}

// Replays the items like a printer, holding the style in local variables and gathering text until
// a line feed. A job of "AB", a line feed, "C" and ESC E 1 gives "{left} AB", "{left} C (no line
// feed)" and "[ESC E 1] bold on".
QString EscPosDecoding::toText() const
{
    QStringList lines;
    bool centred = false;
    bool bold = false;
    int size = 0;
    QString pending;
    // Reads the style variables when it is called, so a line must be styled before a later command
    // changes them. Size 17 is written as "size 0x11".
    const auto styled = [&](const QString& line) {
        QStringList style;
        style.append(centred ? QStringLiteral("centre") : QStringLiteral("left"));
        if (bold) {
            style.append(QStringLiteral("bold"));
        }
        if (size != 0) {
            style.append(QStringLiteral("size 0x%1").arg(size, 2, 16, QLatin1Char('0')));
        }
        return QStringLiteral("{%1} %2").arg(style.join(u' '), line);
    };
    for (const EscPosItem& item : items) {
        if (item.kind == EscPosItem::Kind::Text) {
            pending += item.decoded;
            qsizetype end = 0;
            // Emits each finished line and leaves what follows the last line feed in pending.
            while ((end = pending.indexOf(u'\n')) >= 0) {
                lines.append(styled(pending.left(end)));
                pending.remove(0, end + 1);
            }
            continue;
        }
        // Text still open when a command arrives is written first, which keeps the lines in job
        // order and gives the text the style from before the command.
        if (!pending.isEmpty()) {
            lines.append(styled(pending) + QStringLiteral(" (no line feed)"));
            pending.clear();
        }
        lines.append(describe(item));
        const auto first = item.args.isEmpty() ? 0 : static_cast<unsigned char>(item.args[0]);
        if (item.name == QStringLiteral("ESC @")) {
            centred = false;
            bold = false;
            size = 0;
        } else if (item.name == QStringLiteral("ESC a")) {
            centred = first == 1;
        } else if (item.name == QStringLiteral("ESC E")) {
            bold = (first & 1) != 0;
        } else if (item.name == QStringLiteral("ESC !") || item.name == QStringLiteral("GS !")) {
            // Both size commands share one variable, so the later of them is the one shown.
            size = first;
        }
    }
    if (!pending.isEmpty()) {
        lines.append(styled(pending) + QStringLiteral(" (no line feed)"));
    }
    if (error) {
        lines.append(QStringLiteral("!! ") + *error);
    }
    // The closing line feed is added even when there are no lines, so an empty job gives a single
    // line feed.
    return lines.join(u'\n') + u'\n';
}

nlohmann::ordered_json EscPosDecoding::toJson() const
{
    // Made an array from the start, so a job without items gives [] and not null.
    auto list = nlohmann::ordered_json::array();
    for (const EscPosItem& item : items) {
        nlohmann::ordered_json entry;
        if (item.kind == EscPosItem::Kind::Text) {
            // A text entry holds the decoded text alone; its raw bytes and code table are not
            // written out.
            entry["text"] = item.decoded.toStdString();
            list.push_back(std::move(entry));
            continue;
        }
        entry["cmd"] = item.name.toStdString();
        auto args = nlohmann::ordered_json::array();
        for (const char byte : item.args) {
            args.push_back(static_cast<unsigned char>(byte));
        }
        entry["args"] = std::move(args);
        if (item.kind == EscPosItem::Kind::Raster) {
            entry["raster"] = {{"width", item.image.width()},
                               {"height", item.image.height()},
                               {"bits", packedRows(item.image).toHex().toStdString()}};
        }
        list.push_back(std::move(entry));
    }
    return list;
}

// Works in two passes: the first finds the widest raster and the sum of the heights, the second
// copies the rows. Rasters of 384 x 100 and 200 x 50 dots give an image of 384 x 150.
QImage EscPosDecoding::rasterImage() const
{
    int width = 0;
    int height = 0;
    for (const EscPosItem& item : items) {
        if (item.kind == EscPosItem::Kind::Raster) {
            width = std::max(width, item.image.width());
            height += item.image.height();
        }
    }
    if (width == 0 || height == 0) {
        return {};
    }
    QImage stacked(width, height, QImage::Format_Mono);
    stacked.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    // QImage does not clear new pixels. Filling with colour 0 makes the space to the right of a
    // narrower raster white.
    stacked.fill(0);
    int y = 0;
    for (const EscPosItem& item : items) {
        if (item.kind != EscPosItem::Kind::Raster) {
            continue;
        }
        const qsizetype rowBytes = (item.image.width() + 7) / 8;
        // y is not reset between items, so each raster starts on the row below the one before it.
        for (int row = 0; row < item.image.height(); ++row, ++y) {
            std::memcpy(stacked.scanLine(y), item.image.constScanLine(row), static_cast<size_t>(rowBytes));
        }
    }
    return stacked;
}

QString EscPosDecoding::plainText() const
{
    QString text;
    for (const EscPosItem& item : items) {
        if (item.kind == EscPosItem::Kind::Text) {
            // Joined with nothing between, so a word that a style command splits in two comes out
            // whole.
            text += item.decoded;
        }
    }
    return text;
}

QStringList EscPosDecoding::commandNames() const
{
    QStringList names;
    for (const EscPosItem& item : items) {
        // Leaves out text alone: a raster appears in the list as "GS v0".
        if (item.kind != EscPosItem::Kind::Text) {
            names.append(item.name);
        }
    }
    return names;
}

}  // namespace velbay::testprinter
