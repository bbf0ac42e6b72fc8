/*
 * Checks queued rows and turns them into cloud writes. A payload is decoded, its tenant and ids
 * are checked, and its body or patch becomes a merge under tenants/{tenantId}. documentWrite()
 * hands that merge out for a shared commit, or answers nothing for a row that needs a transaction
 * or a function call, which then goes through deliverAlone(). The two must sort rows alike: a row
 * that documentWrite() answers with nothing and deliverAlone() has no branch for fails there. A
 * payload that breaks a rule is thrown as SyncOpError before the store is called.
 */
#include "core/sync/firestore_op_writer.h"

#include "core/cloud/document_store.h"
#include "core/sync/order_settlement.h"
#include "core/sync/sync_operation.h"
#include "core/sync/table_upsert_merge.h"

#include <QSet>

#include <memory>

#include <nlohmann/json.hpp>

namespace velbay {
namespace {

using Json = nlohmann::json;

[[noreturn]] void fail(const QString& message)
{
    throw SyncOpError(message.toStdString());
}

QString missing(const char* key)
{
    return QStringLiteral("sync op payload missing ") + QString::fromUtf8(key);
}

QString requireTenantId(const Json& payload)
{
    const auto found = payload.find("tenantId");
    if (found == payload.end() || !found->is_string() || found->get<std::string>().empty()) {
        fail(QStringLiteral("sync op payload missing tenantId"));
    }
    return QString::fromStdString(found->get<std::string>());
}

Json& requireMap(Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_object()) {
        fail(missing(key));
    }
    return *found;
}

// An empty text counts as missing, because the results become path segments and request ids, where
// an empty one names nothing.
QString requireString(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string() || found->get<std::string>().empty()) {
        fail(missing(key));
    }
    return QString::fromStdString(found->get<std::string>());
}

// Fills in a tenant the body lacks or holds as null, and refuses one that differs from the
// payload's: the path is built from the payload's tenant, so the stored field must agree with it.
void ensureTenantId(Json& body, const QString& tenantId)
{
    const auto found = body.find("tenantId");
    if (found == body.end() || found->is_null()) {
        body["tenantId"] = tenantId.toStdString();
        return;
    }
    // Compared as JSON values, so a body holding the number 42 does not match the tenant "42";
    // dump() then gives the message a text for it.
    if (*found != Json(tenantId.toStdString())) {
        const QString bodyTenant = found->is_string() ? QString::fromStdString(found->get<std::string>())
                                                      : QString::fromStdString(found->dump());
        fail(QStringLiteral("tenantId mismatch in sync op payload (path=%1, body=%2)").arg(tenantId, bodyTenant));
    }
}

Json decodePayload(const QString& payload)
{
    const QByteArray bytes = payload.toUtf8();
    // With exceptions off, bad JSON comes back as a discarded value, so it ends in the same
    // SyncOpError as a payload that is valid JSON but no object.
    Json json = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        fail(QStringLiteral("sync op payload is not a JSON object"));
    }
    return json;
}

cloud::DocumentPath documentAt(const QString& tenantId, const QString& collection, const QString& id)
{
    // Each id is checked as one path segment, so a body can only ever name its own document.
    return cloud::CollectionPath::root(QStringLiteral("tenants"))
        .document(tenantId)
        .collection(collection)
        .document(id);
}

bool appendsItems(const QString& operation, const Json& payload)
{
    if (operation != syncop::orderCommit) {
        return false;
    }
    // Only a JSON true counts; 1 or "true" leaves the row an ordinary commit. The flag stands
    // beside the body in the payload, so it is not itself written to the document.
    const auto flag = payload.find(syncop::kAppendItemsKey);
    return flag != payload.end() && flag->is_boolean() && flag->get<bool>();
}

bool settles(const QString& operation, const Json& payload)
{
    if (operation != syncop::orderCommit && operation != syncop::orderUpdate) {
        return false;
    }
    const auto flag = payload.find(syncop::kSettlesKey);
    return flag != payload.end() && flag->is_boolean() && flag->get<bool>();
}

