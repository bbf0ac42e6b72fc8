#include "features/auth/sign_in_service.h"

#include "core/session/role.h"

#include <QCoro/QCoroSignal>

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

// The till closed while the PIN was checked: nothing of the service may be touched any more.
SignInOutcome closedMeanwhile()
{
    return refusedWith(PinSignInException(QStringLiteral("unavailable"), QStringLiteral("The till is closing.")));
}

}  // namespace

// The sign-in function's answer, as it comes; `abandoned` once the cashier was signed in offline instead,
// as `offlineUser`.
struct SignInService::OnlineAnswer {
    detail::ClockWaiter arrived;
    std::optional<PinSignInResult> result;
    std::exception_ptr error;
    bool done = false;
    bool abandoned = false;
    std::optional<BranchUser> offlineUser;
};

SignInService::SignInService(AuthRepository& auth, cloud::AuthClient& identity, UsersRepository& users,
                             PosSessionNotifier& session, SessionGuard& sessions, Clock& clock,
                             std::function<QString()> deviceId, LateSignInRefusals& lateRefusals)
    : m_auth(auth),
      m_identity(identity),
      m_users(users),
      m_session(session),
      m_sessions(sessions),
      m_clock(clock),
      m_deviceId(std::move(deviceId)),
      m_lateRefusals(lateRefusals)
{
}

QCoro::Task<void> SignInService::askOnline(QString pin, QString tenantId, std::shared_ptr<OnlineAnswer> answer)
{
    const Guard alive(&m_lifetime);
    try {
        auto asking = m_auth.signInWithPin(pin, tenantId);
        answer->result = co_await std::move(asking);
    } catch (...) {
        answer->error = std::current_exception();
    }
    answer->done = true;
    if (!answer->abandoned) {
        emit answer->arrived.fired();
        co_return;
    }
    if (alive) {
        co_await settleLateAnswer(answer, tenantId);
    }
}

QCoro::Task<void> SignInService::settleLateAnswer(std::shared_ptr<OnlineAnswer> answer, QString tenantId)
{
    const Guard alive(&m_lifetime);
    const BranchUser user = *answer->offlineUser;
    if (answer->result) {
        const PinSignInResult result = *answer->result;
        if (!stillSignedInOffline(user, tenantId) || result.uid != user.id) {
            // The cloud identity serves the cashier signed in only, as a reconnection would.
            if (m_session.value().cashierId != result.uid) {
                m_identity.signOut();
            }
            co_return;
        }
        // The one-till check the offline sign-in had to skip.
        SessionCheck check;
        try {
            const QString deviceId = m_deviceId();
            check = co_await m_sessions.precheckCashier(result.uid, deviceId, result.tenantId);
        } catch (const std::exception&) {
            co_return;  // a check that cannot run lets the cashier through, as it does online
        }
        if (alive && check.blocked && stillSignedInOffline(user, tenantId)) {
            SignInOutcome blocked = outcome(SignInOutcome::Kind::blocked);
            blocked.check = check;
            signOutLate(blocked);
        }
        co_return;
    }
    std::optional<PinSignInException> refusal;
    try {
        std::rethrow_exception(answer->error);
    } catch (const PinSignInException& error) {
        refusal = error;
    } catch (...) {
        // Not the function's word on the cashier: the offline sign-in stands.
    }
    if (!refusal || !refusesTheCashier(*refusal) || !stillSignedInOffline(user, tenantId)) {
        co_return;
    }
    // The device's copy let in someone the cloud no longer knows by that PIN: it must not do so again.
    QStringList branchIds = user.branchIds;
    branchIds.append(m_session.value().branchId);
    try {
        m_users.forgetCachedUser(tenantId, user.id, branchIds);
    } catch (const std::exception&) {
        // The sign-out below still holds; the next online sign-in rewrites the copy.
    }
    signOutLate(refusedWith(*refusal));
}

bool SignInService::stillSignedInOffline(const BranchUser& user, const QString& tenantId) const
{
    const PosSession& session = m_session.value();
    return session.isSignedIn() && session.cashierId == user.id && session.tenantId == tenantId;
}

void SignInService::signOutLate(const SignInOutcome& outcome)
{
    signOut();
    emit m_lateRefusals.signedOut(outcome);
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
    const Guard alive(&m_lifetime);
    const auto answer = std::make_shared<OnlineAnswer>();
    askOnline(pin, tenantId, answer);
    if (!answer->done) {
        // A network that takes the request and never answers must not hold the counter: after a moment
        // the staff cached on the device are asked, while the function may still answer.
        const auto wake = [raw = answer.get()] { emit raw->arrived.fired(); };
        const std::unique_ptr<ClockTimer> patience = m_clock.startTimer(kOfflineAfterMs, false, wake);
        co_await qCoro(&answer->arrived, &detail::ClockWaiter::fired);
        if (!alive) {
            co_return closedMeanwhile();
        }
        if (!answer->done && wanted) {
            auto cached = m_users.offlineSignIn(pin, tenantId);
            const std::optional<BranchUser> user = co_await std::move(cached);
            if (!alive) {
                co_return closedMeanwhile();
            }
            if (user && !answer->done) {
                answer->abandoned = true;
                answer->offlineUser = user;
                co_return signedInOffline(*user, tenantId);
            }
        }
        if (!answer->done) {
            co_await qCoro(&answer->arrived, &detail::ClockWaiter::fired);
            if (!alive) {
                co_return closedMeanwhile();
            }
        }
    }
    std::optional<PinSignInException> refusal;
    try {
        if (answer->error) {
            std::rethrow_exception(answer->error);
        }
        const PinSignInResult result = *answer->result;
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
    co_return signedInOffline(*user, tenantId);
}

SignInOutcome SignInService::signedInOffline(const BranchUser& user, const QString& tenantId)
{
    if (isCaptainRole(user.roleId)) {
        m_session.signOut();
        return outcome(SignInOutcome::Kind::wrongApp);
    }
    m_session.setCashier({.branchIds = user.branchIds,
                          .cashierId = user.id,
                          .cashierName = user.name,
                          .permissions = user.permissions,
                          .roleId = user.roleId,
                          .tenantId = tenantId});
    SignInOutcome signedIn = outcome(SignInOutcome::Kind::signedIn);
    signedIn.offline = true;
    return signedIn;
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

bool SignInService::refusesTheCashier(const PinSignInException& refusal)
{
    // A wrong PIN (a changed one, a deactivated account), a restaurant that is gone, an account not set up
    // for the till.
    return refusal.status() == QLatin1String("permission-denied") || refusal.status() == QLatin1String("not-found") ||
           refusal.status() == QLatin1String("failed-precondition");
}

}  // namespace velbay
