/*
 * Numbers the orders of tenants from 1 upward per branch and Cairo calendar day, by polling
 * Firestore. run() loops over the projects and hands each to pass(), which lists the project's
 * orders and has settle() bring them in line, one by one, with the number recorded for them. An
 * order with neither a record nor a number goes on to assign(), which raises the day's counter,
 * creates the record and writes the order in one transaction. m_known caches what the records
 * said, per project. The object may be destroyed while a coroutine is suspended, so members are
 * touched after a co_await only once a QPointer has been checked.
 */
#include "local-backend/order_numbering.h"

#include "local-backend/project_clock.h"
#include "local-backend/project_stores.h"

#include "core/cloud/cloud_error.h"
#include "core/cloud/firestore_codec.h"
#include "core/cloud/tenant_paths.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimeZone>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace velbay::backend {
namespace {

// A project a request named within this window is looked at on every pass; the others on a full pass.
constexpr std::chrono::milliseconds kInUseWindow{120'000};
// Counted from the start of the last full pass, not from its end.
constexpr std::chrono::milliseconds kFullPassInterval{30'000};

const QString kOrderNumber = QStringLiteral("orderNumber");
const QString kServerOrderNumber = QStringLiteral("serverOrderNumber");
const QString kBranchId = QStringLiteral("branchId");
// When the till sold the order: the full order document carries both, a partial payment's only the second.
const QString kCreatedAt = QStringLiteral("createdAt");
const QString kLocalCreatedAt = QStringLiteral("localCreatedAt");

// A missing field and one that holds no integer both answer nothing, so callers can tell "no
// number" from 0.
std::optional<std::int64_t> numberingWholeNumber(const cloud::DocumentSnapshot& document, const QString& key)
{
    const cloud::Value* value = document.field(key);
    return value ? value->intValue() : std::nullopt;
}

// The business day the order was sold on, as the till counts its local number: an order sold offline
// before midnight and delivered after it belongs to the day it was sold. A creation time that is missing
// or names no calendar day falls back to the pass's own time.
QString numberingBusinessDay(const cloud::DocumentSnapshot& order, std::int64_t nowMs)
{
    // The order of the keys matters: createdAt wins when both name a day. Either may be stored as
    // integer milliseconds or as a Firestore timestamp.
    for (const QString& key : {kCreatedAt, kLocalCreatedAt}) {
        const cloud::Value* created = order.field(key);
        std::optional<std::int64_t> ms = created ? created->intValue() : std::nullopt;
        if (!ms && created) {
            if (const auto stamp = created->timestampValue()) {
                ms = stamp->toMs();
            }
        }
        if (ms) {
            if (QString day = OrderNumbering::businessDay(*ms); !day.isEmpty()) {
                return day;
            }
        }
    }
    return OrderNumbering::businessDay(nowMs);
}

// "tenants/{t}/orders/{id}": the tenant and the order id; nothing for an "orders" collection elsewhere.
std::optional<std::pair<QString, QString>> tenantAndOrder(const cloud::DocumentPath& path)
{
    const QStringList segments = path.segments();
    if (segments.size() != 4 || segments[0] != QLatin1String("tenants") || segments[2] != QLatin1String("orders")) {
        return std::nullopt;
    }
    return std::make_pair(segments[1], segments[3]);
}

// The record lies outside the order document, so the number can be restored when the order's own
// fields are overwritten.
cloud::DocumentPath numberRecordPath(const QString& tenantId, const QString& orderId)
{
    return cloud::tenantDocument(tenantId).collection(QStringLiteral("server_order_numbers")).document(orderId);
}

// One counter document per tenant, branch and day: a new day has no document yet, which is what
// makes its numbers begin at 1 again.
cloud::DocumentPath counterPath(const QString& tenantId, const QString& branchId, const QString& day)
{
    return cloud::tenantDocument(tenantId)
        .collection(QStringLiteral("server_order_counters"))
        .document(branchId)
        .collection(QStringLiteral("days"))
        .document(day);
}

// Both number fields of an order that still exists; never creates the document again.
cloud::Write numberWrite(const cloud::DocumentPath& order, std::int64_t number)
{
    cloud::Write write = cloud::Write::merge(order, {{kOrderNumber, number}, {kServerOrderNumber, number}});
    write.mustExist = true;
    return write;
}

}  // namespace

OrderNumbering::OrderNumbering(ProjectStores& stores, const ProjectClock& clock, QNetworkAccessManager& network,
                               QString firestoreHostPort, std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent),
      m_stores(stores),
      m_clock(clock),
      m_network(network),
      m_firestoreHostPort(std::move(firestoreHostPort)),
      m_interval(interval)
{
}

void OrderNumbering::start()
{
    // A second call does nothing, so one loop at most runs per object. The task that run() returns
    // is dropped; a QCoro task starts at once and goes on without it.
    if (!m_started) {
        m_started = true;
        run();
    }
}

// Must be called when a project's documents are wiped or replaced from outside: a cached number
// would otherwise be written back to an order whose record is gone. The registered passes are told
// to forget the project too.
void OrderNumbering::forgetProject(const QString& projectId)
{
    m_known.remove(projectId);
    for (ProjectPass* other : std::as_const(m_passes)) {
        other->forgetProject(projectId);
    }
}

// The ISO date in Cairo, whatever the machine's time zone: 2024-01-15 22:30 UTC gives
// "2024-01-16", as Cairo is two hours ahead in winter. A time outside the years ISO dates can
// express gives an empty text, on which numberingBusinessDay relies to try its next source.
QString OrderNumbering::businessDay(std::int64_t ms)
{
    static const QTimeZone cairo(QByteArrayLiteral("Africa/Cairo"));
    return QDateTime::fromMSecsSinceEpoch(ms, cairo).date().toString(Qt::ISODate);
}

QCoro::Task<> OrderNumbering::run()
{
    QPointer<OrderNumbering> self(this);
    while (true) {
        // The timer is invalid until first started, so the first round is a full one.
        const bool full = !m_lastFullPass.isValid() || m_lastFullPass.hasExpired(kFullPassInterval.count());
        if (full) {
            m_lastFullPass.start();
        }
        for (const QString& projectId : full ? m_stores.projectIds() : m_stores.projectIds(kInUseWindow)) {
            try {
                co_await pass(projectId);
            } catch (const std::exception& error) {
                // The emulator may be starting or gone for a moment: the next pass tries again.
                qDebug().noquote() << "order numbering of" << projectId << "failed:" << error.what();
            }
            if (!self) {
                co_return;
            }
            // Walks a copy of the list: the member may change, or go away with this object, while
            // a pass is suspended.
            for (ProjectPass* other : QList<ProjectPass*>(m_passes)) {
                try {
                    co_await other->pass(projectId);
                } catch (const std::exception& error) {
                    qDebug().noquote() << "a background pass of" << projectId << "failed:" << error.what();
                }
                if (!self) {
                    co_return;
                }
            }
        }
        // The pause starts after all projects are done, so rounds never overlap; the time between
        // two starts is the work plus m_interval.
        QTimer pause;
        pause.setSingleShot(true);
        pause.start(m_interval);
        co_await pause;
        if (!self) {
            co_return;
        }
    }
}

// An order's CloudError is caught here so that the remaining orders still get their turn. A failed
// listing, or any other exception, ends this project's pass and is logged by run().
QCoro::Task<> OrderNumbering::pass(QString projectId)
{
    QPointer<OrderNumbering> self(this);
    // Snapshots carry these fields alone. A further order field needed by settle() or assign()
    // must be added here, or it will look missing.
    const QStringList read{kBranchId, kOrderNumber, kServerOrderNumber, kCreatedAt, kLocalCreatedAt};
    const QList<cloud::DocumentSnapshot> found = co_await collectionGroup(projectId, QStringLiteral("orders"), read);
    for (const cloud::DocumentSnapshot& order : found) {
        if (!self) {
            co_return;
        }
        try {
            co_await settle(projectId, order);
        } catch (const cloud::CloudError& error) {
            // Left for the next pass, which reads the order's record again (a transaction that lost its
            // race to another numbering finds the number given there).
            qDebug().noquote() << "order" << order.path.toString() << "not numbered yet:" << error.what();
            // settle() may have cached "no number" before the failure; left in place, that entry
            // would keep the next pass from reading the record.
            if (self) {
                m_known[projectId].remove(order.path.toString());
            }
        }
    }
}

// Lists the project's documents in collections of that id at any depth, across all tenants, with
// the named fields only. Nothing after the co_await uses a member, so no QPointer is needed here.
QCoro::Task<QList<cloud::DocumentSnapshot>> OrderNumbering::collectionGroup(QString projectId, QString collectionId,
                                                                            QStringList fields)
{
    QNetworkRequest request(
        QUrl(QStringLiteral("http://%1/v1/projects/%2/databases/(default)/documents:runQuery")
                 .arg(m_firestoreHostPort, QString::fromLatin1(QUrl::toPercentEncoding(projectId)))));
    // Aborts a request on which no data moves for 20 seconds, so that a hung emulator cannot stall
    // the loop for good.
    request.setTransferTimeout(20'000);
    // The Firestore emulator takes this token as an administrator's, so its security rules do not
    // limit the query.
    request.setRawHeader("Authorization", "Bearer owner");
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    nlohmann::json selected = nlohmann::json::array();
    for (const QString& field : fields) {
        selected.push_back({{"fieldPath", field.toStdString()}});
    }
    const nlohmann::json query = {{"structuredQuery",
                                   {{"select", {{"fields", selected}}},
                                    {"from", nlohmann::json::array({{{"collectionId", collectionId.toStdString()},
                                                                     {"allDescendants", true}}})}}}};
    const QByteArray body = QByteArray::fromStdString(query.dump());
    // Qt leaves deleting the reply to the caller; the unique_ptr does so on the throwing path as
    // well.
    std::unique_ptr<QNetworkReply> reply(co_await m_network.post(request, body));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray answer = reply->readAll();
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        throw cloud::firestore::errorFromAnswer(status, answer);
    }
    // Parsing without exceptions: an unreadable answer is no array and yields an empty list.
    const auto parsed = nlohmann::json::parse(answer.constData(), answer.constData() + answer.size(), nullptr, false);
    QList<cloud::DocumentSnapshot> documents;
    if (parsed.is_array()) {
        for (const auto& element : parsed) {
            // An element may carry only a read time, as when the query matches nothing.
            if (element.is_object() && element.contains("document")) {
                documents.append(cloud::firestore::decodeDocument(element["document"]));
            }
        }
    }
    co_return documents;
}

// The record decides. With 12 recorded and 7 in the order, both number fields become 12; with no
// record, an orderNumber already there is left alone; with neither, the order is numbered now.
QCoro::Task<> OrderNumbering::settle(QString projectId, cloud::DocumentSnapshot order)
{
    QPointer<OrderNumbering> self(this);
    const auto owner = tenantAndOrder(order.path);
    if (!owner) {
        co_return;
    }
    const auto& [tenantId, orderId] = *owner;
    const QString key = order.path.toString();
    const std::optional<std::int64_t> number = numberingWholeNumber(order, kOrderNumber);
    const std::optional<std::int64_t> serverNumber = numberingWholeNumber(order, kServerOrderNumber);
    cloud::DocumentStore& store = m_stores.forBackgroundWork(projectId);

    std::optional<std::int64_t> given;
    const auto project = m_known.constFind(projectId);
    // Being in the cache is separate from having a number: a cached empty entry means the record
    // was looked up and gave none.
    if (project != m_known.constEnd() && project->contains(key)) {
        given = project->value(key);
    } else {
        // Not seen in this run: the record tells whether a number was given before.
        const cloud::DocumentSnapshot record = co_await store.get(numberRecordPath(tenantId, orderId));
        if (!self) {
            co_return;
        }
        given = record.exists ? numberingWholeNumber(record, kOrderNumber) : std::nullopt;
        // "No number" is cached too, so an order still waiting for its branch costs no read on
        // each pass. If the entry is out of date, creating the record in assign() fails and pass()
        // drops it.
        m_known[projectId].insert(key, given);
    }

    if (given) {
        // A missing field also differs from the given number, so it is filled in. Orders already
        // in line cause no write.
        if (number != given || serverNumber != given) {
            QList<cloud::Write> writes;
            writes.append(numberWrite(order.path, *given));
            co_await store.commit(writes);
        }
        co_return;
    }
    if (number) {
        co_return;  // numbered by someone else; not ours to change
    }
    // Without a branch no counter can be chosen; the order stays unnumbered until a later pass
    // finds one.
    const cloud::Value* branch = order.field(kBranchId);
    const std::optional<QString> branchId = branch ? branch->stringValue() : std::nullopt;
    if (branchId && !branchId->isEmpty()) {
        co_await assign(projectId, order, *branchId);
    }
}

QCoro::Task<> OrderNumbering::assign(QString projectId, cloud::DocumentSnapshot order, QString branchId)
{
    QPointer<OrderNumbering> self(this);
    const auto owner = tenantAndOrder(order.path);
    // Not checked again: settle() calls this only for a path that tenantAndOrder accepted.
    const QString tenantId = owner->first;
    const QString orderId = owner->second;
    const std::int64_t now = m_clock.nowMs(projectId);
    const QString day = numberingBusinessDay(order, now);
    const cloud::DocumentPath counter = counterPath(tenantId, branchId, day);
    const cloud::DocumentPath record = numberRecordPath(tenantId, orderId);
    const cloud::DocumentPath orderPath = order.path;

    // Shared because the body captures by copy yet has to hand the number out. Should the body run
    // again, it counts from the new snapshot and overwrites the earlier value.
    auto given = std::make_shared<std::int64_t>(0);
    const cloud::DocumentStore::TransactionBody decide = [=](const cloud::DocumentSnapshot& snapshot) {
        // No counter counts as 0, so the day's first order gets 1; a lastNumber of 41 gives 42.
        const std::int64_t last =
            snapshot.exists ? numberingWholeNumber(snapshot, QStringLiteral("lastNumber")).value_or(0) : 0;
        *given = last + 1;
        QList<cloud::Write> writes;
        writes.append(cloud::Write::replace(counter, {{QStringLiteral("lastNumber"), *given},
                                                      {QStringLiteral("tenantId"), tenantId},
                                                      {kBranchId, branchId},
                                                      {QStringLiteral("businessDay"), day},
                                                      {QStringLiteral("updatedAt"), now}}));
        // Created, never replaced: a second number for the same order fails the whole transaction.
        writes.append(cloud::Write::create(record, {{kOrderNumber, *given},
                                                    {QStringLiteral("tenantId"), tenantId},
                                                    {kBranchId, branchId},
                                                    {QStringLiteral("businessDay"), day},
                                                    {QStringLiteral("assignedAt"), now}}));
        // Part of the same transaction: if the order was deleted meanwhile, the write fails and
        // the counter is not raised either.
        writes.append(numberWrite(orderPath, *given));
        return writes;
    };
    const bool committed = co_await m_stores.forBackgroundWork(projectId).runTransaction(counter, decide);
    // Cached only once committed. Otherwise the empty entry stays and the next pass tries to
    // assign a number again.
    if (self && committed) {
        m_known[projectId].insert(orderPath.toString(), *given);
    }
}

}  // namespace velbay::backend
