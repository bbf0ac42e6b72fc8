#pragma once

#include "core/cloud/cloud_error.h"
#include "core/cloud/document_path.h"
#include "core/cloud/value.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <optional>

namespace velbay::cloud {

// A call's limit; nothing = the store's default (20 s). When it passes the call fails with
// "deadline-exceeded" and its request is aborted. A write may still have reached the server by then: its
// outcome is unknown, and only a precondition (Write::mustHaveUpdateTime, Write::mustExist) keeps a late
// copy of it from landing after a newer write.
using Deadline = std::optional<std::chrono::milliseconds>;

struct DocumentSnapshot {
    DocumentPath path;
    bool exists = false;  // a missing document is a snapshot, not an error
    Map data;
    Timestamp updateTime;  // zero when missing

    QString id() const { return path.id(); }
    // Member of the data; nullptr when absent.
    const Value* field(const QString& key) const;
};

// Equality conditions, all of which must hold. No conditions = the whole collection. Results come in
// ascending document-id order, the database's own order when a query names none.
struct Query {
    struct Equals {
        QString field;  // a top-level field name
        Value value;
    };
    CollectionPath collection;
    QList<Equals> equals;
    std::optional<int> limit;

    Query where(const QString& field, Value value) const;
    Query limitedTo(int count) const;
};

struct FieldIncrement {
    FieldPath field;
    // Integer or Double. The sum is an Integer only when the field and `by` are both Integers: an
    // Integer field incremented by a Double becomes a Double. A missing field counts as 0.
    Value by;
};

// One write of a batch or a transaction.
struct Write {
    enum class Mode {
        Replace,  // the document becomes exactly `data`
        Merge,    // every leaf of `data` replaces the field of the same path; the rest stays
    };
    DocumentPath path;
    Map data;
    Mode mode = Mode::Merge;
    QList<FieldIncrement> increments;
    // Preconditions: the document must (not) exist / must still have this update time.
    std::optional<bool> mustExist;
    std::optional<Timestamp> mustHaveUpdateTime;

    static Write replace(DocumentPath path, Map data);
    static Write merge(DocumentPath path, Map data);
    // Creates the document; fails "already-exists" when it is there.
    static Write create(DocumentPath path, Map data);
    Write& increment(const FieldPath& field, Value by);
};

struct DocumentChange {
    enum class Kind { Added, Modified, Removed };
    Kind kind = Kind::Added;
    DocumentSnapshot document;  // for Removed: the last state seen
};

struct QuerySnapshot {
    QList<DocumentSnapshot> documents;  // the whole current result, in id order
    QList<DocumentChange> changes;      // since the previous delivery; the first delivery adds all
};

// Stops its listener when destroyed or stopped; the creator owns it. Movable, not copyable.
class ListenerHandle {
public:
    ListenerHandle() = default;
    explicit ListenerHandle(QObject* poller);
    ListenerHandle(ListenerHandle&& other) noexcept;
    ListenerHandle& operator=(ListenerHandle&& other) noexcept;
    ListenerHandle(const ListenerHandle&) = delete;
    ListenerHandle& operator=(const ListenerHandle&) = delete;
    ~ListenerHandle();

    void stop();
    bool isActive() const { return !m_poller.isNull(); }

private:
    QPointer<QObject> m_poller;
};

// The cloud document database. Every call throws CloudError on failure; a bad path or id already fails
// when the path is built.
class DocumentStore {
public:
    virtual ~DocumentStore() = default;

    virtual QCoro::Task<DocumentSnapshot> get(DocumentPath path, Deadline deadline = {}) = 0;
    virtual QCoro::Task<QList<DocumentSnapshot>> query(Query query, Deadline deadline = {}) = 0;
    // The same documents, read as one answer but handed to `onPage` as they arrive, at most `pageSize`
    // at a time and never an empty page: a long answer is never held whole. The next page is not read
    // before the task onPage answers ends; a failure it throws ends the reading and is thrown on. The
    // deadline bounds each wait for the store, not the whole reading.
    using PageCallback = std::function<QCoro::Task<void>(QList<DocumentSnapshot>)>;
    virtual QCoro::Task<void> queryInPages(Query query, int pageSize, PageCallback onPage, Deadline deadline = {}) = 0;
    // Replaces the whole document (creating it when missing).
    virtual QCoro::Task<void> set(DocumentPath path, Map data, Deadline deadline = {}) = 0;
    // Members present replace the members of the same path (nested maps merged key by key, arrays,
    // nulls and empty maps replaced whole); the others stay; a missing document is created.
    virtual QCoro::Task<void> merge(DocumentPath path, Map data, Deadline deadline = {}) = 0;
    // Creates a document with a new 20-character id and answers that id.
    virtual QCoro::Task<QString> add(CollectionPath collection, Map data, Deadline deadline = {}) = 0;
    // All writes or none; more than 500 writes are refused ("invalid-argument") before sending. Answers
    // each write's document update time after the commit, in the order of `writes` (a write that changed
    // nothing answers the time the document already had). A failed precondition fails the whole commit
    // with "failed-precondition".
    virtual QCoro::Task<QList<Timestamp>> commit(QList<Write> writes, Deadline deadline = {}) = 0;
    // Many documents in one round trip where the store allows: one snapshot per path, in the order of
    // `paths`, a missing document as a snapshot that does not exist.
    virtual QCoro::Task<QList<DocumentSnapshot>> getAll(QList<DocumentPath> paths, Deadline deadline = {}) = 0;
    // Reads `path` in a transaction and commits what `decide` answers for that snapshot, atomically
    // with the read: when another writer changes the document in between, the read and the decision
    // run again (at most 5 attempts in all). An empty answer writes nothing. Answers whether the
    // writes were committed.
    using TransactionBody = std::function<QList<Write>(const DocumentSnapshot&)>;
    virtual QCoro::Task<bool> runTransaction(DocumentPath path, TransactionBody decide, Deadline deadline = {}) = 0;

    // Live listeners. The first delivery is the full current state, later ones come only when
    // something changed. Passing errors are retried quietly. A refusal of the caller ("permission-denied",
    // "unauthenticated") reaches onError once and is asked again at every poll: once the caller is let in
    // (a till that signed in offline has its cloud session back), the next answer is delivered even when
    // nothing changed. Any other lasting error ("invalid-argument", "failed-precondition", ...) reaches
    // onError once and ends the listener. Callbacks run on the event loop and may stop the listener.
    using DocumentCallback = std::function<void(const DocumentSnapshot&)>;
    using QueryCallback = std::function<void(const QuerySnapshot&)>;
    using ErrorCallback = std::function<void(const CloudError&)>;
    virtual ListenerHandle listenDocument(DocumentPath path, std::chrono::milliseconds interval,
                                          DocumentCallback onSnapshot, ErrorCallback onError = {}) = 0;
    virtual ListenerHandle listenQuery(Query query, std::chrono::milliseconds interval, QueryCallback onSnapshot,
                                       ErrorCallback onError = {}) = 0;
};

// A new 20-character [A-Za-z0-9] id, as used by add().
QString newAutoId();

}  // namespace velbay::cloud
