#pragma once

#include "core/cloud/auth_client.h"
#include "core/cloud/cloud_providers.h"
#include "core/repositories/users_repository.h"
#include "core/session/pos_session_notifier.h"
#include "core/state/rebuilder.h"

#include <QObject>

namespace velbay {

// Keeps the device's copy of the restaurant's staff fresh after an online sign-in, in the background, so
// that whoever has signed in on this till can sign in again while the cloud is down. Until a branch is
// chosen it refreshes the restaurant's staff; from then on the branch's users do it (branchUsersProvider,
// which the application keeps following the session). An offline sign-in has no identity to read with,
// so it refreshes nothing. A failed refresh leaves the copy as it was.
class StaffCacheKeeper : public QObject {
    Q_OBJECT
public:
    StaffCacheKeeper(PosSessionNotifier& session, cloud::AuthClient& identity, UsersRepository& users);

    // True while a refresh runs.
    bool isRefreshing() const { return m_refreshes > 0; }

signals:
    // A refresh ended; `written` says whether the copy was rewritten.
    void refreshed(bool written);

private:
    void start(BuildScope& scope);
    QCoro::Task<void> refresh(QString tenantId, Guard alive);

    PosSessionNotifier& m_session;
    cloud::AuthClient& m_identity;
    UsersRepository& m_users;
    Rebuilder m_builds;
    int m_refreshes = 0;
};

inline const Provider<StaffCacheKeeper> staffCacheKeeperProvider{
    "staffCacheKeeperProvider", [](Container& c) {
        return std::make_unique<StaffCacheKeeper>(c.read(posSessionProvider), c.read(authClientProvider),
                                                  c.read(usersRepositoryProvider));
    }};

}  // namespace velbay
