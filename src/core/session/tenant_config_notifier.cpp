/*
 * Keeps one configuration value up to date from two cloud documents and their copies in the local
 * database. Each build resets the state, starts reading the copies without waiting for them,
 * attaches the listeners and publishes what is known so far. Copies and cloud answers then arrive
 * in either order; both write m_base or m_branchDoc and publish through merged, and the live flags
 * make a late copy give way to the cloud. Anything that can run after a build has ended must look
 * at its Guard before it touches the members.
 */
#include "core/session/tenant_config_notifier.h"

#include "core/cloud/firestore_codec.h"
#include "core/cloud/tenant_paths.h"
#include "core/db/daos/config_copies_dao.h"
#include "core/repositories/branches_repository.h"

#include <nlohmann/json.hpp>

#include <utility>
#include <vector>

namespace velbay {
namespace {

// A copy of a document as last read: its fields, or none when it did not exist.
using ConfigCopy = std::optional<cloud::Map>;

// This text is the row's id in the database and the key in m_written, so it must equal the
// toString() of the path that listen builds for the same document.
QString receiptDocumentPath(const QString& tenantId)
{
    return cloud::tenantDocument(tenantId)
        .collection(QStringLiteral("config"))
        .document(QStringLiteral("receipt"))
        .toString();
}

// A missing document is stored with the fields of an empty map, so only documentExists tells it
// apart from a document that exists without fields.
ConfigCopyRow configCopyRow(const QString& documentPath, const QString& tenantId, const ConfigCopy& doc)
{
    ConfigCopyRow row;
    row.id = documentPath;
    row.tenantId = tenantId;
    row.documentExists = doc.has_value();
    row.fieldsJson = QString::fromStdString(cloud::firestore::encodeFields(doc.value_or(cloud::Map{})).dump());
    return row;
}

// None when the stored copy cannot be read: the cloud's next reading writes it again.
std::optional<ConfigCopy> configCopyOf(const ConfigCopyRow& row)
{
    // There are two levels of "none": the outer one means the copy is unreadable, the inner one
    // that the document did not exist. Returning a plain std::nullopt here would say the former.
    if (!row.documentExists) {
        return std::optional<ConfigCopy>(std::in_place, std::nullopt);
    }
    try {
        return std::optional<ConfigCopy>(
            std::in_place, cloud::firestore::decodeFields(nlohmann::json::parse(row.fieldsJson.toStdString())));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// A copy as earlier releases kept it in the preferences: {"exists": bool, "fields": {...}}. None when it
// cannot be read.
std::optional<ConfigCopyRow> preferencesConfigCopy(const QString& text, const QString& documentPath,
                                                   const QString& tenantId)
{
    try {
        const nlohmann::json copy = nlohmann::json::parse(text.toStdString());
        // A copy without "exists" counts as a missing document; one that exists but has no
        // "fields" throws at at() and is dropped as unreadable.
        if (!copy.value("exists", false)) {
            return configCopyRow(documentPath, tenantId, std::nullopt);
        }
        return configCopyRow(documentPath, tenantId, cloud::firestore::decodeFields(copy.at("fields")));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// keepCopy starts this without awaiting it, so the row is taken by value to outlive the caller,
// and a failure has to end here because nobody would receive it.
QCoro::Task<void> writeConfigCopy(AppDatabase& db, ConfigCopyRow row)
{
    try {
        const auto keep = [row](Sql& sql) { ConfigCopiesDao(sql).keep(row); };
        co_await db.run(keep);
    } catch (const std::exception&) {
        // Best effort: the next change of the document writes it again.
    }
}

}  // namespace

// m_builds is the last member declared, so all the state that build touches is initialised before
// it and destroyed after it.
TenantConfigNotifier::TenantConfigNotifier(PosSessionNotifier& session, cloud::DocumentStore& store, AppDatabase& db,
                                           Preferences& olderCopies, std::chrono::milliseconds pollInterval)
    : m_session(session),
      m_store(store),
      m_db(db),
      m_olderCopies(olderCopies),
      m_pollInterval(pollInterval),
      m_builds(this, [this](BuildScope& scope) { build(scope); })
{
    m_builds.dependOn(session);
    m_builds.rebuild();
}

// The text has to stay as earlier releases wrote it, or restoreCopies no longer finds their
// copies.
QString TenantConfigNotifier::receiptCopyKey(const QString& tenantId)
{
    return QStringLiteral("velbay.config_copy_v1.%1.receipt").arg(tenantId);
}

// Both ids go into one arg call, which fills the places in a single pass: a "%2" inside a tenant
// id is left as it is.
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
    // Without this the taxes of the previous branch would carry over to the new session until its
    // own document arrived.
    m_branchDoc.reset();
    m_branchRead = false;
    m_receiptLive = false;
    m_branchLive = false;
    // Not awaited, so that the listeners start at once; a failing or slow database does not hold
    // up the cloud's answer.
    if (!session.tenantId.isEmpty()) {
        restoreCopies(Guard(&scope), session.tenantId, session.branchId);
    }
    listen(scope, session.tenantId, session.branchId);
    setValue(merged());
}

// The ids are taken by value because the coroutine goes on after build has returned and its
// session copy is gone.
QCoro::Task<void> TenantConfigNotifier::restoreCopies(Guard alive, QString tenantId, QString branchId)
{
    try {
        const QString receiptPath = receiptDocumentPath(tenantId);
        const QString branchPath = branchId.isEmpty() ? QString() : branchConfigDocument(tenantId, branchId).toString();
        std::vector<std::pair<QString, QString>> paths{{receiptPath, receiptCopyKey(tenantId)}};
        if (!branchPath.isEmpty()) {
            paths.emplace_back(branchPath, branchCopyKey(tenantId, branchId));
        }
        QStringList movedKeys;
        std::vector<ConfigCopyRow> older;
        for (const auto& [path, key] : paths) {
            if (const std::optional<QString> text = m_olderCopies.string(key)) {
                // Noted before the text is parsed, so an unreadable copy is taken out of the
                // preferences as well.
                movedKeys.append(key);
                if (std::optional<ConfigCopyRow> row = preferencesConfigCopy(*text, path, tenantId)) {
                    older.push_back(std::move(*row));
                }
            }
        }
        // The moved rows go in before the lookup and in the same transaction, so find already sees
        // them. keepIfMissing lets a row that is already in the database win over the one from the
        // preferences.
        const auto read = [older, receiptPath, branchPath](Sql& sql) {
            ConfigCopiesDao copies(sql);
            for (const ConfigCopyRow& row : older) {
                copies.keepIfMissing(row);
            }
            return std::make_pair(copies.find(receiptPath),
                                  branchPath.isEmpty() ? std::optional<ConfigCopyRow>() : copies.find(branchPath));
        };
        const auto [receipt, branch] = co_await m_db.transaction(read);
        // The session may have changed during the await. Leaving here also leaves the preferences
        // untouched, and the copies there are looked at again when that session next starts.
        if (!alive) {
            co_return;
        }
        // Reached only once the transaction has succeeded: had it thrown, the copies would still
        // be in the preferences.
        for (const QString& key : movedKeys) {
            try {
                m_olderCopies.remove(key);
            } catch (const PreferencesError&) {
                // Still there next time: the copy in the database, read more recently, wins then too.
            }
        }
        if (receipt) {
            // Recorded in the same form as in keepCopy, so a first poll that answers the document
            // just restored writes nothing.
            m_written.insert(receipt->id, receipt->fieldsJson + QString::number(receipt->documentExists));
            const std::optional<ConfigCopy> doc = configCopyOf(*receipt);
            // `doc` says the copy was readable and `*doc` that the document existed; a receipt
            // noted as missing leaves m_base at the defaults.
            if (!m_receiptLive && doc && *doc) {
                m_base = TenantConfig::fromReceiptDoc(**doc, m_initial);
            }
        }
        if (branch) {
            m_written.insert(branch->id, branch->fieldsJson + QString::number(branch->documentExists));
            std::optional<ConfigCopy> doc = configCopyOf(*branch);
            // Here the inner level is not tested: a branch noted as having no document still
            // counts as read, so the till may sell offline.
            if (!m_branchLive && doc) {
                m_branchDoc = std::move(*doc);
                m_branchRead = true;
            }
        }
        setValue(merged());
    } catch (const std::exception&) {
        // No copy to start from: the configuration waits for the cloud, and sales wait with it.
    }
}

void TenantConfigNotifier::listen(BuildScope& scope, const QString& tenantId, const QString& branchId)
{
    if (tenantId.isEmpty()) {
        return;
    }
    // An ended build's scope is deleted only later, so owning the handles is not enough: each
    // callback checks this guard to keep an old session's answer out of the new one.
    const Guard alive(&scope);
    try {
        const auto receipt =
            cloud::tenantDocument(tenantId).collection(QStringLiteral("config")).document(QStringLiteral("receipt"));
        scope.keep(std::make_unique<cloud::ListenerHandle>(m_store.listenDocument(
            receipt, m_pollInterval, [this, alive, tenantId, receipt](const cloud::DocumentSnapshot& snapshot) {
                // A missing receipt document changes nothing, neither the value nor the stored
                // copy. The branch listener below differs: there, a missing document is an answer
                // of its own.
                if (!alive || !snapshot.exists) {
                    return;
                }
                keepCopy(receipt.toString(), tenantId, snapshot.data);
                m_receiptLive = true;
                m_base = TenantConfig::fromReceiptDoc(snapshot.data, m_initial);
                setValue(merged());
            })));
        if (branchId.isEmpty()) {
            return;
        }
        const cloud::DocumentPath branch = branchConfigDocument(tenantId, branchId);
        scope.keep(std::make_unique<cloud::ListenerHandle>(m_store.listenDocument(
            branch, m_pollInterval, [this, alive, tenantId, branch](const cloud::DocumentSnapshot& snapshot) {
                if (!alive) {
                    return;
                }
                // None replaces the document held before, so deleting the branch document takes
                // its taxes away while the branch still counts as read.
                const std::optional<cloud::Map> doc =
                    snapshot.exists ? std::optional<cloud::Map>(snapshot.data) : std::nullopt;
                keepCopy(branch.toString(), tenantId, doc);
                m_branchLive = true;
                m_branchDoc = doc;
                m_branchRead = true;
                setValue(merged());
            })));
    } catch (const std::exception&) {
        // An id that cannot name a document: the configuration stays at its defaults.
    }
}

void TenantConfigNotifier::keepCopy(const QString& documentPath, const QString& tenantId,
                                    const std::optional<cloud::Map>& doc)
{
    try {
        ConfigCopyRow row = configCopyRow(documentPath, tenantId, doc);
        // The existence digit at the end keeps a deleted document apart from an empty one. It also
        // means that a path not recorded yet, which looks up as an empty text, does not match.
        const QString written = row.fieldsJson + QString::number(row.documentExists);
        // Every poll answers the same document: the database is written only when it changed.
        if (m_written.value(documentPath) == written) {
            return;
        }
        // Recorded before the write has finished, so a poll arriving meanwhile does not start a
        // second write of the same content.
        m_written.insert(documentPath, written);
        writeConfigCopy(m_db, std::move(row));
    } catch (const std::exception&) {
    }
}

// The taxes are laid over m_base anew each time and not stored in it, so a new receipt keeps the
// taxes and a new branch document keeps the receipt. For a branch read without a document,
// branchSettingsRead is true while taxConfigured stays false.
TenantConfig TenantConfigNotifier::merged() const
{
    TenantConfig config = m_branchDoc ? m_base.withBranchTaxDoc(*m_branchDoc) : m_base;
    config.branchSettingsRead = m_branchRead;
    return config;
}

}  // namespace velbay
