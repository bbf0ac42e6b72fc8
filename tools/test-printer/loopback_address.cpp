/*
 * Splits text into host and port and gives an endpoint back only if the host is a literal loopback
 * address.
 */
#include "test-printer/loopback_address.h"

namespace velbay::testprinter {

std::optional<LoopbackEndpoint> parseLoopbackEndpoint(const QString& text)
{
    // The last colon is the divider because an IPv6 host has colons of its own: "[::1]:9110" gives
    // "[::1]" and 9110.
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0) {
        return std::nullopt;
    }
    QString host = text.left(colon);
    if (host.startsWith(u'[') && host.endsWith(u']')) {
        host = host.mid(1, host.size() - 2);
    }
    bool numeric = false;
    const int port = text.mid(colon + 1).toInt(&numeric);
    // Parses literal addresses and looks up no names, so "localhost" gives a null address and is
    // refused below.
    const QHostAddress address(host);
    if (!numeric || port < 1 || port > 65535 || address.isNull()) {
        return std::nullopt;
    }
    const bool loopback = address.protocol() == QAbstractSocket::IPv4Protocol
                              ? address.isInSubnet(QHostAddress(QStringLiteral("127.0.0.0")), 8)
                              : address == QHostAddress(QHostAddress::LocalHostIPv6);
    if (!loopback) {
        return std::nullopt;
    }
    return LoopbackEndpoint{address, static_cast<quint16>(port)};
}

}  // namespace velbay::testprinter
