/*
 * Parses version strings into numbers to compare them, and turns the release document into an
 * AppRelease. Both sides of a comparison go through the same parser, so they follow the same
 * rules. mapReleaseDoc keeps the versions as text; they are parsed when updateAvailable or
 * updateRequired asks.
 */
#include "features/update/app_release.h"

#include <QList>

#include <algorithm>
#include <cstdint>

namespace velbay {
namespace {

QList<std::int64_t> versionParts(const QString& version)
{
    const qsizetype plus = version.indexOf(QLatin1Char('+'));
    const qsizetype minus = version.indexOf(QLatin1Char('-'));
    qsizetype end = version.size();
    // The earlier of the two marks wins: "0.2.91-rc+5" has "-" at 6 and "+" at 9, so six
    // characters stay and give 0, 2, 91.
    for (const qsizetype at : {plus, minus}) {
        if (at >= 0) {
            end = std::min(end, at);
        }
    }
    QList<std::int64_t> parts;
    for (const QString& part : version.left(end).split(QLatin1Char('.'))) {
        bool ok = false;
        const std::int64_t number = part.trimmed().toLongLong(&ok, 10);
        // A number too big for 64 bits fails to parse as well and counts as 0.
        parts.append(ok ? number : 0);
    }
    return parts;
}

QString textOf(const cloud::DocumentSnapshot& snapshot, const QString& key)
{
    const cloud::Value* value = snapshot.field(key);
    return value ? value->stringValue().value_or(QString()) : QString();
}

}  // namespace

int compareVersions(const QString& other)
{
    const QList<std::int64_t> mine = versionParts(appVersion);
    const QList<std::int64_t> theirs = versionParts(other);
    const qsizetype length = std::max(mine.size(), theirs.size());
    for (qsizetype i = 0; i < length; ++i) {
        // Parts compare as numbers, not text: 0.2.91 against 0.10 stops at the second part, where
        // 2 < 10 gives -1.
        const std::int64_t a = i < mine.size() ? mine[i] : 0;
        const std::int64_t b = i < theirs.size() ? theirs[i] : 0;
        if (a != b) {
            // The sign is what callers read; the difference itself may not fit an int.
            return a < b ? -1 : 1;
        }
    }
    return 0;
}

std::optional<AppRelease> mapReleaseDoc(const cloud::DocumentSnapshot& snapshot)
{
    if (!snapshot.exists) {
        return std::nullopt;
    }
    AppRelease release;
    release.latestVersion = textOf(snapshot, QStringLiteral("latestVersion"));
    if (release.latestVersion.isEmpty()) {
        return std::nullopt;
    }
    const cloud::Value* minVersion = snapshot.field(QStringLiteral("minVersion"));
    release.minVersion = minVersion && minVersion->stringValue() ? *minVersion->stringValue() : QStringLiteral("0.0.0");
    release.downloadUrl = textOf(snapshot, QStringLiteral("downloadUrl"));
    // Presence of the field decides, not its type: a value that is not text becomes an empty
    // checksum, which fails the installer's comparison instead of skipping it.
    if (snapshot.field(QStringLiteral("sha256"))) {
        release.sha256 = textOf(snapshot, QStringLiteral("sha256")).trimmed().toLower();
    }
    return release;
}

cloud::DocumentPath releaseDocument()
{
    return cloud::CollectionPath::root(QStringLiteral("app_config")).document(QStringLiteral("windows"));
}

}  // namespace velbay
