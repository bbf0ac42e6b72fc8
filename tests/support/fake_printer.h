#pragma once

// The test printer's listeners in-process, on ephemeral loopback ports: a network printer that records
// every job (or accepts and never reads), and a print bridge that records every request and answers as
// a test asks (or never).
#include "test-printer/escpos_decoder.h"
#include "test-printer/print_bridge_listener.h"
#include "test-printer/raw_printer_listener.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace velbay::test {

class FakePrinter {
public:
    using Mode = testprinter::RawPrinterListener::Mode;

    // `port` 0 takes a free one; another port is a printer coming back on the address it had.
    explicit FakePrinter(Mode mode = Mode::Record, quint16 port = 0);

    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const;
    const QList<QByteArray>& jobs() const { return m_jobs; }
    // Runs the event loop until `count` jobs have arrived (real time, at most `limitMs`: a backstop).
    bool waitForJobs(int count, int limitMs = 120'000) const;
    // The decoded last job.
    testprinter::EscPosDecoding lastJob() const;
    // Mode::HoldAfterJob: closes the connections of the jobs it holds.
    void releaseHeld() { m_listener->releaseHeld(); }

private:
    std::unique_ptr<testprinter::RawPrinterListener> m_listener;
    QList<QByteArray> m_jobs;
};

class FakeBridge {
public:
    FakeBridge();

    QString baseUrl() const;  // "http://127.0.0.1:PORT"
    void answer(int status, QByteArray body) { m_listener->answerPrints(status, std::move(body)); }
    void neverAnswer() { m_listener->neverAnswerPrints(); }
    const QList<testprinter::PrintBridgeListener::PrintRequest>& requests() const
    {
        return m_listener->printRequests();
    }

private:
    std::unique_ptr<testprinter::PrintBridgeListener> m_listener;
    quint16 m_port = 0;
};

}  // namespace velbay::test
