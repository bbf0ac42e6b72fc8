/*
 * Keeps a branch's per-product availability overrides in the cloud store and turns them into a
 * live set of sold-out product ids. watchUnavailable converts each query snapshot into a complete
 * set, which BranchUnavailableNotifier publishes as its value. setAvailable writes to the store
 * only and does not touch the notifier, which learns of a change through its listener.
 */
#include "core/repositories/availability_repository.h"

#include "core/cloud/tenant_paths.h"
#include "core/repositories/document_fields.h"

#include <QPointer>
#include <QTimer>

namespace velbay {
namespace {

cloud::CollectionPath overridesOf(const QString& tenantId)
{
    return cloud::tenantDocument(tenantId).collection(QStringLiteral("availability_overrides"));
}

// Built afresh from the whole snapshot, so a product whose override turned back to available
// simply drops out. Overrides without a readable productId are skipped.
QSet<QString> unavailableIn(const cloud::QuerySnapshot& snapshot)
{
    QSet<QString> productIds;
    for (const cloud::DocumentSnapshot& document : snapshot.documents) {
        if (!document_fields::isFalse(document, QStringLiteral("available"))) {
            continue;
        }
        if (auto productId = document_fields::text(document, QStringLiteral("productId"))) {
            productIds.insert(*productId);
        }
    }
    return productIds;
}

}  // namespace

cloud::DocumentPath AvailabilityRepository::overrideDocument(const QString& branchId, const QString& productId,
                                                             const QString& tenantId)
{
    // Branch "b1" and product "p7" give "b1__p7", so repeated changes to one product land in the
    // same document.
    return overridesOf(tenantId).document(branchId + QStringLiteral("__") + productId);
}

cloud::ListenerHandle AvailabilityRepository::watchUnavailable(const QString& branchId, const QString& tenantId,
                                                               std::chrono::milliseconds interval,
                                                               OnUnavailable onUnavailable,
                                                               cloud::DocumentStore::ErrorCallback onError)
{
    if (tenantId.isEmpty() || branchId.isEmpty()) {
        // Delivered from the event loop like a listener's first snapshot, and not at all once stopped.
        auto* once = new QObject;
        // The timer has no context object and fires in any case; the QPointer turns null once
        // `once` is deleted, which is how a stopped handle stays silent.
        QTimer::singleShot(0, [alive = QPointer<QObject>(once), onUnavailable = std::move(onUnavailable)] {
            if (!alive) {
                return;
            }
            onUnavailable({});
            if (alive) {  // the callback may have stopped the handle, which deletes it
                alive->deleteLater();
            }
        });
        return cloud::ListenerHandle(once);
    }
    // The collection holds the overrides of all the tenant's branches, hence the filter.
    const cloud::Query ofBranch =
        cloud::Query{overridesOf(tenantId), {}, std::nullopt}.where(QStringLiteral("branchId"), branchId);
    return m_store.listenQuery(
        ofBranch, interval,
        [onUnavailable = std::move(onUnavailable)](const cloud::QuerySnapshot& snapshot) {
            onUnavailable(unavailableIn(snapshot));
        },
        std::move(onError));
}

// The parameters are taken by value because the coroutine outlives the call: references could
// dangle after the first suspension.
QCoro::Task<void> AvailabilityRepository::setAvailable(bool available, QString branchId,
                                                       std::optional<QString> approvedByUserId, QString productId,
                                                       QString tenantId)
{
    const cloud::DocumentPath path = overrideDocument(branchId, productId, tenantId);
    // Without an approver the field is written as an empty value, not left out, because a merge
    // would otherwise keep the approver of an earlier change.
    cloud::Map data{
        {QStringLiteral("branchId"), branchId},
        {QStringLiteral("productId"), productId},
        {QStringLiteral("available"), available},
        {QStringLiteral("updatedByUserId"), approvedByUserId ? cloud::Value(*approvedByUserId) : cloud::Value()},
        {QStringLiteral("updatedAt"), m_clock.nowMs()},
    };
    co_await m_store.merge(path, std::move(data));
}

// m_builds is the last member, so everything build() uses is initialised before it and destroyed
// after it.
BranchUnavailableNotifier::BranchUnavailableNotifier(PosSessionNotifier& session, AvailabilityRepository& availability,
                                                     std::chrono::milliseconds pollInterval)
    : m_session(session),
      m_availability(availability),
      m_pollInterval(pollInterval),
      m_builds(this, [this](BuildScope& scope) { build(scope); })
{
    m_builds.dependOn(session);
    m_builds.rebuild();
}

void BranchUnavailableNotifier::build(BuildScope& scope)
{
    using Value = AsyncValue<QSet<QString>>;
    // The set of the previous build is dropped at once, so a new session never shows the products
    // of the branch before it.
    setValue(Value::loading());
    const PosSession& session = m_session.value();
    // Tied to this build's scope: a callback that arrives after the scope has gone must not
    // overwrite the value of a newer build.
    const Guard alive(&scope);
    const auto deliver = [this, alive](const QSet<QString>& productIds) {
        if (alive) {
            setValue(Value::ready(productIds));
        }
    };
    const auto fail = [this, alive](const cloud::CloudError& error) {
        if (alive) {
            setValue(Value::failed(error.message()));
        }
    };
    try {
        // The scope takes over the handle, so the listener belongs to this build and not to the
        // notifier's whole life.
        scope.keep(std::make_unique<cloud::ListenerHandle>(
            m_availability.watchUnavailable(session.branchId, session.tenantId, m_pollInterval, deliver, fail)));
    } catch (const std::exception& error) {
        // A session id that cannot name a document.
        setValue(Value::failed(QString::fromUtf8(error.what())));
    }
}

}  // namespace velbay
