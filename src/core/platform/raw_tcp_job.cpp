/*
 * Sends one block of bytes to a host and port over non-blocking system sockets and reports an
 * error text or nothing. The upper part maps Winsock and POSIX onto one small set of helpers, so
 * the code below it is written once. sendRawTcpJob resolves the name, tries the addresses in order
 * until one connects, and passes that socket to deliver, which writes, shuts the sending side and
 * reads until the peer closes. Whenever a call cannot finish at once, readyWithin waits for the
 * socket under the deadline of that phase.
 */
#include "core/platform/raw_tcp_job.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <memory>
#include <system_error>

#ifdef Q_OS_WIN
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#endif

namespace velbay {
namespace {

#ifdef Q_OS_WIN
using NativeSocket = SOCKET;
using IoSize = int;
constexpr NativeSocket kNoSocket = INVALID_SOCKET;
constexpr int kShutSending = SD_SEND;
constexpr int kSendFlags = 0;

int lastSocketError()
{
    return WSAGetLastError();
}
// These codes mean "not finished yet" on a non-blocking socket: the caller waits for readiness and
// goes on instead of reporting a failure.
bool stillGoing(int error)
{
    return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS || error == WSAEINTR;
}
bool resetByPeer(int error)
{
    return error == WSAECONNRESET || error == WSAECONNABORTED;
}
int pollSocket(pollfd& entry, int timeoutMs)
{
    return WSAPoll(&entry, 1, timeoutMs);
}
void closeNative(NativeSocket socket)
{
    closesocket(socket);
}
bool makeNonBlocking(NativeSocket socket)
{
    u_long on = 1;
    return ioctlsocket(socket, FIONBIO, &on) == 0;
}
QString systemMessage(int error)
{
    return QString::fromStdString(std::system_category().message(error));
}

// Winsock counts its users: every job takes part and leaves, whatever else in the process uses it.
class SocketsInUse {
public:
    SocketsInUse() : m_started(WSAStartup(MAKEWORD(2, 2), &m_data) == 0) {}
    ~SocketsInUse()
    {
        if (m_started) {
            WSACleanup();
        }
    }
    SocketsInUse(const SocketsInUse&) = delete;
    SocketsInUse& operator=(const SocketsInUse&) = delete;

private:
    // Declared before m_started because members are initialised in this order: the structure is
    // zeroed first, then WSAStartup fills it.
    WSADATA m_data{};
    bool m_started;
};
#else
using NativeSocket = int;
using IoSize = std::size_t;
constexpr NativeSocket kNoSocket = -1;
constexpr int kShutSending = SHUT_WR;
#ifdef MSG_NOSIGNAL
constexpr int kSendFlags = MSG_NOSIGNAL;  // a reset peer is an error to report, not a SIGPIPE ending the till
#else
constexpr int kSendFlags = 0;
#endif

int lastSocketError()
{
    return errno;
}
bool stillGoing(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS || error == EINTR;
}
// EPIPE counts as well: it is what a send reports when the connection was already broken before
// the call.
bool resetByPeer(int error)
{
    return error == ECONNRESET || error == EPIPE;
}
int pollSocket(pollfd& entry, int timeoutMs)
{
    return ::poll(&entry, 1, timeoutMs);
}
void closeNative(NativeSocket socket)
{
    ::close(socket);
}
bool makeNonBlocking(NativeSocket socket)
{
#ifdef SO_NOSIGPIPE
    // Where the system has this option, it switches SIGPIPE off for the socket itself, which
    // matters when MSG_NOSIGNAL is not defined.
    const int on = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
    // The present flags are read first so that O_NONBLOCK is added to them and does not replace
    // them.
    const int flags = ::fcntl(socket, F_GETFL);
    return flags >= 0 && ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) == 0;
}
QString systemMessage(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
#endif

const QString kResetByPrinter = QStringLiteral("connection reset by the printer");

// Closes its socket on every way out of a scope. It cannot be copied, so two owners never close
// the same descriptor.
class OwnedSocket {
public:
    explicit OwnedSocket(NativeSocket socket) : m_socket(socket) {}
    ~OwnedSocket()
    {
        if (m_socket != kNoSocket) {
            closeNative(m_socket);
        }
    }
    OwnedSocket(const OwnedSocket&) = delete;
    OwnedSocket& operator=(const OwnedSocket&) = delete;

    NativeSocket native() const { return m_socket; }
    bool valid() const { return m_socket != kNoSocket; }

private:
    NativeSocket m_socket;
};

// Whether the socket became ready for `events` (or reports an error or hang-up, which the next call on
// it then tells) before `deadline`.
bool readyWithin(NativeSocket socket, short events, const QDeadlineTimer& deadline)
{
    for (;;) {
        pollfd entry{};
        entry.fd = socket;
        entry.events = events;
        // One wait is at most 60 s, which also fits poll's int. With 90 s left, the first poll
        // returns 0 after 60 s, the deadline has not expired, and the loop polls again for the
        // remaining 30 s.
        const qint64 remaining = std::clamp<qint64>(deadline.remainingTime(), 0, 60'000);
        const int ready = pollSocket(entry, static_cast<int>(remaining));
        if (ready > 0) {
            return true;
        }
        // A timeout with the deadline passed returns false. A real poll error returns true, so the
        // caller's next socket call reports it. An interrupted poll goes round again with the time
        // left recomputed.
        if (ready == 0 ? deadline.hasExpired() : !stillGoing(lastSocketError())) {
            return ready != 0;
        }
    }
}

std::optional<QString> connectWithin(NativeSocket socket, const addrinfo& address, const QDeadlineTimer& deadline)
{
    if (::connect(socket, address.ai_addr, static_cast<int>(address.ai_addrlen)) == 0) {
        return std::nullopt;
    }
    if (const int error = lastSocketError(); !stillGoing(error)) {
        return systemMessage(error);
    }
    if (!readyWithin(socket, POLLOUT, deadline)) {
        return QStringLiteral("connection timed out");
    }
    // Writable only means that the attempt has ended, not that it succeeded. SO_ERROR holds the
    // outcome, 0 for connected.
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0) {
        return systemMessage(lastSocketError());
    }
    return error == 0 ? std::nullopt : std::optional<QString>(systemMessage(error));
}

// The failure of the socket call that just failed: a reset told apart from every other error.
QString lastCallFailure()
{
    const int error = lastSocketError();
    return resetByPeer(error) ? kResetByPrinter : systemMessage(error);
}

// Expects a connected, non-blocking socket. The one deadline covers both writing and waiting for
// the close: if 7 of 10 s go into writing, 3 s remain for the close. Empty `bytes` skip the write
// loop but still shut the sending side and call `handedOver`.
std::optional<QString> deliver(NativeSocket socket, const QByteArray& bytes, const QDeadlineTimer& deadline,
                               const std::function<void()>& handedOver)
{
    constexpr qsizetype kLargestWrite = 1 << 20;
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // The cap keeps the size within IoSize, an int on Windows. A job of 2.5 MiB is offered as
        // 1 MiB, 1 MiB and 0.5 MiB if each send takes all it is given; `sent` advances only by
        // what was taken.
        const auto size = static_cast<IoSize>(std::min(bytes.size() - sent, kLargestWrite));
        const auto written = ::send(socket, bytes.constData() + sent, size, kSendFlags);
        if (written > 0) {
            sent += written;
            continue;
        }
        if (!stillGoing(lastSocketError())) {
            return lastCallFailure();
        }
        if (!readyWithin(socket, POLLOUT, deadline)) {
            return QStringLiteral("write timed out");
        }
    }
    // Shutting only the sending side tells the peer that the data is complete, while its answer
    // and its close can still be read.
    if (::shutdown(socket, kShutSending) != 0) {
        return lastCallFailure();
    }
    // From here on an error can still be returned, so a failed result does not mean that
    // `handedOver` was not called.
    if (handedOver) {
        handedOver();
    }
    // What the printer says back (status bytes) is read and dropped; only its orderly end counts.
    char sink[4096];
    for (;;) {
        const auto received = ::recv(socket, sink, static_cast<IoSize>(sizeof sink), 0);
        if (received == 0) {
            return std::nullopt;
        }
        if (received > 0) {
            continue;
        }
        if (!stillGoing(lastSocketError())) {
            return lastCallFailure();
        }
        if (!readyWithin(socket, POLLIN, deadline)) {
            return QStringLiteral("close timed out");
        }
    }
}

}  // namespace

