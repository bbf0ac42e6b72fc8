/*
 * Finds where the local cloud listens and makes project ids for tests. Each setting is looked up
 * in the environment first and then in the env file, which is read again on every localCloud()
 * call. Only the Firestore address decides whether there is a cloud at all.
 */
#include "support/local_cloud.h"

#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace velbay::test {
namespace {

bool splitHostPort(const QString& value, QString& host, int& port)
{
    const int colon = value.lastIndexOf(QLatin1Char(':'));
    // Rejects a value with no colon or no host, leaving host and port as they were.
    if (colon <= 0) {
        return false;
    }
    bool ok = false;
    port = value.mid(colon + 1).toInt(&ok);
    host = value.left(colon);
    return ok && port > 0;
}

QHash<QString, QString> readEnvFile()
{
    QHash<QString, QString> values;
    QFile file(QStringLiteral(VELBAY_TEST_CLOUD_ENV_FILE));
    // A missing file is no error, as the environment alone may name the cloud.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return values;
    }
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && !line.startsWith(QLatin1Char('#'))) {
            QString value = line.mid(equals + 1);
            if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'))) {
                value = value.mid(1, value.size() - 2);
            }
            // A line such as export A="b" is stored as A with the value b; a later line for the
            // same key replaces it.
            values.insert(line.left(equals).remove(QStringLiteral("export ")).trimmed(), value);
        }
    }
    return values;
}

}  // namespace

std::optional<LocalCloud> localCloud()
{
    const auto fromFile = readEnvFile();
    const auto value = [&](const char* key) {
        const QString fromEnvironment = qEnvironmentVariable(key);
        // A variable set to an empty string counts as unset and falls back to the file.
        return fromEnvironment.isEmpty() ? fromFile.value(QString::fromLatin1(key)) : fromEnvironment;
    };
    LocalCloud cloud;
    if (!splitHostPort(value("VELBAY_TEST_FIRESTORE"), cloud.firestoreHost, cloud.firestorePort)) {
        return std::nullopt;
    }
    // The result is ignored because the back end is optional: its port then stays 0.
    splitHostPort(value("VELBAY_TEST_BACKEND"), cloud.backendHost, cloud.backendPort);
    cloud.adminKey = value("VELBAY_TEST_ADMIN_KEY");
    cloud.demoProjectId = value("VELBAY_TEST_PROJECT");
    return cloud;
}

QString uniqueProjectId(const QString& testName)
{
    QString name = testName.toLower();
    name.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
    // "RejectsWrongPinTwice" ends up as "rejectswrongpint", which keeps the whole id to at most 28
    // characters.
    name = name.left(16);
    return QStringLiteral("t-%1-%2").arg(name).arg(QRandomGenerator::global()->generate() % 1000000000u);
}

}  // namespace velbay::test
