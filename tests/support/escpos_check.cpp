#include "support/escpos_check.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace velbay::test {

namespace {

// CI services set CI to "true", "1", "yes" or their own words; only an unset, empty or plainly false value
// means a developer's machine, where a missing checker is a reason to skip.
bool underCi()
{
    const QString value = qEnvironmentVariable("CI").trimmed().toLower();
    return !value.isEmpty() && value != QStringLiteral("false") && value != QStringLiteral("0") &&
           value != QStringLiteral("no") && value != QStringLiteral("off");
}

}  // namespace

std::optional<nlohmann::json> decodeWithNpos(const QByteArray& job)
{
    return decodeWithNposIn(QStringLiteral(VELBAY_ESCPOS_CHECK_DIR), job);
}

std::optional<nlohmann::json> decodeWithNposIn(const QString& checkerDir, const QByteArray& job)
{
    const QDir checker(checkerDir);
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    const bool installed = !node.isEmpty() &&
                           QFile::exists(checker.filePath(QStringLiteral("node_modules/npos/package.json"))) &&
                           QFile::exists(checker.filePath(QStringLiteral("node_modules/iconv-lite/package.json")));
    if (!installed) {
        if (underCi()) {
            throw std::runtime_error("the ESC/POS checker is not installed in " + checkerDir.toStdString() +
                                     " (scripts/install-deps installs it); under CI it must run");
        }
        return std::nullopt;
    }
    QTemporaryFile file;
    if (!file.open() || file.write(job) != job.size()) {
        return std::nullopt;
    }
    file.flush();
    QProcess process;
    process.start(node, {checker.filePath(QStringLiteral("decode.js")), file.fileName()});
    if (!process.waitForFinished(60'000) || process.exitCode() != 0) {
        throw std::runtime_error("decode.js failed: " + process.readAllStandardError().toStdString());
    }
    return nlohmann::json::parse(process.readAllStandardOutput().toStdString());
}

}  // namespace velbay::test
