/*
 * Serves the local back end over HTTP: it sends each request to the health check, the admin API,
 * the static files, the token endpoints or a callable function, and runs a function call from
 * token check to logged reply. start() checks the seeds, loads the demo project if asked and only
 * then reports ready. Clock, throttle, sessions, call log and numbering hold state per project
 * beside the stored documents, so resetProject clears them together with the documents.
 */
#include "local-backend/backend.h"

#include "local-backend/admin_api.h"
#include "local-backend/functions_catalog.h"
#include "local-backend/json_depth.h"

#include "core/cloud/cloud_error.h"
#include "core/cloud/cloud_settings.h"
#include "core/cloud/firestore_store.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace velbay::backend {
namespace {

constexpr qsizetype kCallsKeptPerProject = 1000;
constexpr qsizetype kMaxWritesPerCommit = 500;
constexpr std::size_t kLoggedDataBytes = 16 * 1024;

// Parse errors are thrown again with the path in front, since two seed files may be read.
Seed readSeed(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw SeedError("cannot read " + path.toStdString());
    }
    try {
        return Seed::parse(file.readAll());
    } catch (const SeedError& error) {
        throw SeedError(path.toStdString() + ": " + error.what());
    }
}

// What the call log keeps of a call's data: everything but the PIN, and only when it is small. Anyone
// may call, a thousand calls are kept per project, and the bodies may be up to a mebibyte each.
nlohmann::json loggable(const nlohmann::json& data)
{
    // The copy is needed because the caller's data must keep its PIN. The size is taken after the
    // erase, from the serialised text: 16,384 bytes are kept whole, one more leaves only a note of
    // the length.
    nlohmann::json copy = data;
    if (copy.is_object()) {
        copy.erase("pin");
    }
    const std::size_t size = copy.dump().size();
    if (size > kLoggedDataBytes) {
        return {{"omitted", "the data is " + std::to_string(size) + " bytes long"}};
    }
    return copy;
}

}  // namespace

// Members are built in the order the class declares them, and several take others, as m_auth takes
// m_signer, m_clock and m_stores; the declaration order must keep the givers first. The store
// factory holds this object's address, so a Backend must not move. A missing demo seed throws
// here.
Backend::Backend(BackendSettings settings)
    : m_settings(std::move(settings)),
      m_stores(std::make_unique<ProjectStores>(
          m_settings.firestoreHostPort, &m_network,
          [this](const QString& projectId) -> std::unique_ptr<cloud::DocumentStore> {
              return std::make_unique<cloud::FirestoreDocumentStore>(
                  cloud::CloudSettings::local(m_settings.firestoreHostPort, QString(), projectId), &m_network,
                  &m_ownerBearer);
          })),
      m_signer(m_settings.signingKey),
      m_auth(m_signer, m_clock, *m_stores),
      m_static(QDir(m_settings.cloudDirectory).filePath(QStringLiteral("static"))),
      m_demoSeed(readSeed(QDir(m_settings.cloudDirectory).filePath(QStringLiteral("demo_seed.json")))),
      m_admin(std::make_unique<AdminApi>(*this)),
      m_numbering(*m_stores, m_clock, m_network, m_settings.firestoreHostPort, m_settings.orderNumberPollInterval),
      m_stockLedger(*m_stores, m_clock, m_numbering)
{
    // The pass is added here, before start() sets the numbering going.
    m_numbering.addPass(m_stockLedger);
    const QString edgePath = QDir(m_settings.cloudDirectory).filePath(QStringLiteral("edge_seed.json"));
    // The edge seed is optional: without the file, only the "edge" profile is refused.
    if (QFile::exists(edgePath)) {
        m_edgeSeed = readSeed(edgePath);
    }
    // The functions share the throttle that resetProject clears.
    registerFunctions(m_functions, m_throttle);
}

// Defined where AdminApi is a complete type, which its std::unique_ptr needs to delete it.
Backend::~Backend() = default;

bool Backend::isValidProjectId(const QString& projectId)
{
    // One to 100 characters, the first a letter or digit: "demo-1" passes, "-demo" and "a.b" do
    // not.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9_-]{0,99}$"));
    return pattern.match(projectId).hasMatch();
}

SeedContext Backend::seedContext(const QString& projectId) const
{
    return {m_clock.nowMs(projectId), m_ownUrl, m_static.installerSha256()};
}

