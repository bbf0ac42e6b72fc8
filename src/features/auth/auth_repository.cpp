/*
 * Turns a PIN into a signed-in cloud identity in three steps that depend on each other: the
 * function call yields a custom token, the auth client exchanges it, and a probe read waits until
 * the document store accepts the result. Failures of the first two steps are translated into
 * PinSignInException with a code the caller can act on. The last step reports nothing back, so a
 * slow document store delays a sign-in but does not undo it.
 */
#include "features/auth/auth_repository.h"

#include "core/cloud/cloud_error.h"
#include "core/diag/diag_log.h"

namespace velbay {
namespace {

const QString kUnavailable = QStringLiteral("unavailable");

// Shared by the two ways a call can end without an answer, so both carry the same code. Being
// noreturn, it also lets the Transport case below stand without a break.
[[noreturn]] void failUnreachable(const QString& text)
{
    diagLog(QStringLiteral("pinSignIn POST failed (unavailable): ") + text);
    throw PinSignInException(kUnavailable, text);
}

}  // namespace

// The four services are held by reference and must outlive this object.
AuthRepository::AuthRepository(cloud::FunctionsClient& functions, cloud::AuthClient& auth, cloud::DocumentStore& store,
                               Clock& clock, std::chrono::milliseconds pinSignInDeadline, QString deviceId)
    : m_functions(functions),
      m_auth(auth),
      m_store(store),
      m_clock(clock),
      m_pinSignInDeadline(pinSignInDeadline),
      m_deviceId(std::move(deviceId))
{
}

QCoro::Task<PinSignInResult> AuthRepository::signInWithPin(QString pin, QString tenantId, QString onlyUid)
{
    nlohmann::ordered_json arguments;
    arguments["tenantId"] = tenantId.toStdString();
    arguments["pin"] = pin.toStdString();
    // Without a device id the field is left out rather than sent empty.
    if (!m_deviceId.isEmpty()) {
        arguments["deviceId"] = m_deviceId.toStdString();
    }

    nlohmann::ordered_json body;
    // The two handlers are siblings: a PinSignInException thrown inside the first is not caught by
    // the second, so it keeps its own code instead of becoming "unavailable".
    try {
        body = co_await m_functions.call(QStringLiteral("pinSignIn"), std::move(arguments), m_pinSignInDeadline);
    } catch (const cloud::FunctionsError& error) {
        const QString httpStatus = QString::number(error.httpStatus());
        // Three of the kinds throw here; an error answer from the server leaves the switch and is
        // translated below it.
        switch (error.kind()) {
        case cloud::FunctionsError::Kind::Timeout:
            diagLog(QStringLiteral("pinSignIn POST timed out (deadline-exceeded)"));
            throw PinSignInException(QStringLiteral("deadline-exceeded"), QStringLiteral("pinSignIn timed out."));
        case cloud::FunctionsError::Kind::Transport:
            failUnreachable(error.message());
        case cloud::FunctionsError::Kind::NotJsonObject:
            throw PinSignInException(pin_sign_in::kMalformedResponse,
                                     QStringLiteral("pinSignIn returned non-JSON (HTTP %1).").arg(httpStatus));
        case cloud::FunctionsError::Kind::ErrorAnswer:
            break;
        }
        diagLog(QStringLiteral("pinSignIn HTTP %1 tenant=%2").arg(httpStatus, tenantId));
        // An answer without a status becomes "unknown", and one without a message gets a text with
        // the HTTP status, such as "pinSignIn failed (HTTP 500)."
        const QString status = error.status().isEmpty() ? QStringLiteral("unknown") : error.status();
        const QString message =
            error.message().isEmpty() ? QStringLiteral("pinSignIn failed (HTTP %1).").arg(httpStatus) : error.message();
        diagLog(QStringLiteral("pinSignIn error code=%1 msg=%2").arg(status, message));
        throw PinSignInException(status.toLower(), message);
    } catch (const std::exception& error) {
        // Anything else before an answer arrived (the address could not be built, the network went away).
        failUnreachable(QString::fromUtf8(error.what()));
    }
    diagLog(QStringLiteral("pinSignIn HTTP 200 tenant=%1").arg(tenantId));

    // An answer without "result" is passed on as JSON null, which leaves the verdict on it to
    // parseResult.
    const auto result = body.find("result");
    const auto answer =
        pin_sign_in::parseResult(result == body.end() ? nlohmann::json() : nlohmann::json(*result), tenantId);
    // Checked before the token exchange, so a refused PIN leaves the current identity as it was.
    // An empty onlyUid accepts whoever the PIN belongs to.
    if (!onlyUid.isEmpty() && answer.result.uid != onlyUid) {
        diagLog(QStringLiteral("pinSignIn answered another user than the one asked for"));
        throw PinSignInException(pin_sign_in::kOtherCashier,
                                 QStringLiteral("The PIN belongs to someone other than the signed-in cashier."));
    }

    try {
        co_await m_auth.signInWithCustomToken(answer.customToken);
    } catch (const cloud::CloudError& error) {
        diagLog(QStringLiteral("signInWithCustomToken FAILED code=%1 msg=%2").arg(error.code(), error.message()));
        throw PinSignInException(
            error.code(), error.message().isEmpty() ? QStringLiteral("signInWithCustomToken failed") : error.message());
    }
    diagLog(QStringLiteral("signInWithCustomToken OK currentUser=") +
            m_auth.currentUid().value_or(QStringLiteral("null")));

    // Comes after the exchange because the probe needs the new user's token. It also returns when
    // it has given up, and the sign-in then still succeeds.
    co_await waitForFirestoreAuth(tenantId, answer.result.uid);
    co_return answer.result;
}

void AuthRepository::signOut()
{
    m_auth.signOut();
}

QCoro::Task<void> AuthRepository::waitForFirestoreAuth(QString tenantId, QString uid)
{
    // A refused attempt sleeps (attempt + 1) * 250 ms: 250 after the first, 500 after the second,
    // 2000 after the eighth. Eight refusals thus spend 9000 ms asleep, besides the time of the
    // requests.
    for (int attempt = 0; attempt < kWarmupAttempts; ++attempt) {
        const QString prefix = QStringLiteral("warmup attempt %1").arg(attempt);
        try {
            QString token;
            // The token is refreshed by force on each attempt, so that a retry does not repeat the
            // one just refused. Without a user the length logged is 0 and the probe is still made.
            if (m_auth.currentUid()) {
                token = co_await m_auth.idToken(true);
            }
            diagLog(prefix + QStringLiteral(" tokenLen=%1").arg(token.size()));
            const auto user = cloud::CollectionPath::root(QStringLiteral("tenants"))
                                  .document(tenantId)
                                  .collection(QStringLiteral("users"))
                                  .document(uid);
            // What the document holds does not matter, so the result is dropped: a read that does
            // not throw shows that the identity is accepted.
            co_await m_store.get(user);
            diagLog(prefix + QStringLiteral(" PROBE OK — firestore authed"));
            co_return;
        } catch (const cloud::CloudError& error) {
            diagLog(prefix + QStringLiteral(" %1 — %2").arg(error.code(), error.message()));
            // These two codes mean that the identity is not accepted yet, which waiting may cure.
            // Another error says nothing about the identity and ends the wait.
            if (error.code() != cloud::codes::PermissionDenied && error.code() != cloud::codes::Unauthenticated) {
                co_return;
            }
        } catch (const std::exception& error) {
            diagLog(prefix + QStringLiteral(" non-firebase err ") + QString::fromUtf8(error.what()));
            co_return;
        }
        // Placed after the handlers because C++ does not allow co_await inside a catch block.
        co_await sleepOn(m_clock, (attempt + 1) * 250);
    }
    diagLog(QStringLiteral("warmup GAVE UP after 8 attempts — firestore still not authed"));
}

}  // namespace velbay
