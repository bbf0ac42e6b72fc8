#include "test-printer/escpos_decoder.h"

#include <cstring>

namespace velbay::testprinter {
namespace {

constexpr char kEsc = 0x1B;
constexpr char kGs = 0x1D;

// Bytes that open a command: a text run ends before them.
bool opensCommand(char byte)
{
    return byte == kEsc || byte == kGs || byte == 0x1C || byte == 0x10;
}

QString hexArgs(const QByteArray& args)
{
    QStringList parts;
    for (const char byte : args) {
        parts.append(QString::number(static_cast<unsigned char>(byte)));
    }
    return parts.join(u' ');
}

class Reader {
public:
    explicit Reader(const QByteArray& bytes) : m_bytes(bytes) {}

    EscPosDecoding read()
    {
        EscPosDecoding decoding;
        while (m_offset < m_bytes.size()) {
            const char byte = m_bytes[m_offset];
            if (!opensCommand(byte)) {
                decoding.items.append(textRun());
                continue;
            }
            const qsizetype start = m_offset;
            std::optional<EscPosItem> item = byte == kEsc ? escCommand() : byte == kGs ? gsCommand() : std::nullopt;
            if (!item) {
                decoding.error = QStringLiteral("cannot read the command at byte %1 (%2)")
                                     .arg(start)
                                     .arg(QString::fromLatin1(m_bytes.mid(start, 6).toHex(' ')));
                break;
            }
            decoding.items.append(*item);
        }
        return decoding;
    }

private:
    EscPosItem textRun()
    {
        const qsizetype start = m_offset;
        while (m_offset < m_bytes.size() && !opensCommand(m_bytes[m_offset])) {
            ++m_offset;
        }
        EscPosItem item;
        item.kind = EscPosItem::Kind::Text;
        item.text = m_bytes.mid(start, m_offset - start);
        return item;
    }

    // A command of `name` whose introducer and function byte are behind the offset, taking `count`
    // parameter bytes; nothing when the job ends before them.
    std::optional<EscPosItem> fixed(const char* name, int count)
    {
        if (m_offset + count > m_bytes.size()) {
            return std::nullopt;
        }
        EscPosItem item;
        item.name = QString::fromLatin1(name);
        item.args = m_bytes.mid(m_offset, count);
        m_offset += count;
        return item;
    }

    std::optional<EscPosItem> escCommand()
    {
        if (m_offset + 1 >= m_bytes.size()) {
            return std::nullopt;
        }
        const char function = m_bytes[m_offset + 1];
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
            const auto mode = static_cast<unsigned char>(m_bytes[m_offset]);
            const bool withFeed = !(mode == 0 || mode == 1 || mode == 48 || mode == 49);
            return fixed("GS V", withFeed ? 2 : 1);
        }
        case 'v':
            return raster();
        default:
            return std::nullopt;
        }
    }

    std::optional<EscPosItem> raster()
    {
        if (m_offset + 5 > m_bytes.size() || m_bytes[m_offset] != '0') {
            return std::nullopt;
        }
        const auto at = [this](qsizetype index) { return static_cast<unsigned char>(m_bytes[index]); };
        const int bytesPerRow = at(m_offset + 2) | (at(m_offset + 3) << 8);
        const int rows = at(m_offset + 4) | (at(m_offset + 5) << 8);
        const qsizetype dataStart = m_offset + 6;
        const qsizetype size = qsizetype(bytesPerRow) * rows;
        if (dataStart + size > m_bytes.size()) {
            return std::nullopt;
        }
        EscPosItem item;
        item.kind = EscPosItem::Kind::Raster;
        item.name = QStringLiteral("GS v0");
        item.args = m_bytes.mid(m_offset + 1, 5);
        QImage image(bytesPerRow * 8, rows, QImage::Format_Mono);
        image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        for (int y = 0; y < rows; ++y) {
            std::memcpy(image.scanLine(y), m_bytes.constData() + dataStart + qsizetype(y) * bytesPerRow,
                        static_cast<size_t>(bytesPerRow));
        }
        item.image = image;
        m_offset = dataStart + size;
        return item;
    }

    const QByteArray& m_bytes;
    qsizetype m_offset = 0;
};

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
        return QStringLiteral("[GS v0] raster of %1 x %2 dots").arg(item.image.width()).arg(item.image.height());
    }
    return plain;
}

}  // namespace

EscPosDecoding decodeEscPos(const QByteArray& bytes)
{
    return Reader(bytes).read();
}

QByteArray packedRows(const QImage& image)
{
    const int bytesPerRow = (image.width() + 7) / 8;
    QByteArray packed;
    packed.reserve(qsizetype(bytesPerRow) * image.height());
    const QImage mono = image.format() == QImage::Format_Mono ? image : image.convertToFormat(QImage::Format_Mono);
    for (int y = 0; y < mono.height(); ++y) {
        packed.append(reinterpret_cast<const char*>(mono.constScanLine(y)), bytesPerRow);
    }
    return packed;
}

QString EscPosDecoding::toText() const
{
    QStringList lines;
    bool centred = false;
    bool bold = false;
    int size = 0;
    QString pending;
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
            pending += QString::fromUtf8(item.text);
            qsizetype end = 0;
            while ((end = pending.indexOf(u'\n')) >= 0) {
                lines.append(styled(pending.left(end)));
                pending.remove(0, end + 1);
            }
            continue;
        }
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
            size = first;
        }
    }
    if (!pending.isEmpty()) {
        lines.append(styled(pending) + QStringLiteral(" (no line feed)"));
    }
    if (error) {
        lines.append(QStringLiteral("!! ") + *error);
    }
    return lines.join(u'\n') + u'\n';
}

nlohmann::ordered_json EscPosDecoding::toJson() const
{
    auto list = nlohmann::ordered_json::array();
    for (const EscPosItem& item : items) {
        nlohmann::ordered_json entry;
        if (item.kind == EscPosItem::Kind::Text) {
            entry["text"] = item.text.toStdString();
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
    stacked.fill(0);
    int y = 0;
    for (const EscPosItem& item : items) {
        if (item.kind != EscPosItem::Kind::Raster) {
            continue;
        }
        const qsizetype rowBytes = (item.image.width() + 7) / 8;
        for (int row = 0; row < item.image.height(); ++row, ++y) {
            std::memcpy(stacked.scanLine(y), item.image.constScanLine(row), static_cast<size_t>(rowBytes));
        }
    }
    return stacked;
}

QString EscPosDecoding::plainText() const
{
    QByteArray text;
    for (const EscPosItem& item : items) {
        if (item.kind == EscPosItem::Kind::Text) {
            text += item.text;
        }
    }
    return QString::fromUtf8(text);
}

QStringList EscPosDecoding::commandNames() const
{
    QStringList names;
    for (const EscPosItem& item : items) {
        if (item.kind != EscPosItem::Kind::Text) {
            names.append(item.name);
        }
    }
    return names;
}

}  // namespace velbay::testprinter
