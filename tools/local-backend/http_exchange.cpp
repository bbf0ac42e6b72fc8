/*
 * Reads the bearer token out of a request and builds replies. A refusal goes through errorReply,
 * which wraps status and message in JSON, takes the HTTP code from the status table and passes
 * both to HttpReply::json.
 */
#include "local-backend/http_exchange.h"

#include <QHash>

namespace velbay::backend {

QString HttpRequest::bearerToken() const
{
    // Trimming comes first, so a header of just "Bearer " shrinks to "Bearer", no longer matches
    // the prefix and gives "".
    const QByteArray value = header("authorization").trimmed();
    static const QByteArray prefix = "Bearer ";
    if (!value.startsWith(prefix)) {
        return {};
    }
    return QString::fromUtf8(value.mid(prefix.size())).trimmed();
}

HttpReply HttpReply::json(int status, const nlohmann::ordered_json& body)
{
    return {status, "application/json", QByteArray::fromStdString(body.dump())};
}

HttpReply HttpReply::bytes(int status, QByteArray contentType, QByteArray body)
{
    return {status, std::move(contentType), std::move(body)};
}

int httpStatusForCode(const QString& status)
{
    static const QHash<QString, int> statuses = {
        {QStringLiteral("invalid-argument"), 400},   {QStringLiteral("failed-precondition"), 400},
        {QStringLiteral("unauthenticated"), 401},    {QStringLiteral("permission-denied"), 403},
        {QStringLiteral("not-found"), 404},          {QStringLiteral("already-exists"), 409},
        {QStringLiteral("resource-exhausted"), 429}, {QStringLiteral("internal"), 500},
    };
    // A status outside the table is answered with 500, so a new one needs an entry above to get
    // its own code.
    return statuses.value(status, 500);
}

HttpReply errorReply(const QString& status, const QString& message, const QString& reason)
{
    nlohmann::ordered_json error = {{"status", status.toStdString()}, {"message", message.toStdString()}};
    if (!reason.isEmpty()) {
        error["details"] = {{"reason", reason.toStdString()}};
    }
    return HttpReply::json(httpStatusForCode(status), {{"error", error}});
}

}  // namespace velbay::backend
