#include "core/cloud/firestore_store.h"

#include "core/cloud/firestore_codec.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QDeadlineTimer>
#include <QHash>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QSet>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>
#include <string>

namespace velbay::cloud {
namespace {

using std::chrono::milliseconds;

QString encodedPath(const QStringList& segments)
{
    QStringList encoded;
    encoded.reserve(segments.size());
    for (const QString& segment : segments) {
        encoded.append(QString::fromLatin1(QUrl::toPercentEncoding(segment)));
    }
    return encoded.join(QLatin1Char('/'));
}

milliseconds remaining(const QDeadlineTimer& timer)
{
    return milliseconds{std::max<qint64>(timer.remainingTime(), 0)};
}

CloudError cancelled()
{
    return CloudError(codes::Cancelled, QStringLiteral("The document store was closed."));
}

// Errors after which a listener gives up: asking again cannot help.
bool endsListener(const QString& code)
{
    return code == codes::InvalidArgument || code == codes::FailedPrecondition || code == codes::NotFound ||
           code == codes::AlreadyExists || code == codes::Cancelled;
}

// Refusals of the caller's identity. They last only as long as that identity: a till signed in offline
// polls without one until its cloud session comes back, and a refreshed token is let in again.
bool refusesTheCaller(const QString& code)
{
    return code == codes::PermissionDenied || code == codes::Unauthenticated;
}

DocumentSnapshot missingSnapshot(DocumentPath path)
{
    DocumentSnapshot snapshot;
    snapshot.path = std::move(path);
    return snapshot;
}

// What a listener does after a failed poll: a passing failure is retried at the next poll, unheard; a
// refusal reaches the error callback once and is asked again at every poll, so that the listener comes
// back by itself when the caller is let in; anything else stops the listener and reaches its error
// callback once.
enum class AfterFailure { pollAgain, refused, stopped };

AfterFailure afterFailure(QPointer<QObject>& alive, const DocumentStore::ErrorCallback& onError,
                          std::exception_ptr failure, bool alreadyRefused)
{
    if (!alive) {
        return AfterFailure::stopped;
    }
    std::optional<CloudError> lasting;
    std::optional<CloudError> refusal;
    try {
        std::rethrow_exception(failure);
    } catch (const CloudError& error) {
        if (!refusesTheCaller(error.code()) && !endsListener(error.code())) {
            return AfterFailure::pollAgain;
        }
        (refusesTheCaller(error.code()) ? refusal : lasting) = error;
    } catch (const std::exception&) {
        // A broken answer or a failing callback: polling on would only repeat it.
        lasting = CloudError(codes::Internal, QStringLiteral("The listener stopped after an unexpected error."));
    }
    if (refusal) {
        if (!alreadyRefused && onError) {
            onError(*refusal);  // may stop the listener
        }
        return alive ? AfterFailure::refused : AfterFailure::stopped;
    }
    delete alive.data();
    if (onError) {
        onError(*lasting);
    }
    return AfterFailure::stopped;
}

// The pause before attempt `failedAttempt` + 1: random up to 100 ms × 2^attempt, so 0.2 s, 0.4 s, …
milliseconds transactionBackoff(int failedAttempt)
{
    const int ceiling = 100 << std::min(failedAttempt, 6);
    return milliseconds{20 + QRandomGenerator::global()->bounded(ceiling)};
}

// Runs `decode` (an answer's decoding: tens of milliseconds for a long one) on a worker thread.
QCoro::Task<QList<DocumentSnapshot>> decodeOffTheLoop(std::function<QList<DocumentSnapshot>()> decode)
{
    using Decoded = std::pair<QList<DocumentSnapshot>, std::exception_ptr>;
    // The documents wait in `slot` and are moved out, not kept in the future as well: a future's copy is
    // let go of on the event loop, after the page's reader has let go of its own on its thread, and freeing
    // a page of 500 documents there holds up a frame. For the same reason `run` is handed over, not copied:
    // the worker's job is then the only holder of the text it decodes, which is freed on its thread.
    auto slot = std::make_shared<Decoded>();
    auto run = [decode = std::move(decode), slot] {
        try {
            slot->first = decode();
        } catch (...) {
            slot->second = std::current_exception();
        }
    };
    // Named, not awaited as a temporary: GCC 12 destroys such a temporary twice.
    QFuture<void> decoding = QtConcurrent::run(std::move(run));
    co_await decoding;
    if (slot->second) {
        std::rethrow_exception(slot->second);
    }
    co_return std::move(slot->first);
}

// Commits of more writes than this are encoded on a worker thread; a short one is encoded at once, so that
// its request leaves before any made after it, as it always did.
constexpr qsizetype kEncodeOffTheLoopWrites = 50;

// A commit's request body, {"writes": [...]}. Each write is let go once it is encoded, so a commit on its
// way holds its body and not its writes as well.
QByteArray encodeCommitBody(const QString& databaseName, QList<Write>& writes)
{
    std::string body = R"({"writes":[)";
    for (qsizetype i = 0; i < writes.size(); ++i) {
        if (i > 0) {
            body += ',';
        }
        body += firestore::encodeWrite(databaseName, writes[i]).dump();
        writes[i] = Write();
    }
    body += "]}";
    return QByteArray::fromStdString(body);
}

// The body of a long commit made on a worker thread: hundreds of writes of whole order documents take a
// tenth of a second to encode, which the event loop must not wait for.
QCoro::Task<QByteArray> encodeCommitOffTheLoop(QString databaseName, QList<Write> writes)
{
    if (writes.size() <= kEncodeOffTheLoopWrites) {
        co_return encodeCommitBody(databaseName, writes);
    }
    using Encoded = std::pair<QByteArray, std::exception_ptr>;
    const auto held = std::make_shared<QList<Write>>(std::move(writes));
    const auto run = [databaseName, held]() -> Encoded {
        try {
            return {encodeCommitBody(databaseName, *held), nullptr};
        } catch (...) {
            return {{}, std::current_exception()};
        }
    };
    // Named, not awaited as a temporary: GCC 12 destroys such a temporary twice.
    QFuture<Encoded> encoding = QtConcurrent::run(run);
    Encoded encoded = co_await encoding;
    if (encoded.second) {
        std::rethrow_exception(encoded.second);
    }
    co_return std::move(encoded.first);
}

// Waits one poll interval; a listener stopped meanwhile ends the wait at once.
QCoro::Task<void> sleepUnlessStopped(Clock& clock, milliseconds interval, QPointer<QObject> alive)
{
    if (!alive) {
        co_return;
    }
    detail::ClockWaiter waiter;
    const auto timer = clock.startTimer(interval.count(), false, [&waiter] { emit waiter.fired(); });
    QObject::connect(alive.data(), &QObject::destroyed, &waiter, &detail::ClockWaiter::fired);
    co_await qCoro(&waiter, &detail::ClockWaiter::fired);
}

// A query answer read in pieces: its elements are cut out as they arrive and handed on, decoded, a page
// at a time.
struct PagedAnswer {
    QPointer<FirestoreDocumentStore> store;
    qsizetype pageSize = 0;
    DocumentStore::PageCallback onPage;
    firestore::ArrayElementCutter cutter;
    QList<QByteArray> elements;  // cut out, not yet handed on

