#include "local-backend/pin_sign_in.h"

#include "local-backend/auth_service.h"
#include "local-backend/call_arguments.h"
#include "local-backend/callable_functions.h"
#include "local-backend/sign_in_throttle.h"

#include "core/cloud/cloud_error.h"
#include "core/utils/password_hash.h"

#include <QCoro/QCoroFuture>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

namespace velbay::backend {
namespace {

const QString kNotFound = QStringLiteral("not-found");
const QString kPermissionDenied = QStringLiteral("permission-denied");

CallableError unknownTenant()
{
    return CallableError(kNotFound, QStringLiteral("Restaurant code not recognized."));
}

CallableError wrongPin()
{
    return CallableError(kPermissionDenied, QStringLiteral("Wrong PIN."));
}

QString pinTextMember(const nlohmann::json& data, const char* key)
{
    if (!data.is_object() || !data.contains(key) || !data[key].is_string()) {
        return {};
    }
    return QString::fromStdString(data[key].get<std::string>());
}

QCoro::Task<nlohmann::ordered_json> pinSignIn(CallContext& call, SignInThrottle& throttle)
{
    auto& store = *call.store;
    const QString tenantId = pinTextMember(call.data, "tenantId");
    // No restaurant code has white space at its ends. The emulator would trim it and find the
    // restaurant anyway, where the hosted database finds nothing.
    if (tenantId.isEmpty() || tenantId.trimmed() != tenantId) {
        throw unknownTenant();
    }
    const auto tenants = cloud::CollectionPath::root(QStringLiteral("tenants"));
    cloud::DocumentPath tenantPath;
    try {
        tenantPath = tenants.document(tenantId);
    } catch (const cloud::CloudError&) {
        // A code that cannot be a document id names no restaurant.
        throw unknownTenant();
    }
    if (!(co_await store.get(tenantPath)).exists) {
        throw unknownTenant();
    }

    const QString throttleKey =
        call.projectId + QLatin1Char('\n') + tenantId + QLatin1Char('\n') + call.clientAddress.toString();
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
    const QString pin = pinTextMember(call.data, "pin");
    if (!sixDigits.match(pin).hasMatch()) {
        throttle.recordFailure(throttleKey, call.nowMs);
        throw wrongPin();
    }
    if (!throttle.tryReserve(throttleKey, call.nowMs)) {
        throw CallableError(QStringLiteral("resource-exhausted"),
                            QStringLiteral("Too many attempts. Try again in 5 minutes."));
    }
    ThrottleReservation attempt(throttle, throttleKey, call.nowMs);

    cloud::Query activeUsers;
    activeUsers.collection = tenantPath.collection(QStringLiteral("users"));
    const auto users = co_await store.query(activeUsers.where(QStringLiteral("active"), true));
    QStringList candidates;
    for (const auto& user : users) {
        const auto* hash = user.field(QStringLiteral("pinHash"));
        candidates.append(hash ? hash->stringValue().value_or(QString()) : QString());
    }
    // bcrypt is slow by design: keep it off the event loop so other requests go on meanwhile.
    // Named, not a temporary of the co_await: GCC 12 destroys lambda temporaries there twice.
    QFuture<int> matching = QtConcurrent::run([candidates, pin] {
        for (qsizetype i = 0; i < candidates.size(); ++i) {
            if (!candidates[i].isEmpty() && pinMatches(pin, candidates[i])) {
                return static_cast<int>(i);
            }
        }
        return -1;
    });
    const int matched = co_await matching;
    if (matched < 0) {
        attempt.keepAsFailure();
        throw wrongPin();
    }

    const auto& user = users[matched];
    const auto* name = user.field(QStringLiteral("name"));
    const auto* roleId = user.field(QStringLiteral("roleId"));
    if (name == nullptr || !name->stringValue() || roleId == nullptr || !roleId->stringValue()) {
        throw CallableError(QStringLiteral("failed-precondition"),
                            QStringLiteral("This account is not set up for the POS."));
    }
    Identity identity = co_await identityOfUser(store, tenantId, user);
    // The till names itself, so that the token lets it write its own device document and register the
    // shifts opened on it, and no other till's. A sign-in from elsewhere names none.
    if (call.data.contains("deviceId")) {
        identity.deviceId = args::documentId(call.data, "deviceId");
    }
    co_return nlohmann::ordered_json{{"token", call.auth->mintCustomToken(call.projectId, identity).toStdString()},
                                     {"uid", identity.uid.toStdString()},
                                     {"claims", identity.claims()},
                                     {"name", name->stringValue()->toStdString()}};
}

}  // namespace

void addPinSignIn(CallableRegistry& registry, SignInThrottle& throttle)
{
    registry.add(QStringLiteral("pinSignIn"), CallableRegistry::Caller::Anyone,
                 [&throttle](CallContext& call) { return pinSignIn(call, throttle); });
}

}  // namespace velbay::backend
