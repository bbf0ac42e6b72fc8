#include "local-backend/http_server.h"

#include "local-backend/backend.h"

#include <QCoro/QCoroTask>
#include <QDebug>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <optional>

namespace velbay::backend {
namespace {

constexpr qint64 kSocketBufferBytes = 64 * 1024;
// After a refusal the client may still be sending; its bytes are read and dropped for a moment, so the
// refusal is not lost to a reset before the client reads it.
constexpr std::chrono::milliseconds kLingerTime{2000};
constexpr auto kAcceptPause = std::chrono::milliseconds(200);
// What a refused connection may have read from it: enough to see it hang up, nothing to hold.
constexpr qint64 kRefusedReadBytes = 1024;

HttpRequest requestOf(const HttpHead& head, QByteArray body, const QHostAddress& remoteAddress)
{
    HttpRequest request;
    request.method = head.method;
    // Split by hand: a URL parser would read a target such as "//host/path" as naming another server.
    const qsizetype question = head.target.indexOf('?');
    request.path = QString::fromLatin1(question < 0 ? head.target : head.target.first(question));
    for (const auto& segment : request.path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        request.pathSegments.append(QUrl::fromPercentEncoding(segment.toLatin1()));
    }
    if (question >= 0) {
        request.query = QUrlQuery(QString::fromLatin1(head.target.mid(question + 1)));
    }
    request.headers = head.headers;
    request.body = std::move(body);
    request.remoteAddress = remoteAddress;
    return request;
}

// The status text of a refusal, in the form of the back end's other error answers.
std::string refusalStatus(int httpStatus)
{
    switch (httpStatus) {
    case 408:
        return "deadline-exceeded";
    case 413:
    case 431:
        return "resource-exhausted";
    default:
        return "invalid-argument";
    }
}

// A refusal in the form of the back end's other error answers; the connection closes after it.
QByteArray refusalAnswer(int httpStatus, const std::string& status, const QByteArray& message)
{
    const nlohmann::ordered_json body = {{"error", {{"status", status}, {"message", message.toStdString()}}}};
    return httpResponse(httpStatus, "application/json", QByteArray::fromStdString(body.dump()), true, false);
}

// A connection over the limits is told so at once and kept for a moment, until it hangs up (closing at
// once, with its bytes unread, would reset the connection and could lose the answer). What it sends is
// never read: reading and dropping the megabytes of a thousand such connections kept every other caller
// waiting for seconds. It counts towards no limit meanwhile.
void refuseConnection(QTcpSocket* socket, QObject* parent)
{
    socket->setParent(parent);
    socket->setReadBufferSize(kRefusedReadBytes);
    socket->write(refusalAnswer(503, "unavailable", "Too many connections; try again shortly."));
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kLingerTime, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
}

}  // namespace

// One client connection: reads a request, waits for the back end's answer, writes it, reads the next.
class HttpConnection : public QObject {
public:
    HttpConnection(Backend& backend, const HttpLimits& limits, QTcpSocket* socket, QObject* parent)
        : QObject(parent), m_backend(backend), m_limits(limits), m_socket(socket)
    {
        m_socket->setParent(this);
        // Unread bytes stay in the system's buffers, not ours, while an answer is on its way.
        m_socket->setReadBufferSize(kSocketBufferBytes);
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &HttpConnection::timedOut);
        connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::readAvailable);
        connect(m_socket, &QTcpSocket::disconnected, this, &HttpConnection::deleteLater);
        waitForRequest();
    }

    // Kept alive after an answer and no next request begun: closing it loses nothing.
    bool waitsBetweenRequests() const { return m_phase == Phase::Idle && m_answered > 0; }
    void closeBetweenRequests() { close(); }

