/*
 * Answers the admin requests with which tests reset, inspect and steer one project of the local
 * back end. handle() checks the key, settles the project id and turns SeedError and CloudError
 * into error replies; route() then picks the endpoint from the path and hands documents and tenant
 * hooks to their own coroutines. The helpers report bad input by throwing, so they rely on running
 * beneath handle(). Bodies pass through parseBody() before anything is written. The class keeps no
 * state of its own: stores, clocks and the call log belong to the Backend and outlast a request.
 */
#include "local-backend/admin_api.h"

#include "local-backend/backend.h"
#include "local-backend/json_depth.h"
#include "local-backend/seed.h"

#include "core/cloud/cloud_error.h"
#include "core/utils/constant_time.h"

namespace velbay::backend {
namespace {

const QString kInvalidArgument = QStringLiteral("invalid-argument");

// A missing or blank body counts as {}, so each endpoint decides for itself which members it
// cannot do without.
nlohmann::ordered_json parseBody(const QByteArray& body)
{
    if (body.trimmed().isEmpty()) {
        return nlohmann::ordered_json::object();
    }
    // Depth is checked on the raw bytes, before parsing, so a body that nests too deep is refused
    // without building its tree.
    if (!jsonNestsWithin(body)) {
        throw SeedError("the body nests deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    }
    // The last argument turns off parser exceptions, and broken text gives a discarded value
    // instead. A parse_error would match neither catch clause in handle().
    auto json = nlohmann::ordered_json::parse(body.toStdString(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        throw SeedError("the body must be a JSON object");
    }
    return json;
}

// "{id}:ready" -> "{id}" when the suffix is there.
std::optional<QString> idWithAction(const QString& segment, const QString& action)
{
    // With the action "ready", "o17:ready" gives "o17". A bare ":ready" gives nullopt, as it would
    // name a document with an empty id.
    const QString suffix = QLatin1Char(':') + action;
    if (!segment.endsWith(suffix) || segment.size() == suffix.size()) {
        return std::nullopt;
    }
    return segment.left(segment.size() - suffix.size());
}

// Segment by segment, so that a decoded "/" inside a segment is refused instead of naming another document.
cloud::DocumentPath documentPathOf(const QStringList& segments)
{
    // Collections and documents alternate, so tenants/a/users/u is two pairs, while
    // tenants/a/users has three segments and names a collection. The even count also keeps
    // segments[i + 1] below in range.
    if (segments.size() < 2 || segments.size() % 2 != 0) {
        throw cloud::CloudError(cloud::codes::InvalidArgument,
                                QStringLiteral("A document path has an even number of segments."));
    }
    cloud::DocumentPath path = cloud::CollectionPath::root(segments[0]).document(segments[1]);
    for (qsizetype i = 2; i < segments.size(); i += 2) {
        path = path.collection(segments[i]).document(segments[i + 1]);
    }
    return path;
}

cloud::Write existingMerge(cloud::DocumentPath path, cloud::Map data)
{
    // The write demands an existing document, so that a mistyped order id does not leave behind a
    // new order made of a status and a time alone.
    auto write = cloud::Write::merge(std::move(path), std::move(data));
    write.mustExist = true;
    return write;
}

}  // namespace

// Keeps a reference, so the Backend must outlive this object and the coroutines it has started.
AdminApi::AdminApi(Backend& backend) : m_backend(backend) {}

bool AdminApi::isAdmin(const HttpRequest& request) const
{
    // The address is tested first, so a key from another machine is not even compared. The
    // comparison takes constant time so that its duration does not tell how much of a key matched.
    return request.remoteAddress.isLoopback() &&
           equalInConstantTime(request.bearerToken().toUtf8(), m_backend.settings().adminKey);
}

// The request is taken by value because a coroutine can outlive the caller's arguments: the copy
// lives in its frame across each co_await. The coroutines below do the same.
QCoro::Task<HttpReply> AdminApi::handle(HttpRequest request)
{
    if (!isAdmin(request)) {
        co_return errorReply(QStringLiteral("permission-denied"), QStringLiteral("The admin key is required."));
    }
    const QString projectId = request.query.queryItemValue(QStringLiteral("project"), QUrl::FullyDecoded);
    const QString project = projectId.isEmpty() ? m_backend.settings().demoProjectId : projectId;
    // Checked before route() uses the id to look up a store.
    if (!Backend::isValidProjectId(project)) {
        co_return errorReply(kInvalidArgument, QStringLiteral("Bad project id."));
    }
    try {
        // What route() and the coroutines below it throw surfaces at this co_await, which
        // therefore has to stay inside the try block.
        co_return co_await route(request, project);
    } catch (const SeedError& error) {
        co_return errorReply(kInvalidArgument, QString::fromStdString(error.what()));
    } catch (const cloud::CloudError& error) {
        co_return errorReply(error.code() == cloud::codes::Unknown ? QStringLiteral("internal") : error.code(),
                             error.message());
    }
}

QCoro::Task<HttpReply> AdminApi::route(HttpRequest request, QString projectId)
{
    const QStringList segments = request.pathSegments.mid(2);  // after "emulator", "v1"
    // value(1) and mid() accept a path that is too short and give empty results, so /emulator
    // alone ends in not-found instead of an index out of range.
    if (request.pathSegments.value(1) != QLatin1String("v1") || segments.isEmpty()) {
        co_return errorReply(QStringLiteral("not-found"), QStringLiteral("No such admin endpoint."));
    }
    // Refers into the local list, which stays alive in the coroutine frame until the reply is
    // made.
    const QString& what = segments.first();
    auto& store = m_backend.stores().forProject(projectId);

    if (what == QLatin1String("reset") && request.method == "POST") {
        // Without a profile in the query this passes an empty string.
        co_await m_backend.resetProject(projectId, request.query.queryItemValue(QStringLiteral("profile")));
        co_return HttpReply::json(200, {{"project", projectId.toStdString()}});
    }
    // Every method goes through, as documents() sorts them out itself. A bare "docs" names no
    // document and falls to not-found.
    if (what == QLatin1String("docs") && segments.size() > 1) {
        co_return co_await documents(request, projectId);
    }
    if (what == QLatin1String("clock") && segments.size() == 1) {
        // A POST sets the offset and then shares the reply below, so the caller gets the clock as
        // it stands after the change.
        if (request.method == "POST") {
            const auto body = parseBody(request.body);
            // contains() has to come first: operator[] on a const object is undefined for a
            // missing key. A real such as 1500.0 is refused too, since it is not stored as an
            // integer.
            if (!body.contains("offsetMs") || !body["offsetMs"].is_number_integer()) {
                throw SeedError("the body must be {\"offsetMs\": <whole milliseconds>}");
            }
            m_backend.clock().setOffsetMs(projectId, body["offsetMs"].get<std::int64_t>());
        }
        co_return HttpReply::json(
            200, {{"offsetMs", m_backend.clock().offsetMs(projectId)}, {"nowMs", m_backend.clock().nowMs(projectId)}});
    }
    if (what == QLatin1String("calls") && request.method == "GET") {
        auto calls = nlohmann::ordered_json::array();
        for (const auto& call : m_backend.callsOf(projectId)) {
            calls.push_back({{"atMs", call.atMs},
                             {"name", call.name.toStdString()},
                             {"httpStatus", call.httpStatus},
                             {"status", call.status.toStdString()},
                             {"data", call.data}});
        }
        co_return HttpReply::json(200, {{"calls", calls}});
    }
    if (what == QLatin1String("release") && request.method == "POST") {
        // The body is read as seed notation, so relative times and placeholders are filled in at
        // the moment of the write.
        const auto fields = mapFromSeed(parseBody(request.body), m_backend.seedContext(projectId));
        co_await store.merge(cloud::DocumentPath::parse(QStringLiteral("app_config/windows")), fields);
        co_return HttpReply::json(200, nlohmann::ordered_json::object());
    }
    // The count includes "tenants" itself, so three segments guarantee the tenant and the
    // collection that tenantHook() reads by index without checking.
    if (what == QLatin1String("tenants") && segments.size() >= 3 && request.method == "POST") {
        co_return co_await tenantHook(request, projectId);
    }
    co_return errorReply(QStringLiteral("not-found"), QStringLiteral("No such admin endpoint."));
}

QCoro::Task<HttpReply> AdminApi::documents(HttpRequest request, QString projectId)
{
    auto& store = m_backend.stores().forProject(projectId);
    // Drops "emulator", "v1" and "docs". A path that names no document throws here, before the
    // method is looked at.
    const auto path = documentPathOf(request.pathSegments.mid(3));
    if (request.method == "GET") {
        const auto snapshot = co_await store.get(path);
        // A missing document is a normal answer with status 200 and exists set to false, so a test
        // can check for absence without handling an error.
        nlohmann::ordered_json answer = {{"path", path.toString().toStdString()}, {"exists", snapshot.exists}};
        if (snapshot.exists) {
            answer["data"] = mapToSeed(snapshot.data);
            answer["updateTime"] = snapshot.updateTime.toRfc3339().toStdString();
        }
        co_return HttpReply::json(200, answer);
    }
    if (request.method == "PUT" || request.method == "PATCH") {
        const auto fields = mapFromSeed(parseBody(request.body), m_backend.seedContext(projectId));
        if (request.method == "PUT") {
            // PUT replaces the whole document, so fields left out of the body are gone afterwards;
            // PATCH keeps them.
            co_await store.set(path, fields);
        } else {
            co_await store.merge(path, fields);
        }
        co_return HttpReply::json(200, {{"path", path.toString().toStdString()}});
    }
    if (request.method == "DELETE") {
        co_await m_backend.stores().deleteDocument(projectId, path);
        co_return HttpReply::json(200, {{"path", path.toString().toStdString()}});
    }
    co_return errorReply(kInvalidArgument, QStringLiteral("Documents are read with GET, written with PUT or PATCH."));
}

QCoro::Task<HttpReply> AdminApi::tenantHook(HttpRequest request, QString projectId)
{
    auto& store = m_backend.stores().forProject(projectId);
    const QStringList segments = request.pathSegments.mid(3);  // after "emulator", "v1", "tenants"
    const auto tenant = cloud::CollectionPath::root(QStringLiteral("tenants")).document(segments[0]);
    const QString& collection = segments[1];
    // Read from the project's clock with its offset, so records made here agree with the time a
    // test has set.
    const std::int64_t now = m_backend.clock().nowMs(projectId);

    if (segments.size() == 3 && collection == QLatin1String("orders")) {
        // Without the ":ready" suffix the block is passed over and the request ends in not-found
        // at the bottom.
        if (const auto orderId = idWithAction(segments[2], QStringLiteral("ready"))) {
            cloud::Map fields;
            fields.emplace(QStringLiteral("status"), QStringLiteral("ready"));
            // Orders keep this time as whole milliseconds, whereas production orders below store a
            // Timestamp. The two kinds are distinct values, so the lines are not interchangeable.
            fields.emplace(QStringLiteral("updatedAt"), now);
            QList<cloud::Write> writes;
            writes.append(existingMerge(tenant.collection(collection).document(*orderId), std::move(fields)));
            co_await store.commit(std::move(writes));
            co_return HttpReply::json(200, {{"id", orderId->toStdString()}});
        }
    }
    if (segments.size() == 3 && collection == QLatin1String("production_orders")) {
        if (const auto orderId = idWithAction(segments[2], QStringLiteral("confirm"))) {
            cloud::Map fields;
            fields.emplace(QStringLiteral("status"), QStringLiteral("confirmed"));
            fields.emplace(QStringLiteral("updatedAt"), cloud::Timestamp::fromMs(now));
            QList<cloud::Write> writes;
            writes.append(existingMerge(tenant.collection(collection).document(*orderId), std::move(fields)));
            co_await store.commit(std::move(writes));
            co_return HttpReply::json(200, {{"id", orderId->toStdString()}});
        }
    }
    if (segments.size() == 2 && collection == QLatin1String("incoming_orders")) {
        auto fields = mapFromSeed(parseBody(request.body), m_backend.seedContext(projectId));
        // try_emplace() adds just what the body left out: a body with "status": "accepted" keeps
        // it and still gains printed and createdAt.
        fields.try_emplace(QStringLiteral("status"), QStringLiteral("pending"));
        fields.try_emplace(QStringLiteral("printed"), false);
        fields.try_emplace(QStringLiteral("createdAt"), now);
        // The store picks the id, and the reply carries it so that the test can find the order
        // again.
        const QString id = co_await store.add(tenant.collection(collection), fields);
        co_return HttpReply::json(200, {{"id", id.toStdString()}});
    }
    if (segments.size() == 2 && collection == QLatin1String("expenses")) {
        auto fields = mapFromSeed(parseBody(request.body), m_backend.seedContext(projectId));
        const auto shift = fields.find(QStringLiteral("shiftId"));
        // Refuses a missing shiftId, one that is not a string (stringValue() is then empty) and an
        // empty string. The test against end() must come first, as the others read through the
        // iterator.
        if (shift == fields.end() || shift->second.stringValue().value_or(QString()).isEmpty()) {
            throw SeedError("an expense names the shift it belongs to in \"shiftId\"");
        }
        fields.try_emplace(QStringLiteral("at"), now);
        const QString id = co_await store.add(tenant.collection(collection), fields);
        co_return HttpReply::json(200, {{"id", id.toStdString()}});
    }
    co_return errorReply(QStringLiteral("not-found"), QStringLiteral("No such admin hook."));
}

}  // namespace velbay::backend
