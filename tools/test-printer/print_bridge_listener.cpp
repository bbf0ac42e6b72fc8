/*
 * Answers HTTP requests by method and exact path, trying the two GET routes first and then the
 * /print/ prefix. A print job is stored, announced by signal and only then answered from the
 * preset status and body, unless silence is set. Whatever handleRequest declines by returning
 * false goes to missingHandler, which sends 404.
 */
#include "test-printer/print_bridge_listener.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QUrl>

#include <nlohmann/json.hpp>

namespace velbay::testprinter {
namespace {

void writeJson(QHttpServerResponder& responder, int status, const nlohmann::ordered_json& body)
{
    responder.write(QByteArray::fromStdString(body.dump()), "application/json",
                    static_cast<QHttpServerResponder::StatusCode>(status));
}

}  // namespace

PrintBridgeListener::PrintBridgeListener(QObject* parent) : QAbstractHttpServer(parent) {}

void PrintBridgeListener::answerPrints(int status, QByteArray body)
{
    m_status = status;
    m_body = std::move(body);
    // Also ends an earlier neverAnswerPrints(), so the latest of the two calls wins.
    m_silent = false;
}

bool PrintBridgeListener::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    // Kept encoded so that a %2F inside a printer id is not taken for a path separator.
    const QString path = request.url().path(QUrl::FullyEncoded);
    const bool isGet = request.method() == QHttpServerRequest::Method::Get;
    const bool isPost = request.method() == QHttpServerRequest::Method::Post;
    if (isGet && path == QStringLiteral("/health")) {
        QHttpServerResponder responder = makeResponder(request, socket);
        writeJson(responder, 200, {{"lanUrl", m_ownUrl.toStdString()}});
        return true;
    }
    if (isGet && path == QStringLiteral("/system-printers")) {
        QHttpServerResponder responder = makeResponder(request, socket);
        writeJson(
            responder, 200,
            {{"printers", nlohmann::ordered_json::array({{{"name", "POS-80"}, {"isDefault", true}}, "Kitchen-USB"})}});
        return true;
    }
    if (!isPost || !path.startsWith(QStringLiteral("/print/"))) {
        return false;
    }
    PrintRequest print;
    print.path = path;
    // "/print/Bar%201" gives "Bar 1"; an empty id is accepted too.
    print.printerId = QUrl::fromPercentEncoding(path.mid(QStringLiteral("/print/").size()).toUtf8());
    for (const auto& [name, value] : request.headers()) {
        // A repeated header keeps its last value, since insert replaces.
        print.headers.insert(name.toLower(), value);
    }
    print.body = request.body();
    m_requests.append(print);
    // Emitted before m_silent and the answer are read, so a directly connected slot can still
    // change the reply to this job.
    emit jobReceived(print.printerId, print.body);
    if (m_silent) {
        return true;  // the connection stays open and unanswered
    }
    makeResponder(request, socket)
        .write(m_body, "application/json", static_cast<QHttpServerResponder::StatusCode>(m_status));
    return true;
}

void PrintBridgeListener::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

}  // namespace velbay::testprinter
