#include "test-printer/raw_printer_listener.h"

#include <QTcpSocket>

#include <memory>

namespace velbay::testprinter {

RawPrinterListener::RawPrinterListener(Mode mode, QObject* parent) : QTcpServer(parent), m_mode(mode) {}

void RawPrinterListener::incomingConnection(qintptr descriptor)
{
    auto* socket = new QTcpSocket(this);
    if (m_mode == Mode::NeverRead) {
        // Qt stops taking bytes from the system once this much is buffered: the sender's writes then
        // stall as soon as the system's own buffers are full.
        socket->setReadBufferSize(1);
    }
    if (!socket->setSocketDescriptor(descriptor)) {
        socket->deleteLater();
        return;
    }
    if (m_mode == Mode::NeverRead) {
        return;
    }
    auto job = std::make_shared<QByteArray>();
    const quint16 port = serverPort();
    connect(socket, &QTcpSocket::readyRead, this, [socket, job] { job->append(socket->readAll()); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket, job, port] {
        job->append(socket->readAll());
        socket->deleteLater();
        emit jobReceived(port, *job);
    });
}

}  // namespace velbay::testprinter