std::optional<QString> sendRawTcpJob(const QString& host, quint16 port, const QByteArray& bytes,
                                     const RawTcpJobLimits& limits, const std::function<void()>& handedOver)
{
#ifdef Q_OS_WIN
    // Declared first so that it is destroyed last, after the address list is freed and the sockets
    // are closed.
    const SocketsInUse sockets;
#endif
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const QByteArray name = host.trimmed().toUtf8();
    const QByteArray service = QByteArray::number(port);
    if (::getaddrinfo(name.constData(), service.constData(), &hints, &found) != 0 || found == nullptr) {
        return QStringLiteral("host not found");
    }
    // The loop's pointers lead into this list, so it is kept until the function returns.
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);
    // Shared by all addresses: with 5 s in total, a first address that uses 3 s leaves 2 s for the
    // others.
    const QDeadlineTimer connectDeadline(limits.connect);
    QString lastError = QStringLiteral("host not found");
    for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
        const OwnedSocket socket(::socket(address->ai_family, address->ai_socktype, address->ai_protocol));
        if (!socket.valid() || !makeNonBlocking(socket.native())) {
            lastError = systemMessage(lastSocketError());
            continue;
        }
        if (const auto refused = connectWithin(socket.native(), *address, connectDeadline)) {
            lastError = *refused;
            continue;
        }
        // The first address that connects is final. A failed delivery is not tried on the next
        // one, since the device may already have taken some of the bytes.
        return deliver(socket.native(), bytes, QDeadlineTimer(limits.write), handedOver);
    }
    return lastError;
}

}  // namespace velbay
