#pragma once

#include "core/cloud/auth_client.h"
#include "core/cloud/cloud_providers.h"
#include "core/platform/clock.h"
#include "core/platform/connectivity.h"
#include "core/platform/platform_providers.h"
#include "core/session/pos_session_notifier.h"
#include "core/sync/sync_providers.h"
#include "features/auth/kept_cloud_session.h"
#include "features/auth/sign_in_service.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <memory>

namespace velbay {

// Brings a cashier who signed in offline back to the cloud once the network returns, so that the sales
// queued meanwhile leave without the cashier leaving the sale: the sync engine delivers nothing without a
// cloud user.
//
// While a cashier is signed in without a cloud identity and the machine is online, it resumes the session
// from the refresh token this device kept for that cashier (KeptCloudSession), at once when the network
// returns and every 30 s while the cloud cannot be reached. Without a usable token (none kept, another
// cashier's, or refused by the service) and with rows waiting, it asks once for the cashier's PIN: pinWanted
// is emitted once per signed-in cashier, whatever the answer, and the sale goes on meanwhile. The PIN goes
// through the sign-in service's own cloud sign-in.
//
//     CloudSessionRenewal& renewal = container.read(cloudSessionRenewalProvider);
//     connect(&renewal, &CloudSessionRenewal::pinWanted, prompt, &QWidget::show);
//     const SignInOutcome outcome = co_await renewal.sendWithPin(pin);   // signedIn: the queue drains
class CloudSessionRenewal : public QObject {
    Q_OBJECT
public:
    static constexpr std::int64_t kRetryIntervalMs = 30'000;

    CloudSessionRenewal(PosSessionNotifier& session, cloud::AuthClient& auth, KeptCloudSession& kept,
                        SignInService& signIn, Connectivity& connectivity, SyncStatusNotifier& status, Clock& clock);
    ~CloudSessionRenewal() override;

    // The answer to pinWanted: signedIn once the cashier has a cloud identity again; refused otherwise, with
    // the refusal's status ("permission-denied" for a wrong PIN, pin_sign_in::kOtherCashier, "unavailable"
    // …). The queued rows stay until they are delivered either way.
    QCoro::Task<SignInOutcome> sendWithPin(QString pin);

    bool isRenewing() const { return m_renewing; }

signals:
    // The cashier's PIN is needed to send the waiting rows. Once per signed-in cashier.
    void pinWanted();
    // What pinWanted asked for is no longer needed: the cashier has a cloud identity, or has left.
    void pinSettled();

private:
    void reconsider();
    QCoro::Task<void> renew(QString token, QString cashierId);

    PosSessionNotifier& m_session;
    cloud::AuthClient& m_auth;
    KeptCloudSession& m_kept;
    SignInService& m_signIn;
    Connectivity& m_connectivity;
    SyncStatusNotifier& m_status;
    std::unique_ptr<ClockTimer> m_retryTimer;
    QString m_cashierId;  // whom the flags below are about
    bool m_asked = false;
    bool m_pinOpen = false;  // asked, and not settled since
    bool m_renewing = false;
};

inline const Provider<CloudSessionRenewal> cloudSessionRenewalProvider{
    "cloudSessionRenewalProvider", [](Container& c) {
        return std::make_unique<CloudSessionRenewal>(c.read(posSessionProvider), c.read(authClientProvider),
                                                     c.read(keptCloudSessionProvider), c.read(signInServiceProvider),
                                                     c.read(connectivityProvider), c.read(syncStatusProvider),
                                                     c.read(clockProvider));
    }};

}  // namespace velbay