// The body merged into its document under the tenant, every check made.
cloud::Write bodyMerge(Json& payload, const syncop::DocumentKind& kind)
{
    const QString tenantId = requireTenantId(payload);
    Json& body = requireMap(payload, kind.bodyKey);
    // The document's name is the body's own id, so the id is required before a path can be built.
    const QString id = requireString(body, "id");
    ensureTenantId(body, tenantId);
    return cloud::Write::merge(documentAt(tenantId, kind.collection, id), cloud::mapFromJson(body));
}

// The "order.update" patch merged into its order, every check made.
cloud::Write patchMerge(Json& payload)
{
    const QString tenantId = requireTenantId(payload);
    const QString orderId = requireString(payload, "orderId");
    Json& patch = requireMap(payload, "patch");
    ensureTenantId(patch, tenantId);
    return cloud::Write::merge(documentAt(tenantId, QStringLiteral("orders"), orderId), cloud::mapFromJson(patch));
}

// An item with no id, or one that is not a text, answers an empty string, which callers take as
// "cannot be matched".
QString itemId(const cloud::Value& item)
{
    const cloud::Value* id = item.field(QStringLiteral("id"));
    return id != nullptr ? id->stringValue().value_or(QString()) : QString();
}

// The ids an extension names as not kitchen-printed; anything but a list of texts names none.
QSet<QString> unprintedItemIds(const Json& payload)
{
    QSet<QString> ids;
    const auto listed = payload.find(syncop::kUnprintedItemIdsKey);
    if (listed == payload.end() || !listed->is_array()) {
        return ids;
    }
    for (const Json& id : *listed) {
        if (id.is_string()) {
            ids.insert(QString::fromStdString(id.get<std::string>()));
        }
    }
    return ids;
}

// The sent order merged over the order as the cloud holds it, its items those of the cloud followed by the
// sent ones the cloud lacks: another till may have added lines since this till last read the order, and a
// send must never take away what the kitchen was already sent. The cloud's items named in `unprinted` are
// kept with "kitchenPrinted" false: their printers failed after the send that marked them printed.
cloud::Map withCloudItemsKept(cloud::Map sent, const cloud::DocumentSnapshot& current, const QSet<QString>& unprinted)
{
    // With no cloud order, or no item list on either side, there is nothing to combine and the
    // sent map goes out as it is.
    const cloud::Value* held = current.exists ? current.field(QStringLiteral("items")) : nullptr;
    const cloud::Array* cloudItems = held != nullptr ? held->arrayValue() : nullptr;
    const auto sentItems = sent.find(QStringLiteral("items"));
    if (cloudItems == nullptr || sentItems == sent.end() || sentItems->second.arrayValue() == nullptr) {
        return sent;
    }
    // The cloud's list comes first and keeps its order. With A and B in the cloud, B and C sent
    // and A unprinted, the result is A with "kitchenPrinted" false, the cloud's B, then C.
    cloud::Array items = *cloudItems;
    QSet<QString> known;
    for (cloud::Value& item : items) {
        const QString id = itemId(item);
        known.insert(id);
        if (!id.isEmpty() && unprinted.contains(id) && item.mapValue() != nullptr) {
            // The map is copied, changed and put back as a new value, so the item's other fields
            // stay as the cloud has them.
            cloud::Map marked = *item.mapValue();
            marked.insert_or_assign(QStringLiteral("kitchenPrinted"), cloud::Value(false));
            item = cloud::Value(std::move(marked));
        }
    }
    for (const cloud::Value& item : *sentItems->second.arrayValue()) {
        const QString id = itemId(item);
        // A sent item without an id is appended each time, since it cannot be matched. Ids are
        // added to `known` as items go in, so an id sent twice is appended once.
        if (id.isEmpty() || !known.contains(id)) {
            items.push_back(item);
            known.insert(id);
        }
    }
    sentItems->second = cloud::Value(std::move(items));
    return sent;
}

}  // namespace

