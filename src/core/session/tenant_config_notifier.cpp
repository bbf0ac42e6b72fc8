#include "core/session/tenant_config_notifier.h"

#include "core/cloud/firestore_codec.h"
#include "core/cloud/tenant_paths.h"
#include "core/repositories/branches_repository.h"

#include <nlohmann/json.hpp>

namespace velbay {
namespace {

// A copy of a document as last read: its fields, or none when it did not exist.
using ConfigCopy = std::optional<cloud::Map>;

// A copy records whether the document existed, so that a branch without one is known as such offline.
// None when there is no copy (or none that can be read).
std::optional<ConfigCopy> readConfigCopy(const Preferences& copies, const QString& key)
{
    const std::optional<QString> text = copies.string(key);
    if (!text) {
        return std::nullopt;
    }
    try {
        const nlohmann::json copy = nlohmann::json::parse(text->toStdString());
        if (!copy.value("exists", false)) {
            return std::optional<ConfigCopy>(std::in_place, std::nullopt);
        }
        return std::optional<ConfigCopy>(std::in_place, cloud::firestore::decodeFields(copy.at("fields")));
    } catch (const std::exception&) {
        // A copy that cannot be read is no copy: the cloud's next reading writes it again.
        return std::nullopt;
    }
}

QString configCopyText(const ConfigCopy& doc)
{
    nlohmann::json copy = {{"exists", doc.has_value()}};
    if (doc) {
        copy["fields"] = cloud::firestore::encodeFields(*doc);
    }
    return QString::fromStdString(copy.dump());
}

}  // namespace

TenantConfigNotifier::TenantConfigNotifier(PosSessionNotifier& session, cloud::DocumentStore& store,
                                           Preferences& copies, std::chrono::milliseconds pollInterval)
    : m_session(session),
      m_store(store),
      m_copies(copies),
      m_pollInterval(pollInterval),
      m_builds(this, [this](BuildScope& scope) { build(scope); })
{
    m_builds.dependOn(session);
    m_builds.rebuild();
}

QString TenantConfigNotifier::receiptCopyKey(const QString& tenantId)
{
    return QStringLiteral("velbay.config_copy_v1.%1.receipt").arg(tenantId);
}

QString TenantConfigNotifier::branchCopyKey(const QString& tenantId, const QString& branchId)
{
    return QStringLiteral("velbay.config_copy_v1.%1.branch.%2").arg(tenantId, branchId);
}

void TenantConfigNotifier::build(BuildScope& scope)
{
    const PosSession session = m_session.value();
    m_initial = TenantConfig{};
    m_initial.branchName = session.branchName;
    m_base = m_initial;
    m_branchDoc.reset();
    m_branchRead = false;
    restoreCopies(session.tenantId, session.branchId);
    listen(scope, session.tenantId, session.branchId);
    setValue(merged());
}

void TenantConfigNotifier::restoreCopies(const QString& tenantId, const QString& branchId)
{
    if (tenantId.isEmpty()) {
        return;
    }
    const std::optional<ConfigCopy> receipt = readConfigCopy(m_copies, receiptCopyKey(tenantId));
    if (receipt && *receipt) {
        m_base = TenantConfig::fromReceiptDoc(**receipt, m_initial);
    }
    if (branchId.isEmpty()) {
        return;
    }
    if (std::optional<ConfigCopy> branch = readConfigCopy(m_copies, branchCopyKey(tenantId, branchId))) {
        m_branchDoc = std::move(*branch);
        m_branchRead = true;
    }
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
        scope.keep(std::make_unique<cloud::ListenerHandle>(m_store.listenDocument(
            receipt, m_pollInterval, [this, alive, tenantId](const cloud::DocumentSnapshot& snapshot) {
                if (!alive || !snapshot.exists) {
                    return;
                }
                keepCopy(receiptCopyKey(tenantId), snapshot.data);
                m_base = TenantConfig::fromReceiptDoc(snapshot.data, m_initial);
                setValue(merged());
            })));
        if (branchId.isEmpty()) {
            return;
        }
        scope.keep(std::make_unique<cloud::ListenerHandle>(
            m_store.listenDocument(branchConfigDocument(tenantId, branchId), m_pollInterval,
                                   [this, alive, tenantId, branchId](const cloud::DocumentSnapshot& snapshot) {
                                       if (!alive) {
                                           return;
                                       }
                                       const std::optional<cloud::Map> doc =
                                           snapshot.exists ? std::optional<cloud::Map>(snapshot.data) : std::nullopt;
                                       keepCopy(branchCopyKey(tenantId, branchId), doc);
                                       m_branchDoc = doc;
                                       m_branchRead = true;
                                       setValue(merged());
                                   })));
    } catch (const std::exception&) {
        // An id that cannot name a document: the configuration stays at its defaults.
    }
}

void TenantConfigNotifier::keepCopy(const QString& key, const std::optional<cloud::Map>& doc)
{
    try {
        const QString text = configCopyText(doc);
        // Every poll answers the same document: the file is written only when it changed.
        if (m_copies.string(key) != text) {
            m_copies.setString(key, text);
        }
    } catch (const std::exception&) {
    }
}

TenantConfig TenantConfigNotifier::merged() const
{
    TenantConfig config = m_branchDoc ? m_base.withBranchTaxDoc(*m_branchDoc) : m_base;
    config.branchSettingsRead = m_branchRead;
    return config;
}

}  // namespace velbay
