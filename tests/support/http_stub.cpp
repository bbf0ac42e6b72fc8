/*
 * Serves canned HTTP answers on a free loopback port. Each connection collects bytes until one
 * request is complete, which is then recorded and answered from the settings in force at that
 * moment, after which the connection is closed. Everything runs on the event loop, so the loop has
 * to turn before a request shows up.
 */
#include "support/http_stub.h"

#include <QTcpSocket>

#include <memory>
#include <stdexcept>

namespace velbay::test {

HttpStub::HttpStub()
{
    if (!m_server.listen(QHostAddress::LocalHost, 0)) {
        throw std::runtime_error("HttpStub: cannot listen on loopback");
    }
    connect(&m_server, &QTcpServer::newConnection, this, &HttpStub::onConnection);
}

QString HttpStub::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

void HttpStub::answer(int status, QByteArray body, QByteArray contentType)
{
    m_status = status;
    m_body = std::move(body);
    m_contentType = std::move(contentType);
    // Setting an answer ends the silence begun by neverAnswer(); answerPath() does not. Requests
    // received during the silence stay unanswered.
    m_silent = false;
}

void HttpStub::answerPath(QByteArray pathPrefix, int status, QByteArray body)
{
    // The same prefix given again replaces its earlier answer.
    m_byPath.insert(std::move(pathPrefix), {status, std::move(body)});
}

void HttpStub::onConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        // Each connection has its own buffer, kept alive by the lambda that shares it, so requests
        // arriving in parallel do not mix.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
            if (headerEnd < 0) {
                return;
            }
            Request request;
            const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.path = first.value(1);
            qsizetype length = 0;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0) {
                    const QByteArray name = lines[i].left(colon).trimmed().toLower();
                    request.headers.insert(name, lines[i].mid(colon + 1).trimmed());
                    if (name == "content-length") {
                        length = lines[i].mid(colon + 1).trimmed().toLongLong();
                    }
                }
            }
            // With headerEnd at 50 and a Content-Length of 20, this waits for 74 bytes. Until then
            // nothing is recorded, and the headers are parsed afresh on the next read.
            if (buffer->size() < headerEnd + 4 + length) {
                return;
            }
            request.body = buffer->mid(headerEnd + 4, length);
            buffer->clear();
            m_requests.append(request);
            // The request is already recorded here, and the connection stays open, so the client
            // sees a server that accepts and says nothing.
            if (m_silent) {
                return;
            }
            int status = m_status;
            QByteArray body = m_body;
            QByteArray contentType = m_contentType;
            // There is no break, so the last match wins. The map is sorted and a shorter prefix
            // comes before a longer one that extends it, so the longest match is used: for
            // "/a/b/c", "/a/b" beats "/a".
            for (auto it = m_byPath.cbegin(); it != m_byPath.cend(); ++it) {
                if (request.path.startsWith(it.key())) {
                    status = it.value().first;
                    body = it.value().second;
                    contentType = "application/json";
                }
            }
            QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + " Stub\r\nContent-Type: " + contentType +
                               "\r\nContent-Length: " + QByteArray::number(body.size()) +
                               "\r\nConnection: close\r\n\r\n" + body;
            socket->write(reply);
            // Closes only after the pending reply has been written, in keeping with the
            // "Connection: close" header.
            socket->disconnectFromHost();
        });
    }
}

}  // namespace velbay::test
