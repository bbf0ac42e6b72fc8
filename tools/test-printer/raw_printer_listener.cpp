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
    } else if (m_mode == Mode::ResetMidJob) {
        // The rest of the job stays unread in the system, so closing resets the connection.
        socket->setReadBufferSize(kResetAfterBytes);
    }
    if (!socket->setSocketDescriptor(descriptor)) {
        socket->deleteLater();
        return;
    }
    if (m_mode == Mode::NeverRead) {
        return;
    }
    if (m_mode == Mode::ResetMidJob) {
        auto taken = std::make_shared<qint64>(0);
        connect(socket, &QTcpSocket::readyRead, this, [socket, taken] {
            *taken += socket->read(kResetAfterBytes - *taken).size();
            if (*taken >= kResetAfterBytes) {
                socket->abort();
                socket->deleteLater();
            }
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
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
