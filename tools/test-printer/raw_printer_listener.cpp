#include "test-printer/raw_printer_listener.h"

#include <QTcpSocket>

#include <memory>
#include <utility>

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
    if (m_mode == Mode::HoldAfterJob) {
        holdAfterJob(socket);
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

void RawPrinterListener::holdAfterJob(QTcpSocket* socket)
{
    // The job stays in the socket's buffer (peeked, never read): once the cut has come the buffer is capped
    // at what it holds, so Qt stops reading from the system and never meets the sender's end, which would
    // close this side.
    static const QByteArray kCut("\x1d\x56\x42\x00", 4);
    const quint16 port = serverPort();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, port] {
        const QByteArray job = socket->peek(socket->bytesAvailable());
        if (socket->readBufferSize() == 0 && job.endsWith(kCut)) {
            socket->setReadBufferSize(job.size());
            m_held.append(socket);
            emit jobReceived(port, job);
        }
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

void RawPrinterListener::releaseHeld()
{
    const QList<QPointer<QTcpSocket>> held = std::exchange(m_held, {});
    for (const QPointer<QTcpSocket>& socket : held) {
        if (socket) {
            socket->readAll();
            socket->disconnectFromHost();
        }
    }
}

}  // namespace velbay::testprinter
