#pragma once

#include "local-backend/http_framing.h"

#include <QTcpServer>

namespace velbay::backend {

class Backend;

// HTTP/1.1 on loopback for the back end: reads each request within the limits, hands it to the back end
// and writes its answer when it is ready, so that a handler may wait on the emulator without holding up
// other connections. Requests on one connection are answered in turn.
class HttpServer : public QTcpServer {
    Q_OBJECT
public:
    HttpServer(Backend& backend, HttpLimits limits, QObject* parent = nullptr);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    Backend& m_backend;
    HttpLimits m_limits;
};

}  // namespace velbay::backend