    QCoro::Task<void> take(QByteArray piece)
    {
        // Cutting reads every byte of the piece, several milliseconds for a whole one on a slow till, which
        // would hold up a frame: it runs on a worker thread. The next piece is read only after this one is
        // handed on, so the cutter and the elements are never used by two threads at once.
        auto failure = std::make_shared<std::exception_ptr>();
        auto cut = [this, piece = std::move(piece), failure] {
            try {
                cutter.feed(piece, elements);
            } catch (...) {
                *failure = std::current_exception();
            }
        };
        // Named, not awaited as a temporary: GCC 12 destroys such a temporary twice.
        QFuture<void> cutting = QtConcurrent::run(std::move(cut));
        co_await cutting;
        if (*failure) {
            std::rethrow_exception(*failure);
        }
        if (!store) {
            throw cancelled();
        }
        while (elements.size() >= pageSize) {
            QList<QByteArray> page = elements.first(pageSize);
            elements.remove(0, pageSize);
            QCoro::Task<void> handing = handOn(std::move(page));
            co_await handing;
        }
    }

    QCoro::Task<void> handOn(QList<QByteArray> page)
    {
        QCoro::Task<QList<DocumentSnapshot>> decoding =
            decodeOffTheLoop([page = std::move(page)] { return firestore::decodeQueryElements(page); });
        QList<DocumentSnapshot> documents = co_await decoding;
        if (!store) {
            throw cancelled();
        }
        if (!documents.isEmpty()) {
            QCoro::Task<void> handing = onPage(std::move(documents));
            co_await handing;
        }
    }
};

}  // namespace

FirestoreDocumentStore::FirestoreDocumentStore(CloudSettings settings, QNetworkAccessManager* network,
                                               BearerSource* bearer, Clock* clock, QObject* parent)
    : QObject(parent),
      m_settings(std::move(settings)),
      m_network(network),
      m_bearer(bearer),
      m_clock(clock != nullptr ? *clock : m_systemClock)
{
}

FirestoreDocumentStore::~FirestoreDocumentStore() = default;

milliseconds FirestoreDocumentStore::limitOf(const Deadline& deadline) const
{
    return deadline.value_or(m_settings.defaultDeadline);
}

QString FirestoreDocumentStore::documentUrl(const DocumentPath& path) const
{
    return m_settings.documentsRoot() + QLatin1Char('/') + encodedPath(path.segments());
}

QCoro::Task<HttpAnswer> FirestoreDocumentStore::send(QByteArray verb, QString url, nlohmann::json body,
                                                     milliseconds deadline, bool allowMissing, BodySink onBodyPiece)
{
    std::optional<QByteArray> encoded;
    if (!body.is_null()) {
        encoded = QByteArray::fromStdString(body.dump());
    }
    return sendEncoded(std::move(verb), std::move(url), std::move(encoded), deadline, allowMissing,
                       std::move(onBodyPiece));
}

QCoro::Task<HttpAnswer> FirestoreDocumentStore::sendEncoded(QByteArray verb, QString url,
                                                            std::optional<QByteArray> body, milliseconds deadline,
                                                            bool allowMissing, BodySink onBodyPiece)
{
    QPointer<FirestoreDocumentStore> self(this);
    const QDeadlineTimer timer(deadline);
    BearerSource* bearer = m_bearer;
    QNetworkAccessManager* network = m_network;

    HttpRequest request;
    request.verb = verb;
    request.url = url;
    if (body) {
        request.contentType = "application/json";
        request.body = std::move(*body);
    }
    // An answer read in pieces has the whole deadline for each of them.
    const bool inPieces = static_cast<bool>(onBodyPiece);
    request.onBodyPiece = std::move(onBodyPiece);

    HttpAnswer answer;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (bearer != nullptr) {
            try {
                request.bearer = co_await bearer->bearerToken(attempt > 0);
            } catch (const CloudError& error) {
                const QString code = error.code() == codes::Unavailable || error.code() == codes::DeadlineExceeded
                                         ? error.code()
                                         : codes::Unauthenticated;
                throw CloudError(code, error.message());
            }
            if (!self) {
                throw cancelled();
            }
        }
        answer = co_await sendHttp(network, request, inPieces ? deadline : remaining(timer));
        if (!self) {
            throw cancelled();
        }
        if (answer.status == 401 && bearer != nullptr && !request.bearer.isEmpty() && attempt == 0) {
            bearer->bearerRejected();
            continue;
        }
        break;
    }
    if ((answer.status < 200 || answer.status >= 300) && !(answer.status == 404 && allowMissing)) {
        throw firestore::errorFromAnswer(answer.status, answer.body);
    }
    co_return answer;
}

