#pragma once

#include "features/printer/printer_transport.h"

#include <QPointer>
#include <QString>

#include <chrono>
#include <optional>

class QNetworkAccessManager;

namespace velbay {

// A job sent to the local print bridge, for the printers the till cannot reach itself (above all USB
// printers known to the operating system): POST <base URL>/print/<printer id> with the raw bytes and
//     x-printer-timeout-ms: 10000
//     x-printer-usb: <system printer name>           when there is one, else
//     x-printer-host / x-printer-port: <address>     when there is a host
//     Content-Type: application/octet-stream
// Any 2xx answer is success; otherwise "Print failed: " and the bridge's JSON "error" text, or
// "bridge http <status>". The printer id travels as one percent-encoded path segment. The base URL must
// be http or https, and names and hosts holding control characters are refused, so that nothing from the
// settings can reach another scheme or add a header of its own.
class BridgeHttpTransport final : public PrinterTransport {
public:
    struct Target {
        QString baseUrl;
        QString printerId;
        QString host;
        int port = 9100;
        std::optional<QString> usbName;  // only for USB printers
    };

    // `network` must outlive the sends; a request started after it went away fails.
    BridgeHttpTransport(QNetworkAccessManager* network, Target target,
                        std::chrono::milliseconds timeout = std::chrono::seconds{5});

    using PrinterTransport::send;
    // The bridge answers once its printer took the job: a success is the hand-over.
    QCoro::Task<PrintResult> send(QByteArray bytes, HandedOver handedOver) override;

private:
    QPointer<QNetworkAccessManager> m_network;
    Target m_target;
    std::chrono::milliseconds m_timeout;
};

}  // namespace velbay
