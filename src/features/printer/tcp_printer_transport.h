#pragma once

#include "features/printer/printer_transport.h"

#include <QString>

#include <chrono>

namespace velbay {

// Raw TCP to a network printer ("port 9100" printing): connect, write everything, shut the sending side and
// wait for the printer to close its own; only that orderly close counts as printed (a reset, an error or
// no close within the limit is a failure). The waiting happens off the GUI thread. Up to three attempts
// with a pause after each of the first two; the last failure is reported as "tcp <host>:<port> — <reason>".
// The hand-over is told once the first attempt has written every byte, before the wait for the close.
class TcpPrinterTransport final : public PrinterTransport {
public:
    struct Limits {
        std::chrono::milliseconds connect{5'000};
        // Writing and waiting for the printer's close together: a printer that never drains its buffer
        // must not hold up the tickets queued behind its job.
        std::chrono::milliseconds write{10'000};
        std::chrono::milliseconds pauseBetweenAttempts{350};
        int attempts = 3;
    };

    TcpPrinterTransport(QString host, int port);
    TcpPrinterTransport(QString host, int port, Limits limits);

    using PrinterTransport::send;
    // A port outside 1..65535 fails at once, without an attempt.
    QCoro::Task<PrintResult> send(QByteArray bytes, HandedOver handedOver) override;

private:
    QCoro::Task<std::optional<QString>> attempt(const QByteArray& bytes, const HandedOver& handedOver);
    PrintResult failure(const QString& reason) const;

    QString m_host;
    int m_port;
    Limits m_limits;
};

}  // namespace velbay
