#pragma once

#include "core/cloud/document_store.h"

#include <QString>

#include <optional>

namespace velbay {

// The till's own version, shown in the version lines and compared with the published releases.
inline const QString appVersion = QStringLiteral("0.2.91");

// Compares appVersion with `other`: negative when the till is older, 0 when equal, positive when newer.
// Only the dotted numbers before the first "+" or "-" count; a part that is not a number counts as 0 and
// a missing part as 0, so "0.2.91-beta" equals "0.2.91" and "0.2.91.0" too.
int compareVersions(const QString& other);

// The published release, read from the document app_config/windows.
struct AppRelease {
    QString latestVersion;  // never empty
    QString minVersion;     // "0.0.0" when the document names none
    QString downloadUrl;    // may be empty: nothing to download then
    // The installer's SHA-256 in lower-case hex, when the document carries "sha256". A value that is not
    // 64 hex digits is kept as it is, so that it matches no download and nothing unchecked is started.
    std::optional<QString> sha256;

    // The till is older than the latest release.
    bool updateAvailable() const { return compareVersions(latestVersion) < 0; }
    // The till is older than the oldest release that may still be used.
    bool updateRequired() const { return compareVersions(minVersion) < 0; }

    friend bool operator==(const AppRelease&, const AppRelease&) = default;
};

// The release of a snapshot of the release document: none when the document is missing or has no
// usable "latestVersion" (missing, not text or empty).
std::optional<AppRelease> mapReleaseDoc(const cloud::DocumentSnapshot& snapshot);

// The document every till follows for its releases.
cloud::DocumentPath releaseDocument();

}  // namespace velbay
