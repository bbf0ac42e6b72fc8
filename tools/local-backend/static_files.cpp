/*
 * Answers requests for files below one root folder and hashes the installer kept there. serve()
 * first refuses odd segment names, then resolves the real path and compares it with the root, and
 * reads the file last. Each kind of miss gets the same reply, so a refused name looks like an
 * absent file.
 */
#include "local-backend/static_files.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace velbay::backend {
namespace {

QByteArray contentTypeOf(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("png")) {
        return "image/png";
    }
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) {
        return "image/jpeg";
    }
    return "application/octet-stream";
}

}  // namespace

const QString StaticFiles::kInstallerName = QStringLiteral("OrvanePOSSetup.exe");

StaticFiles::StaticFiles(QString rootDirectory) : m_root(std::move(rootDirectory)) {}

HttpReply StaticFiles::serve(const QStringList& segments) const
{
    const auto notFound = errorReply(QStringLiteral("not-found"), QStringLiteral("No such file."));
    // Only plain names: nothing that could climb out of the folder.
    for (const auto& segment : segments) {
        if (segment.isEmpty() || segment.startsWith(QLatin1Char('.')) || segment.contains(QLatin1Char('/')) ||
            segment.contains(QLatin1Char('\\'))) {
            return notFound;
        }
    }
    if (segments.isEmpty()) {
        return notFound;
    }
    const QString path = m_root.filePath(segments.join(QLatin1Char('/')));
    // canonicalFilePath() follows symbolic links and is empty for a missing file, so a link that
    // leads out of the root fails the prefix test below.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QString root = m_root.canonicalPath();
    // The added slash keeps a sibling folder out: with the root /srv/static, /srv/static-old/a.png
    // does not match.
    if (canonical.isEmpty() || root.isEmpty() || !canonical.startsWith(root + QLatin1Char('/')) ||
        !QFileInfo(canonical).isFile()) {
        return notFound;
    }
    QFile file(canonical);
    if (!file.open(QIODevice::ReadOnly)) {
        return notFound;
    }
    return HttpReply::bytes(200, contentTypeOf(canonical), file.readAll());
}

QString StaticFiles::installerSha256() const
{
    QFile file(m_root.filePath(kInstallerName));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reads from the device piece by piece, so a large installer is not held in memory whole.
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

}  // namespace velbay::backend
