/*
 * Decides, whenever the session, the cloud user, the network, the queue or the retry timer gives
 * cause, whether a cashier without a cloud identity can get one back. All these triggers lead to
 * reconsider, which looks at the current state afresh and either starts a renewal, asks for the
 * PIN or does nothing. A renewal that finds its token useless discards it and calls reconsider
 * again, which then gets as far as the PIN.
 */
#include "features/auth/cloud_session_renewal.h"

#include "core/cloud/cloud_error.h"
#include "core/diag/diag_log.h"
#include "core/sync/sync_policy.h"

#include <QPointer>

namespace velbay {

CloudSessionRenewal::CloudSessionRenewal(PosSessionNotifier& session, cloud::AuthClient& auth, KeptCloudSession& kept,
                                         SignInService& signIn, Connectivity& connectivity, SyncStatusNotifier& status,
                                         Clock& clock)
    : m_session(session), m_auth(auth), m_kept(kept), m_signIn(signIn), m_connectivity(connectivity), m_status(status)
{
    connect(&m_session, &StateHolderBase::changed, this, &CloudSessionRenewal::reconsider);
    connect(&m_auth, &cloud::AuthClient::userChanged, this, &CloudSessionRenewal::reconsider);
    connect(&m_connectivity, &Connectivity::changed, this, &CloudSessionRenewal::reconsider);
    connect(&m_status, &StateHolderBase::changed, this, &CloudSessionRenewal::reconsider);
    // A cloud that the machine's network reaches only some time after it says it is online.
    m_retryTimer = clock.startTimer(kRetryIntervalMs, true, [this] { reconsider(); });
    // Covers a cashier who is already signed in when this object is made.
    reconsider();
}

CloudSessionRenewal::~CloudSessionRenewal() = default;

void CloudSessionRenewal::reconsider()
{
    const PosSession& session = m_session.value();
    // Must come before the check below: clearing m_asked for a new cashier is what makes a prompt
    // still open for the previous one count as settled.
    if (session.cashierId != m_cashierId) {
        m_cashierId = session.cashierId;
        m_asked = false;
    }
    if (m_pinOpen && (!m_asked || m_auth.currentUid())) {
        m_pinOpen = false;
        emit pinSettled();
    }
    // m_renewing keeps a second exchange from starting while one is under way, however many
    // signals arrive.
    if (!session.isSignedIn() || session.tenantId.isEmpty() || m_auth.currentUid() || m_renewing ||
        !sync::isOnline(m_connectivity.current())) {
        return;
    }
    if (const std::optional<QString> token = m_kept.tokenFor(session.tenantId, session.cashierId)) {
        renew(*token, session.cashierId);
        return;
    }
    // With nothing waiting no PIN is asked for; a later change of the sync status comes back here.
    // Both flags are set before the signal, so a slot that leads back into reconsider does not
    // cause a second request.
    if (!m_asked && m_status.value().pendingCount > 0) {
        m_asked = true;
        m_pinOpen = true;
        emit pinWanted();
    }
}

QCoro::Task<void> CloudSessionRenewal::renew(QString token, QString cashierId)
{
    // This object may be destroyed during the exchange, so each path tests the pointer after the
    // await before it uses a member.
    const QPointer<CloudSessionRenewal> self(this);
    m_renewing = true;
    bool worthless = false;
    try {
        const QString uid = co_await m_auth.signInWithRefreshToken(token);
        if (!self) {
            co_return;
        }
        diagLog(QStringLiteral("cloud session renewed from the kept token uid=") + uid);
        if (m_session.value().cashierId != cashierId) {
            // The cashier left while the token was exchanged: nobody delivers under another's name.
            m_auth.signOut();
        } else if (uid != cashierId) {
            // The token belongs to another user. m_renewing is still set, so a change of user
            // signalled by this sign-out cannot start a renewal with the same token.
            m_auth.signOut();
            worthless = true;
        }
    } catch (const cloud::CloudError& error) {
        if (!self) {
            co_return;
        }
        diagLog(QStringLiteral("cloud session renewal failed code=%1 msg=%2").arg(error.code(), error.message()));
        // A transient failure keeps the token for the next try; another code means that it will
        // not work later either.
        worthless = !sync::isTransientFailureCode(error.code());
    } catch (const std::exception&) {
        // Not the service's answer: the next try may fare better.
        if (!self) {
            co_return;
        }
    }
    // Cleared before reconsider is called below, which would otherwise return at once.
    m_renewing = false;
    if (worthless) {
        // The cashier's PIN is asked for instead.
        m_kept.forget();
        // Runs after the token is forgotten, or it would be found and tried again.
        reconsider();
    }
}

QCoro::Task<SignInOutcome> CloudSessionRenewal::sendWithPin(QString pin)
{
    co_return co_await m_signIn.connectSignedInCashier(std::move(pin));
}

}  // namespace velbay
