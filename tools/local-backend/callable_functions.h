#pragma once

#include "local-backend/http_exchange.h"
#include "local-backend/identity.h"

#include "core/cloud/document_store.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QHostAddress>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>

namespace velbay::backend {

class AuthService;

// What a callable function gets: the project of the address, the "data" member, the caller (for
// functions that need one, the verified ID token's identity), the client's address and the project's
// clock. The tenant of a signed-in call is always the token's "tenantId".
struct CallContext {
    QString projectId;
    QString region;
    nlohmann::json data;
    std::optional<Identity> caller;
    QHostAddress clientAddress;
    std::int64_t nowMs = 0;
    cloud::DocumentStore* store = nullptr;
    AuthService* auth = nullptr;
};

// A refusal: answered as {"error": {"status", "message"[, "details": {"reason"}]}} with the HTTP code
// of the status.
class CallableError : public std::runtime_error {
public:
    CallableError(QString status, QString message, QString reason = {});

    const QString& status() const { return m_status; }
    const QString& message() const { return m_message; }
    const QString& reason() const { return m_reason; }

private:
    QString m_status;
    QString m_message;
    QString m_reason;
};

// The functions of the local cloud, by name. A handler answers the "result" member or throws
// CallableError; any other exception becomes "internal".
class CallableRegistry {
public:
    enum class Caller {
        Anyone,        // no bearer (only "pinSignIn": nobody is signed in yet)
        SignedInUser,  // a valid ID token of the project
    };
    using Handler = std::function<QCoro::Task<nlohmann::ordered_json>(CallContext&)>;

    void add(const QString& name, Caller caller, Handler handler);

    struct Function {
        Caller caller = Caller::SignedInUser;
        Handler handler;
    };
    const Function* find(const QString& name) const;

private:
    QHash<QString, Function> m_functions;
};

}  // namespace velbay::backend
