#pragma once

#include "core/cloud/document_store.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace velbay::backend {

// The Firestore emulator as the back end sees it: one document store per project, each with the
// emulator's admin access (rules bypassed), and the emulator's own wipe of a project.
class ProjectStores {
public:
    using StoreFactory = std::function<std::unique_ptr<cloud::DocumentStore>(const QString& projectId)>;

    // `firestoreHostPort` is "127.0.0.1:PORT"; `network` must outlive this.
    ProjectStores(QString firestoreHostPort, QNetworkAccessManager* network, StoreFactory factory);
    ~ProjectStores();

    // The store of a project a request names; the request also marks the project as in use.
    cloud::DocumentStore& forProject(const QString& projectId);
    // The same store for the back end's own background work, which does not mark the project in use.
    cloud::DocumentStore& forBackgroundWork(const QString& projectId);
    // Every project asked for so far (the projects this back end serves), or only those a request named
    // within the last `window`.
    QStringList projectIds(std::optional<std::chrono::milliseconds> window = std::nullopt) const;

    // Waits until the emulator answers (it may still be starting); throws CloudError "unavailable"
    // when it has not answered within `limit`.
    QCoro::Task<void> waitUntilReachable(std::chrono::milliseconds limit);

    // Deletes every document of the project. Throws CloudError when the emulator refuses or is gone.
    QCoro::Task<void> wipe(QString projectId);
    // Deletes one document (the tills never delete, so the store has no such call; tests do).
    QCoro::Task<void> deleteDocument(QString projectId, cloud::DocumentPath path);

private:
    QCoro::Task<void> send(QString what, QByteArray verb, QString url, QByteArray bearer);

    QString m_firestoreHostPort;
    QNetworkAccessManager* m_network;
    StoreFactory m_factory;
    std::map<QString, std::unique_ptr<cloud::DocumentStore>> m_stores;
    std::map<QString, QElapsedTimer> m_lastRequest;
};

}  // namespace velbay::backend
