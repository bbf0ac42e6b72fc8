#include "local-backend/http_server.h"

#include "local-backend/backend.h"

#include <QCoro/QCoroTask>
#include <QDebug>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>

#include <memory>

namespace velbay::backend {
namespace {

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    default: return "OTHER";
    }
}

HttpRequest copyOf(const QHttpServerRequest& request)
{
    HttpRequest copy;
    copy.method = methodName(request.method());
    copy.path = request.url().path(QUrl::FullyEncoded);
    for (const auto& segment : copy.path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        copy.pathSegments.append(QUrl::fromPercentEncoding(segment.toUtf8()));
    }
    copy.query = request.query();
    for (const auto& [name, value] : request.headers()) {
        copy.headers.insert(name.toLower(), value);
    }
    copy.body = request.body();
    copy.remoteAddress = request.remoteAddress();
    return copy;
}

QCoro::Task<> answer(Backend& backend, HttpRequest request, std::shared_ptr<QHttpServerResponder> responder,
                     QPointer<QTcpSocket> socket)
{
    HttpReply reply;
    try {
        reply = co_await backend.handle(std::move(request));
    } catch (const std::exception& error) {
        qWarning().noquote() << "request failed:" << error.what();
        reply = errorReply(QStringLiteral("internal"), QStringLiteral("Internal error."));
    }
    // The client may have hung up while we waited; its socket is gone then.
    if (socket.isNull()) {
        co_return;
    }
    responder->write(reply.body, reply.contentType, static_cast<QHttpServerResponder::StatusCode>(reply.status));
}

}  // namespace

HttpServer::HttpServer(Backend& backend, QObject* parent) : QAbstractHttpServer(parent), m_backend(backend) {}

bool HttpServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    auto task = answer(m_backend, copyOf(request), responder, QPointer<QTcpSocket>(socket));
    Q_UNUSED(task);  // runs on by itself; the coroutine frame lives until it answers
    return true;
}

void HttpServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

}  // namespace velbay::backend
