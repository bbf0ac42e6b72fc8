#pragma once

#include "features/printer/printer_transport.h"

#include <QList>

namespace velbay {

// Keeps every job it is given and reports success: a stand-in printer for tests. The printer service
// never chooses it, since a job that reaches no paper must not count as printed.
class InMemoryTransport final : public PrinterTransport {
public:
    using PrinterTransport::send;
    QCoro::Task<PrintResult> send(QByteArray bytes, HandedOver handedOver) override;

    const QList<QByteArray>& jobs() const { return m_jobs; }

private:
    QList<QByteArray> m_jobs;
};

}  // namespace velbay
