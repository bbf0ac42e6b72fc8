/*
 * Works out which role the signed-in user holds at the chosen branch and what to call it. Each
 * build takes the role id from the branch's users or the session, then load fetches the role
 * document and picks a name from it. A missing document, a blank name and a failed read all end in
 * the name derived from the id alone. Session, branch users and locale are dependencies of the
 * builds.
 */
#include "features/auth/role_display_name.h"

#include "core/session/role.h"
#include "shared/l10n/texts.h"

#include <QHash>

namespace velbay {

QString roleDisplayName(const cloud::Map& roleDocument, const QString& roleId, AppLanguage language)
{
    const auto nameIn = [&](const char* key) -> QString {
        const auto it = roleDocument.find(QString::fromLatin1(key));
        if (it == roleDocument.end()) {
            return {};
        }
        return it->second.stringValue().value_or(QString()).trimmed();
    };
    // In Arabic, a nameAr of "  " with a name of "Cashier" gives "Cashier": blank counts as
    // missing because nameIn trims.
    const QString first = nameIn(language == AppLanguage::Arabic ? "nameAr" : "name");
    if (!first.isEmpty()) {
        return first;
    }
    const QString second = nameIn(language == AppLanguage::Arabic ? "name" : "nameAr");
    return second.isEmpty() ? roleNameWithoutDocument(roleId, language) : second;
}

QString roleNameWithoutDocument(const QString& roleId, AppLanguage language)
{
    // The built-in roles are the till's own words, so they speak the screen's language; any other id is
    // the restaurant's own and is only made readable.
    static const QHash<QString, const TextPair*> builtIn = {
        {QStringLiteral("owner"), &texts::roleOwner},     {QStringLiteral("platform_admin"), &texts::rolePlatformAdmin},
        {QStringLiteral("manager"), &texts::roleManager}, {QStringLiteral("cashier"), &texts::roleCashier},
        {QStringLiteral("captain"), &texts::roleCaptain},
    };
    const TextPair* name = builtIn.value(roleId, nullptr);
    return name != nullptr ? AppLocalizations::of(language)(*name) : humanizeRoleId(roleId);
}

QString roleIdAtBranch(const PosSession& session, const std::optional<QList<BranchUser>>& branchUsers)
{
    if (!session.branchId.isEmpty() && branchUsers) {
        for (const BranchUser& user : *branchUsers) {
            // An entry without a role does not end the search; if nothing matches, the session's
            // role below applies.
            if (user.id == session.cashierId && !user.roleId.isEmpty()) {
                return user.roleId;
            }
        }
    }
    return session.roleId;
}

RoleDisplayNameNotifier::RoleDisplayNameNotifier(PosSessionNotifier& session, BranchUsersNotifier& branchUsers,
                                                 LocaleNotifier& locale, cloud::DocumentStore& store)
    : m_session(session),
      m_branchUsers(branchUsers),
      m_locale(locale),
      m_store(store),
      m_builds(this, [this](BuildScope& scope) { start(scope); })
{
    m_builds.dependOn(session);
    m_builds.dependOn(branchUsers);
    m_builds.dependOn(locale);
    // The first build is requested by hand, after the dependencies are registered.
    m_builds.rebuild();
}

void RoleDisplayNameNotifier::start(BuildScope& scope)
{
    const PosSession& session = m_session.value();
    const QString roleId = roleIdAtBranch(session, m_branchUsers.value().data);
    if (roleId.isEmpty()) {
        setValue(AsyncValue<QString>::ready(QString()));
        return;
    }
    // Set before load is called: the coroutine starts running at once, so setting it afterwards
    // could overwrite a name already delivered.
    setValue(AsyncValue<QString>::loading());
    load(session.tenantId, roleId, m_locale.value(), Guard(&scope));
}

// The texts are taken by value because the coroutine can outlive start() and its locals while it
// waits for the store.
QCoro::Task<void> RoleDisplayNameNotifier::load(QString tenantId, QString roleId, AppLanguage language, Guard alive)
{
    QString name;
    try {
        const auto role = cloud::CollectionPath::root(QStringLiteral("tenants"))
                              .document(tenantId)
                              .collection(QStringLiteral("config"))
                              .document(QStringLiteral("roles"))
                              .collection(QStringLiteral("items"))
                              .document(roleId);
        const auto snapshot = co_await m_store.get(role);
        name = roleDisplayName(snapshot.exists ? snapshot.data : cloud::Map{}, roleId, language);
    } catch (const std::exception&) {
        name = roleNameWithoutDocument(roleId, language);
    }
    // The guard follows the build's scope, so an answer arriving after that scope has ended is
    // dropped and cannot replace a newer build's name.
    if (alive) {
        setValue(AsyncValue<QString>::ready(name));
    }
}

}  // namespace velbay