QCoro::Task<FirestoreDocumentStore::RestResult> FirestoreDocumentStore::rest(QByteArray verb, QString url,
                                                                             nlohmann::json body, milliseconds deadline,
                                                                             bool allowMissing)
{
    std::optional<QByteArray> encoded;
    if (!body.is_null()) {
        encoded = QByteArray::fromStdString(body.dump());
    }
    return restEncoded(std::move(verb), std::move(url), std::move(encoded), deadline, allowMissing);
}

QCoro::Task<FirestoreDocumentStore::RestResult> FirestoreDocumentStore::restEncoded(QByteArray verb, QString url,
                                                                                    std::optional<QByteArray> body,
                                                                                    milliseconds deadline,
                                                                                    bool allowMissing)
{
    const HttpAnswer answer =
        co_await sendEncoded(std::move(verb), std::move(url), std::move(body), deadline, allowMissing);
    if (answer.status == 404) {
        co_return RestResult{404, nullptr};
    }
    nlohmann::json parsed =
        nlohmann::json::parse(answer.body.constData(), answer.body.constData() + answer.body.size(), nullptr, false);
    if (parsed.is_discarded()) {
        throw CloudError(codes::Internal, QStringLiteral("The cloud service answered with a body that is not JSON."));
    }
    co_return RestResult{answer.status, std::move(parsed)};
}

