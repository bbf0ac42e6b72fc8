/*
 * Builds the addresses and keys the cloud clients use and composes request URLs from them. The
 * production set is filled from compile-time macros; the local set starts as a copy of it and
 * overwrites what differs, so whatever it leaves alone keeps its production value. A compile-time
 * switch picks the set, and the API key from the environment is applied last. The URL methods read
 * the fields at each call, but functionsBase is composed once, so changing the project or region
 * afterwards does not alter it.
 */
#include "core/cloud/cloud_settings.h"

#include <QUrl>

namespace velbay::cloud {
namespace {

// Values of the production project; a build for a real project passes its own with -D… definitions.
#ifndef VELBAY_CLOUD_PROJECT_ID
#define VELBAY_CLOUD_PROJECT_ID "velbay-pos"
#endif
#ifndef VELBAY_CLOUD_API_KEY
#define VELBAY_CLOUD_API_KEY ""
#endif
#ifndef VELBAY_CLOUD_FUNCTIONS_REGION
#define VELBAY_CLOUD_FUNCTIONS_REGION "europe-west1"
#endif
#ifndef VELBAY_CLOUD_FUNCTIONS_DOMAIN
#define VELBAY_CLOUD_FUNCTIONS_DOMAIN "cloudfunctions.net"
#endif

const char* const kLocalProjectId = "demo-velbay";
const char* const kLocalApiKey = "local-api-key";

QString withScheme(const QString& hostPort)
{
    return hostPort.contains(QStringLiteral("://")) ? hostPort : QStringLiteral("http://") + hostPort;
}

// Encodes "/", "?" and "&" too, so a value stays one path segment or one query value: "a/b"
// becomes "a%2Fb". The encoded bytes are plain ASCII, so reading them as Latin-1 loses nothing.
QString percent(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

}  // namespace

CloudSettings CloudSettings::production()
{
    CloudSettings settings;
    settings.projectId = QStringLiteral(VELBAY_CLOUD_PROJECT_ID);
    settings.apiKey = QStringLiteral(VELBAY_CLOUD_API_KEY);
    settings.functionsRegion = QStringLiteral(VELBAY_CLOUD_FUNCTIONS_REGION);
    settings.functionsDomain = QStringLiteral(VELBAY_CLOUD_FUNCTIONS_DOMAIN);
    settings.firestoreOrigin = QStringLiteral("https://firestore.googleapis.com");
    settings.identityToolkitBase = QStringLiteral("https://identitytoolkit.googleapis.com");
    settings.secureTokenBase = QStringLiteral("https://securetoken.googleapis.com");
    settings.functionsBase =
        QStringLiteral("https://%1-%2.%3").arg(settings.functionsRegion, settings.projectId, settings.functionsDomain);
    settings.shareLinkBase = QStringLiteral("https://wa.me/");
    return settings;
}

CloudSettings CloudSettings::local(const QString& firestoreHostPort, const QString& backendHostPort,
                                   const QString& projectId)
{
    CloudSettings settings = production();
    settings.projectId = projectId;
    settings.apiKey = QString::fromLatin1(kLocalApiKey);
    settings.firestoreOrigin = withScheme(firestoreHostPort);
    const QString backend = withScheme(backendHostPort);
    settings.identityToolkitBase = backend + QStringLiteral("/identitytoolkit.googleapis.com");
    settings.secureTokenBase = backend + QStringLiteral("/securetoken.googleapis.com");
    settings.functionsBase =
        backend + QLatin1Char('/') + percent(projectId) + QLatin1Char('/') + percent(settings.functionsRegion);
    settings.shareLinkBase = backend + QStringLiteral("/share/");
    settings.plainHttpAllowed = true;
    return settings;
}

CloudSettings CloudSettings::forBuild(const QProcessEnvironment& environment)
{
#ifdef VELBAY_USE_EMULATOR
    // scripts/cloud-start prints the VELBAY_TEST_* names; the others win when both are set.
    const auto value = [&environment](const char* name, const char* startScriptName, const QString& fallback) {
        const QString own = environment.value(QString::fromLatin1(name));
        // A variable set to an empty string counts as unset here, so the lookup goes on to the
        // start script's name and then to the fallback.
        if (!own.isEmpty()) {
            return own;
        }
        const QString started = environment.value(QString::fromLatin1(startScriptName));
        return started.isEmpty() ? fallback : started;
    };
    const QString defaultAddress = QStringLiteral("127.0.0.1:8080");
    CloudSettings settings =
        local(value("VELBAY_FIRESTORE_EMULATOR", "VELBAY_TEST_FIRESTORE", defaultAddress),
              value("VELBAY_LOCAL_BACKEND", "VELBAY_TEST_BACKEND", defaultAddress),
              value("VELBAY_CLOUD_PROJECT", "VELBAY_TEST_PROJECT", QString::fromLatin1(kLocalProjectId)));
#else
    CloudSettings settings = production();
#endif
    // Tests for presence, not for content: unlike the lookups above, a variable that is present
    // but empty replaces the key with an empty one.
    if (environment.contains(QStringLiteral("VELBAY_CLOUD_API_KEY"))) {
        settings.apiKey = environment.value(QStringLiteral("VELBAY_CLOUD_API_KEY"));
    }
    return settings;
}

QString CloudSettings::databaseName() const
{
    // The project id goes in as it is, because this is a resource name; documentsRoot
    // percent-encodes it for use in a URL.
    return QStringLiteral("projects/%1/databases/(default)").arg(projectId);
}

QString CloudSettings::documentsRoot() const
{
    return firestoreOrigin + QStringLiteral("/v1/projects/") + percent(projectId) +
           QStringLiteral("/databases/(default)/documents");
}

QString CloudSettings::signInWithCustomTokenUrl() const
{
    return identityToolkitBase + QStringLiteral("/v1/accounts:signInWithCustomToken?key=") + percent(apiKey);
}

QString CloudSettings::refreshTokenUrl() const
{
    return secureTokenBase + QStringLiteral("/v1/token?key=") + percent(apiKey);
}

QString CloudSettings::functionUrl(const QString& name) const
{
    return functionsBase + QLatin1Char('/') + percent(name);
}

}  // namespace velbay::cloud
