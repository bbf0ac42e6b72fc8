#pragma once

#include "core/cloud/bearer_source.h"
#include "core/cloud/cloud_http.h"
#include "core/cloud/cloud_settings.h"
#include "core/cloud/document_store.h"
#include "core/platform/clock.h"

#include <QObject>
#include <QPointer>

#include <nlohmann/json.hpp>

class QNetworkAccessManager;

namespace velbay::cloud {

// The document store over the Firestore REST v1 API. Listeners poll (REST has no push channel) and
// deliver only when a document's existence or update time changed.
class FirestoreDocumentStore : public QObject, public DocumentStore {
    Q_OBJECT
public:
    // `network` must outlive the store. `bearer` (nullable: requests go without a bearer) must too;
    // normally it is the AuthClient, or FixedBearer("owner") for admin access to the emulator.
    // Listeners wait between polls on `clock` (must outlive the store; none = the system clock).
    FirestoreDocumentStore(CloudSettings settings, QNetworkAccessManager* network, BearerSource* bearer,
                           Clock* clock = nullptr, QObject* parent = nullptr);
    ~FirestoreDocumentStore() override;

    QCoro::Task<DocumentSnapshot> get(DocumentPath path, Deadline deadline = {}) override;
    QCoro::Task<QList<DocumentSnapshot>> query(Query query, Deadline deadline = {}) override;
    QCoro::Task<void> queryInPages(Query query, int pageSize, PageCallback onPage, Deadline deadline = {}) override;
    QCoro::Task<void> set(DocumentPath path, Map data, Deadline deadline = {}) override;
    QCoro::Task<void> merge(DocumentPath path, Map data, Deadline deadline = {}) override;
    QCoro::Task<QString> add(CollectionPath collection, Map data, Deadline deadline = {}) override;
    QCoro::Task<QList<Timestamp>> commit(QList<Write> writes, Deadline deadline = {}) override;
    QCoro::Task<QList<DocumentSnapshot>> getAll(QList<DocumentPath> paths, Deadline deadline = {}) override;
    QCoro::Task<bool> runTransaction(DocumentPath path, TransactionBody decide, Deadline deadline = {}) override;
    ListenerHandle listenDocument(DocumentPath path, std::chrono::milliseconds interval, DocumentCallback onSnapshot,
                                  ErrorCallback onError = {}) override;
    ListenerHandle listenQuery(Query query, std::chrono::milliseconds interval, QueryCallback onSnapshot,
                               ErrorCallback onError = {}) override;

    static constexpr int kMaxBatchWrites = 500;
    // Names per batched read request; more are read in several requests.
    static constexpr int kMaxBatchReads = 500;
    static constexpr int kMaxTransactionAttempts = 5;

private:
    // One REST call with the bearer; a 401 refreshes the token once and tries again. Answers a 2xx
    // answer (and a 404 when allowMissing), throws CloudError otherwise. With onBodyPiece, a 2xx
    // answer's body goes to it as it arrives (see HttpRequest).
    QCoro::Task<HttpAnswer> send(QByteArray verb, QString url, nlohmann::json body, std::chrono::milliseconds deadline,
                                 bool allowMissing = false, BodySink onBodyPiece = {});
    // The same with the body already encoded (none: a request without a body).
    QCoro::Task<HttpAnswer> sendEncoded(QByteArray verb, QString url, std::optional<QByteArray> body,
                                        std::chrono::milliseconds deadline, bool allowMissing = false,
                                        BodySink onBodyPiece = {});
    // The same with the answer's body parsed.
    struct RestResult {
        int status = 0;
        nlohmann::json body;
    };
    QCoro::Task<RestResult> rest(QByteArray verb, QString url, nlohmann::json body, std::chrono::milliseconds deadline,
                                 bool allowMissing = false);
    QCoro::Task<RestResult> restEncoded(QByteArray verb, QString url, std::optional<QByteArray> body,
                                        std::chrono::milliseconds deadline, bool allowMissing = false);
    QCoro::Task<void> pollDocument(QPointer<QObject> alive, DocumentPath path, std::chrono::milliseconds interval,
                                   DocumentCallback onSnapshot, ErrorCallback onError);
    QCoro::Task<void> pollQuery(QPointer<QObject> alive, Query query, std::chrono::milliseconds interval,
                                QueryCallback onSnapshot, ErrorCallback onError);
    std::chrono::milliseconds limitOf(const Deadline& deadline) const;
    QString queryUrl(const Query& query) const;
    QString documentUrl(const DocumentPath& path) const;

    CloudSettings m_settings;
    QPointer<QNetworkAccessManager> m_network;
    BearerSource* m_bearer;
    SystemClock m_systemClock;
    Clock& m_clock;
};

}  // namespace velbay::cloud
