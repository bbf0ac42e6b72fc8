#pragma once

#include "core/cloud/bearer_source.h"
#include "core/cloud/cloud_settings.h"
#include "core/cloud/document_store.h"

#include <QPointer>
#include <QString>

#include <nlohmann/json.hpp>

#include <exception>
#include <string>

class QNetworkAccessManager;

namespace velbay::cloud {

// Why a callable function call failed. Each caller turns it into its own error and supplies its own
// defaults for what the server left out.
class FunctionsError : public std::exception {
public:
    enum class Kind {
        Timeout,        // no whole answer within the deadline
        Transport,      // no answer at all (refused, no route, TLS, …)
        NotJsonObject,  // the body is not a JSON object, whatever the HTTP status
        ErrorAnswer,    // a JSON object with an HTTP status other than 200
    };
    FunctionsError(Kind kind, int httpStatus, QString status, QString message, nlohmann::json details);

    Kind kind() const { return m_kind; }
    int httpStatus() const { return m_httpStatus; }  // 0 when no answer came
    // ErrorAnswer: error.status and error.message exactly as received ("" when absent). Transport: the
    // failure's text (without addresses' query strings).
    const QString& status() const { return m_status; }
    const QString& message() const { return m_message; }
    const nlohmann::json& details() const { return m_details; }  // error.details, or null
    // One lower-case code: "deadline-exceeded", "unavailable", "malformed-response", or the server's
    // status lower-cased ("unknown" when it sent none).
    QString code() const;
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    Kind m_kind;
    int m_httpStatus;
    QString m_status;
    QString m_message;
    nlohmann::json m_details;
    std::string m_what;
};

// HTTPS callable functions: POST {"data": …} to the function's address. Every function but
// "pinSignIn" carries "Authorization: Bearer <ID token>" (an empty token when nobody is signed in).
// Success is HTTP 200 with a JSON object, which is answered whole (the caller reads "result").
// One deadline covers the whole request; there are no retries.
class FunctionsClient {
public:
    // `network` must outlive the client; `bearer` may be null (no user ever) and must outlive it too.
    FunctionsClient(CloudSettings settings, QNetworkAccessManager* network, BearerSource* bearer);

    QCoro::Task<nlohmann::ordered_json> call(QString name, nlohmann::ordered_json data, Deadline deadline = {});

private:
    CloudSettings m_settings;
    QPointer<QNetworkAccessManager> m_network;
    BearerSource* m_bearer;
};

}  // namespace velbay::cloud
