#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace velbay::testprinter {

// A network printer on a loopback port: every connection is one job, taken whole when the sender closes.
class RawPrinterListener : public QTcpServer {
    Q_OBJECT
public:
    enum class Mode {
        Record,       // reads every job
        NeverRead,    // accepts connections and reads nothing, like a printer whose buffer is full
        ResetMidJob,  // reads kResetAfterBytes of a job, then resets the connection and records nothing
        // Reads a job up to its closing paper cut and records it, then keeps the connection open, reading
        // nothing more, until releaseHeld(): a printer slow to answer a job it already has.
        HoldAfterJob,
    };
    static constexpr qint64 kResetAfterBytes = 2'000;

    explicit RawPrinterListener(Mode mode = Mode::Record, QObject* parent = nullptr);

    // Closes, in order, every connection HoldAfterJob holds; later jobs are held again.
    void releaseHeld();

signals:
    void jobReceived(quint16 port, const QByteArray& bytes);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void holdAfterJob(QTcpSocket* socket);

    Mode m_mode;
    QList<QPointer<QTcpSocket>> m_held;
};

}  // namespace velbay::testprinter
