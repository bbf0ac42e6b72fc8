#pragma once

#include "local-backend/http_framing.h"

#include <QHash>
#include <QHostAddress>
#include <QTcpServer>

namespace velbay::backend {

class Backend;

// HTTP/1.1 on loopback for the back end: reads each request within the limits, hands it to the back end
// and writes its answer when it is ready, so that a handler may wait on the emulator without holding up
// other connections. Requests on one connection are answered in turn. Connections beyond the limits of
// their address or of the server are answered 503 and closed as they arrive.
class HttpServer : public QTcpServer {
    Q_OBJECT
public:
    HttpServer(Backend& backend, HttpLimits limits, QObject* parent = nullptr);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void release(const QHostAddress& peer);

    Backend& m_backend;
    HttpLimits m_limits;
    QHash<QHostAddress, int> m_openByPeer;
    int m_open = 0;
};

}  // namespace velbay::backend
