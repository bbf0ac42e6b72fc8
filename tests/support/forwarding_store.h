/*
 * Every override passes its arguments to m_inner and returns the task or handle that the inner
 * store made, adding no check, retry or state. A derived class therefore changes only calls made
 * through the wrapper: if the inner store calls one of its own methods, the override is not
 * reached. Code under test must be given the wrapper, not the inner store.
 */
#pragma once

// A document store that hands every call to another one: a test derives from it and overrides only the
// calls it makes fail or counts.
//     class AddsFail final : public test::ForwardingDocumentStore {
//         using ForwardingDocumentStore::ForwardingDocumentStore;
//         QCoro::Task<QString> add(cloud::CollectionPath, cloud::Map, cloud::Deadline) override { ... }
//     };
#include "core/cloud/document_store.h"

namespace velbay::test {

class ForwardingDocumentStore : public cloud::DocumentStore {
public:
    // Only a reference is kept, so the inner store must outlive this object and every call made
    // through it.
    explicit ForwardingDocumentStore(cloud::DocumentStore& inner) : m_inner(inner) {}

    QCoro::Task<cloud::DocumentSnapshot> get(cloud::DocumentPath path, cloud::Deadline deadline) override
    {
        // This is a plain function, not a coroutine: the inner task is returned as it is, and it
        // holds nothing of this wrapper.
        return m_inner.get(std::move(path), deadline);
    }
    QCoro::Task<QList<cloud::DocumentSnapshot>> query(cloud::Query query, cloud::Deadline deadline) override
    {
        return m_inner.query(std::move(query), deadline);
    }
    QCoro::Task<void> queryInPages(cloud::Query query, int pageSize, PageCallback onPage,
                                   cloud::Deadline deadline) override
    {
        // The inner store calls onPage itself, so a test that counts or breaks pages has to wrap
        // the callback before passing it on.
        return m_inner.queryInPages(std::move(query), pageSize, std::move(onPage), deadline);
    }
    QCoro::Task<void> set(cloud::DocumentPath path, cloud::Map data, cloud::Deadline deadline) override
    {
        return m_inner.set(std::move(path), std::move(data), deadline);
    }
    QCoro::Task<void> merge(cloud::DocumentPath path, cloud::Map data, cloud::Deadline deadline) override
    {
        return m_inner.merge(std::move(path), std::move(data), deadline);
    }
    QCoro::Task<QString> add(cloud::CollectionPath collection, cloud::Map data, cloud::Deadline deadline) override
    {
        return m_inner.add(std::move(collection), std::move(data), deadline);
    }
    QCoro::Task<QList<cloud::Timestamp>> commit(QList<cloud::Write> writes, cloud::Deadline deadline) override
    {
        return m_inner.commit(std::move(writes), deadline);
    }
    QCoro::Task<QList<cloud::DocumentSnapshot>> getAll(QList<cloud::DocumentPath> paths,
                                                       cloud::Deadline deadline) override
    {
        return m_inner.getAll(std::move(paths), deadline);
    }
    QCoro::Task<bool> runTransaction(cloud::DocumentPath path, TransactionBody decide,
                                     cloud::Deadline deadline) override
    {
        // How often `decide` runs is up to the inner store; nothing is repeated here.
        return m_inner.runTransaction(std::move(path), std::move(decide), deadline);
    }
    cloud::ListenerHandle listenDocument(cloud::DocumentPath path, std::chrono::milliseconds interval,
                                         DocumentCallback onSnapshot, ErrorCallback onError) override
    {
        // The handle comes from the inner store, so ending the listener does not involve this
        // wrapper.
        return m_inner.listenDocument(std::move(path), interval, std::move(onSnapshot), std::move(onError));
    }
    cloud::ListenerHandle listenQuery(cloud::Query query, std::chrono::milliseconds interval, QueryCallback onSnapshot,
                                      ErrorCallback onError) override
    {
        return m_inner.listenQuery(std::move(query), interval, std::move(onSnapshot), std::move(onError));
    }

private:
    cloud::DocumentStore& m_inner;
};

}  // namespace velbay::test