// The store is kept by reference and must outlive the writer; the other arguments are taken over.
FirestoreOpWriter::FirestoreOpWriter(cloud::DocumentStore& store, ShiftRemote shifts,
                                     std::function<QString()> deviceTenant, ClosedOnTill closedOnTill)
    : m_store(store),
      m_shifts(std::move(shifts)),
      m_deviceTenant(std::move(deviceTenant)),
      m_closedOnTill(std::move(closedOnTill))
{
}

QCoro::Task<void> SyncOpWriter::deliverTogether(QList<SyncQueueRow>)
{
    // The co_return below makes this a coroutine, so the error reaches the caller when the task is
    // awaited, not at the call.
    fail(QStringLiteral("This writer delivers no rows together"));
    co_return;
}

QCoro::Task<QList<cloud::Timestamp>> NullSyncOpWriter::commit(QList<cloud::Write> writes, cloud::Deadline)
{
    // One default timestamp for each write, so a caller can still pair answers with writes by
    // position.
    co_return QList<cloud::Timestamp>(writes.size());
}

QCoro::Task<QList<cloud::DocumentSnapshot>> NullSyncOpWriter::read(QList<cloud::DocumentPath> paths, cloud::Deadline)
{
    QList<cloud::DocumentSnapshot> snapshots;
    for (cloud::DocumentPath& path : paths) {
        cloud::DocumentSnapshot missing;
        missing.path = std::move(path);
        snapshots.append(std::move(missing));
    }
    co_return snapshots;
}

std::optional<DocumentWrite> FirestoreOpWriter::documentWrite(const SyncQueueRow& row)
{
    const QString& operation = row.operation;
    const auto kind = syncop::documentKind(operation);
    // "order.update" has a patch instead of a body and so is handled apart from the document
    // kinds. Of the rest, the two operations below are known but have no document write; any other
    // is an error.
    if (!kind && operation != syncop::orderUpdate) {
        if (operation == syncop::shiftRegister || operation == syncop::stockAdjust) {
            return std::nullopt;
        }
        fail(QStringLiteral("Unknown sync op: ") + operation);
    }
    Json payload = decodePayload(row.payload);
    if (kind) {
        // The merge is built before the row is sorted, so a malformed body is thrown here even for
        // a row that would be delivered alone.
        cloud::Write write = bodyMerge(payload, *kind);
        // The cloud order is read and extended in one transaction, which a shared commit cannot hold; so is
        // a table, whose body is weighed against what other tills wrote since.
        if (appendsItems(operation, payload) || settles(operation, payload) || operation == syncop::tableUpsert) {
            return std::nullopt;
        }
        return DocumentWrite{std::move(write), kind->readable, kind->createdHere};
    }
    cloud::Write write = patchMerge(payload);
    if (settles(operation, payload)) {
        return std::nullopt;
    }
    // The update names an order that should exist already, so `createdHere` keeps its default of
    // false.
    return DocumentWrite{std::move(write), true};
}

QCoro::Task<QList<cloud::Timestamp>> FirestoreOpWriter::commit(QList<cloud::Write> writes, cloud::Deadline deadline)
{
    return m_store.commit(std::move(writes), deadline);
}

QCoro::Task<QList<cloud::DocumentSnapshot>> FirestoreOpWriter::read(QList<cloud::DocumentPath> paths,
                                                                    cloud::Deadline deadline)
{
    return m_store.getAll(std::move(paths), deadline);
}

