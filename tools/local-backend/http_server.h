#pragma once

#include <QAbstractHttpServer>

namespace velbay::backend {

class Backend;

// Hands every request to the back end and writes its answer when it is ready, so that a handler may
// wait on the emulator without holding up other connections.
class HttpServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    explicit HttpServer(Backend& backend, QObject* parent = nullptr);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    Backend& m_backend;
};

}  // namespace velbay::backend
