#include "core/diag/diag_log.h"

#include "core/platform/private_file.h"
#include "core/utils/datetime.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <memory>
#include <mutex>

namespace velbay {

QString diagLogPath()
{
    QString folder = qEnvironmentVariable("TEMP");
    if (folder.isEmpty()) {
        folder = qEnvironmentVariable("TMP");
    }
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
    }
    return QDir(folder).filePath(QStringLiteral("orvane_diag.log"));
}

QString diagTimestamp(std::int64_t microsSinceEpoch)
{
    const std::int64_t ms = floorMicrosToMs(microsSinceEpoch);
    const auto micros = static_cast<int>(microsSinceEpoch - ms * 1000);
    QString text = QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (micros != 0) {
        text += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
    }
    return text;
}

void diagLog(const QString& event)
{
    try {
        const auto micros =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        const QByteArray line = (diagTimestamp(micros) + QStringLiteral("  ") + event + QLatin1Char('\n')).toUtf8();

        // The folder is shared with every user of the computer. When the log's name there is taken by
        // something that is not a plain file of ours, the lines go to a new file of our own beside it,
        // kept for the rest of the run.
        static std::mutex mutex;
        static QString refusedPath;
        static QString freshPath;
        const std::lock_guard lock(mutex);
        const QString path = diagLogPath();
        std::unique_ptr<QFile> file;
        if (path != refusedPath) {
            file = openPrivateFileToAppend(path);
            const QFileInfo taken(path);
            if (!file && (taken.exists() || taken.isSymLink())) {
                refusedPath = path;
                freshPath.clear();
            }
        }
        if (!file && path == refusedPath) {
            if (!freshPath.isEmpty()) {
                file = openPrivateFileToAppend(freshPath);
            }
            if (!file) {
                freshPath =
                    createFreshPrivateFile(QFileInfo(path).absolutePath(), QStringLiteral("orvane_diag-XXXXXX.log"));
                file = freshPath.isEmpty() ? nullptr : openPrivateFileToAppend(freshPath);
            }
        }
        if (!file) {
            return;
        }
        file->write(line);
        file->flush();
    } catch (...) {
        // The log must never disturb the sign-in it describes.
    }
}

}  // namespace velbay
