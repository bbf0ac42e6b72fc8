#include "features/auth/sign_in_service.h"

#include "core/session/role.h"

namespace velbay {
namespace {

SignInOutcome outcome(SignInOutcome::Kind kind)
{
    SignInOutcome result;
    result.kind = kind;
    return result;
}

SignInOutcome refusedWith(const PinSignInException& refusal)
{
    SignInOutcome result = outcome(SignInOutcome::Kind::refused);
    result.refusal = refusal;
    return result;
}

}  // namespace

SignInService::SignInService(AuthRepository& auth, cloud::AuthClient& identity, UsersRepository& users,
                             PosSessionNotifier& session, SessionGuard& sessions, std::function<QString()> deviceId)
    : m_auth(auth),
      m_identity(identity),
      m_users(users),
      m_session(session),
      m_sessions(sessions),
      m_deviceId(std::move(deviceId))
{
}

QCoro::Task<SignInOutcome> SignInService::signIn(QString pin, Guard wanted)
{
    const QString tenantId = m_session.value().tenantId;
    try {
        co_return co_await attempt(pin, tenantId, wanted);
    } catch (...) {
        // Something other than a refusal broke the attempt off (the device id, the session check, a
        // damaged staff cache) at whatever step it had reached.
        leaveNobodySignedIn();
        throw;
    }
}

QCoro::Task<SignInOutcome> SignInService::attempt(QString pin, QString tenantId, Guard wanted)
{
    std::optional<PinSignInException> refusal;
    try {
        const PinSignInResult result = co_await m_auth.signInWithPin(pin, tenantId);
        if (isCaptainRole(result.roleId)) {
            signOut();
            co_return outcome(SignInOutcome::Kind::wrongApp);
        }
        m_session.setCashier({.branchIds = result.branchIds,
                              .cashierId = result.uid,
                              .cashierName = displayNameFor(result),
                              .permissions = result.permissions,
                              .roleId = result.roleId,
                              .tenantId = result.tenantId});
        const QString deviceId = m_deviceId();
        const SessionCheck check = co_await m_sessions.precheckCashier(result.uid, deviceId, result.tenantId);
        if (check.blocked) {
            signOut();
            SignInOutcome blocked = outcome(SignInOutcome::Kind::blocked);
            blocked.check = check;
            co_return blocked;
        }
        co_return outcome(SignInOutcome::Kind::signedIn);
    } catch (const PinSignInException& error) {
        refusal = error;
    }
    if (!wanted || !mayAskCachedStaff(*refusal)) {
        co_return refusedWith(*refusal);
    }
    co_return co_await signInOffline(pin, tenantId, *refusal);
}

QCoro::Task<SignInOutcome> SignInService::signInOffline(QString pin, QString tenantId, PinSignInException refusal)
{
    // No session check can run offline, and there is no cloud identity to sign out.
    const std::optional<BranchUser> user = co_await m_users.offlineSignIn(pin, tenantId);
    if (!user) {
        co_return refusedWith(refusal);
    }
    if (isCaptainRole(user->roleId)) {
        m_session.signOut();
        co_return outcome(SignInOutcome::Kind::wrongApp);
    }
    m_session.setCashier({.branchIds = user->branchIds,
                          .cashierId = user->id,
                          .cashierName = user->name,
                          .permissions = user->permissions,
                          .roleId = user->roleId,
                          .tenantId = tenantId});
    SignInOutcome signedIn = outcome(SignInOutcome::Kind::signedIn);
    signedIn.offline = true;
    co_return signedIn;
}

QCoro::Task<SignInOutcome> SignInService::connectSignedInCashier(QString pin)
{
    const PosSession session = m_session.value();
    try {
        const PinSignInResult result = co_await m_auth.signInWithPin(pin, session.tenantId, session.cashierId);
        if (m_session.value().cashierId != result.uid) {
            // The cashier left while the PIN was checked: nobody delivers under another's name.
            m_identity.signOut();
            co_return refusedWith(
                PinSignInException(pin_sign_in::kOtherCashier, QStringLiteral("The cashier has signed out.")));
        }
        co_return outcome(SignInOutcome::Kind::signedIn);
    } catch (const PinSignInException& error) {
        co_return refusedWith(error);
    }
}

void SignInService::signOut() noexcept
{
    signOutTill(m_identity, m_session);
}

void SignInService::leaveNobodySignedIn() noexcept
{
    try {
        if (m_identity.currentUid() || m_session.value().isSignedIn()) {
            signOut();
        }
    } catch (...) {
        // Best effort: the caller still hears of the failure.
    }
}

QString SignInService::displayNameFor(const PinSignInResult& result)
{
    const QString name = result.name.trimmed();
    if (!name.isEmpty()) {
        return name;
    }
    return result.roleId.isEmpty() ? result.uid : result.roleId;
}

bool SignInService::mayAskCachedStaff(const PinSignInException& refusal)
{
    return refusal.status() == QLatin1String("unavailable") || refusal.status() == QLatin1String("deadline-exceeded");
}

}  // namespace velbay
