#include "features/printer/tcp_printer_transport.h"

#include "core/state/lifetime.h"
#include "core/state/owned_wait.h"

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <functional>

namespace velbay {
namespace {

// Waits until `done` holds (checked after every event of the socket), the socket reports an error, or
// `limit` passes. Answers whether `done` holds then.
QCoro::Task<bool> waitOnSocket(QTcpSocket& socket, std::chrono::milliseconds limit, std::function<bool()> done)
{
    if (done()) {
        co_return true;
    }
    Lifetime scope;
    OwnedWait wait(scope);
    QObject context;
    const auto check = [&wait, &done] {
        if (done()) {
            wait.wake();
        }
    };
    QObject::connect(&socket, &QAbstractSocket::connected, &context, check);
    QObject::connect(&socket, &QAbstractSocket::bytesWritten, &context, check);
    QObject::connect(&socket, &QAbstractSocket::stateChanged, &context, check);
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, &context, [&wait] { wait.wake(); });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &context, [&wait] { wait.wake(); });
    timer.start(std::max(limit, std::chrono::milliseconds{0}));
    co_await wait.untilOver();
    co_return done();
}

std::chrono::milliseconds remainingOf(const QDeadlineTimer& deadline)
{
    return std::chrono::milliseconds{std::max<qint64>(deadline.remainingTime(), 0)};
}

}  // namespace

TcpPrinterTransport::TcpPrinterTransport(QString host, int port) : TcpPrinterTransport(std::move(host), port, Limits{})
{
}

TcpPrinterTransport::TcpPrinterTransport(QString host, int port, Limits limits)
    : m_host(std::move(host)), m_port(port), m_limits(limits)
{
}

PrintResult TcpPrinterTransport::failure(const QString& reason) const
{
    return PrintResult::failure(QStringLiteral("tcp %1:%2 — %3").arg(m_host).arg(m_port).arg(reason));
}

QCoro::Task<PrintResult> TcpPrinterTransport::send(QByteArray bytes)
{
    if (m_port < 1 || m_port > 65535) {
        co_return failure(QStringLiteral("invalid port"));
    }
    QString lastError;
    for (int attemptNumber = 1; attemptNumber <= m_limits.attempts; ++attemptNumber) {
        auto trying = attempt(bytes);
        const std::optional<QString> error = co_await std::move(trying);
        if (!error) {
            co_return PrintResult::success();
        }
        lastError = *error;
        if (attemptNumber < m_limits.attempts) {
            co_await QCoro::sleepFor(m_limits.pauseBetweenAttempts);
        }
    }
    co_return failure(lastError);
}

QCoro::Task<std::optional<QString>> TcpPrinterTransport::attempt(const QByteArray& bytes)
{
    QTcpSocket socket;
    socket.connectToHost(m_host.trimmed(), static_cast<quint16>(m_port));
    const std::function<bool()> connected = [&socket] { return socket.state() == QAbstractSocket::ConnectedState; };
    auto connecting = waitOnSocket(socket, m_limits.connect, connected);
    if (!co_await std::move(connecting)) {
        const bool refused = socket.error() != QAbstractSocket::UnknownSocketError;
        const QString reason = refused ? socket.errorString() : QStringLiteral("connection timed out");
        socket.abort();
        co_return reason;
    }

    const QDeadlineTimer deadline(m_limits.write);
    socket.write(bytes);
    const std::function<bool()> flushed = [&socket] { return socket.bytesToWrite() == 0; };
    auto writing = waitOnSocket(socket, remainingOf(deadline), flushed);
    if (!co_await std::move(writing)) {
        const bool broken = socket.error() != QAbstractSocket::UnknownSocketError;
        const QString reason = broken ? socket.errorString() : QStringLiteral("write timed out");
        socket.abort();
        co_return reason;
    }
    socket.disconnectFromHost();
    const std::function<bool()> closed = [&socket] { return socket.state() == QAbstractSocket::UnconnectedState; };
    auto closing = waitOnSocket(socket, remainingOf(deadline), closed);
    if (!co_await std::move(closing)) {
        socket.abort();
        co_return QStringLiteral("close timed out");
    }
    co_return std::nullopt;
}

}  // namespace velbay
