#include "core/diag/diag_log.h"

#include "core/utils/datetime.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <chrono>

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
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::system_clock::now().time_since_epoch())
                                .count();
        QFile file(diagLogPath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            return;
        }
        file.write((diagTimestamp(micros) + QStringLiteral("  ") + event + QLatin1Char('\n')).toUtf8());
        file.flush();
    } catch (...) {
        // The log must never disturb the sign-in it describes.
    }
}

}  // namespace velbay
