/*
 * Gives cloud failures one set of lower-case codes and strips credentials from text before it is
 * logged or shown. A code comes from the status name in an answer's body or from the bare HTTP
 * status, and both ways end in "unknown" when nothing fits. Redaction runs as a chain of
 * replacements over the same text, in which later patterns must leave the earlier placeholders
 * alone.
 */
#include "core/cloud/cloud_error.h"

#include <QRegularExpression>
#include <QStringList>

namespace velbay::cloud {

// Stores the message as given, so callers redact it first. The what() text is joined from the
// members, not from the parameters, which have been moved from by then.
CloudError::CloudError(QString code, QString message)
    : m_code(std::move(code)),
      m_message(std::move(message)),
      m_what((m_code + QStringLiteral(": ") + m_message).toStdString())
{
}

QString codeFromRestStatus(const QString& status)
{
    // The list keeps invented codes out: " NOT_FOUND " is trimmed and becomes "not-found", while
    // "DATA_LOSS" becomes "data-loss", is not listed and gives "unknown".
    static const QStringList known = {
        codes::PermissionDenied, codes::Unauthenticated,    codes::NotFound,        codes::AlreadyExists,
        codes::Aborted,          codes::FailedPrecondition, codes::InvalidArgument, codes::ResourceExhausted,
        codes::Unavailable,      codes::DeadlineExceeded,   codes::Cancelled,       codes::Internal,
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

namespace {

// The brackets matter: the bearer pattern skips this text by its lookahead, and the key=value
// pattern accepts no value that starts with "[".
const QString kRedacted = QStringLiteral("[redacted]");

// Addresses keep their scheme, host and path; the query string, the fragment and any user:password@
// go.
QString withoutQueriesOrCredentials(const QString& text)
{
    static const QRegularExpression url(QStringLiteral(R"([A-Za-z][A-Za-z0-9+.\-]*://[^\s"'<>]+)"));
    static const QRegularExpression queryOrFragment(QStringLiteral("[?#]"));
    static const QRegularExpression userInfo(QStringLiteral(R"(^([A-Za-z][A-Za-z0-9+.\-]*://)[^/@]*@)"));
    QString result;
    qsizetype from = 0;
    for (auto it = url.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        result += text.mid(from, match.capturedStart() - from);
        QString address = match.captured();
        const qsizetype cut = address.indexOf(queryOrFragment);
        if (cut >= 0) {
            address.truncate(cut);
        }
        address.replace(userInfo, QStringLiteral("\\1"));
        result += address;
        from = match.capturedEnd();
    }
    result += text.mid(from);
    return result;
}

}  // namespace

QString redactSecrets(QString text, const QStringList& secrets)
{
    for (const QString& secret : secrets) {
        // Shorter secrets are skipped because they would hit ordinary words, as "id" does in
        // "invalid".
        if (secret.size() >= 4) {
            text.replace(secret, kRedacted);
        }
    }
    text = withoutQueriesOrCredentials(text);
    static const QRegularExpression secretHeader(
        QStringLiteral(
            R"(\b(authorization|proxy-authorization|cookie|set-cookie|x-goog-api-key|x-api-key|x-admin-key)(\s*:\s*)[^\r\n]*)"),
        QRegularExpression::CaseInsensitiveOption);
    // Blanks the rest of the line, since such values may hold spaces and semicolons: "Cookie: a=1;
    // b=2" becomes "Cookie: [redacted]".
    text.replace(secretHeader, QStringLiteral("\\1\\2") + kRedacted);
    static const QRegularExpression bearer(QStringLiteral(R"(\b(bearer)\s+(?!\[redacted\])[^\s,;"'})\]]+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    text.replace(bearer, QStringLiteral("\\1 ") + kRedacted);
    static const QRegularExpression keyValue(
        QStringLiteral(
            R"(\b((?:api[_-]?)?key|(?:access|id|refresh|custom)?[_-]?token|password|passwd|secret|client[_-]?secret|pin|pinHash|admin[_-]?key)("?\s*[=:]\s*"?)([^\s&,;"'}\]\[][^\s&,;"'}\]]*))"),
        QRegularExpression::CaseInsensitiveOption);
    // The name, the separator and the quotes stay, so the text remains readable: pin=1234&x=2
    // becomes pin=[redacted]&x=2.
    text.replace(keyValue, QStringLiteral("\\1\\2") + kRedacted);
    // A JSON web token (three dot-separated base64url parts; the signature may be empty) or a Google
    // API key, wherever it stands.
    static const QRegularExpression tokenShaped(
        QStringLiteral(R"(\beyJ[A-Za-z0-9_\-]+\.[A-Za-z0-9_\-]*\.[A-Za-z0-9_\-]*|\bAIza[0-9A-Za-z_\-]{30,})"));
    // Needs no name in front, so it also catches a token that stands alone in a sentence.
    text.replace(tokenShaped, kRedacted);
    return text;
}

}  // namespace velbay::cloud
