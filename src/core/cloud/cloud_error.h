#pragma once

#include <QString>
#include <QStringList>

#include <exception>
#include <string>

namespace velbay::cloud {

// The lower-case codes a cloud-service error carries.
namespace codes {
inline const QString PermissionDenied = QStringLiteral("permission-denied");
inline const QString Unauthenticated = QStringLiteral("unauthenticated");
inline const QString NotFound = QStringLiteral("not-found");
inline const QString AlreadyExists = QStringLiteral("already-exists");
inline const QString Aborted = QStringLiteral("aborted");
inline const QString FailedPrecondition = QStringLiteral("failed-precondition");
inline const QString InvalidArgument = QStringLiteral("invalid-argument");
inline const QString ResourceExhausted = QStringLiteral("resource-exhausted");
inline const QString Unavailable = QStringLiteral("unavailable");
inline const QString DeadlineExceeded = QStringLiteral("deadline-exceeded");
inline const QString Cancelled = QStringLiteral("cancelled");
inline const QString Internal = QStringLiteral("internal");
inline const QString Unknown = QStringLiteral("unknown");
}  // namespace codes

// The error of the document store and the auth client. Its message is safe to log and show: it never
// holds a token, a key, a header or a query string.
class CloudError : public std::exception {
public:
    CloudError(QString code, QString message);

    const QString& code() const { return m_code; }
    const QString& message() const { return m_message; }
    // "code: message"
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_code;
    QString m_message;
    std::string m_what;
};

// "PERMISSION_DENIED" -> "permission-denied"; a status outside the known set gives "unknown".
QString codeFromRestStatus(const QString& status);
// The code for an HTTP status when the body names none.
QString codeFromHttpStatus(int httpStatus);

// Removes what must never reach a log, a queue row or the screen: the given secrets (API key, tokens),
// the query strings, fragments and user:password@ of addresses, the values of secret headers
// (Authorization, Cookie, API and admin keys), bearer values, key=value or "key": "value" credentials
// (keys, tokens, passwords, secrets, PINs) and anything shaped like a JSON web token or a Google API key.
QString redactSecrets(QString text, const QStringList& secrets = {});

}  // namespace velbay::cloud
