/*
 * Builds queries and writes, owns running listeners and makes document ids. Query's builders
 * return a changed copy, so one query can serve as the base of several, whereas increment()
 * changes its write in place. A listener lives as long as its poller object, which the handle
 * deletes to stop it.
 */
#include "core/cloud/document_store.h"

#include <QRandomGenerator>

namespace velbay::cloud {

// The pointer leads into this snapshot's data, so it must not outlive the snapshot.
const Value* DocumentSnapshot::field(const QString& key) const
{
    const auto found = data.find(key);
    return found == data.end() ? nullptr : &found->second;
}

Query Query::where(const QString& field, Value value) const
{
    Query copy = *this;
    copy.equals.append(Equals{field, std::move(value)});
    return copy;
}

Query Query::limitedTo(int count) const
{
    Query copy = *this;
    copy.limit = count;
    return copy;
}

Write Write::replace(DocumentPath path, Map data)
{
    Write write;
    write.path = std::move(path);
    write.data = std::move(data);
    write.mode = Mode::Replace;
    return write;
}

Write Write::merge(DocumentPath path, Map data)
{
    Write write;
    write.path = std::move(path);
    write.data = std::move(data);
    write.mode = Mode::Merge;
    return write;
}

Write Write::create(DocumentPath path, Map data)
{
    Write write = replace(std::move(path), std::move(data));
    // Turns the plain replacement into a creation: the commit must find no document there.
    write.mustExist = false;
    return write;
}

Write& Write::increment(const FieldPath& field, Value by)
{
    increments.append(FieldIncrement{field, std::move(by)});
    return *this;
}

ListenerHandle::ListenerHandle(QObject* poller) : m_poller(poller) {}

ListenerHandle::ListenerHandle(ListenerHandle&& other) noexcept : m_poller(std::move(other.m_poller))
{
    // Clearing the source keeps its destructor from deleting the poller that now belongs to this
    // handle.
    other.m_poller.clear();
}

ListenerHandle& ListenerHandle::operator=(ListenerHandle&& other) noexcept
{
    // Without this test, assigning a handle to itself would stop its own listener.
    if (this != &other) {
        stop();
        m_poller = std::move(other.m_poller);
        other.m_poller.clear();
    }
    return *this;
}

ListenerHandle::~ListenerHandle()
{
    stop();
}

// Can be called repeatedly: the QPointer is null after the first call or once the poller is
// destroyed elsewhere, and deleting null does nothing.
void ListenerHandle::stop()
{
    // The poll loop watches this object and ends at its next step once it is gone.
    delete m_poller.data();
    m_poller.clear();
}

QString newAutoId()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString id;
    id.reserve(20);
    for (int i = 0; i < 20; ++i) {
        // bounded(62) yields 0 to 61, the 26 + 26 + 10 characters, and so leaves out the array's
        // closing NUL.
        id.append(QLatin1Char(alphabet[QRandomGenerator::system()->bounded(62)]));
    }
    return id;
}

}  // namespace velbay::cloud