QCoro::Task<DocumentSnapshot> FirestoreDocumentStore::get(DocumentPath path, Deadline deadline)
{
    const RestResult result = co_await rest("GET", documentUrl(path), nullptr, limitOf(deadline), true);
    if (result.status == 404) {
        co_return missingSnapshot(std::move(path));
    }
    co_return firestore::decodeDocument(result.body);
}

QString FirestoreDocumentStore::queryUrl(const Query& query) const
{
    if (query.collection.isEmpty()) {
        throw CloudError(codes::InvalidArgument, QStringLiteral("A query needs a collection."));
    }
    QString url = m_settings.documentsRoot();
    const QStringList parentSegments = query.collection.segments().mid(0, query.collection.segments().size() - 1);
    if (!parentSegments.isEmpty()) {
        url += QLatin1Char('/') + encodedPath(parentSegments);
    }
    return url + QStringLiteral(":runQuery");
}

QCoro::Task<QList<DocumentSnapshot>> FirestoreDocumentStore::query(Query query, Deadline deadline)
{
    const QString url = queryUrl(query);
    QPointer<FirestoreDocumentStore> self(this);
    const HttpAnswer answer = co_await send("POST", url, firestore::encodeQuery(query), limitOf(deadline));
    // Tasks are named before they are awaited: GCC 12 destroys some temporaries of a co_await
    // expression twice.
    QCoro::Task<QList<DocumentSnapshot>> decoding =
        decodeOffTheLoop([body = answer.body] { return firestore::decodeQueryAnswer(body); });
    QList<DocumentSnapshot> documents = co_await decoding;
    if (!self) {
        throw cancelled();
    }
    co_return documents;
}

QCoro::Task<void> FirestoreDocumentStore::queryInPages(Query query, int pageSize, PageCallback onPage,
                                                       Deadline deadline)
{
    if (pageSize < 1) {
        throw CloudError(codes::InvalidArgument, QStringLiteral("A page holds at least one document."));
    }
    const QString url = queryUrl(query);
    PagedAnswer answer{this, pageSize, std::move(onPage), {}, {}};
    const BodySink take = [&answer](QByteArray piece) { return answer.take(std::move(piece)); };
    QCoro::Task<HttpAnswer> sending = send("POST", url, firestore::encodeQuery(query), limitOf(deadline), false, take);
    co_await sending;
    answer.cutter.finish();
    QCoro::Task<void> last = answer.handOn(std::move(answer.elements));
    co_await last;
}

QCoro::Task<void> FirestoreDocumentStore::set(DocumentPath path, Map data, Deadline deadline)
{
    QList<Write> writes;
    writes.append(Write::replace(std::move(path), std::move(data)));
    co_await commit(std::move(writes), deadline);
}

QCoro::Task<void> FirestoreDocumentStore::merge(DocumentPath path, Map data, Deadline deadline)
{
    QList<Write> writes;
    writes.append(Write::merge(std::move(path), std::move(data)));
    co_await commit(std::move(writes), deadline);
}

QCoro::Task<QString> FirestoreDocumentStore::add(CollectionPath collection, Map data, Deadline deadline)
{
    const QString id = newAutoId();
    QList<Write> writes;
    writes.append(Write::create(collection.document(id), std::move(data)));
    co_await commit(std::move(writes), deadline);
    co_return id;
}

QCoro::Task<QList<Timestamp>> FirestoreDocumentStore::commit(QList<Write> writes, Deadline deadline)
{
    if (writes.size() > kMaxBatchWrites) {
        throw CloudError(codes::InvalidArgument, QStringLiteral("A batch can hold at most %1 writes; this one has %2.")
                                                     .arg(kMaxBatchWrites)
                                                     .arg(writes.size()));
    }
    if (writes.isEmpty()) {
        co_return QList<Timestamp>();
    }
    const qsizetype count = writes.size();
    const QString url = m_settings.documentsRoot() + QStringLiteral(":commit");
    auto encoding = encodeCommitOffTheLoop(m_settings.databaseName(), std::move(writes));
    QByteArray body = co_await std::move(encoding);
    const RestResult result = co_await restEncoded("POST", url, std::move(body), limitOf(deadline));
    co_return firestore::decodeWriteTimes(result.body, count);
}

