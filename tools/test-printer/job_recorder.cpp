/*
 * Stores each print job under a running number, as raw bytes and as decoded output. The
 * constructor finds the highest number already in the folder, and record() counts on from there.
 */
#include "test-printer/job_recorder.h"

#include "test-printer/escpos_decoder.h"

#include <QFile>

namespace velbay::testprinter {
namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
    }
}

}  // namespace

JobRecorder::JobRecorder(const QString& directory) : m_directory(directory)
{
    m_directory.mkpath(QStringLiteral("."));
    // Numbering goes on after the jobs of an earlier run in the same folder.
    const QStringList earlier = m_directory.entryList({QStringLiteral("*.bin")}, QDir::Files, QDir::Name);
    for (const QString& name : earlier) {
        // The number is the part before the first dash: "0012-9110.bin" gives 12, and a name
        // without a number gives 0. The maximum is taken because names sort as text, where
        // "10000-" comes before "9999-".
        m_count = std::max(m_count, name.section(u'-', 0, 0).toInt());
    }
}

QString JobRecorder::safeFileName(const QString& source)
{
    QString safe;
    for (const QChar c : source) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                           c == u'_' || c == u'-' || c == u'.';
        safe.append(plain ? c : u'_');
    }
    // Guards against an empty name and against one that starts with a dot, such as "..".
    if (safe.isEmpty() || safe.startsWith(u'.')) {
        safe.prepend(u'_');
    }
    return safe.left(80);
}

QString JobRecorder::record(const QByteArray& bytes, const QString& source)
{
    ++m_count;
    const QString stem =
        m_directory.filePath(QStringLiteral("%1-%2").arg(m_count, 4, 10, QLatin1Char('0')).arg(safeFileName(source)));
    // Written before decoding, so the exact bytes are saved whatever the decoder makes of them.
    writeFile(stem + QStringLiteral(".bin"), bytes);
    const EscPosDecoding decoding = decodeEscPos(bytes);
    writeFile(stem + QStringLiteral(".txt"), decoding.toText().toUtf8());
    const QImage raster = decoding.rasterImage();
    if (!raster.isNull()) {
        raster.save(stem + QStringLiteral(".png"), "PNG");
    }
    return stem + QStringLiteral(".bin");
}

}  // namespace velbay::testprinter
