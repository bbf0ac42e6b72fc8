#pragma once

#include <QHostAddress>
#include <QString>

#include <optional>

namespace velbay::testprinter {

struct LoopbackEndpoint {
    QHostAddress address;
    quint16 port = 0;
};

// "127.0.0.1:9110" or "[::1]:9110": an address inside 127.0.0.0/8 or ::1 and a port 1..65535; nothing
// for anything else, so the test printer can never listen on a real interface.
std::optional<LoopbackEndpoint> parseLoopbackEndpoint(const QString& text);

}  // namespace velbay::testprinter