QCoro::Task<QList<DocumentSnapshot>> FirestoreDocumentStore::getAll(QList<DocumentPath> paths, Deadline deadline)
{
    QPointer<FirestoreDocumentStore> self(this);
    const QDeadlineTimer timer(limitOf(deadline));
    const QString url = m_settings.documentsRoot() + QStringLiteral(":batchGet");
    const QString databaseName = m_settings.databaseName();
    // The answer comes in any order, so each document is put back everywhere its name was asked for; a
    // name asked for more than once is read once.
    QHash<QString, QList<qsizetype>> positions;
    QStringList names;
    QList<DocumentSnapshot> snapshots;
    snapshots.reserve(paths.size());
    for (const DocumentPath& path : paths) {
        const QString name = firestore::documentName(databaseName, path);
        QList<qsizetype>& at = positions[name];
        if (at.isEmpty()) {
            names.append(name);
        }
        at.append(snapshots.size());
        snapshots.append(missingSnapshot(path));
    }
    for (qsizetype from = 0; from < names.size(); from += kMaxBatchReads) {
        nlohmann::json asked = nlohmann::json::array();
        for (qsizetype i = from; i < std::min(names.size(), from + kMaxBatchReads); ++i) {
            asked.push_back(names[i].toStdString());
        }
        nlohmann::json body = {{"documents", std::move(asked)}};
        const RestResult read = co_await rest("POST", url, std::move(body), remaining(timer));
        if (!self) {
            throw cancelled();
        }
        if (!read.body.is_array()) {
            continue;
        }
        for (const auto& element : read.body) {
            if (!element.is_object() || !element.contains("found")) {
                continue;
            }
            const DocumentSnapshot found = firestore::decodeDocument(element["found"]);
            for (const qsizetype position : positions.value(firestore::documentName(databaseName, found.path))) {
                snapshots[position] = found;
            }
        }
    }
    co_return snapshots;
}

