#include "core/cloud/cloud_error.h"

#include <QRegularExpression>
#include <QStringList>

namespace velbay::cloud {

CloudError::CloudError(QString code, QString message)
    : m_code(std::move(code)), m_message(std::move(message)),
      m_what((m_code + QStringLiteral(": ") + m_message).toStdString())
{
}

QString codeFromRestStatus(const QString& status)
{
    static const QStringList known = {
        codes::PermissionDenied, codes::Unauthenticated, codes::NotFound,          codes::AlreadyExists,
        codes::Aborted,          codes::FailedPrecondition, codes::InvalidArgument, codes::ResourceExhausted,
        codes::Unavailable,      codes::DeadlineExceeded, codes::Cancelled,        codes::Internal,
        codes::Unknown,
    };
    QString code = status.trimmed().toLower();
    code.replace(QLatin1Char('_'), QLatin1Char('-'));
    return known.contains(code) ? code : codes::Unknown;
}

QString codeFromHttpStatus(int httpStatus)
{
    switch (httpStatus) {
    case 400:
        return codes::InvalidArgument;
    case 401:
        return codes::Unauthenticated;
    case 403:
        return codes::PermissionDenied;
    case 404:
        return codes::NotFound;
    case 409:
        return codes::Aborted;
    case 412:
        return codes::FailedPrecondition;
    case 429:
        return codes::ResourceExhausted;
    case 499:
        return codes::Cancelled;
    case 500:
        return codes::Internal;
    case 502:
    case 503:
        return codes::Unavailable;
    case 504:
        return codes::DeadlineExceeded;
    default:
        return codes::Unknown;
    }
}

QString redactSecrets(QString text, const QStringList& secrets)
{
    for (const QString& secret : secrets) {
        if (secret.size() >= 4) {
            text.replace(secret, QStringLiteral("[redacted]"));
        }
    }
    static const QRegularExpression query(QStringLiteral(R"((\b[a-z][a-z0-9+.-]*://[^\s?#]*)\?[^\s#]*)"),
                                          QRegularExpression::CaseInsensitiveOption);
    text.replace(query, QStringLiteral("\\1"));
    static const QRegularExpression bearer(QStringLiteral(R"(\b(Bearer)\s+\S+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    text.replace(bearer, QStringLiteral("\\1 [redacted]"));
    static const QRegularExpression jwt(QStringLiteral(R"(\beyJ[A-Za-z0-9_-]+\.[A-Za-z0-9_-]*\.[A-Za-z0-9_-]*)"));
    text.replace(jwt, QStringLiteral("[redacted]"));
    return text;
}

}  // namespace velbay::cloud