QCoro::Task<void> Backend::start()
{
    // A seed whose PINs are not unique per tenant would sign the wrong person in: refuse to start.
    m_demoSeed.checkPins();
    // Two seeds that are each free of repeats can still give one PIN to two users of a tenant once
    // joined, so the combination is checked too.
    if (m_edgeSeed) {
        Seed::combined(m_demoSeed, *m_edgeSeed).checkPins();
    }
    if (m_settings.seedAtStart) {
        // Started beside the emulator, which takes a while to come up.
        co_await m_stores->waitUntilReachable(std::chrono::minutes(2));
        co_await resetProject(m_settings.demoProjectId, QString());
    }
    // Set after the seeding, so "health" answers 503 until the demo data is stored. The numbering
    // starts last and does not run into that first wipe.
    m_ready = true;
    m_numbering.start();
}

// The parameters are taken by value because a coroutine outlives its caller's temporaries once it
// suspends.
QCoro::Task<void> Backend::resetProject(QString projectId, QString profile)
{
    std::optional<Seed> combined;
    // An empty profile means the demo seed alone. An unknown name, or "edge" without its file,
    // throws before anything is cleared.
    if (profile == QLatin1String("edge") && m_edgeSeed) {
        combined = Seed::combined(m_demoSeed, *m_edgeSeed);
    } else if (!profile.isEmpty()) {
        throw cloud::CloudError(cloud::codes::NotFound, QStringLiteral("No such seed profile: %1").arg(profile));
    }
    // The offset goes first, because seedContext below reads this clock for the seed's times.
    m_clock.setOffsetMs(projectId, 0);
    // The newline ends the project id within a throttle key, so resetting "demo" leaves the counts
    // of "demo2" alone.
    m_throttle.forgetPrefix(projectId + QLatin1Char('\n'));
    m_auth.forgetProject(projectId);
    m_calls.remove(projectId);
    m_numbering.forgetProject(projectId);
    // Built before the wipe, so a seed that fails to build leaves the stored documents as they
    // were.
    const QList<SeedDocument> documents = (combined ? *combined : m_demoSeed).documents(seedContext(projectId));

    co_await m_stores->wipe(projectId);
    auto& store = m_stores->forProject(projectId);
    // 1,200 documents go out as 500, 500 and 200. Each batch is a commit of its own, so a failure
    // part way leaves the earlier batches stored.
    for (qsizetype first = 0; first < documents.size(); first += kMaxWritesPerCommit) {
        QList<cloud::Write> writes;
        for (qsizetype i = first; i < std::min(documents.size(), first + kMaxWritesPerCommit); ++i) {
            writes.append(cloud::Write::replace(documents[i].path, documents[i].data));
        }
        co_await store.commit(writes);
    }
}

// The first match wins, so the fixed prefixes are tested before the patterns that begin with a
// project id.
QCoro::Task<HttpReply> Backend::handle(HttpRequest request)
{
    const auto& segments = request.pathSegments;
    if (segments == QStringList{QStringLiteral("health")}) {
        co_return m_ready ? HttpReply::json(200, {{"status", "ok"}}) : HttpReply::json(503, {{"status", "starting"}});
    }
    if (!segments.isEmpty() && segments.first() == QLatin1String("emulator")) {
        co_return co_await m_admin->handle(request);
    }
    if (!segments.isEmpty() && segments.first() == QLatin1String("static")) {
        if (request.method != "GET" && request.method != "HEAD") {
            co_return errorReply(QStringLiteral("invalid-argument"), QStringLiteral("Static files are read with GET."));
        }
        co_return m_static.serve(segments.mid(1));
    }
    if (request.method == "POST" &&
        segments == QStringList{QStringLiteral("identitytoolkit.googleapis.com"), QStringLiteral("v1"),
                                QStringLiteral("accounts:signInWithCustomToken")}) {
        co_return co_await m_auth.signInWithCustomToken(request);
    }
    if (request.method == "POST" && segments == QStringList{QStringLiteral("securetoken.googleapis.com"),
                                                            QStringLiteral("v1"), QStringLiteral("token")}) {
        co_return co_await m_auth.refresh(request);
    }
    // Project, region and name. The token hosts contain dots, which no project id may, so a GET on
    // one of them ends at "No such endpoint." instead of being taken for a function call.
    if (segments.size() == 3 && isValidProjectId(segments[0])) {
        co_return co_await callFunction(request, segments[0], segments[1], segments[2]);
    }
    // The same call behind a "functions" prefix; it also reaches a project named "static" or
    // "emulator", which the prefixes above would swallow.
    if (segments.size() == 4 && segments[0] == QLatin1String("functions") && isValidProjectId(segments[1])) {
        co_return co_await callFunction(request, segments[1], segments[2], segments[3]);
    }
    co_return errorReply(QStringLiteral("not-found"), QStringLiteral("No such endpoint."));
}

