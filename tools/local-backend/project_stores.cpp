/*
 * Keeps one document store per project, made on first use, and notes when a request last named
 * each project, so that background passes can pick the recent ones. The rest talks to the
 * Firestore emulator over plain HTTP: waiting for it to answer, wiping a project and deleting
 * single documents. The last two go through send, which turns any failure into a CloudError.
 */
#include "local-backend/project_stores.h"

#include "core/cloud/cloud_error.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTimer>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace velbay::backend {

ProjectStores::ProjectStores(QString firestoreHostPort, QNetworkAccessManager* network, StoreFactory factory)
    : m_firestoreHostPort(std::move(firestoreHostPort)), m_network(network), m_factory(std::move(factory))
{
}

ProjectStores::~ProjectStores() = default;

// Restarts the project's request timer, which is what projectIds measures its window against.
cloud::DocumentStore& ProjectStores::forProject(const QString& projectId)
{
    m_lastRequest[projectId].start();
    return forBackgroundWork(projectId);
}

cloud::DocumentStore& ProjectStores::forBackgroundWork(const QString& projectId)
{
    auto found = m_stores.find(projectId);
    if (found == m_stores.end()) {
        found = m_stores.emplace(projectId, m_factory(projectId)).first;
    }
    return *found->second;
}

QStringList ProjectStores::projectIds(std::optional<std::chrono::milliseconds> window) const
{
    QStringList ids;
    for (const auto& entry : m_stores) {
        const auto request = m_lastRequest.find(entry.first);
        // A project reached only by background work has no timer and is never recent. With a
        // window of 120000 ms, one last requested 90000 ms ago is listed.
        const bool recent = request != m_lastRequest.end() && !request->second.hasExpired(window ? window->count() : 0);
        if (!window || recent) {
            ids.append(entry.first);
        }
    }
    return ids;
}

QCoro::Task<void> ProjectStores::waitUntilReachable(std::chrono::milliseconds limit)
{
    // The deadline is looked at only after a failed attempt, so even a limit of 0 makes one
    // request, and the wait can overrun the limit by a pause and an attempt.
    const QDeadlineTimer deadline(limit);
    while (true) {
        QNetworkRequest request{QUrl(QStringLiteral("http://%1/").arg(m_firestoreHostPort))};
        request.setTransferTimeout(2'000);
        std::unique_ptr<QNetworkReply> reply(co_await m_network->get(request));
        if (reply->error() == QNetworkReply::NoError) {
            co_return;
        }
        if (deadline.hasExpired()) {
            throw cloud::CloudError(
                cloud::codes::Unavailable,
                QStringLiteral("The Firestore emulator at %1 does not answer.").arg(m_firestoreHostPort));
        }
        QTimer pause;
        pause.setSingleShot(true);
        pause.start(250);
        co_await pause;
    }
}

// Removes the emulator's documents only: the store and the request timer stay, so projectIds still
// lists the project. Passes that remember movement paths need their forgetProject as well, or a
// reused path would be skipped.
QCoro::Task<void> ProjectStores::wipe(QString projectId)
{
    const QByteArray noBearer;
    co_await send(QStringLiteral("wipe project ") + projectId, "DELETE",
                  QStringLiteral("http://%1/emulator/v1/projects/%2/databases/(default)/documents")
                      .arg(m_firestoreHostPort, QString::fromLatin1(QUrl::toPercentEncoding(projectId))),
                  noBearer);
}

QCoro::Task<void> ProjectStores::deleteDocument(QString projectId, cloud::DocumentPath path)
{
    QStringList encoded;
    for (const auto& segment : path.segments()) {
        // Each segment is encoded on its own, so a slash within one becomes %2F and only the
        // joining slashes separate segments.
        encoded.append(QString::fromLatin1(QUrl::toPercentEncoding(segment)));
    }
    // The emulator takes the bearer "owner" as an administrator, past the security rules.
    // Documents in subcollections below the path stay.
    co_await send(QStringLiteral("delete ") + path.toString(), "DELETE",
                  QStringLiteral("http://%1/v1/projects/%2/databases/(default)/documents/%3")
                      .arg(m_firestoreHostPort, QString::fromLatin1(QUrl::toPercentEncoding(projectId)),
                           encoded.join(QLatin1Char('/'))),
                  "Bearer owner");
}

QCoro::Task<void> ProjectStores::send(QString what, QByteArray verb, QString url, QByteArray bearer)
{
    QNetworkRequest request{QUrl(url)};
    // Generous: a wipe or a seed of a test's project must not fail because the emulator paused on a busy
    // machine (pauses of 20-25 s were seen on two loaded cores).
    request.setTransferTimeout(120'000);
    if (!bearer.isEmpty()) {
        request.setRawHeader("Authorization", bearer);
    }
    std::unique_ptr<QNetworkReply> reply(co_await m_network->sendCustomRequest(request, verb));
    // Without an HTTP response the attribute is empty and reads as 0, which is reported as
    // Unavailable rather than mapped from a status.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        throw cloud::CloudError(
            status == 0 ? cloud::codes::Unavailable : cloud::codeFromHttpStatus(status),
            QStringLiteral("The Firestore emulator refused to %1 (HTTP %2).").arg(what).arg(status));
    }
}

}  // namespace velbay::backend