QCoro::Task<void> FirestoreOpWriter::deliverAlone(SyncQueueRow row)
{
    if (row.operation == syncop::shiftRegister) {
        // The row lives in this coroutine's frame until the call is over, so the payload can be
        // passed on by reference.
        co_await registerShift(row.payload);
        co_return;
    }
    if (row.operation == syncop::stockAdjust) {
        co_return;
    }
    if (row.operation == syncop::orderCommit || row.operation == syncop::orderUpdate) {
        Json payload = decodePayload(row.payload);
        // Settling is tested before appending: a commit that carries both flags goes through
        // settle(), and its items are then not combined with the cloud's.
        if (settles(row.operation, payload)) {
            co_await settle(row.operation, std::move(payload));
            co_return;
        }
        if (appendsItems(row.operation, payload)) {
            const cloud::Write sent = bodyMerge(payload, *syncop::documentKind(row.operation));
            const QSet<QString> unprinted = unprintedItemIds(payload);
            // The lambda works on copies of `sent.data` and leaves its captures alone, so the
            // transaction can run it again on a newer snapshot and start from the same sent order.
            const cloud::DocumentStore::TransactionBody extend = [sent,
                                                                  unprinted](const cloud::DocumentSnapshot& current) {
                return QList<cloud::Write>{
                    cloud::Write::merge(sent.path, withCloudItemsKept(sent.data, current, unprinted))};
            };
            co_await m_store.runTransaction(sent.path, extend);
            co_return;
        }
    }
    if (row.operation == syncop::tableUpsert) {
        // A single table change takes the same path as a run of them, as a list of one, so both
        // are weighed by the same rules.
        QList<SyncQueueRow> rows{std::move(row)};
        co_await deliverTogether(std::move(rows));
        co_return;
    }
    fail(QStringLiteral("Not a row delivered alone: ") + row.operation);
}

// Both outcomes end in a write to the order, so a conflict is a delivered row and not a failure:
// the settlement is either written over the order or recorded beside the one already there.
QCoro::Task<void> FirestoreOpWriter::settle(QString operation, Json payload)
{
    const bool isCommit = operation == syncop::orderCommit;
    const cloud::Write sent = isCommit ? bodyMerge(payload, *syncop::documentKind(operation)) : patchMerge(payload);
    // The shift comes from the data being sent. Without one the id is empty, and standingFor()
    // then treats an order that is already settled as settled elsewhere.
    const auto shift = sent.data.find(QStringLiteral("shiftId"));
    const QString shiftId = shift != sent.data.end() ? shift->second.stringValue().value_or(QString()) : QString();
    // A patch that pays an order is the settlement of a house-account charge.
    const bool payingAccount = !isCommit;
    // The verdict is formed inside the transaction but needed after it. The shared pointer lets
    // copies of the lambda write to one flag, and each run assigns it anew, so the last run
    // decides.
    const auto conflicted = std::make_shared<bool>(false);
    const cloud::DocumentStore::TransactionBody weigh = [sent, shiftId, payingAccount,
                                                         conflicted](const cloud::DocumentSnapshot& current) {
        *conflicted = settlement::standingFor(current, shiftId, payingAccount) != settlement::Standing::open;
        if (*conflicted) {
            return QList<cloud::Write>{cloud::Write::merge(sent.path, settlement::conflictOf(sent.data))};
        }
        // Runs only for an open order; the cloud's creation times and table replace the sent ones
        // before the merge.
        return QList<cloud::Write>{cloud::Write::merge(sent.path, settlement::keepingCloudFacts(sent.data, current))};
    };
    co_await m_store.runTransaction(sent.path, weigh);
    // The callback waits for the transaction, so it is not told of a conflict the cloud has not
    // stored. If it throws, the row's delivery fails too.
    if (*conflicted && m_settlementConflicts) {
        QCoro::Task<void> recording = m_settlementConflicts(sent.path.id());
        co_await std::move(recording);
    }
}

bool FirestoreOpWriter::deliversTogether(const SyncQueueRow& row) const
{
    return row.operation == syncop::tableUpsert;
}