private:
    enum class Phase { Idle, Receiving, Answering, Closing };

    void waitForRequest()
    {
        m_phase = Phase::Idle;
        m_head.reset();
        m_timer.start(m_limits.idleTime);
    }

    void readAvailable()
    {
        if (m_phase == Phase::Closing) {
            m_socket->readAll();
            return;
        }
        if (m_phase == Phase::Answering) {
            return;  // read once the answer is out
        }
        m_received += m_socket->readAll();
        readRequest();
    }

    void readRequest()
    {
        if (m_received.isEmpty()) {
            return;
        }
        if (m_phase == Phase::Idle) {
            m_phase = Phase::Receiving;
            m_timer.start(m_limits.requestTime);
        }
        if (!m_head) {
            auto head = readHttpHead(m_received, m_limits);
            if (const auto* refused = std::get_if<HttpRefusal>(&head)) {
                refuse(*refused);
                return;
            }
            if (std::holds_alternative<HttpNeedMore>(head)) {
                return;
            }
            m_head = std::get<HttpHead>(std::move(head));
            if (m_head->expectsContinue && m_head->contentLength > 0) {
                m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
            }
        }
        const qsizetype whole = m_head->headLength + m_head->contentLength;
        if (m_received.size() < whole) {
            return;
        }
        QByteArray body = m_received.mid(m_head->headLength, m_head->contentLength);
        m_received.remove(0, whole);
        m_timer.stop();
        m_phase = Phase::Answering;
        auto answering = answer(requestOf(*m_head, std::move(body), m_socket->peerAddress()), m_head->method != "HEAD",
                                m_head->keepAlive);
        Q_UNUSED(answering);  // runs on by itself; the coroutine frame lives until it answers
    }

    QCoro::Task<> answer(HttpRequest request, bool withBody, bool keepAlive)
    {
        QPointer<HttpConnection> self(this);
        HttpReply reply;
        try {
            reply = co_await m_backend.handle(std::move(request));
        } catch (const std::exception& error) {
            qWarning().noquote() << "request failed:" << error.what();
            reply = errorReply(QStringLiteral("internal"), QStringLiteral("Internal error."));
        }
        // The client may have hung up while we waited; the connection is gone then.
        if (!self) {
            co_return;
        }
        self->m_socket->write(httpResponse(reply.status, reply.contentType, reply.body, withBody, keepAlive));
        if (!keepAlive) {
            self->close();
            co_return;
        }
        ++self->m_answered;
        self->waitForRequest();
        self->m_received += self->m_socket->readAll();
        self->readRequest();
    }

    void refuse(const HttpRefusal& refusal)
    {
        m_socket->write(refusalAnswer(refusal.status, refusalStatus(refusal.status), refusal.message));
        // The client may still be sending what was refused. Closing now, with its bytes unread, would
        // reset the connection and could lose the answer before the client reads it: its bytes are
        // dropped instead until it hangs up, for a moment at most.
        m_phase = Phase::Closing;
        m_received.clear();
        m_timer.start(kLingerTime);
    }

    void timedOut()
    {
        switch (m_phase) {
        case Phase::Receiving:
            refuse({408, "The request did not arrive in time."});
            break;
        case Phase::Closing:
            m_socket->abort();
            deleteLater();
            break;
        case Phase::Idle:
        case Phase::Answering:
            close();
            break;
        }
    }

    // Closes once what was written has gone out; a client that does not read it is cut off in time.
    void close()
    {
        m_phase = Phase::Closing;
        m_received.clear();
        m_socket->disconnectFromHost();
        if (m_socket->state() == QAbstractSocket::UnconnectedState) {
            deleteLater();
            return;
        }
        m_timer.start(m_limits.requestTime);
    }

    Backend& m_backend;
    const HttpLimits m_limits;
    QTcpSocket* m_socket;
    QTimer m_timer;
    Phase m_phase = Phase::Idle;
    QByteArray m_received;
    std::optional<HttpHead> m_head;
    int m_answered = 0;
};

HttpServer::HttpServer(Backend& backend, HttpLimits limits, QObject* parent)
    : QTcpServer(parent), m_backend(backend), m_limits(limits)
{
    // Out of file descriptors, the server stops accepting for good unless told to go on.
    connect(this, &QTcpServer::acceptError, this,
            [this] { QTimer::singleShot(kAcceptPause, this, &QTcpServer::resumeAccepting); });
}

void HttpServer::incomingConnection(qintptr descriptor)
{
    auto* socket = new QTcpSocket();
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    const QHostAddress peer = socket->peerAddress();
    if (!makeRoomFor(peer)) {
        refuseConnection(socket, this);
        return;
    }
    auto* connection = new HttpConnection(m_backend, m_limits, socket, this);
    ++m_open;
    m_byPeer[peer].append(connection);
    connect(connection, &QObject::destroyed, this, [this, connection, peer] { forget(connection, peer); });
}

bool HttpServer::makeRoomFor(const QHostAddress& peer)
{
    const auto own = m_byPeer.find(peer);
    if (own != m_byPeer.end() && own->size() >= m_limits.connectionsPerPeer && !closeOneWaiting(*own)) {
        return false;
    }
    if (m_open < m_limits.connections) {
        return true;
    }
    for (auto held = m_byPeer.begin(); held != m_byPeer.end(); ++held) {
        if (closeOneWaiting(*held)) {
            if (held->isEmpty()) {
                m_byPeer.erase(held);
            }
            return true;
        }
    }
    return false;
}

bool HttpServer::closeOneWaiting(QList<HttpConnection*>& connections)
{
    for (qsizetype i = 0; i < connections.size(); ++i) {
        HttpConnection* connection = connections[i];
        if (connection->waitsBetweenRequests()) {
            connections.removeAt(i);
            --m_open;
            connection->closeBetweenRequests();
            return true;
        }
    }
    return false;
}

void HttpServer::forget(HttpConnection* connection, const QHostAddress& peer)
{
    const auto held = m_byPeer.find(peer);
    if (held == m_byPeer.end() || !held->removeOne(connection)) {
        return;  // closed to make room, and no longer counted
    }
    --m_open;
    if (held->isEmpty()) {
        m_byPeer.erase(held);
    }
}

}  // namespace velbay::backend
