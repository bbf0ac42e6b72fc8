#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

namespace velbay::backend {

// One request as the handlers see it, copied out of the server's request so that a handler may answer
// after the server has moved on.
struct HttpRequest {
    QByteArray method;         // "GET", "POST", ...
    QStringList pathSegments;  // percent-decoded, without empty segments
    QString path;              // the raw path, as sent
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;
    QHostAddress remoteAddress;

    QByteArray header(const QByteArray& lowerCaseName) const { return headers.value(lowerCaseName); }
    // The token of an "Authorization: Bearer …" header, or "" when there is none.
    QString bearerToken() const;
};

struct HttpReply {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;

    static HttpReply json(int status, const nlohmann::ordered_json& body);
    static HttpReply bytes(int status, QByteArray contentType, QByteArray body);
};

// {"error": {"status", "message"[, "details": {"reason"}]}} with the HTTP code that belongs to the status:
// the answer of a callable function or of the admin surface that refuses.
HttpReply errorReply(const QString& status, const QString& message, const QString& reason = {});
int httpStatusForCode(const QString& status);

}  // namespace velbay::backend
