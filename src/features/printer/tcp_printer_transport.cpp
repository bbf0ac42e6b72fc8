#include "features/printer/tcp_printer_transport.h"

#include "core/platform/raw_tcp_job.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>

namespace velbay {
namespace {

// Jobs wait on the network for seconds at a time: they get threads of their own rather than taking the
// shared pool from the till's other background work (hashing PINs).
QThreadPool& printerJobThreads()
{
    static QThreadPool* const pool = [] {
        auto* threads = new QThreadPool;
        threads->setMaxThreadCount(16);
        return threads;
    }();
    return *pool;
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

QCoro::Task<PrintResult> TcpPrinterTransport::send(QByteArray bytes, HandedOver handedOver)
{
    if (m_port < 1 || m_port > 65535) {
        co_return failure(QStringLiteral("invalid port"));
    }
    bool told = false;
    const HandedOver tellOnce = [&told, &handedOver] {
        if (!told && handedOver) {
            told = true;
            handedOver();
        }
    };
    QString lastError;
    for (int attemptNumber = 1; attemptNumber <= m_limits.attempts; ++attemptNumber) {
        auto trying = attempt(bytes, tellOnce);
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

QCoro::Task<std::optional<QString>> TcpPrinterTransport::attempt(const QByteArray& bytes, const HandedOver& handedOver)
{
    // The job's thread tells the hand-over through this object, so that it is told here, before the job's
    // result (events to one thread keep their order).
    QObject relay;
    const std::function<void()> tellHandedOver = [&relay, handedOver] {
        QMetaObject::invokeMethod(&relay, handedOver, Qt::QueuedConnection);
    };
    // The job runs on copies: the transport may be gone before the printer answers.
    QFuture<std::optional<QString>> job = QtConcurrent::run(
        &printerJobThreads(), [host = m_host, port = static_cast<quint16>(m_port), bytes,
                               limits = RawTcpJobLimits{m_limits.connect, m_limits.write},
                               tellHandedOver] { return sendRawTcpJob(host, port, bytes, limits, tellHandedOver); });
    co_return co_await job;
}

}  // namespace velbay