QCoro::Task<bool> FirestoreDocumentStore::runTransaction(DocumentPath path, TransactionBody decide, Deadline deadline)
{
    QPointer<FirestoreDocumentStore> self(this);
    const QDeadlineTimer timer(limitOf(deadline));
    const QString root = m_settings.documentsRoot();
    const QString databaseName = m_settings.databaseName();
    const std::string name = firestore::documentName(databaseName, path).toStdString();
    const QString beginUrl = root + QStringLiteral(":beginTransaction");
    const QString batchGetUrl = root + QStringLiteral(":batchGet");
    const QString commitUrl = root + QStringLiteral(":commit");
    const QString rollbackUrl = root + QStringLiteral(":rollback");

    std::string previousTransaction;
    for (int attempt = 1;; ++attempt) {
        nlohmann::json readWrite = nlohmann::json::object();
        if (!previousTransaction.empty()) {
            readWrite["retryTransaction"] = previousTransaction;
        }
        nlohmann::json beginBody = {{"options", {{"readWrite", readWrite}}}};
        const RestResult begun = co_await rest("POST", beginUrl, std::move(beginBody), remaining(timer));
        if (!self) {
            throw cancelled();
        }
        const std::string transaction = begun.body.value("transaction", std::string());

        std::exception_ptr failure;
        bool tryAgain = false;
        try {
            // A plain GET cannot read inside a transaction on every server; batchGet can.
            nlohmann::json readBody = {{"documents", {name}}, {"transaction", transaction}};
            const RestResult read = co_await rest("POST", batchGetUrl, std::move(readBody), remaining(timer));
            if (!self) {
                throw cancelled();
            }
            DocumentSnapshot snapshot = missingSnapshot(path);
            if (read.body.is_array()) {
                for (const auto& element : read.body) {
                    if (element.is_object() && element.contains("found")) {
                        snapshot = firestore::decodeDocument(element["found"]);
                    }
                }
            }
            const QList<Write> writes = decide(snapshot);
            if (!writes.isEmpty()) {
                nlohmann::json encoded = nlohmann::json::array();
                for (const Write& write : writes) {
                    encoded.push_back(firestore::encodeWrite(databaseName, write));
                }
                nlohmann::json commitBody = {{"writes", encoded}, {"transaction", transaction}};
                co_await rest("POST", commitUrl, std::move(commitBody), remaining(timer));
                co_return true;
            }
        } catch (const CloudError& error) {
            tryAgain = error.code() == codes::Aborted && attempt < kMaxTransactionAttempts && self;
            if (!tryAgain) {
                failure = std::current_exception();
            }
        } catch (...) {
            failure = std::current_exception();
        }
        // Nothing to write, or a failure: release the transaction so that it holds no lock until it
        // expires. Its own failure changes nothing.
        if (self) {
            try {
                nlohmann::json rollbackBody = {{"transaction", transaction}};
                const milliseconds rollbackLimit = std::min(remaining(timer), milliseconds{5'000});
                co_await rest("POST", rollbackUrl, std::move(rollbackBody), rollbackLimit);
            } catch (const CloudError&) {
            }
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
        if (!tryAgain) {
            co_return false;
        }
        // Contending transactions that retry in step collide again; a random, growing pause parts them.
        co_await QCoro::sleepFor(transactionBackoff(attempt));
        if (!self) {
            throw cancelled();
        }
        previousTransaction = transaction;
    }
}

ListenerHandle FirestoreDocumentStore::listenDocument(DocumentPath path, milliseconds interval,
                                                      DocumentCallback onSnapshot, ErrorCallback onError)
{
    auto* token = new QObject(this);
    pollDocument(QPointer<QObject>(token), std::move(path), interval, std::move(onSnapshot), std::move(onError));
    return ListenerHandle(token);
}

ListenerHandle FirestoreDocumentStore::listenQuery(Query query, milliseconds interval, QueryCallback onSnapshot,
                                                   ErrorCallback onError)
{
    auto* token = new QObject(this);
    pollQuery(QPointer<QObject>(token), std::move(query), interval, std::move(onSnapshot), std::move(onError));
    return ListenerHandle(token);
}

// The poll loops below run detached. The token object dies with its handle or with the store, so after
// every suspension the loop checks it before touching anything else.

QCoro::Task<void> FirestoreDocumentStore::pollDocument(QPointer<QObject> alive, DocumentPath path,
                                                       milliseconds interval, DocumentCallback onSnapshot,
                                                       ErrorCallback onError)
{
    std::optional<DocumentSnapshot> last;
    bool refused = false;
    while (alive) {
        try {
            DocumentSnapshot snapshot = co_await get(path);
            if (!alive) {
                co_return;
            }
            refused = false;
            if (!last || last->exists != snapshot.exists || last->updateTime != snapshot.updateTime) {
                last = snapshot;
                onSnapshot(snapshot);
            }
        } catch (const std::exception&) {
            const AfterFailure next = afterFailure(alive, onError, std::current_exception(), refused);
            if (next == AfterFailure::stopped) {
                co_return;
            }
            if (next == AfterFailure::refused) {
                // The callback heard of the refusal: the first answer after it is delivered whole.
                refused = true;
                last.reset();
            }
        }
        co_await sleepUnlessStopped(m_clock, interval, alive);
    }
}

QCoro::Task<void> FirestoreDocumentStore::pollQuery(QPointer<QObject> alive, Query query, milliseconds interval,
                                                    QueryCallback onSnapshot, ErrorCallback onError)
{
    bool first = true;
    bool refused = false;
    QList<DocumentSnapshot> last;
    while (alive) {
        try {
            QList<DocumentSnapshot> documents = co_await this->query(query);
            if (!alive) {
                co_return;
            }
            refused = false;
            QHash<QString, const DocumentSnapshot*> before;
            for (const DocumentSnapshot& document : last) {
                before.insert(document.id(), &document);
            }
            QSet<QString> now;
            QuerySnapshot snapshot;
            for (const DocumentSnapshot& document : documents) {
                now.insert(document.id());
                const DocumentSnapshot* previous = before.value(document.id(), nullptr);
                if (previous == nullptr) {
                    snapshot.changes.append({DocumentChange::Kind::Added, document});
                } else if (previous->updateTime != document.updateTime) {
                    snapshot.changes.append({DocumentChange::Kind::Modified, document});
                }
            }
            QList<DocumentChange> removed;
            for (const DocumentSnapshot& document : last) {
                if (!now.contains(document.id())) {
                    removed.append({DocumentChange::Kind::Removed, document});
                }
            }
            snapshot.changes = removed + snapshot.changes;
            if (first || !snapshot.changes.isEmpty()) {
                first = false;
                last = documents;
                snapshot.documents = std::move(documents);
                onSnapshot(snapshot);
            }
        } catch (const std::exception&) {
            const AfterFailure next = afterFailure(alive, onError, std::current_exception(), refused);
            if (next == AfterFailure::stopped) {
                co_return;
            }
            if (next == AfterFailure::refused) {
                // The callback heard of the refusal: the first answer after it is delivered, changed or
                // not, its changes counted from the last delivery.
                refused = true;
                first = true;
            }
        }
        co_await sleepUnlessStopped(m_clock, interval, alive);
    }
}

}  // namespace velbay::cloud
