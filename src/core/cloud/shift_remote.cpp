/*
 * Opens a shift through the "openShift" cloud function and turns the outcome into either the
 * server's opening time or a ShiftOpenException whose code the caller branches on. openShift first
 * makes sure a user and a token are there, then builds the argument object, makes the call, and
 * reads "openedAt" out of "result". Failures of the call are sorted by their kind, so that no
 * answer, an unreadable answer and a refusal get different codes.
 */
#include "core/cloud/shift_remote.h"

#include "core/cloud/auth_client.h"
#include "core/cloud/cloud_error.h"
#include "core/cloud/functions_client.h"
#include "core/platform/device_platform.h"

#include <cmath>

namespace velbay {
namespace {

// Covers the function call alone; the wait for the token in openShift comes on top of it.
constexpr std::chrono::milliseconds kCallLimit{20'000};

// Answers an empty string for a non-object (the details may be null), a missing key or a member
// that is not a string, so openShift can treat them all as "not sent".
QString textMember(const nlohmann::json& object, const char* key)
{
    if (!object.is_object()) {
        return {};
    }
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

}  // namespace

// Both texts are redacted before they are stored, and m_what is built from the stored members, not
// the parameters. That relies on m_what being declared after m_code and m_message.
ShiftOpenException::ShiftOpenException(QString code, QString message, int httpStatus)
    : m_code(cloud::redactSecrets(std::move(code))),
      m_message(cloud::redactSecrets(std::move(message))),
      m_httpStatus(httpStatus),
      m_what(QStringLiteral("ShiftOpenException(%1): %2").arg(m_code, m_message).toStdString())
{
}

ShiftRemote::ShiftRemote(cloud::AuthClient& auth, cloud::FunctionsClient& functions)
    : m_auth(auth), m_functions(functions)
{
}

std::optional<QString> ShiftRemote::signedInUid() const
{
    return m_auth.currentUid();
}

QCoro::Task<std::int64_t> ShiftRemote::openShift(OpenShiftRequest request)
{
    if (!m_auth.currentUid()) {
        throw ShiftOpenException(QStringLiteral("unauthenticated"), QStringLiteral("Not signed in."));
    }
    try {
        // The token itself is dropped. Asking for it here makes a failure to get one
        // "unauthenticated" before any request is sent.
        co_await m_auth.idToken(false);
    } catch (const std::exception& error) {
        throw ShiftOpenException(QStringLiteral("unauthenticated"), QString::fromUtf8(error.what()));
    }

    nlohmann::ordered_json data;
    data["shiftId"] = request.shiftId.toStdString();
    data["branchId"] = request.branchId.toStdString();
    data["openingFloatPiastres"] = request.openingFloatPiastres;
    data["deviceId"] = request.deviceId.toStdString();
    data["platform"] = devicePlatform().toStdString();
    data["kind"] = "pos";
    if (request.openedOffline) {
        data["openedOffline"] = true;
    }
    if (!request.cashierId.isEmpty()) {
        data["cashierId"] = request.cashierId.toStdString();
    }
    if (!request.cashierName.isEmpty()) {
        data["cashierName"] = request.cashierName.toStdString();
    }
    // Tests presence, not value: an opening time of 0 would still be sent.
    if (request.openedAtMs) {
        data["openedAt"] = *request.openedAtMs;
    }

    nlohmann::ordered_json answer;
    try {
        const QString name = QStringLiteral("openShift");
        answer = co_await m_functions.call(name, data, kCallLimit);
    } catch (const cloud::FunctionsError& error) {
        switch (error.kind()) {
        case cloud::FunctionsError::Kind::Timeout:
            throw ShiftOpenException(QStringLiteral("offline"), QStringLiteral("Opening the shift timed out."));
        case cloud::FunctionsError::Kind::Transport:
            throw ShiftOpenException(QStringLiteral("offline"), error.message());
        case cloud::FunctionsError::Kind::NotJsonObject:
            throw ShiftOpenException(QStringLiteral("unknown"),
                                     QStringLiteral("openShift returned non-JSON (HTTP %1).").arg(error.httpStatus()),
                                     error.httpStatus());
        case cloud::FunctionsError::Kind::ErrorAnswer:
            break;
        }
        // The code is the details' reason, else the message, else "unknown". With reason
        // "already_open" and message "Shift exists" the two stay apart; with the message alone, it
        // serves as both code and message.
        const QString reason = textMember(error.details(), "reason");
        const QString code = !reason.isEmpty()            ? reason
                             : !error.message().isEmpty() ? error.message()
                                                          : QStringLiteral("unknown");
        throw ShiftOpenException(code, error.message().isEmpty() ? code : error.message(), error.httpStatus());
    }

    const auto result = answer.find("result");
    if (result != answer.end() && result->is_object()) {
        const auto openedAt = result->find("openedAt");
        if (openedAt != result->end()) {
            if (openedAt->is_number_integer()) {
                co_return openedAt->get<std::int64_t>();
            }
            // Whole milliseconds fit a double exactly far beyond any real time; the bound keeps the
            // conversion defined for absurd answers.
            if (openedAt->is_number_float() && std::fabs(openedAt->get<double>()) < 9.0e18) {
                // A real number is cut toward zero: 1738314000000.7 gives 1738314000000.
                co_return static_cast<std::int64_t>(std::trunc(openedAt->get<double>()));
            }
        }
    }
    // Reached when "result" or "openedAt" is missing or of an unusable type. The status is a fixed
    // 200 because call() returns an answer only for HTTP 200.
    throw ShiftOpenException(QStringLiteral("unknown"), QStringLiteral("openShift returned no openedAt."), 200);
}

}  // namespace velbay
