/*
 * Calls a cloud function by name with one JSON POST and returns the whole parsed body of an HTTP
 * 200. A failed request, an answer that is not a JSON object and an error answer are thrown as
 * FunctionsError with different kinds, which code() turns into one string. Calls other than the
 * sign-in one ask the bearer source for a token first, and a 401 is reported back to that source.
 */
#include "core/cloud/functions_client.h"

#include "core/cloud/cloud_error.h"
#include "core/cloud/cloud_http.h"

#include <QNetworkAccessManager>

namespace velbay::cloud {
namespace {

// The only function called before anyone is signed in.
const QString kPinSignIn = QStringLiteral("pinSignIn");

// A missing key or a non-string value gives an empty string, because get<std::string>() would
// throw on another type.
QString text(const nlohmann::ordered_json& object, const char* key)
{
    if (!object.is_object()) {
        return {};
    }
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

}  // namespace

FunctionsError::FunctionsError(Kind kind, int httpStatus, QString status, QString message, nlohmann::json details)
    : m_kind(kind),
      m_httpStatus(httpStatus),
      m_status(std::move(status)),
      m_message(std::move(message)),
      m_details(std::move(details))
{
    // Built in the body because code() reads m_kind and m_status: an ErrorAnswer with status
    // "INTERNAL" and message "Failed" gives "internal: Failed".
    m_what = (code() + QStringLiteral(": ") + m_message).toStdString();
}

QString FunctionsError::code() const
{
    switch (m_kind) {
    case Kind::Timeout:
        return codes::DeadlineExceeded;
    case Kind::Transport:
        return codes::Unavailable;
    case Kind::NotJsonObject:
        return QStringLiteral("malformed-response");
    case Kind::ErrorAnswer:
        return m_status.isEmpty() ? codes::Unknown : m_status.toLower();
    }
    return codes::Unknown;
}

FunctionsClient::FunctionsClient(CloudSettings settings, QNetworkAccessManager* network, BearerSource* bearer)
    : m_settings(std::move(settings)), m_network(network), m_bearer(bearer)
{
}

QCoro::Task<nlohmann::ordered_json> FunctionsClient::call(QString name, nlohmann::ordered_json data, Deadline deadline)
{
    // Everything the call needs after its first suspension is copied here.
    BearerSource* bearer = name == kPinSignIn ? nullptr : m_bearer;
    QNetworkAccessManager* network = m_network;
    HttpRequest request;
    request.verb = "POST";
    request.url = m_settings.functionUrl(name);
    request.contentType = "application/json";
    request.body = QByteArray::fromStdString(nlohmann::ordered_json{{"data", std::move(data)}}.dump());
    const std::chrono::milliseconds limit = deadline.value_or(m_settings.defaultDeadline);
    const QStringList secrets = {m_settings.apiKey};

    if (name != kPinSignIn) {
        // Set before the token is fetched, so it also holds when there is no bearer source or the
        // fetch throws.
        request.sendEmptyBearer = true;
        if (bearer != nullptr) {
            try {
                request.bearer = co_await bearer->bearerToken(false);
            } catch (const CloudError&) {
                // The function answers "unauthenticated" itself; the caller handles that.
            }
        }
    }

    HttpAnswer answer;
    try {
        answer = co_await sendHttp(network, request, limit);
    } catch (const CloudError& error) {
        const auto kind =
            error.code() == codes::DeadlineExceeded ? FunctionsError::Kind::Timeout : FunctionsError::Kind::Transport;
        throw FunctionsError(kind, 0, QString(), error.message(), nullptr);
    }

    // With exceptions off, bad JSON yields a discarded value. This check precedes the status
    // check, so an HTML page sent with a 502 becomes NotJsonObject, not ErrorAnswer.
    nlohmann::ordered_json body = nlohmann::ordered_json::parse(
        answer.body.constData(), answer.body.constData() + answer.body.size(), nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
        throw FunctionsError(FunctionsError::Kind::NotJsonObject, answer.status, QString(),
                             QStringLiteral("%1 returned non-JSON (HTTP %2).").arg(name).arg(answer.status), nullptr);
    }
    if (answer.status == 200) {
        co_return body;
    }
    // For pinSignIn the local bearer is null, so its 401 leaves the source alone. The call is not
    // repeated here; the caller still gets the error.
    if (answer.status == 401 && bearer != nullptr) {
        bearer->bearerRejected();
    }
    const auto error = body.find("error");
    // Without an "error" object this stays null, so status and message come out empty and code()
    // gives codes::Unknown.
    nlohmann::ordered_json errorObject = error != body.end() && error->is_object() ? *error : nlohmann::ordered_json();
    nlohmann::json details;
    if (errorObject.is_object() && errorObject.contains("details")) {
        // The exception holds a plain json, so the ordered value is converted through its text;
        // absent details stay null.
        details = nlohmann::json::parse(errorObject["details"].dump());
    }
    throw FunctionsError(FunctionsError::Kind::ErrorAnswer, answer.status, text(errorObject, "status"),
                         redactSecrets(text(errorObject, "message"), secrets), std::move(details));
}

}  // namespace velbay::cloud
