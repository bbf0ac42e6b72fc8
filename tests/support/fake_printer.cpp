/*
 * Wraps the test printer's two listeners for use inside a test process. Each constructor starts
 * listening on loopback or throws, so a constructed object has a port. Jobs and requests arrive
 * through the event loop, which has to run before a test can see them.
 */
#include "support/fake_printer.h"

#include "support/emulator_container.h"

#include <stdexcept>

namespace velbay::test {

FakePrinter::FakePrinter(Mode mode, quint16 port) : m_listener(std::make_unique<testprinter::RawPrinterListener>(mode))
{
    if (!m_listener->listen(QHostAddress::LocalHost, port)) {
        throw std::runtime_error("FakePrinter: cannot listen on loopback");
    }
    QObject::connect(m_listener.get(), &testprinter::RawPrinterListener::jobReceived,
                     [this](quint16, const QByteArray& bytes) { m_jobs.append(bytes); });
}

int FakePrinter::port() const
{
    return m_listener->serverPort();
}

// The count covers all jobs since construction, not since the last wait, and more jobs than asked
// for also satisfy it.
bool FakePrinter::waitForJobs(int count, int limitMs) const
{
    return waitUntil([this, count] { return m_jobs.size() >= count; }, limitMs);
}

testprinter::EscPosDecoding FakePrinter::lastJob() const
{
    // With no job yet this is an empty decoding, because last() must not be called on an empty
    // list.
    return m_jobs.isEmpty() ? testprinter::EscPosDecoding{} : testprinter::decodeEscPos(m_jobs.last());
}

FakeBridge::FakeBridge() : m_listener(std::make_unique<testprinter::PrintBridgeListener>())
{
    m_port = m_listener->listen(QHostAddress::LocalHost, 0);
    if (m_port == 0) {
        throw std::runtime_error("FakeBridge: cannot listen on loopback");
    }
    // The URL contains the port, so it can be set only once listen() has chosen one.
    m_listener->setOwnUrl(baseUrl());
}

QString FakeBridge::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

}  // namespace velbay::test
