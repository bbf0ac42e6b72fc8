#pragma once

#include "core/device/device_id.h"
#include "core/platform/clock.h"
#include "core/platform/platform_providers.h"
#include "core/repositories/users_repository.h"
#include "core/session/pos_session_notifier.h"
#include "core/session/session_guard.h"
#include "core/session/sign_out.h"
#include "core/state/container.h"
#include "core/state/lifetime.h"
#include "features/auth/auth_repository.h"
#include "features/auth/pin_sign_in.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace velbay {

// What a PIN sign-in came to. The PIN screen only renders it:
//     signedIn  the session holds the cashier (online, or offline against the staff cached on the device)
//     refused   the refusal's code and message; nobody is signed in
//     blocked   the cashier's shift is open on another live device; signed out again
//     wrongApp  a waiter's account, which belongs in the waiters' application; signed out again
struct SignInOutcome {
    enum class Kind { signedIn, refused, blocked, wrongApp };

    Kind kind = Kind::refused;
    std::optional<PinSignInException> refusal;  // refused
    SessionCheck check;                         // blocked
    bool offline = false;                       // signedIn: against the cached staff, without a cloud identity
};

// The cloud's late word on a cashier signed in from the device's copy of the staff: when the sign-in
// function, answering after the cashier was let in, refuses them (a deactivated account, a changed PIN) or
// finds their shift open on another live till, the sign-in service signs the till out and tells it here,
// so that whoever shows the till can say why. Needs nothing of the cloud:
//     connect(&container.read(lateSignInRefusalsProvider), &LateSignInRefusals::signedOut, this, &X::explain);
class LateSignInRefusals : public QObject {
    Q_OBJECT
signals:
    // refused (with the refusal) or blocked (with the check); the till is signed out already.
    void signedOut(const velbay::SignInOutcome& outcome);
};

inline const Provider<LateSignInRefusals> lateSignInRefusalsProvider{
    "lateSignInRefusalsProvider", [](Container&) { return std::make_unique<LateSignInRefusals>(); }};

// Signs a cashier in by PIN and out again, for the restaurant the session is bound to.
//
// Online first, through the sign-in function; a waiter is signed out at once, and a cashier whose shift
// is open on another live device is signed out after the session check. When the function cannot be
// reached ("unavailable", "deadline-exceeded") the staff cached on the device may still know the PIN:
// then there is no cloud identity and no session check. A function that has not answered within
// kOfflineAfterMs (on the clock) is not waited for when the cached staff know the PIN: the cashier is
// signed in offline, and the function's answer, when it comes, still decides while that cashier is the one
// signed in: its cloud identity is kept and the session check runs then; a refusal of the cashier
// ("permission-denied", "not-found", "failed-precondition") or a shift open on another live till signs the
// till out and is told through LateSignInRefusals, and a refused cashier is dropped from the device's copy
// of the staff. Whatever else goes wrong, nobody stays half signed in.
class SignInService {
public:
    static constexpr std::int64_t kOfflineAfterMs = 2'000;

    // `deviceId` is read only once an online sign-in has succeeded.
    SignInService(AuthRepository& auth, cloud::AuthClient& identity, UsersRepository& users,
                  PosSessionNotifier& session, SessionGuard& sessions, Clock& clock, std::function<QString()> deviceId,
                  LateSignInRefusals& lateRefusals);

    // The outcome of `pin`. `wanted` is the caller's interest: once it has turned false, the cached
    // staff are not tried. Throws only on failures that are not a refusal (the device id, the session
    // check, a damaged staff cache), after signing out whatever was signed in.
    QCoro::Task<SignInOutcome> signIn(QString pin, Guard wanted);

    // Gives the cashier signed in offline a cloud identity again, by the same PIN sign-in, without touching
    // the session: signedIn once the cloud knows the PIN as that cashier's; otherwise refused with the
    // refusal's status, pin_sign_in::kOtherCashier for anyone else's PIN (no identity is taken for it). Throws nothing.
    QCoro::Task<SignInOutcome> connectSignedInCashier(QString pin);

    // The name the session shows: the trimmed name, else the role id, else the uid.
    static QString displayNameFor(const PinSignInResult& result);

    // Whether a refusal means the function could not be reached, so the cached staff may answer.
    static bool mayAskCachedStaff(const PinSignInException& refusal);
    // Whether the function refuses the person who typed the PIN (not the moment, as "unavailable" or
    // "resource-exhausted" do): after an offline sign-in such an answer signs them out.
    static bool refusesTheCashier(const PinSignInException& refusal);

private:
    struct OnlineAnswer;
    QCoro::Task<SignInOutcome> attempt(QString pin, QString tenantId, Guard wanted);
    // The sign-in function's answer for `pin`, put into `answer` when it comes.
    QCoro::Task<void> askOnline(QString pin, QString tenantId, std::shared_ptr<OnlineAnswer> answer);
    // What the function's answer decides once the cashier it was asked for was signed in offline.
    QCoro::Task<void> settleLateAnswer(std::shared_ptr<OnlineAnswer> answer, QString tenantId);
    // The session still holds `user`, signed in offline for `tenantId`.
    bool stillSignedInOffline(const BranchUser& user, const QString& tenantId) const;
    void signOutLate(const SignInOutcome& outcome);
    QCoro::Task<SignInOutcome> signInOffline(QString pin, QString tenantId, PinSignInException refusal);
    // Sets the session to `user`, signed in against the cached staff (a waiter is refused).
    SignInOutcome signedInOffline(const BranchUser& user, const QString& tenantId);
    void leaveNobodySignedIn() noexcept;

    void signOut() noexcept;

    AuthRepository& m_auth;
    cloud::AuthClient& m_identity;
    UsersRepository& m_users;
    PosSessionNotifier& m_session;
    SessionGuard& m_sessions;
    Clock& m_clock;
    std::function<QString()> m_deviceId;
    LateSignInRefusals& m_lateRefusals;
    Lifetime m_lifetime;
};

inline const Provider<SignInService> signInServiceProvider{
    "signInServiceProvider", [](Container& c) {
        return std::make_unique<SignInService>(
            c.read(authRepositoryProvider), c.read(authClientProvider), c.read(usersRepositoryProvider),
            c.read(posSessionProvider), c.read(sessionGuardProvider), c.read(clockProvider),
            [&c] { return c.read(deviceIdProvider).id(); }, c.read(lateSignInRefusalsProvider));
    }};

}  // namespace velbay