// Checks and decodes each row before the transaction starts, so one bad row stops the whole run
// with nothing written. The bodies keep the queue's order, in which they are weighed.
QCoro::Task<void> FirestoreOpWriter::deliverTogether(QList<SyncQueueRow> rows)
{
    if (rows.isEmpty()) {
        co_return;
    }
    std::optional<cloud::DocumentPath> path;
    std::vector<cloud::Map> bodies;
    for (const SyncQueueRow& row : rows) {
        if (!deliversTogether(row)) {
            fail(QStringLiteral("Not a row delivered together: ") + row.operation);
        }
        Json payload = decodePayload(row.payload);
        cloud::Write sent = bodyMerge(payload, *syncop::documentKind(row.operation));
        // The first row sets the path and each later one must match it, because the transaction
        // below reads a single document.
        if (path && !(sent.path == *path)) {
            fail(QStringLiteral("Rows delivered together change more than one table"));
        }
        path = sent.path;
        bodies.push_back(std::move(sent.data));
    }
    // The list was not empty, so the loop has set the path.
    const cloud::DocumentPath target = *path;
    const cloud::DocumentStore::TransactionBody weigh =
        [target, bodies = std::move(bodies)](const cloud::DocumentSnapshot& current) {
            QList<cloud::Write> writes;
            // A missing table is passed on as no map at all, which is different from an existing
            // document with no fields. Each map that comes back becomes its own merge into the
            // table, in order.
            for (cloud::Map& merged :
                 mergeTableUpserts(current.exists ? std::optional<cloud::Map>(current.data) : std::nullopt, bodies)) {
                writes.append(cloud::Write::merge(target, std::move(merged)));
            }
            return writes;
        };
    co_await m_store.runTransaction(target, weigh);
}

// Replays an offline opening through the cloud function. The required ids and the tenant are
// checked first, then whether the shift is closed here already; the optional fields are filled in
// last and fall back to defaults.
QCoro::Task<void> FirestoreOpWriter::registerShift(const QString& payloadText)
{
    const Json payload = decodePayload(payloadText);
    ShiftRemote::OpenShiftRequest request;
    request.shiftId = requireString(payload, "shiftId");
    request.branchId = requireString(payload, "branchId");
    request.cashierId = requireString(payload, "cashierId");

    // The cloud function registers the shift under the signed-in user's tenant, so a row queued for
    // another tenant (the till was bound to another restaurant since) must not be replayed here.
    const QString tenantId = requireTenantId(payload);
    // Without a callback the device's tenant is empty, and as the payload's cannot be, the row is
    // refused.
    const QString deviceTenant = m_deviceTenant ? m_deviceTenant() : QString();
    if (tenantId != deviceTenant) {
        fail(QStringLiteral("shift.register for another tenant (device=%1, op=%2)").arg(deviceTenant, tenantId));
    }
    // A cashier who signed out before her offline opening reached the cloud has it registered under
    // whoever signs in next on this till. Once the till has closed the shift, its queued close records it
    // closed, which anyone may; registered first, it would stand open under a cashier who alone may close
    // it, and its close, replayed under someone else, would be refused.
    if (m_closedOnTill && m_shifts.signedInUid() != std::optional<QString>(request.cashierId)) {
        QCoro::Task<bool> closedCheck = m_closedOnTill(request.shiftId);
        // Returning normally counts the row as delivered, so the opening leaves nothing to retry
        // and the queued close can follow.
        if (co_await std::move(closedCheck)) {
            co_return;
        }
    }

    // Optional texts: a missing or non-text value becomes an empty string and does not fail the
    // row.
    const auto text = [&payload](const char* key) {
        const auto found = payload.find(key);
        return found != payload.end() && found->is_string() ? QString::fromStdString(found->get<std::string>())
                                                            : QString();
    };
    request.deviceId = text("deviceId");
    request.cashierName = text("cashierName");
    const auto opening = payload.find("openingFloatPiastres");
    // Only a JSON integer is taken: 5000 is kept, while 5000.0 or "5000" gives 0.
    request.openingFloatPiastres =
        opening != payload.end() && opening->is_number_integer() ? opening->get<std::int64_t>() : 0;
    // Without an integer time, the request keeps its own default for the opening time.
    const auto openedAt = payload.find("openedAt");
    if (openedAt != payload.end() && openedAt->is_number_integer()) {
        request.openedAtMs = openedAt->get<std::int64_t>();
    }
    request.openedOffline = true;
    co_await m_shifts.openShift(request);
}

}  // namespace velbay
