#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <chrono>

namespace velbay::cloud {

// How often a live listener polls. Callers pick the interval that fits what they watch.
struct PollIntervals {
    std::chrono::milliseconds relays{3'000};           // kitchen/bill relays, incoming orders
    std::chrono::milliseconds presence{10'000};        // the cashier's open shifts
    std::chrono::milliseconds configDocument{30'000};  // branch and receipt documents
    std::chrono::milliseconds standard{10'000};        // everything else
    std::chrono::milliseconds release{300'000};        // the release document
};

// Where the cloud services are and how the clients talk to them. Every address is a setting: the
// production set, or (with the build-time switch VELBAY_USE_EMULATOR) the local set, i.e. the
// Firestore emulator for documents and our local back end for auth and functions.
struct CloudSettings {
    QString projectId;
    QString apiKey;
    QString functionsRegion;
    QString functionsDomain;

    // "https://firestore.googleapis.com" or "http://127.0.0.1:PORT" (no trailing slash).
    QString firestoreOrigin;
    // Prefix of "/v1/accounts:signInWithCustomToken?key=…".
    QString identityToolkitBase;
    // Prefix of "/v1/token?key=…".
    QString secureTokenBase;
    // Prefix of "/{functionName}".
    QString functionsBase;

    // Where a shared receipt is sent: the messaging service's share address, ending in "/"; the receipt
    // follows as "?text=…". The local set's stand-in is on the loopback back end, hence plain http there.
    QString shareLinkBase;
    // Whether addresses the till hands out (the share link) may be plain http: only in the local set.
    bool plainHttpAllowed = false;

    // The limit of a call whose caller gives none.
    std::chrono::milliseconds defaultDeadline{20'000};
    PollIntervals pollIntervals;

    // The production set, from the values this build was configured with.
    static CloudSettings production();
    // The local set: the Firestore emulator at firestoreHostPort ("127.0.0.1:PORT") and our local back
    // end at backendHostPort, serving auth at {base}/identitytoolkit.googleapis.com/… and
    // {base}/securetoken.googleapis.com/…, and functions at {base}/{projectId}/{region}/{name}.
    static CloudSettings local(const QString& firestoreHostPort, const QString& backendHostPort,
                               const QString& projectId);
    // The set the build-time switch selects. The local ports are chosen when the local cloud starts, so
    // they come from the environment: VELBAY_FIRESTORE_EMULATOR and VELBAY_LOCAL_BACKEND (host:port),
    // VELBAY_CLOUD_PROJECT (project id), else the VELBAY_TEST_FIRESTORE, VELBAY_TEST_BACKEND and
    // VELBAY_TEST_PROJECT that scripts/cloud-start prints. VELBAY_CLOUD_API_KEY overrides the API key
    // in either set.
    static CloudSettings forBuild(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

    QString documentsRoot() const;  // {origin}/v1/projects/{p}/databases/(default)/documents
    QString databaseName() const;   // projects/{p}/databases/(default)
    QString signInWithCustomTokenUrl() const;
    QString refreshTokenUrl() const;
    QString functionUrl(const QString& name) const;
};

}  // namespace velbay::cloud
