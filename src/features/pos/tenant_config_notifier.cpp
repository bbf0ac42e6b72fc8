/*
 * Publishes one configuration merged from two cloud documents, the tenant's receipt settings and
 * the branch's own. Each build resets the shared fields from the session, starts the listeners and
 * publishes what is known so far. Each listener then updates only its own field and publishes the
 * merge again, so the documents may arrive in either order.
 */
#include "features/pos/tenant_config_notifier.h"

#include "core/cloud/tenant_paths.h"
#include "features/pos/branches_repository.h"

namespace velbay {

TenantConfigNotifier::TenantConfigNotifier(PosSessionNotifier& session, cloud::DocumentStore& store,
                                           std::chrono::milliseconds pollInterval)
    : m_session(session),
      m_store(store),
      m_pollInterval(pollInterval),
      m_builds(this, [this](BuildScope& scope) { build(scope); })
{
    m_builds.dependOn(session);
    m_builds.rebuild();
}

void TenantConfigNotifier::build(BuildScope& scope)
{
    const PosSession session = m_session.value();
    m_initial = TenantConfig{};
    m_initial.branchName = session.branchName;
    m_base = m_initial;
    // Without this, the previous branch's document would be merged into the new session's
    // configuration.
    m_branchDoc.reset();
    listen(scope, session.tenantId, session.branchId);
    setValue(merged());
}

void TenantConfigNotifier::listen(BuildScope& scope, const QString& tenantId, const QString& branchId)
{
    if (tenantId.isEmpty()) {
        return;
    }
    const Guard alive(&scope);
    try {
        const auto receipt =
            cloud::tenantDocument(tenantId).collection(QStringLiteral("config")).document(QStringLiteral("receipt"));
        scope.keep(std::make_unique<cloud::ListenerHandle>(
            m_store.listenDocument(receipt, m_pollInterval, [this, alive](const cloud::DocumentSnapshot& snapshot) {
                // A missing receipt leaves the base as it was, unlike a missing branch document,
                // which is dropped below.
                if (!alive || !snapshot.exists) {
                    return;
                }
                // Read over m_initial, not m_base, so nothing from an earlier snapshot is carried
                // along.
                m_base = TenantConfig::fromReceiptDoc(snapshot.data, m_initial);
                setValue(merged());
            })));
        if (branchId.isEmpty()) {
            return;
        }
        scope.keep(std::make_unique<cloud::ListenerHandle>(m_store.listenDocument(
            branchConfigDocument(tenantId, branchId), m_pollInterval,
            [this, alive](const cloud::DocumentSnapshot& snapshot) {
                if (!alive) {
                    return;
                }
                m_branchDoc = snapshot.exists ? std::optional<cloud::Map>(snapshot.data) : std::nullopt;
                setValue(merged());
            })));
    } catch (const std::exception&) {
        // An id that cannot name a document: the configuration stays at its defaults.
    }
}

TenantConfig TenantConfigNotifier::merged() const
{
    // The branch document is applied on each call and never stored in m_base, so its removal
    // brings the plain base back.
    return m_branchDoc ? m_base.withBranchTaxDoc(*m_branchDoc) : m_base;
}

}  // namespace velbay
