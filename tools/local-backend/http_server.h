#pragma once

#include "local-backend/http_framing.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>

namespace velbay::backend {

class Backend;
class HttpConnection;

// HTTP/1.1 on loopback for the back end: reads each request within the limits, hands it to the back end
// and writes its answer when it is ready, so that a handler may wait on the emulator without holding up
// other connections. Requests on one connection are answered in turn. Connections beyond the limits of
// their address or of the server are answered 503 and closed as they arrive, unless a kept-alive
// connection that waits between requests can be closed to make room.
class HttpServer : public QTcpServer {
    Q_OBJECT
public:
    HttpServer(Backend& backend, HttpLimits limits, QObject* parent = nullptr);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    // Makes room for one more connection from `peer`; false when every connection that counts is busy.
    bool makeRoomFor(const QHostAddress& peer);
    bool closeOneWaiting(QList<HttpConnection*>& connections);
    void forget(HttpConnection* connection, const QHostAddress& peer);

    Backend& m_backend;
    HttpLimits m_limits;
    QHash<QHostAddress, QList<HttpConnection*>> m_byPeer;  // oldest first
    int m_open = 0;
};

}  // namespace velbay::backend
