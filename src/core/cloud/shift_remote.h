#pragma once

#include "core/cloud/cloud_providers.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include <QCoro/QCoroTask>

namespace velbay {

// Why a shift could not be opened in the cloud. The code tells the caller whether the shift may be
// opened on the till instead: "unauthenticated" and "offline" mean the cloud cannot be reached now;
// "unknown" is an answer the till cannot read; anything else is the server's reason for refusing
// ("already_open", "branch_full", ...). The message reaches the open-shift screen, so it never carries a
// token, a header or an address's query.
class ShiftOpenException : public std::exception {
public:
    ShiftOpenException(QString code, QString message, int httpStatus = 0);

    const QString& code() const { return m_code; }
    const QString& message() const { return m_message; }
    // The HTTP status of the answer, 0 when none came.
    int httpStatus() const { return m_httpStatus; }
    // "ShiftOpenException(" code "): " message
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_code;
    QString m_message;
    int m_httpStatus;
    std::string m_what;
};

// The till's client of the "openShift" cloud function, which registers a shift in the cloud and answers
// the server's opening time.
class ShiftRemote {
public:
    // Both must outlive the remote; the functions client sends the auth client's ID token.
    ShiftRemote(cloud::AuthClient& auth, cloud::FunctionsClient& functions);

    struct OpenShiftRequest {
        QString branchId;
        QString cashierName;
        QString deviceId;
        std::int64_t openingFloatPiastres = 0;
        QString shiftId;
        QString cashierId = {};
        std::optional<std::int64_t> openedAtMs = std::nullopt;
        bool openedOffline = false;
    };

    // The server's opening time (UTC epoch ms), or a ShiftOpenException.
    QCoro::Task<std::int64_t> openShift(OpenShiftRequest request);

    // The cloud user the openings are sent under, or nothing when signed out.
    std::optional<QString> signedInUid() const;

private:
    cloud::AuthClient& m_auth;
    cloud::FunctionsClient& m_functions;
};

inline const Provider<ShiftRemote> shiftRemoteProvider{
    "shiftRemoteProvider", [](Container& c) {
        return std::make_unique<ShiftRemote>(c.read(authClientProvider), c.read(functionsClientProvider));
    }};

}  // namespace velbay
