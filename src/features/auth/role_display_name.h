#pragma once

#include "core/cloud/cloud_providers.h"
#include "core/cloud/document_store.h"
#include "core/session/branch_users_notifier.h"
#include "core/session/pos_session_notifier.h"
#include "core/state/async_value.h"
#include "core/state/rebuilder.h"
#include "shared/l10n/locale_notifier.h"

namespace velbay {

// The role the signed-in user holds where the till works: the role given for the chosen branch in its list of
// users (a cashier who leads another branch is its manager there), else the role of the sign-in.
QString roleIdAtBranch(const PosSession& session, const std::optional<QList<BranchUser>>& branchUsers);

// The name of the signed-in user's role at the chosen branch in the current language: "nameAr" or "name" of
// the role document, else roleNameWithoutDocument. Never fails.
class RoleDisplayNameNotifier : public StateHolder<AsyncValue<QString>> {
    Q_OBJECT
public:
    RoleDisplayNameNotifier(PosSessionNotifier& session, BranchUsersNotifier& branchUsers, LocaleNotifier& locale,
                            cloud::DocumentStore& store);

private:
    void start(BuildScope& scope);
    QCoro::Task<void> load(QString tenantId, QString roleId, AppLanguage language, Guard alive);

    PosSessionNotifier& m_session;
    BranchUsersNotifier& m_branchUsers;
    LocaleNotifier& m_locale;
    cloud::DocumentStore& m_store;
    Rebuilder m_builds;
};

// The display name a role document gives in `language`: the first of "nameAr" and "name" (Arabic) or
// "name" and "nameAr" (English) that is a non-blank text, trimmed; else roleNameWithoutDocument.
QString roleDisplayName(const cloud::Map& roleDocument, const QString& roleId, AppLanguage language);

// A role's name when its document cannot be read (offline) or names none: a built-in role's name in
// `language`, else the role id made readable ("branch_manager" -> "Branch Manager").
QString roleNameWithoutDocument(const QString& roleId, AppLanguage language);

inline const Provider<RoleDisplayNameNotifier> roleDisplayNameProvider{
    "roleDisplayNameProvider", [](Container& c) {
        return std::make_unique<RoleDisplayNameNotifier>(c.read(posSessionProvider), c.read(branchUsersProvider),
                                                         c.read(localeProvider), c.read(firestoreProvider));
    }};

}  // namespace velbay
