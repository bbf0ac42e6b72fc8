#pragma once

#include "core/cloud/auth_client.h"
#include "core/cloud/cloud_providers.h"
#include "core/cloud/document_store.h"
#include "core/cloud/functions_client.h"
#include "core/device/device_id.h"
#include "core/platform/clock.h"
#include "core/platform/platform_providers.h"
#include "features/auth/pin_sign_in.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace velbay {

// Signs a cashier in online: the "pinSignIn" function checks the restaurant code and the PIN and mints a
// custom token, which the auth client exchanges for the ID token that the document store then carries.
// The sign-in names this till (`deviceId`), and the identity it gets speaks for this till alone: the
// cloud lets it write this till's device document and register the shifts opened here. Every step is written to the
// diagnostics log (never the PIN, never a token).
class AuthRepository {
public:
    static constexpr std::chrono::milliseconds kPinSignInDeadline{20'000};
    static constexpr int kWarmupAttempts = 8;

    AuthRepository(cloud::FunctionsClient& functions, cloud::AuthClient& auth, cloud::DocumentStore& store,
                   Clock& clock, std::chrono::milliseconds pinSignInDeadline = kPinSignInDeadline,
                   QString deviceId = {});

    // Throws PinSignInException, and nothing else: "deadline-exceeded" and "unavailable" when the function
    // could not be reached (the caller may then try the staff cached on the device), "malformed-response"
    // for an answer that cannot be read, the auth service's code when it refuses the token, and otherwise
    // the server's status in lower case ("permission-denied" for a wrong PIN, "not-found" for an unknown
    // restaurant code). With `onlyUid`, a PIN of anyone else is refused before any identity is taken, with
    // pin_sign_in::kOtherCashier.
    QCoro::Task<PinSignInResult> signInWithPin(QString pin, QString tenantId, QString onlyUid = {});

    // Forgets the signed-in cloud identity. Local only; cannot fail.
    void signOut();

    // Waits until the document store accepts the new identity: up to eight reads of the user's own
    // document, 250 ms more between each while it is refused. Never fails; gives up after the eighth.
    QCoro::Task<void> waitForFirestoreAuth(QString tenantId, QString uid);

private:
    cloud::FunctionsClient& m_functions;
    cloud::AuthClient& m_auth;
    cloud::DocumentStore& m_store;
    Clock& m_clock;
    std::chrono::milliseconds m_pinSignInDeadline;
    QString m_deviceId;
};

inline const Provider<AuthRepository> authRepositoryProvider{
    "authRepositoryProvider", [](Container& c) {
        // A container without the device's preferences (no device id) signs in naming no till.
        QString deviceId;
        try {
            deviceId = c.read(deviceIdProvider).id();
        } catch (const ContainerError&) {
        }
        return std::make_unique<AuthRepository>(c.read(functionsClientProvider), c.read(authClientProvider),
                                                c.read(firestoreProvider), c.read(clockProvider),
                                                AuthRepository::kPinSignInDeadline, deviceId);
    }};

}  // namespace velbay