QCoro::Task<HttpReply> Backend::callFunction(HttpRequest request, QString projectId, QString region, QString name)
{
    if (request.method != "POST") {
        co_return errorReply(QStringLiteral("invalid-argument"), QStringLiteral("Functions are called with POST."));
    }
    // The context lives in this coroutine's frame, so a handler may hold its reference across its
    // own awaits. The time is read once, and the call and its log record share it.
    CallContext call;
    call.projectId = projectId;
    call.region = region;
    call.clientAddress = request.remoteAddress;
    call.nowMs = m_clock.nowMs(projectId);
    call.store = &m_stores->forProject(projectId);
    call.auth = &m_auth;

    const auto* function = m_functions.find(name);
    // The bearer is checked before the name, so a caller without a valid token learns nothing.
    if (function == nullptr || function->caller == CallableRegistry::Caller::SignedInUser) {
        // Functions open to anyone skip this, and their call.caller stays empty.
        call.caller = m_auth.verifyIdToken(request.bearerToken(), projectId);
        if (!call.caller) {
            recordCall(projectId, {call.nowMs, name, 401, QStringLiteral("unauthenticated"), nullptr});
            co_return errorReply(QStringLiteral("unauthenticated"), QStringLiteral("unauthenticated"),
                                 QStringLiteral("unauthenticated"));
        }
    }
    if (function == nullptr) {
        recordCall(projectId, {call.nowMs, name, 404, QStringLiteral("not-found"), nullptr});
        co_return errorReply(QStringLiteral("not-found"), QStringLiteral("Function %1 not found.").arg(name));
    }
    // Tested before parsing, which also bounds the depth of what loggable later copies and
    // serialises.
    if (!jsonNestsWithin(request.body)) {
        recordCall(projectId, {call.nowMs, name, 400, QStringLiteral("invalid-argument"), nullptr});
        co_return errorReply(QStringLiteral("invalid-argument"),
                             QStringLiteral("The body nests deeper than %1 levels.").arg(kMaxJsonDepth));
    }
    // Exceptions are off: a malformed body comes back as a discarded value and fails the object
    // test below.
    auto body =
        nlohmann::json::parse(request.body.constData(), request.body.constData() + request.body.size(), nullptr, false);
    if (!body.is_object() || !body.contains("data")) {
        recordCall(projectId, {call.nowMs, name, 400, QStringLiteral("invalid-argument"), nullptr});
        co_return errorReply(QStringLiteral("invalid-argument"), QStringLiteral("The body must be {\"data\": …}."));
    }
    call.data = std::move(body["data"]);

    HttpReply reply;
    QString status;
    try {
        // A CallableError is an answer meant for the caller, so its status, message and reason go
        // out. The text of other exceptions goes only to the log, and the caller reads "Internal
        // error."
        const auto result = co_await function->handler(call);
        reply = HttpReply::json(200, {{"result", result}});
    } catch (const CallableError& error) {
        status = error.status();
        reply = errorReply(error.status(), error.message(), error.reason());
    } catch (const std::exception& error) {
        qWarning().noquote() << "function" << name << "failed:" << error.what();
        status = QStringLiteral("internal");
        reply = errorReply(status, QStringLiteral("Internal error."));
    }
    // Refused and failed calls are logged like successful ones; an empty status marks success.
    recordCall(projectId, {call.nowMs, name, reply.status, status, loggable(call.data)});
    co_return reply;
}

void Backend::recordCall(const QString& projectId, CallRecord record)
{
    // The first call of a project, or the first after a reset, creates its list here. Once it is
    // full, call 1,001 pushes out the oldest.
    auto& calls = m_calls[projectId];
    calls.append(std::move(record));
    if (calls.size() > kCallsKeptPerProject) {
        calls.removeFirst();
    }
}

}  // namespace velbay::backend
