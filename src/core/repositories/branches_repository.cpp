/*
 * Lists a tenant's active branches from the cloud and keeps a copy in the device's preferences for
 * when the cloud is slow, fails or returns nothing. With a non-empty copy listActive gives the
 * cloud a limited time; without one it waits for the fetch to end. The repository may be destroyed
 * while a coroutine is suspended, so each takes a Guard first and checks it before using members
 * again. ActiveBranchNotifier searches the list for the session's branch and publishes the result.
 */
#include "core/repositories/branches_repository.h"

#include "core/cloud/tenant_paths.h"
#include "core/state/first_within.h"

#include <stdexcept>

namespace velbay {
namespace {

// The repository went while the cloud answered (the till closed while the branch picker loaded): nothing of
// it may be touched, and the caller learns it as a failure.
void throwIfClosed(const Guard& alive)
{
    if (!alive) {
        throw std::runtime_error("the branch list was closed while it was being read");
    }
}

}  // namespace

// The path below the tenant is config/branches/items; "branches" is a document here, whereas the
// older layout read in fetchActive has a collection of that name.
cloud::CollectionPath branchConfigCollection(const QString& tenantId)
{
    return cloud::tenantDocument(tenantId)
        .collection(QStringLiteral("config"))
        .document(QStringLiteral("branches"))
        .collection(QStringLiteral("items"));
}

cloud::DocumentPath branchConfigDocument(const QString& tenantId, const QString& branchId)
{
    return branchConfigCollection(tenantId).document(branchId);
}

// The tenant is part of the key, so lists of different tenants never mix. Preferences rejects a
// key with a slash or backslash; loadCache and cache catch that, and such a tenant simply has no
// copy.
QString BranchesRepository::cacheKey(const QString& tenantId)
{
    return QStringLiteral("velbay.branches_cache_v1.") + tenantId;
}

QCoro::Task<QList<Branch>> BranchesRepository::listActive(QString tenantId)
{
    const Guard alive(&m_lifetime);
    if (std::optional<QList<Branch>> kept = loadCache(tenantId); kept && !kept->isEmpty()) {
        // A screen waits on this list: a network that hangs must not hold it while the device has one.
        auto fetching = firstWithin(m_clock, kCloudWaitMs, fetchAndKeep(tenantId));
        const std::optional<QList<Branch>> fetched = co_await std::move(fetching);
        throwIfClosed(alive);
        // An empty answer counts like none: with 3 branches kept and 0 fetched, the 3 are
        // returned.
        co_return fetched && !fetched->isEmpty() ? *fetched : *kept;
    }
    std::optional<QList<Branch>> fetched;
    std::exception_ptr failure;
    try {
        fetched = co_await fetchActive(tenantId);
    } catch (...) {
        // Kept instead of thrown on, because the cached copy is tried once more before the caller
        // sees the failure.
        failure = std::current_exception();
    }
    // Stands outside both try blocks: inside one, the exception would be caught and the code below
    // would read the cache of a destroyed repository.
    throwIfClosed(alive);
    try {
        if (fetched && !fetched->isEmpty()) {
            cache(tenantId, *fetched);
            co_return *fetched;
        }
        // The copy was missing or empty at the start, but another call may have filled it during
        // the wait. If not, the empty list is the answer, not an error.
        if (fetched) {
            // A tenant whose branches were all switched off keeps its last list on this device.
            co_return loadCache(tenantId).value_or(*fetched);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (auto cached = loadCache(tenantId); cached && !cached->isEmpty()) {
        co_return *cached;
    }
    // `failure` is set whenever this is reached: a completed fetch has either returned above or
    // thrown into the second catch. Rethrowing a null pointer would be undefined, so new paths
    // must keep this true.
    std::rethrow_exception(failure);
}

QCoro::Task<QList<Branch>> BranchesRepository::fetchAndKeep(QString tenantId)
{
    const Guard alive(&m_lifetime);
    QList<Branch> fetched = co_await fetchActive(tenantId);
    throwIfClosed(alive);
    // An empty result is not stored, so it cannot wipe out the last usable list.
    if (!fetched.isEmpty()) {
        cache(tenantId, fetched);
    }
    co_return fetched;
}

QCoro::Task<QList<Branch>> BranchesRepository::fetchActive(QString tenantId)
{
    const Guard alive(&m_lifetime);
    const auto activeIn = [](const cloud::CollectionPath& collection) {
        return cloud::Query{collection, {}, std::nullopt}.where(QStringLiteral("active"), true);
    };
    const cloud::Query configured = activeIn(branchConfigCollection(tenantId));
    QList<cloud::DocumentSnapshot> documents = co_await m_store.query(configured);
    throwIfClosed(alive);
    // The older collection is asked only when the first query finds no documents. Documents that
    // are found but cannot be read as a Branch do not trigger it.
    if (documents.isEmpty()) {
        const cloud::Query legacy = activeIn(cloud::tenantDocument(tenantId).collection(QStringLiteral("branches")));
        documents = co_await m_store.query(legacy);
    }
    QList<Branch> branches;
    for (const cloud::DocumentSnapshot& document : documents) {
        if (auto branch = Branch::fromDocument(document)) {
            branches.append(std::move(*branch));
        }
    }
    co_return branches;
}

// Nothing means no copy or an unreadable one; an array without usable entries gives an empty list,
// so callers test for both. One bad entry costs only itself: of three entries with one a plain
// number, the other two can still load.
std::optional<QList<Branch>> BranchesRepository::loadCache(const QString& tenantId) const
{
    try {
        const auto text = m_preferences.string(cacheKey(tenantId));
        if (!text) {
            return std::nullopt;
        }
        const nlohmann::json list = nlohmann::json::parse(text->toStdString());
        if (!list.is_array()) {
            return std::nullopt;
        }
        QList<Branch> branches;
        for (const nlohmann::json& entry : list) {
            if (!entry.is_object()) {
                continue;
            }
            if (auto branch = Branch::fromJson(entry)) {
                branches.append(std::move(*branch));
            }
        }
        return branches;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void BranchesRepository::cache(const QString& tenantId, const QList<Branch>& branches)
{
    try {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const Branch& branch : branches) {
            list.push_back(branch.toJson());
        }
        m_preferences.setString(cacheKey(tenantId), QString::fromStdString(list.dump()));
    } catch (const std::exception&) {
        // The fetched list still serves; the copy is only for offline starts.
    }
}

ActiveBranchNotifier::ActiveBranchNotifier(PosSessionNotifier& session, BranchesRepository& branches)
    : m_session(session), m_branches(branches), m_builds(this, [this](BuildScope& scope) { build(scope); })
{
    m_builds.dependOn(session);
    m_builds.rebuild();
}

void ActiveBranchNotifier::build(BuildScope&)
{
    const PosSession session = m_session.value();
    if (session.tenantId.isEmpty() || session.branchId.isEmpty()) {
        setValue(AsyncValue<std::optional<Branch>>::ready(std::nullopt));
        return;
    }
    // Set before the lookup starts: a lookup that finishes without suspending publishes its result
    // at once, and loading would then overwrite it.
    setValue(AsyncValue<std::optional<Branch>>::loading());
    // The task is not awaited; it runs on by itself, which is why lookUp catches its own
    // exceptions.
    lookUp(session.tenantId, session.branchId);
}

QCoro::Task<void> ActiveBranchNotifier::lookUp(QString tenantId, QString branchId)
{
    const Guard alive = m_builds.guard();
    std::optional<Branch> found;
    try {
        QList<Branch> branches = co_await m_branches.listActive(tenantId);
        for (Branch& branch : branches) {
            if (branch.id == branchId) {
                found = std::move(branch);
                break;
            }
        }
    } catch (const std::exception&) {
        // A failed list and an unknown branch id both end as ready without a branch, so readers
        // cannot tell the two apart.
        found.reset();
    }
    // A lookup whose guard has lapsed during the wait publishes nothing.
    if (alive) {
        setValue(AsyncValue<std::optional<Branch>>::ready(std::move(found)));
    }
}

}  // namespace velbay
